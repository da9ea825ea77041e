// DOS's file services over real files in the host process's current
// directory, with DOS's meaning and error numbers; standard output; the
// type-ahead flush.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pc {

class Machine;

class Dos {
 public:
  explicit Dos(Machine& machine);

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
  // handle, and the host's reason as an errno value (the one that gave the
  // error, or the usual one for it where the host gave none). Error 0: none
  // has failed.
  struct Failure {
    std::string name;
    std::uint16_t error = 0;
    int hostErrno = 0;
  };
  const Failure& lastFailure() const { return lastFailure_; }

  // Standard output: traced as "stdout TEXT" and passed to the sink.
  void WriteStdout(const char* text, std::size_t length);
  void SetStdoutSink(std::function<void(const char*, std::size_t)> sink);

  // Makes a service fail with `error` (a DOS error number, or 150 and up for a
  // critical error): on its `nth` call (1-based), or on every call when nth is 0.
  enum class Service { Delete, Create, Write, Close };
  void InjectFailure(Service service, std::uint16_t error, unsigned nth = 0);

  // The one table from host errno values to DOS error numbers; `writing`
  // tells a write fault (160) from a general failure (162) for EIO.
  static std::uint16_t ErrorFromErrno(int hostErrno, bool writing);

  // Console input without echo, a byte at a time (INT 21h function 08h): an
  // extended key (character 00h, or E0h with a scan code) gives 0 and keeps
  // its scan code for the next call. A noted Ctrl-Break, found before the
  // BIOS read or after it, empties the type-ahead, writes "^C" CR LF through
  // the BIOS and ends the program with exit code 255. Each byte handed over
  // is traced "key VV".
  std::uint8_t ReadKeyByte();
  // Function 0Ch with AL = 0: empties the type-ahead. Traced "flush".
  void FlushTypeAhead();

  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

 private:
  struct Injected {
    Service service;
    std::uint16_t error;
    unsigned nth;
  };
  enum class Site { Open, Delete, Create, Write, Close };
  // Counts the call and returns the error injected for it, or 0.
  std::uint16_t InjectedFor(Service service);
  void CheckBreak();
  std::uint16_t OpenForReading(const std::string& name, std::uint16_t& handle);
  std::uint16_t CreateFile(const std::string& name, std::uint16_t& handle);
  std::uint16_t AddFile(int fd);              // the DOS handle of a newly opened host file
  int HostFile(std::uint16_t handle) const;  // -1 when not open
  // Keeps a failure of the service on `name` (none for error 0), with errno.
  void NoteFailure(const std::string& name, std::uint16_t error);
  std::string NameOf(std::uint16_t handle) const;

  Machine& machine_;
  std::map<std::uint16_t, int> files_;  // host file descriptor by DOS handle, from 5 up
  std::map<std::uint16_t, std::string> names_;  // the file's name by DOS handle
  Failure lastFailure_;
  std::map<Service, unsigned> calls_;
  std::vector<Injected> injected_;
  bool called_ = false;
  Site lastSite_ = Site::Open;
  std::function<void(const char*, std::size_t)> stdoutSink_;
  bool scanCodeKept_ = false;
  std::uint8_t keptScanCode_ = 0;
};

}  // namespace pc
