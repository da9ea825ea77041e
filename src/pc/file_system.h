// The disk behind DOS's file services: the host's files, with the host's own
// rules for what may be opened, replaced and removed, answered in DOS's
// error numbers. pc::Dos keeps DOS's part (handles, the call sites, the
// trace); an implementation on the host side keeps the operating system's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace pc {

// DOS error numbers (INT 21h, AX with carry set).
enum DosError : std::uint16_t {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInsufficientMemory = 8,
  kFileExists = 80,
  // Not DOS's own: what the program reports when a write takes fewer bytes
  // than it was handed, which DOS does not count as an error (a full disk).
  kDiskWriteError = 101,
  // Critical errors (INT 24h codes), failed rather than asked: 150 + code.
  kCriticalWriteProtected = 150 + 0x00,
  kCriticalNotReady = 150 + 0x02,
  kCriticalWriteFault = 150 + 0x0A,
  kCriticalGeneralFailure = 150 + 0x0C,
};

// What a file operation of the host gave: 0 or a DOS error, and the host's
// own words for why (for an error, or for a write cut short), as the end of
// a run reports them.
struct FileOutcome {
  std::uint16_t error = 0;
  std::string reason;
};

// A file DOS holds open; closed when destroyed if Close was not called.
class HostFile {
 public:
  virtual ~HostFile() = default;
  // Writes at the file pointer. A write the disk cuts short (full, or a
  // size limit) is no error: `written` tells it and the reason says why. A
  // write of nothing sets the file's end at the file pointer.
  virtual FileOutcome Write(const std::uint8_t* data, std::uint16_t count, std::uint16_t& written) = 0;
  // Closes the file, whatever the outcome.
  virtual FileOutcome Close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // INT 21h function 3Dh, for reading.
  virtual FileOutcome Open(const std::string& name, std::unique_ptr<HostFile>& file) = 0;
  // Function 3Ch with ordinary attributes: a new, empty file of that name.
  virtual FileOutcome Create(const std::string& name, std::unique_ptr<HostFile>& file) = 0;
  // Function 41h.
  virtual FileOutcome Delete(const std::string& name) = 0;
  // The host's usual words for a DOS error it did not give itself (an
  // injected failure, DOS's own table of handles full, a short write).
  virtual std::string ReasonFor(std::uint16_t error) const = 0;
};

}  // namespace pc
