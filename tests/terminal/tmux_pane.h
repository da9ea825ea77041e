// A tmux server of its own (a private socket) with one 80x25 pane, driven
// as a person at a terminal would: keys typed, text pasted, the screen read.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace zenobra::terminal {

// Polls `done` every 50 ms until it holds or `bound` has passed.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound);

// A fresh directory under the system's temporary directory, removed with
// everything in it at destruction.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents);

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

 private:
  std::string Tmux(std::vector<std::string> arguments) const;
  std::string socket_;
};

}  // namespace zenobra::terminal
