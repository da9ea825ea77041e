// Whole runs of `zenobra --headless` in a directory of their own, with what
// they leave behind read back: exit status, standard output and error, the
// trace, the dump of display memory, the files and the snapshots.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "trace.h"

namespace session {

struct Directory;

struct SessionSetup {
  std::string keys;
  bool keysOption = true;            // --keys KEYS (else the options say where the keys come from)
  std::vector<std::string> options;  // further runner options
  // Called with the run's directory before the run, to place files there.
  std::function<void(const std::string& dir)> prepare;
  std::optional<rlim_t> fileSizeLimit;  // RLIMIT_FSIZE of the run, in bytes
  std::optional<rlim_t> openFileLimit;  // RLIMIT_NOFILE of the run
  bool trace = true;                    // --trace trace.txt
  bool dump = true;                     // --dump dump.bin
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> dots;  // 0xRRGGBB, row by row
  std::uint32_t At(int x, int y) const { return dots[static_cast<std::size_t>(y) * width + x]; }
};

class Result {
 public:
  int status = -1;  // exit status; 128 + N for a signal
  std::string out;
  std::string err;
  Trace trace;
  std::vector<std::uint8_t> dump;  // segment B800h at the end (empty without --dump)

  // Display memory in the program's coordinates: columns 1-80, rows from 1.
  std::uint8_t Char(int column, int row) const;
  std::uint8_t Attr(int column, int row) const;
  std::string Text(int column, int row, int length) const;

  std::string Path(const std::string& name) const;
  bool Exists(const std::string& name) const;
  std::string File(const std::string& name) const;  // its bytes; empty when missing
  Picture Snapshot(const std::string& name) const;

  std::shared_ptr<Directory> directory;
};

Result RunSession(const SessionSetup& setup);
inline Result RunSession(const std::string& keys, std::vector<std::string> options = {}) {
  SessionSetup setup;
  setup.keys = keys;
  setup.options = std::move(options);
  return RunSession(setup);
}

// Runs the binary with exactly `arguments` (no --headless added) in a fresh
// directory, for the command-line checks.
Result RunArguments(const std::vector<std::string>& arguments);

// The binary under test, for a run the test starts itself.
std::string ZenobraBinary();

Picture ReadPng(const std::string& path);

// Where two pictures differ, or "" when they are the same.
std::string Difference(const Picture& got, const Picture& want);

// Code page 437 text from UTF-8, for expected screen contents.
std::string Cp437(const std::string& utf8);

}  // namespace session
