// How runs of zenobra end, the same under every front end: the exit status
// and the one "zenobra: WHAT: why" line for an output that cannot be written
// or an input that cannot be read (the terminal on a pty, the window under
// Xvfb, the headless runner); the window's ways out beside the terminal's
// (signals, a lost X server, closing it during the closing fade); a reader
// that goes away; too little memory; --help and --version.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "process.h"
#include "pty_terminal.h"
#include "session_run.h"
#include "xvfb.h"

namespace host::testing {
namespace {

const std::string kZenobra = ZENOBRA_BINARY;
constexpr milliseconds kStartBound{15000};
constexpr milliseconds kRunBound{60000};
constexpr milliseconds kPictureBound{15000};

session::ProcessSetup In(const std::string& directory) {
  session::ProcessSetup setup;
  setup.directory = directory;
  return setup;
}

// What a run left: its status and what it wrote on standard error.
struct Ended {
  int status = -1;
  std::string err;
};

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += word + " ";
  return text;
}

// The headless runner, leaving at once with Esc.
Ended Headless(const std::string& directory, const std::vector<std::string>& options) {
  std::vector<std::string> argv = {kZenobra, "--headless", "--keys", "<esc>"};
  argv.insert(argv.end(), options.begin(), options.end());
  session::ProcessSetup setup;
  setup.directory = directory;
  const Output run = RunProcess(argv, setup, kRunBound);
  return {run.status, run.err};
}

// The terminal front end on an 80x25 pty: Esc once the first frame is in.
// Standard error is the terminal too: what the run wrote after the terminal
// was given back is read from the pty.
Ended Terminal(const std::string& directory, const std::vector<std::string>& options) {
  terminal::PtyTerminal pty(80, 25);
  std::vector<std::string> argv = {kZenobra};
  argv.insert(argv.end(), options.begin(), options.end());
  session::ProcessSetup setup;
  setup.directory = directory;
  setup.terminal = pty.fd();
  setup.environment = {{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}};
  Process process(argv, setup);
  std::string bytes = pty.TakeFrame(kStartBound);
  if (process.Running()) pty.Type("\x1b");
  const int status = process.Wait(kRunBound).value_or(-1);
  bytes += pty.Drain();
  // The lines after the last frame (or all, when none was drawn), as the
  // terminal's output settings wrote them.
  const std::size_t frameEnd = bytes.rfind(terminal::kFrameEnd);
  std::string after = frameEnd == std::string::npos ? bytes : bytes.substr(frameEnd);
  const std::size_t first = after.find("zenobra: ");
  after = first == std::string::npos ? "" : after.substr(first);
  after.erase(std::remove(after.begin(), after.end(), '\r'), after.end());
  return {status, after};
}

// The window on `xvfb`: Esc once it is mapped (unless the run ended first).
Ended Window(const Xvfb& xvfb, const std::string& directory, const std::vector<std::string>& options) {
  std::vector<std::string> argv = {kZenobra, "--window", "--scale", "1"};
  argv.insert(argv.end(), options.begin(), options.end());
  session::ProcessSetup setup = OnDisplay(directory, xvfb.display());
  setup.stderrFile = directory + "/stderr.txt";
  Process process(argv, setup);
  std::string id;
  WaitFor([&] { return !process.Running() || !(id = WaitForWindow(xvfb.display(), "ZENOBRA - files go to " + directory, milliseconds(500))).empty(); },
          kStartBound);
  if (!id.empty()) RunProcess({"xdotool", "key", "Escape"}, OnDisplay(directory, xvfb.display()), kStartBound);
  const int status = process.Wait(kRunBound).value_or(-1);
  return {status, ReadFile(directory + "/stderr.txt")};
}

struct EndCase {
  std::vector<std::string> options;
  int status;
  std::string line;
};

// Every front end ends alike: the same status and the same one line.
TEST(EveryFrontEnd, EndsARunAlike) {
  Xvfb xvfb;
  ASSERT_TRUE(xvfb.ok()) << xvfb.error();
  const EndCase cases[] = {
      {{"--trace", "/dev/full"}, 125, "zenobra: --trace /dev/full: No space left on device\n"},
      {{"--dump", "/dev/full"}, 125, "zenobra: --dump /dev/full: No space left on device\n"},
      {{"--vram", "missing.bin"}, 2, "zenobra: --vram missing.bin: No such file or directory\n"},
      {{"--vram", "."}, 2, "zenobra: --vram .: is a directory\n"},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(Joined(c.options));
    const TempDirectory terminal{"ends"}, window{"ends"}, headless{"ends"};
    const Ended ends[] = {Terminal(terminal.path(), c.options), Window(xvfb, window.path(), c.options),
                          Headless(headless.path(), c.options)};
    for (std::size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i == 0 ? "terminal" : i == 1 ? "window" : "headless");
      EXPECT_EQ(ends[i].status, c.status);
      EXPECT_EQ(ends[i].err, c.line);
    }
  }
}

// The window on an X server of its own, tracing, in a directory of its own.
class WindowWaysOut : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.ok()) << xvfb_.error();
    session::ProcessSetup setup = OnDisplay(directory_.path(), xvfb_.display());
    setup.stderrFile = directory_.File("stderr.txt");
    window_ = std::make_unique<Process>(
        std::vector<std::string>{kZenobra, "--window", "--scale", "1", "--trace", "trace.txt"}, setup);
    windowId_ = WaitForWindow(xvfb_.display(), "ZENOBRA - files go to " + directory_.path(), kStartBound);
    ASSERT_FALSE(windowId_.empty()) << ReadFile(directory_.File("stderr.txt"));
  }

  int Exit() { return window_->Wait(kRunBound).value_or(-1); }
  std::string Err() const { return ReadFile(directory_.File("stderr.txt")); }
  std::string LastTraced() const { return session::Trace::Read(directory_.File("trace.txt")).events.back().text; }

  // A screenshot of the window; empty when none could be taken.
  session::Picture Shot() {
    const std::string file = directory_.File("shot.png");
    const Output shot = RunProcess({"import", "-window", windowId_, file}, OnDisplay(directory_.path(), xvfb_.display()),
                                   kStartBound);
    return shot.status == 0 ? session::ReadPng(file) : session::Picture{};
  }

  Xvfb xvfb_;
  TempDirectory directory_{"ends"};
  std::unique_ptr<Process> window_;
  std::string windowId_;
};

// SIGTERM and SIGHUP end the run at once with 255, as in the terminal;
// SIGINT is Ctrl-Break there (Ctrl-C) and here, and the menu ends with 255.
TEST_F(WindowWaysOut, SignalsEndItAsInTheTerminal) {
  // One window per signal: the fixture's, then fresh ones.
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    if (signal != SIGTERM) SetUp();
    ASSERT_EQ(kill(window_->pid(), signal), 0);
    EXPECT_EQ(Exit(), 255);
    EXPECT_EQ(Err(), "");
    EXPECT_EQ(LastTraced(), "exit 255");
  }
}

// A lost X server ends the run as a terminal that has gone does: 255, the
// trace written to the end, and one line (not Xlib's own and its exit 1).
TEST_F(WindowWaysOut, ALostDisplayEndsItAsAClosedTerminal) {
  const std::string display = xvfb_.display();
  xvfb_.Kill();
  EXPECT_EQ(Exit(), 255);
  EXPECT_EQ(Err(), "zenobra: --window: the connection to the display DISPLAY=" + display + " was lost\n");
  EXPECT_EQ(LastTraced(), "exit 255");
}

// Closing the window is Ctrl-Break, as Ctrl+Pause is: during the fade after
// Esc the program reads no key, and it still ends with 0.
TEST_F(WindowWaysOut, ClosedDuringTheClosingFadeEndsWith0) {
  // The menu at rest, as the headless runner shows it.
  const session::Picture menu = session::RunSession("<wait:90><esc>", {"--snap", "80:menu.png"}).Snapshot("menu.png");
  ASSERT_TRUE(WaitFor(
      [&] {
        const session::Picture now = Shot();
        return !now.dots.empty() && session::Difference(now, menu).empty();
      },
      kPictureBound, milliseconds(10)))
      << "the menu never came";
  ASSERT_EQ(RunProcess({"xdotool", "key", "Escape"}, OnDisplay(directory_.path(), xvfb_.display()), kStartBound).status, 0);
  ASSERT_TRUE(WaitFor(
      [&] {
        const session::Picture now = Shot();
        return !now.dots.empty() && !session::Difference(now, menu).empty();
      },
      kPictureBound, milliseconds(10)))
      << "the fade never began";
  ASSERT_TRUE(CloseWindow(xvfb_.display(), windowId_));
  EXPECT_EQ(Exit(), 0);
  EXPECT_EQ(Err(), "");
  EXPECT_EQ(LastTraced(), "exit 0");
}

// The exit status of a child whose standard output is a pipe nobody reads
// any more, standard error going to `errFile`.
int WithStdoutClosed(const std::vector<std::string>& argv, const std::string& directory, const std::string& errFile) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  close(fds[0]);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    const FILE* err = std::freopen(errFile.c_str(), "w", stderr);
    if (err == nullptr || chdir(directory.c_str()) != 0) _exit(126);
    signal(SIGPIPE, SIG_DFL);  // as a shell leaves it
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  int raw = 0;
  waitpid(pid, &raw, 0);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// A reader that goes away is a failed write, never SIGPIPE's 141: the
// trace piped to a reader that stops after one line gives 125, and the
// program's run-time error line lost in a closed pipe leaves its code.
TEST(AReaderThatGoes, IsAFailedWrite) {
  const TempDirectory directory{"ends"};
  const Output head = RunProcess(
      {"bash", "-c",
       "\"$0\" --headless --trace /dev/stdout --keys '<wait:2000><esc>' | head -1 >/dev/null; echo ${PIPESTATUS[0]}",
       kZenobra},
      In(directory.path()), kRunBound);
  EXPECT_EQ(head.out, "125\n");
  EXPECT_EQ(head.err, "zenobra: --trace /dev/stdout: Broken pipe\n");

  const std::string err = directory.File("err.txt");
  EXPECT_EQ(WithStdoutClosed({kZenobra, "--headless", "--fail", "create:5", "--keys", "<enter>"}, directory.path(), err), 5);
  EXPECT_EQ(ReadFile(err), "zenobra: coder.app: Permission denied\n");
}

// Under an address-space limit (ulimit -v) too small to start, one line and
// status 2, never an abort: from the least glibc can start it with to
// enough to run.
TEST(TooLittleMemory, IsOneLineAndStatus2) {
  const TempDirectory directory{"ends"};
  bool refused = false;
  bool ran = false;
  for (rlim_t kib = 4000; kib <= 40000 && !ran; kib += 50) {
    session::ProcessSetup setup;
    setup.directory = directory.path();
    setup.addressSpaceLimit = kib * 1024;
    const Output run = RunProcess({kZenobra, "--headless", "--keys", "<esc>"}, setup, kRunBound);
    SCOPED_TRACE(std::to_string(kib) + " KiB: " + run.err);
    // 127: the dynamic loader's and glibc's own start, before zenobra's.
    if (run.status == 127 && run.err.find("zenobra: ") != 0) continue;
    ran = run.status == 0;
    if (!ran) {
      refused = true;
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.err, "zenobra: not enough memory to run\n");
    }
  }
  EXPECT_TRUE(refused) << "no limit between the loader's and enough to run";
  EXPECT_TRUE(ran);
}

// --help fits 79 columns and --version gives the copyright and both
// licences; either written to a full device fails with one line and 1.
TEST(HelpAndVersion, FitAndFailOnAFullDevice) {
  const TempDirectory directory{"ends"};
  const session::ProcessSetup setup = In(directory.path());
  const Output help = RunProcess({kZenobra, "--help"}, setup, kRunBound);
  EXPECT_EQ(help.status, 0);
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  const Output version = RunProcess({kZenobra, "--version"}, setup, kRunBound);
  EXPECT_EQ(version.status, 0);
  for (const char* part : {"Copyright (C)", "License MIT", "default8x16", "GNU GPL", "NO WARRANTY"}) {
    EXPECT_NE(version.out.find(part), std::string::npos) << part;
  }
  for (const char* option : {"--help", "--version"}) {
    session::ProcessSetup full = setup;
    full.stdoutFile = "/dev/full";
    full.stderrFile = directory.File("err.txt");
    Process process({kZenobra, option}, full);
    EXPECT_EQ(process.Wait(kRunBound), 1) << option;
    EXPECT_EQ(ReadFile(directory.File("err.txt")), "zenobra: standard output: No space left on device\n") << option;
  }
}

}  // namespace
}  // namespace host::testing
