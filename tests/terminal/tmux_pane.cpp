#include "tmux_pane.h"

#include <chrono>

namespace host::terminal {

namespace {

// What a tmux command may take; the server answers at once.
constexpr std::chrono::seconds kTmuxBound{10};

}  // namespace

TmuxPane::TmuxPane(const std::string& directory, const std::string& shellCommand,
                   const std::vector<std::string>& environment)
    : socket_(directory + "/tmux.socket") {
  std::vector<std::string> arguments = {"new-session", "-d", "-x", "80", "-y", "25", "-c", directory};
  for (const std::string& variable : environment) {
    arguments.push_back("-e");
    arguments.push_back(variable);
  }
  arguments.push_back("/bin/sh");
  arguments.push_back("-c");
  arguments.push_back(shellCommand);
  Tmux(arguments);
  // The window keeps its size whatever clients there are.
  Tmux({"set-option", "-g", "window-size", "manual"});
  // A test killed on its time-out leaves no server behind for long.
  Tmux({"run-shell", "-b", "sleep 300; tmux -S '" + socket_ + "' kill-server"});
}

TmuxPane::~TmuxPane() { Tmux({"kill-server"}); }

std::string TmuxPane::Tmux(std::vector<std::string> arguments) const {
  // -u: UTF-8 whatever the locale; -f /dev/null: none of the user's settings.
  std::vector<std::string> argv = {"env", "LC_ALL=C.UTF-8", "tmux", "-u", "-f", "/dev/null", "-S", socket_};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return session::RunProcess(argv, session::ProcessSetup{}, kTmuxBound).out;
}

std::string TmuxPane::Capture(bool colours) const {
  std::string text = colours ? Tmux({"capture-pane", "-p", "-e"}) : Tmux({"capture-pane", "-p"});
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string TmuxPane::Format(const std::string& format) const {
  std::string value = Tmux({"display-message", "-p", format});
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

void TmuxPane::SendKeys(const std::vector<std::string>& keys) const {
  std::vector<std::string> arguments = {"send-keys"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  Tmux(arguments);
}

void TmuxPane::Type(const std::string& text) const { Tmux({"send-keys", "-l", text}); }

void TmuxPane::Paste(const std::string& text) const {
  Tmux({"set-buffer", "--", text});
  Tmux({"paste-buffer", "-p", "-d"});
}

void TmuxPane::Resize(int columns, int rows) const {
  Tmux({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TmuxPane::Modes() const {
  return session::RunProcess({"stty", "-a", "-F", Format("#{pane_tty}")}, session::ProcessSetup{}, kTmuxBound).out;
}

}  // namespace host::terminal
