#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace session {

namespace {

[[noreturn]] void ExecChild(const std::vector<std::string>& argv, const ProcessSetup& setup, int out, int err) {
  if (setup.terminal >= 0) {
    if (setsid() < 0 || ioctl(setup.terminal, TIOCSCTTY, 0) != 0) _exit(126);
    for (int fd : {0, 1, 2}) dup2(setup.terminal, fd);
  } else {
    const int in = open("/dev/null", O_RDONLY);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
  }
  close_range(3, ~0U, 0);
  if (chdir(setup.directory.c_str()) != 0) _exit(126);
  for (const std::string& name : setup.unset) unsetenv(name.c_str());
  for (const auto& [name, value] : setup.environment) setenv(name.c_str(), value.c_str(), 1);
  if (setup.fileSizeLimit) {
    const rlimit limit{*setup.fileSizeLimit, *setup.fileSizeLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (setup.openFileLimit) {
    const rlimit limit{*setup.openFileLimit, *setup.openFileLimit};
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  if (setup.addressSpaceLimit) {
    const rlimit limit{*setup.addressSpaceLimit, *setup.addressSpaceLimit};
    setrlimit(RLIMIT_AS, &limit);
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

int StatusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

int OpenOutput(const std::string& path) { return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); }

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

Process::Process(const std::vector<std::string>& argv, const ProcessSetup& setup, int out, int err) {
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) ExecChild(argv, setup, out, err);
}

Process::Process(const std::vector<std::string>& argv, const ProcessSetup& setup) {
  const int out = setup.terminal >= 0 ? -1 : OpenOutput(setup.stdoutFile);
  const int err = setup.terminal >= 0 ? -1 : OpenOutput(setup.stderrFile);
  pid_ = fork();
  if (pid_ == 0) ExecChild(argv, setup, out, err);
  if (out >= 0) close(out);
  if (err >= 0) close(err);
  if (pid_ < 0) throw std::runtime_error("fork failed");
}

Process::~Process() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    int raw;
    waitpid(pid_, &raw, 0);
  }
}

std::optional<int> Process::Wait(std::chrono::milliseconds bound) {
  if (pid_ <= 0) return -1;
  WaitFor(
      [this] {
        int raw;
        if (!status_ && waitpid(pid_, &raw, WNOHANG) == pid_) status_ = StatusOf(raw);
        return status_.has_value();
      },
      bound, std::chrono::milliseconds(1));
  return status_;
}

Output RunProcess(const std::vector<std::string>& argv, const ProcessSetup& setup, std::chrono::milliseconds bound) {
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  if (out == nullptr || err == nullptr) throw std::runtime_error("tmpfile failed");
  Output result;
  {
    Process process(argv, setup, fileno(out), fileno(err));
    result.status = process.Wait(bound).value_or(-1);
  }
  result.out = ReadAll(out);
  result.err = ReadAll(err);
  return result;
}

}  // namespace session
