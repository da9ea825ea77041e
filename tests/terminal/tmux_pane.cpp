#include "tmux_pane.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zenobra::terminal {

namespace {

std::string ReadAll(FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  return text;
}

}  // namespace

std::string RunProgram(const std::vector<std::string>& argv, const std::string& directory, int* status,
                       std::string* errors) {
  // Output goes to unnamed files, not pipes: a tmux server started by the
  // command keeps them open for as long as it runs.
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  if (out == nullptr || err == nullptr) throw std::runtime_error("tmpfile failed");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    dup2(fileno(out), STDOUT_FILENO);
    dup2(fileno(err), STDERR_FILENO);
    if (chdir(directory.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  if (status) *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  const std::string errorText = ReadAll(err);
  if (errors) *errors = errorText;
  return ReadAll(out);
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TempDirectory::TempDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zenobra-terminal-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary);
  out << contents;
}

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
  return RunProgram(argv, "/");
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

}  // namespace zenobra::terminal
