// A tmux server of its own (a private socket) with one 80x25 pane, driven
// as a person at a terminal would: keys typed, text pasted, the screen read.
#pragma once

#include <string>
#include <vector>

#include "files.h"
#include "process.h"

namespace host::terminal {

using session::ReadFile;
using session::TempDirectory;
using session::WaitFor;
using session::WriteFile;

class TmuxPane {
 public:
  // Starts the server and a pane running `shellCommand` under /bin/sh in
  // `directory`, with `environment` (NAME=value) added.
  TmuxPane(const std::string& directory, const std::string& shellCommand,
           const std::vector<std::string>& environment);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // The pane's screen, rows joined by newlines, trailing blanks dropped;
  // with `colours` the attributes as SGR sequences (capture-pane -e).
  std::string Capture(bool colours = false) const;
  // A tmux format evaluated for the pane (#{alternate_on} and the like).
  std::string Format(const std::string& format) const;
  // Keys by tmux's names (Enter, Down, Escape, C-c).
  void SendKeys(const std::vector<std::string>& keys) const;
  // Text typed as it is.
  void Type(const std::string& text) const;
  // Text pasted, in bracketed-paste marks when the program asked for them.
  void Paste(const std::string& text) const;
  // The window resized, as a terminal window's resize does.
  void Resize(int columns, int rows) const;
  // The pane's terminal settings now (stty -a).
  std::string Modes() const;

 private:
  std::string Tmux(std::vector<std::string> arguments) const;
  std::string socket_;
};

}  // namespace host::terminal
