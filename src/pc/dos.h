// DOS's file services over the host's files (a FileSystem), with DOS's
// handles and error numbers; standard output; the console read and the
// type-ahead flush.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/file_system.h"

namespace pc {

class Machine;

class Dos {
 public:
  // Without a file system the machine has no disk: every file service
  // fails as for a drive that is not ready.
  Dos(Machine& machine, FileSystem* files);

  // Each returns 0 or the DOS error number (150 + the critical error code
  // for a critical error). Traced as "dos open NAME -> N" and so on.
  std::uint16_t Open(const std::string& name, std::uint16_t& handle);  // 3Dh, read
  std::uint16_t Delete(const std::string& name);                       // 41h
  std::uint16_t Create(const std::string& name, std::uint16_t& handle);  // 3Ch, attribute 0
  std::uint16_t Write(std::uint16_t handle, const std::uint8_t* data, std::uint16_t count, std::uint16_t& written);  // 40h
  std::uint16_t Close(std::uint16_t handle);  // 3Eh

  // Code location of the last file service call, for the run-time error line.
  void LastCallSite(std::uint16_t& segment, std::uint16_t& offset) const;

  // The last file service that failed (or took fewer bytes than it was
  // handed: error 101): the file's name, as given to open or create for a
  // handle, and the host's words for why. Error 0: none has failed.
  struct Failure {
    std::string name;
    std::uint16_t error = 0;
    std::string reason;
  };
  const Failure& lastFailure() const { return lastFailure_; }

  // Standard output: traced as "stdout TEXT" and passed to the sink (none:
  // traced only).
  void WriteStdout(const char* text, std::size_t length);
  void SetStdoutSink(std::function<void(const char*, std::size_t)> sink);

  // Makes a service fail with `error` (a DOS error number, or 150 and up for a
  // critical error): on its `nth` call (1-based), or on every call when nth is 0.
  enum class Service { Open, Delete, Create, Write, Close };
  void InjectFailure(Service service, std::uint16_t error, unsigned nth = 0);

  // Console input without echo, a byte at a time (INT 21h function 08h): an
  // extended key (character 00h, or E0h with a scan code) gives 0 and keeps
  // its scan code for the next call. A noted Ctrl-Break, found before the
  // BIOS read or after it, empties the type-ahead, writes "^C" CR LF through
  // the BIOS and ends the program with exit code 255. Each byte handed over
  // is traced "key VV".
  std::uint8_t ReadKeyByte();
  // Function 0Ch with AL = 0: empties the type-ahead. Traced "flush".
  void FlushTypeAhead();

  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

 private:
  struct Injected {
    Service service;
    std::uint16_t error;
    unsigned nth;
  };
  struct OpenFile {
    std::unique_ptr<HostFile> file;
    std::string name;  // as given to open or create
  };
  // The steps every file service takes: it becomes the last call (its call
  // site), an injected failure stands in for `work`, a failure is kept, and
  // the trace line "dos WHAT -> RESULT" is written (RESULT the error, or for
  // a write its count). A write that took fewer than `count` bytes is kept
  // as a failure with error 101.
  std::uint16_t Serve(Service service, const std::string& name, const std::string& what,
                      const std::function<FileOutcome()>& work, const std::uint16_t* written = nullptr,
                      std::uint16_t count = 0);
  // Counts the call and returns the error injected for it, or 0.
  std::uint16_t InjectedFor(Service service);
  // Opens or creates through the file system into the lowest free handle.
  FileOutcome OpenInto(const std::string& name, std::uint16_t& handle,
                       FileOutcome (FileSystem::*open)(const std::string&, std::unique_ptr<HostFile>&));
  HostFile* FileOf(std::uint16_t handle) const;  // null when not open
  std::string NameOf(std::uint16_t handle) const;
  std::string ReasonFor(std::uint16_t error) const;
  void CheckBreak();

  Machine& machine_;
  FileSystem* files_;
  std::map<std::uint16_t, OpenFile> open_;  // by DOS handle, from 5 up
  Failure lastFailure_;
  std::map<Service, unsigned> calls_;
  std::vector<Injected> injected_;
  bool called_ = false;
  Service lastService_ = Service::Open;
  std::function<void(const char*, std::size_t)> stdoutSink_;
  bool scanCodeKept_ = false;
  std::uint8_t keptScanCode_ = 0;
};

}  // namespace pc
