// Whole runs of `zenobra` in a terminal (tmux): what the pane shows, what
// the program writes, and the terminal after every way out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pc/cp437.h"
#include "process.h"
#include "sanitizers.h"
#include "session_run.h"
#include "tmux_pane.h"

namespace host::terminal {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kZenobra = ZENOBRA_BINARY;

// zenobra started by a shell that leaves its process id in zenobra.pid and
// then sets `limits` (ulimit).
std::string ProgramCommand(const std::string& arguments, const std::string& limits) {
  return "sh -c 'echo $$ > zenobra.pid; " + limits + "exec \"$@\"' sh " + kZenobra + " " + arguments;
}
// What the shell does once the program has ended: leaves its exit status
// (`status`) after a record of the terminal's settings (last, so that both
// records are there once it is), and then reads one line (in cooked mode:
// what a paste gives there shows whether bracketed paste was left on).
std::string AfterTheProgram(const std::string& status) {
  return "echo " + status + " > exit.tmp; "
         "stty -a > stty-after.txt; "
         "mv exit.tmp exit.txt; "
         "IFS= read -r line; printf '%s' \"$line\" > pasted.tmp; mv pasted.tmp pasted.txt";
}

// The pane runs zenobra between two records of the terminal's settings.
std::string PaneScript(const std::string& arguments, const std::string& limits) {
  return "stty -a > stty-before.txt; " + ProgramCommand(arguments, limits) + "; " + AfterTheProgram("$?") +
         "; exec sleep 600";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Rows `first` to `first` + 24 of a dump of display memory as the pane
// should show them: code page 437 as Unicode, blanks as spaces, trailing
// blanks dropped as capture-pane drops them.
std::string ExpectedScreen(const std::vector<std::uint8_t>& dump, int first) {
  std::string text;
  for (int row = first; row < first + 25; ++row) {
    std::string line;
    for (int column = 0; column < 80; ++column) {
      const std::uint8_t code = dump.at(static_cast<std::size_t>((row * 80 + column) * 2));
      const std::uint32_t c = pc::Cp437ToUnicode(code);
      pc::AppendUtf8(c == 0xA0 ? ' ' : c, line);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line;
    if (row < first + 24) text += '\n';
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// A run of the headless runner in a directory of its own.
session::Result Headless(const std::string& keys, const std::function<void(const std::string&)>& prepare = {}) {
  session::SessionSetup setup;
  setup.keys = keys;
  setup.trace = false;
  setup.prepare = prepare;
  return session::RunSession(setup);
}

class TerminalSession {
 public:
  explicit TerminalSession(const std::string& arguments = "", const std::function<void(const std::string&)>& setup = {},
                           const std::string& limits = "") {
    if (setup) setup(directory_.path());
    pane_ = std::make_unique<TmuxPane>(directory_.path(), PaneScript(arguments, limits),
                                       std::vector<std::string>{"COLORTERM=truecolor", "LC_ALL=C.UTF-8"});
  }
  // An interactive shell with job control in the pane, zenobra started
  // from it as a job of its own; AfterJob ends the session's script.
  struct JobControl {};
  explicit TerminalSession(JobControl) {
    pane_ = std::make_unique<TmuxPane>(directory_.path(), "exec bash --norc --noprofile -i",
                                       std::vector<std::string>{"COLORTERM=truecolor", "LC_ALL=C.UTF-8", "PS1=$ "});
    pane_->Type("stty -a > stty-before.txt");
    pane_->SendKeys({"Enter"});
    WaitFor([&] { return !ReadFile(directory_.File("stty-before.txt")).empty(); }, seconds(10));
    pane_->Type(ProgramCommand("", ""));
    pane_->SendKeys({"Enter"});
  }
  // The job has ended (the shell has reaped it): the shell records how.
  void AfterJob() {
    const int pid = ProgramPid();
    ASSERT_TRUE(WaitFor([&] { return kill(pid, 0) != 0; }, seconds(30)));
    pane_->Type(AfterTheProgram("$?"));
    pane_->SendKeys({"Enter"});
  }

  TmuxPane& pane() { return *pane_; }
  const TempDirectory& directory() const { return directory_; }

  // Waits until the pane shows `expected`; on failure says what it showed.
  ::testing::AssertionResult Shows(const std::string& expected, seconds bound = seconds(20)) {
    std::string last;
    if (WaitFor([&] { return (last = pane_->Capture()) == expected; }, bound)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the pane shows\n" << last << "\ninstead of\n" << expected;
  }

  // Waits for the program to end; its exit status, or -1.
  int ExitStatus(seconds bound = seconds(30)) {
    const std::string file = directory_.File("exit.txt");
    if (!WaitFor([&] { return !ReadFile(file).empty(); }, bound)) return -1;
    return std::stoi(ReadFile(file));
  }

  int ProgramPid() {
    const std::string file = directory_.File("zenobra.pid");
    WaitFor([&] { return !ReadFile(file).empty(); }, seconds(10));
    return std::stoi(ReadFile(file));
  }

  // After the program: the terminal as it was before it.
  void ExpectTerminalRestored() {
    EXPECT_EQ(ReadFile(directory_.File("stty-after.txt")), ReadFile(directory_.File("stty-before.txt")))
        << "stty -a differs";
    EXPECT_EQ(pane_->Format("#{alternate_on}"), "0") << "still on the alternate screen";
    EXPECT_EQ(pane_->Format("#{cursor_flag}"), "1") << "the cursor is still hidden";
    // A paste to the shell's read arrives without paste marks, in the
    // terminal's default colours.
    pane_->Paste("pasted text");
    pane_->SendKeys({"Enter"});
    const std::string file = directory_.File("pasted.txt");
    ASSERT_TRUE(WaitFor([&] { return !ReadFile(file).empty(); }, seconds(10)));
    EXPECT_EQ(ReadFile(file), "pasted text") << "bracketed paste was left on";
    std::string echoed;
    for (const std::string& line : Lines(pane_->Capture(true))) {
      if (line.find("pasted text") != std::string::npos) echoed = line;
    }
    EXPECT_EQ(echoed, "pasted text") << "colours were left set";
  }

 private:
  TempDirectory directory_{"terminal"};
  std::unique_ptr<TmuxPane> pane_;
};

TEST(TerminalSessionInTmux, TitleAndFormReadBackAsTheirCharacters) {
  // What display memory holds when the menu first waits for a key, and when
  // the coder form first waits in its first field.
  const session::Result title = Headless("");
  ASSERT_EQ(title.dump.size(), 65536u);
  const session::Result form = Headless("<enter>");
  ASSERT_EQ(form.dump.size(), 65536u);

  TerminalSession session;
  ASSERT_TRUE(session.Shows(ExpectedScreen(title.dump, 25)));
  EXPECT_NE(session.pane().Capture().find("A P P L I C A T I O N    F O R M"), std::string::npos);
  // The highlighted entry (drawn once the slide is over): white on magenta,
  // in truecolor.
  EXPECT_TRUE(WaitFor([&] { return session.pane().Capture(true).find("38;2;255;255;255m\x1b[48;2;170;0;170m "
                                                                     "                         C0dER") != std::string::npos; },
                      seconds(5)))
      << session.pane().Capture(true);

  session.pane().SendKeys({"Enter"});
  ASSERT_TRUE(session.Shows(ExpectedScreen(form.dump, 50)));

  session.pane().SendKeys({"C-c"});
  EXPECT_EQ(session.ExitStatus(), 255);
  session.ExpectTerminalRestored();
}

TEST(TerminalSessionInTmux, WholeSessionLeavesTheSameFileAsTheHeadlessRunner) {
  const std::vector<std::string> answers = {
      "Ada Lovelace", "ada", "36", "Main Street 1", "Z\xc3\xbcrich", "Schweiz", "555-0101", "555-0102",
      "555-0103", "ada@example.org", "Ma\xc3\xaetre", "Deluxe Paint", "pixels, fonts", "Amiga 500",
      "two years", "the demo scene",
  };
  const std::size_t pastedAnswer = 3;  // this one comes as a paste
  std::string keys = "<down><down><enter>";
  for (const std::string& answer : answers) keys += answer + "<enter>";
  keys += "<enter><esc>";
  const session::Result headless = Headless(keys);
  ASSERT_EQ(headless.status, 0);
  const std::string expected = headless.File("gfx.app");
  ASSERT_FALSE(expected.empty());

  TerminalSession session;
  const session::Result title = Headless("");
  ASSERT_TRUE(session.Shows(ExpectedScreen(title.dump, 25)));
  session.pane().SendKeys({"Down", "Down", "Enter"});
  for (std::size_t i = 0; i < answers.size(); ++i) {
    if (i == pastedAnswer) {
      session.pane().Paste(answers[i]);
    } else {
      session.pane().Type(answers[i]);
    }
    session.pane().SendKeys({"Enter"});
  }
  session.pane().SendKeys({"Enter"});
  // Esc only once the title is back, as a person would wait for it.
  ASSERT_TRUE(WaitFor([&] { return session.pane().Capture().find("GfX. ARtiST") != std::string::npos &&
                                   session.pane().Capture().find("Real Name") == std::string::npos; },
                      seconds(30)));
  session.pane().SendKeys({"Escape"});
  EXPECT_EQ(session.ExitStatus(), 0);
  EXPECT_EQ(ReadFile(session.directory().File("gfx.app")), expected);
  session.ExpectTerminalRestored();
}

// Every way out of the program, and the exit status it must give.
struct WayOut {
  std::string name;
  std::function<void(TerminalSession&)> leave;
  int status;  // -1: the headless runner's for the same keys and files
  bool readOnlyCoderFile = false;
  std::string limits = "";  // set by the shell that starts the program
};

void PrintTo(const WayOut& way, std::ostream* out) { *out << way.name; }

void MakeReadOnlyCoderFile(const std::string& directory) {
  const std::string path = directory + "/coder.app";
  WriteFile(path, "an earlier application\r\n");
  chmod(path.c_str(), 0444);
}

class EveryWayOut : public ::testing::TestWithParam<WayOut> {};

TEST_P(EveryWayOut, RestoresTheTerminalAndGivesItsExitStatus) {
  const WayOut& way = GetParam();
  if (!way.limits.empty()) ZENOBRA_SKIP_UNDER_SANITIZERS_FOR_DESCRIPTORS();
  const session::Result title = Headless("");
  std::function<void(const std::string&)> setup;
  if (way.readOnlyCoderFile) setup = MakeReadOnlyCoderFile;
  TerminalSession session("", setup, way.limits);
  ASSERT_TRUE(session.Shows(ExpectedScreen(title.dump, 25)));
  way.leave(session);

  int status = way.status;
  std::string output;
  if (status < 0) {
    const session::Result headless = Headless("<enter>", setup);
    status = headless.status;
    output = headless.out;
    ASSERT_NE(output.find("Runtime error"), std::string::npos) << output;
  }
  EXPECT_EQ(session.ExitStatus(), status);
  if (!output.empty()) {
    // The error line shows on the shell's screen, after the terminal is back.
    std::string line = output.substr(0, output.find_first_of("\r\n"));
    EXPECT_NE(session.pane().Capture().find(line), std::string::npos) << session.pane().Capture();
  }
  session.ExpectTerminalRestored();
}

void Kill(TerminalSession& session, int signal) { kill(session.ProgramPid(), signal); }

WayOut Killed(const std::string& name, int signal, int status) {
  return WayOut{name, [signal](TerminalSession& s) { Kill(s, signal); }, status};
}

// SIGTERM and SIGHUP end the run as Ctrl-C does; every other signal whose
// default action ends a process (and that a handler can catch) ends it with
// that action once the terminal is back, so that the shell sees the signal.
std::vector<WayOut> WaysOut() {
  std::vector<WayOut> ways = {
      WayOut{"Esc", [](TerminalSession& s) { s.pane().SendKeys({"Escape"}); }, 0},
      WayOut{"CtrlC", [](TerminalSession& s) { s.pane().SendKeys({"C-c"}); }, 255},
      WayOut{"ReadOnlyFile", [](TerminalSession& s) { s.pane().SendKeys({"Enter"}); }, -1, true},
      Killed("Sigterm", SIGTERM, 255),
      Killed("Sighup", SIGHUP, 255),
  };
  // Where no descriptor is left for anything but the terminal's own.
  for (WayOut way : {Killed("SigtermWithFourDescriptors", SIGTERM, 255), Killed("SighupWithFourDescriptors", SIGHUP, 255)}) {
    way.limits = "ulimit -n 4; ";
    ways.push_back(way);
  }
  const std::pair<const char*, int> ending[] = {
      {"Sigsegv", SIGSEGV}, {"Sigabrt", SIGABRT},     {"Sigbus", SIGBUS},   {"Sigfpe", SIGFPE},   {"Sigill", SIGILL},
      {"Sigquit", SIGQUIT}, {"Sigtrap", SIGTRAP},     {"Sigsys", SIGSYS},   {"Sigusr1", SIGUSR1}, {"Sigusr2", SIGUSR2},
      {"Sigalrm", SIGALRM}, {"Sigvtalrm", SIGVTALRM}, {"Sigprof", SIGPROF}, {"Sigxcpu", SIGXCPU}, {"Sigpwr", SIGPWR},
      {"Sigio", SIGIO},     {"Sigstkflt", SIGSTKFLT},
  };
  for (const auto& [name, signal] : ending) ways.push_back(Killed(name, signal, 128 + signal));
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    ways.push_back(Killed("Sigrtmin" + std::to_string(signal - SIGRTMIN), signal, 128 + signal));
  }
  return ways;
}

INSTANTIATE_TEST_SUITE_P(TerminalSessionInTmux, EveryWayOut, ::testing::ValuesIn(WaysOut()),
                         [](const ::testing::TestParamInfo<WayOut>& info) { return info.param.name; });

// ulimit -n 4 leaves the program no descriptor but the terminal's: resizes
// (and signals, above) still come.
TEST(TerminalSessionInTmux, WithFourDescriptorsResizesAreFollowed) {
  ZENOBRA_SKIP_UNDER_SANITIZERS_FOR_DESCRIPTORS();
  const session::Result title = Headless("");
  TerminalSession session("", {}, "ulimit -n 4; ");
  ASSERT_TRUE(session.Shows(ExpectedScreen(title.dump, 25)));
  session.pane().Resize(60, 20);
  EXPECT_TRUE(WaitFor([&] { return session.pane().Capture().rfind("Please enlarge the terminal", 0) == 0; }, seconds(10)))
      << session.pane().Capture();
  session.pane().Resize(80, 25);
  ASSERT_TRUE(session.Shows(ExpectedScreen(title.dump, 25)));
  session.pane().SendKeys({"Escape"});
  EXPECT_EQ(session.ExitStatus(), 0);
  session.ExpectTerminalRestored();
}

// A stop from outside (SIGSTOP, SIGTSTP) or Ctrl-Z typed, then `fg` in an
// interactive shell: the program takes the terminal's modes back and draws
// the whole screen anew over what the shell wrote. Where the program has the
// chance (all but SIGSTOP), it gives the terminal back while stopped.
struct Stop {
  const char* name;
  std::function<void(TerminalSession&)> stop;
  bool givesTheTerminalBack;
};

void PrintTo(const Stop& stop, std::ostream* out) { *out << stop.name; }

class StopAndContinue : public ::testing::TestWithParam<Stop> {};

TEST_P(StopAndContinue, TakesTheTerminalBackAndRedraws) {
  const Stop& stop = GetParam();
  const session::Result title = Headless("");
  TerminalSession session{TerminalSession::JobControl{}};
  ASSERT_TRUE(session.Shows(ExpectedScreen(title.dump, 25)));
  const std::string rawModes = session.pane().Modes();
  stop.stop(session);
  ASSERT_TRUE(WaitFor([&] { return session.pane().Capture().find("Stopped") != std::string::npos; }, seconds(10)))
      << session.pane().Capture();
  if (stop.givesTheTerminalBack) {
    EXPECT_EQ(session.pane().Format("#{alternate_on}"), "0") << "still on the alternate screen";
    EXPECT_EQ(session.pane().Format("#{cursor_flag}"), "1") << "the cursor is still hidden";
  }
  session.pane().Type("fg");
  session.pane().SendKeys({"Enter"});
  ASSERT_TRUE(session.Shows(ExpectedScreen(title.dump, 25)));
  EXPECT_EQ(session.pane().Modes(), rawModes) << "the terminal's modes were not taken back";
  EXPECT_EQ(session.pane().Format("#{alternate_on}"), "1");
  EXPECT_EQ(session.pane().Format("#{cursor_flag}"), "0");
  // Raw mode: the key comes at once, no Enter after it.
  session.pane().SendKeys({"Escape"});
  session.AfterJob();
  EXPECT_EQ(session.ExitStatus(), 0);
  session.ExpectTerminalRestored();
}

INSTANTIATE_TEST_SUITE_P(
    TerminalSessionInTmux, StopAndContinue,
    ::testing::Values(Stop{"Sigstop", [](TerminalSession& s) { Kill(s, SIGSTOP); }, false},
                      Stop{"Sigtstp", [](TerminalSession& s) { Kill(s, SIGTSTP); }, true},
                      Stop{"CtrlZ", [](TerminalSession& s) { s.pane().SendKeys({"C-z"}); }, true}),
    [](const ::testing::TestParamInfo<Stop>& info) { return std::string(info.param.name); });

TEST(TerminalSessionInTmux, WithoutATerminalItSaysSoAndExits2) {
  TempDirectory directory{"terminal"};
  for (const std::vector<std::string>& argv : {std::vector<std::string>{kZenobra},
                                               std::vector<std::string>{kZenobra, "--terminal"}}) {
    session::ProcessSetup setup;
    setup.directory = directory.path();
    const session::Output result = session::RunProcess(argv, setup, seconds(30));
    const std::string& errors = result.err;
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(Lines(errors).size(), 1u) << errors;
    EXPECT_NE(errors.find("terminal"), std::string::npos) << errors;
  }
}

}  // namespace
}  // namespace host::terminal
