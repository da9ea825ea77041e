// DOS's file services over real files in the host process's current
// directory, with DOS's meaning and error numbers; standard output; the
// type-ahead flush.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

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

 private:
  Machine& machine_;
  // open host file descriptors by DOS handle (handles from 5 up), call
  // counts and injected failures per service, last call site, stdout sink
};

}  // namespace pc
