// The command line of `zenobra`: which front end runs, and how the emulated
// PC around the program is set up. The program itself reads none of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/key_script.h"
#include "host/session.h"

namespace host {

enum class ClockKind { Virtual, Real };

struct CommandLine;

// One way of showing the program (frontends.h has them all).
struct FrontEnd {
  const char* option;  // "--terminal"
  const char* help;    // its line in --help
  // Runs the program as the command line says; the process's exit status.
  int (*run)(CommandLine& commandLine);
};

// The rows of a table of front ends. A table of constants, not a container:
// nothing is allocated before main, where running short of memory could not
// be reported.
struct FrontEnds {
  const FrontEnd* first;
  std::size_t count;
  const FrontEnd* begin() const { return first; }
  const FrontEnd* end() const { return first + count; }
};

struct Snapshot {
  std::uint64_t frame;
  std::string file;
};

struct CommandLine {
  bool help = false;
  bool version = false;
  const FrontEnd* frontEnd = nullptr;  // none named
  SessionOptions session;
  // --headless only.
  ClockKind clock = ClockKind::Virtual;
  KeyScript keys;
  std::vector<Snapshot> snapshots;
  // --window only.
  std::optional<int> scale;
};

// A bad option or value; the message is one line, without the program name
// and without the "(see --help)" that follows it.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name, `frontEnds` being the ones
// there are. Reads a --keys-file (and only that) so that a malformed script
// is refused before anything runs; one that cannot be read is refused with a
// std::runtime_error, "--keys-file FILE: why".
CommandLine ParseCommandLine(const std::vector<std::string>& arguments, const FrontEnds& frontEnds);

std::string HelpText(const FrontEnds& frontEnds);
// The version, the copyright and the licences, as GNU programs give them.
std::string VersionText();

}  // namespace host
