// The command line of `zenobra`: which front end runs, and how the emulated
// PC around the program is set up. The program itself reads none of it.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/key_script.h"
#include "host/session.h"

namespace host {

enum class FrontEnd { Default, Headless, Terminal, Window };
enum class ClockKind { Virtual, Real };

struct Snapshot {
  std::uint64_t frame;
  std::string file;
};

struct CommandLine {
  bool help = false;
  bool version = false;
  FrontEnd frontEnd = FrontEnd::Default;
  SessionOptions session;
  // --headless only.
  ClockKind clock = ClockKind::Virtual;
  KeyScript keys;
  std::vector<Snapshot> snapshots;
  // --window only.
  std::optional<int> scale;
};

// A bad option or value; the message is one line, without the program name.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name. Reads a --keys-file (and only
// that) so that a malformed script is refused before anything runs.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string HelpText();
// "zenobra" and the version, one line.
std::string VersionText();

}  // namespace host
