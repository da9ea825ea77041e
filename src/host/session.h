// One run of the program on the emulated PC, as the Linux front ends set it
// up: the machine's initial state from the command line, the trace, the dump.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "pc/machine.h"

namespace host {

struct DacSetting {
  int index;
  std::uint8_t red, green, blue;
};

struct FailureSetting {
  pc::Dos::Service service;
  std::uint16_t error;
  unsigned nth;  // 0: every call
};

// Options common to every front end.
struct SessionOptions {
  std::uint8_t equipmentByte = pc::MachineConfig{}.equipmentByte;
  std::optional<std::string> vramFile;  // initial contents of segment B800h
  std::vector<DacSetting> dac;
  std::vector<FailureSetting> failures;
  std::optional<std::string> traceFile;
  std::optional<std::string> dumpFile;  // segment B800h at the end
};

class Session {
 public:
  // Builds the machine around `host`. Throws std::runtime_error with a
  // one-line message when a file named in the options cannot be used.
  Session(const SessionOptions& options, pc::Host& host);
  ~Session();
  pc::Machine& machine();
  // Runs the program to its end; writes the dump and closes the trace.
  // Returns the program's exit code.
  int Run();
  // For a run cut short by the host (its exception escapes Run): writes the
  // dump and flushes the trace as they stand.
  void Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
