// Whole runs of `zenobra` on a pty read back by libvterm: a terminal that
// takes the bytes slower than the frames come, a long paste, and Ctrl-C in
// the middle of a flood of input.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "pc/cp437.h"
#include "process.h"
#include "pty_terminal.h"
#include "session_run.h"
#include "terminal_replies.h"

namespace host::terminal {
namespace {

using std::chrono::milliseconds;

const std::string kZenobra = ZENOBRA_BINARY;
constexpr milliseconds kRunBound{30000};
constexpr int kColumns = 80;
constexpr int kRows = 25;

// Rows `first`.. of a dump of display memory as the terminal shows them.
std::vector<std::string> ExpectedRows(const std::vector<std::uint8_t>& dump, int first) {
  std::vector<std::string> rows;
  for (int row = first; row < first + kRows; ++row) {
    std::string text;
    for (int column = 0; column < kColumns; ++column) {
      const std::uint32_t c = pc::Cp437ToUnicode(dump.at(static_cast<std::size_t>((row * kColumns + column) * 2)));
      pc::AppendUtf8(c == 0xA0 ? ' ' : c, text);
    }
    rows.push_back(text);
  }
  return rows;
}

std::vector<std::string> Rows(const Screen& screen) {
  std::vector<std::string> rows;
  for (int row = 0; row < screen.rows; ++row) rows.push_back(screen.Row(row));
  return rows;
}

// Display memory when the headless runner has typed `keys` and the program
// waits for more (or has ended).
std::vector<std::uint8_t> HeadlessDump(const std::string& keys) {
  session::SessionSetup setup;
  setup.keys = keys;
  setup.trace = false;
  return session::RunSession(setup).dump;
}

// zenobra on an 80x25 pty of its own, tracing, in a directory of its own.
class PtyRun {
 public:
  PtyRun() : pty_(kColumns, kRows) {
    session::ProcessSetup setup;
    setup.directory = directory_.path();
    setup.terminal = pty_.fd();
    setup.environment = {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}, {"LC_ALL", "C.UTF-8"}};
    process_ = std::make_unique<session::Process>(std::vector<std::string>{kZenobra, "--trace", "trace.txt"}, setup);
  }

  PtyTerminal& pty() { return pty_; }

  // Waits until a frame leaves the screen showing `rows`.
  ::testing::AssertionResult Shows(const std::vector<std::string>& rows) {
    if (pty_.WaitForScreen([&](const Screen& screen) { return Rows(screen) == rows; })) {
      return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "the last frame shows\n";
    for (const std::string& row : Rows(pty_.LastFrame())) failure << row << "\n";
    return failure;
  }
  ::testing::AssertionResult ShowsTitle() { return Shows(ExpectedRows(HeadlessDump(""), 25)); }

  // The exit status, -1 when still running at the bound.
  int ExitStatus() { return process_->Wait(kRunBound).value_or(-1); }
  pid_t pid() const { return process_->pid(); }
  session::Trace Trace() const { return session::Trace::Read(directory_.File("trace.txt")); }

 private:
  session::TempDirectory directory_{"pty"};
  PtyTerminal pty_;
  std::unique_ptr<session::Process> process_;
};

// A key on the title with a terminal taking 20 KiB a second, far less than
// a slide or a fade sends: frames are skipped, and the last one before the
// program ends or waits is drawn whole.
struct SlowCase {
  const char* name;
  const char* typed;  // at the title
  const char* keys;   // the same for the headless runner
  int firstRow;       // the row of display memory at the top of the screen
  int status;         // the exit status; -1: the program waits, and Ctrl-C ends it
};

void PrintTo(const SlowCase& c, std::ostream* out) { *out << c.name; }

class SlowTerminal : public ::testing::TestWithParam<SlowCase> {};

TEST_P(SlowTerminal, SkipsFramesAndDrawsTheLastWhole) {
  const SlowCase& c = GetParam();
  const std::vector<std::string> expected = ExpectedRows(HeadlessDump(c.keys), c.firstRow);
  PtyRun run;
  ASSERT_TRUE(run.ShowsTitle());
  run.pty().Drain();
  run.pty().LimitReading(20 * 1024);
  run.pty().Type(c.typed);
  if (c.status >= 0) {
    EXPECT_EQ(run.ExitStatus(), c.status);
  } else {
    EXPECT_TRUE(run.Shows(expected));
  }
  const std::string drawn = run.pty().Drain();
  EXPECT_EQ(Rows(run.pty().LastFrame()), expected);
  if (c.status < 0) {
    run.pty().Type("\x03");
    EXPECT_EQ(run.ExitStatus(), 255);
  }

  // The frames in which the program changed the picture after the key, by
  // palette or view: a frame on the terminal for each at full speed.
  const session::Trace trace = run.Trace();
  const std::vector<std::size_t> keys = trace.Find("key ");
  ASSERT_FALSE(keys.empty());
  const std::uint64_t typedAt = trace.events[keys.front()].frame;
  std::set<std::uint64_t> changed;
  for (const session::ViewStep& step : trace.ViewSteps()) {
    if (step.rowScanFrame >= typedAt) changed.insert(step.rowScanFrame);
  }
  for (const session::DacAccess& write : trace.DacWrites()) {
    if (write.frame >= typedAt) changed.insert(write.frame);
  }
  const std::size_t frames = FramesDrawn(drawn);
  EXPECT_GE(frames, 1u);
  EXPECT_LT(frames, changed.size()) << "no frame was skipped";
}

INSTANTIATE_TEST_SUITE_P(
    PtySession, SlowTerminal,
    ::testing::Values(SlowCase{"EscFadesOutAndEnds", "\x1b", "<wait:90><esc>", 0, 0},
                      SlowCase{"EnterSlidesTheFormIn", "\r", "<enter>", 50, -1}),
    [](const ::testing::TestParamInfo<SlowCase>& info) { return std::string(info.param.name); });

// A paste far longer than any queue of keys a PC has: the program reads
// every character of it (the field keeps its first 56).
TEST(PtySession, PasteOf200000CharactersIsReadWhole) {
  // Characters of one, two and three UTF-8 bytes, so that reads end inside
  // them: "Zürich ░ " in code page 437.
  const std::uint8_t kPiece[] = {'Z', 0x81, 'r', 'i', 'c', 'h', ' ', 0xB0, ' '};
  std::string text;
  std::vector<int> expected;
  while (expected.size() < 200000) {
    for (std::uint8_t code : kPiece) {
      pc::AppendUtf8(pc::Cp437ToUnicode(code), text);
      expected.push_back(code);
    }
  }
  PtyRun run;
  ASSERT_TRUE(run.ShowsTitle());
  run.pty().Type("\r");
  ASSERT_TRUE(run.Shows(ExpectedRows(HeadlessDump("<enter>"), 50)));
  run.pty().Type("\x1b[200~" + text + "\x1b[201~");
  // A key typed after the paste shows in the next field once the whole
  // paste has been read.
  run.pty().Type("\rQ");
  EXPECT_TRUE(run.pty().WaitForScreen([](const Screen& screen) {
    for (int row = 0; row < screen.rows; ++row) {
      if (screen.Row(row).find("HANdlE     : [Q") != std::string::npos) return true;
    }
    return false;
  }));
  run.pty().Type("\x03");
  EXPECT_EQ(run.ExitStatus(), 255);
  std::vector<int> read = run.Trace().KeyBytes();
  ASSERT_GE(read.size(), expected.size() + 1);
  EXPECT_EQ(read[0], 0x0D) << "the menu's Enter";
  std::size_t differing = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) differing += read[i + 1] != expected[i];
  EXPECT_EQ(differing, 0u);
  EXPECT_EQ(read.size(), expected.size() + 3) << "the paste, then Enter and Q";
}

// Input streaming in without end while the program slides forms in and
// flashes the title back (Enter opens a form and ends each field): Ctrl-C in
// the middle of it still ends the run.
TEST(PtySession, CtrlCInAFloodOfInputEndsTheRun) {
  PtyRun run;
  ASSERT_TRUE(run.ShowsTitle());
  constexpr std::size_t kFlood = std::size_t{4} << 20;  // four times the keys the keyboard keeps
  std::atomic<bool> flooding{true};
  std::atomic<bool> breakNow{false};
  std::atomic<bool> stopped{false};
  std::atomic<std::size_t> flooded{0};
  std::thread flood([&] {
    std::string chunk;
    while (chunk.size() < 4096) chunk += "zenobra\r";
    try {
      while (flooding) {
        if (breakNow.exchange(false)) run.pty().Type("\x03");
        run.pty().Type(chunk);
        flooded += chunk.size();
      }
    } catch (const std::runtime_error&) {
      // Nothing is read any more.
    }
    stopped = true;
  });
  session::WaitFor([&] { return flooded > kFlood; }, kRunBound);
  breakNow = true;
  const int status = run.ExitStatus();
  flooding = false;
  // What the program left unread is thrown away, so the flood's last write
  // ends.
  session::WaitFor([&] { return tcflush(run.pty().fd(), TCIFLUSH), stopped.load(); }, kRunBound);
  flood.join();
  EXPECT_GT(flooded, kFlood);
  EXPECT_EQ(status, 255);
}

// True once a row of the screen holds `text`.
std::function<bool(const Screen&)> RowHolds(const std::string& text) {
  return [text](const Screen& screen) {
    for (int row = 0; row < screen.rows; ++row) {
      if (screen.Row(row).find(text) != std::string::npos) return true;
    }
    return false;
  };
}

// Replies of every kind coming from the terminal while a form waits in its
// first field: none types anything, and the key after them is the field's
// first character.
TEST(PtySession, TerminalRepliesTypeNothingIntoTheForm) {
  PtyRun run;
  ASSERT_TRUE(run.ShowsTitle());
  run.pty().Type("\r");
  ASSERT_TRUE(run.Shows(ExpectedRows(HeadlessDump("<enter>"), 50)));
  for (const std::string& reply : TerminalReplies()) run.pty().Type(reply);
  run.pty().Type("Q");
  EXPECT_TRUE(run.pty().WaitForScreen(RowHolds("REAl NAME  : [Q")));
  run.pty().Type("\x03");
  EXPECT_EQ(run.ExitStatus(), 255);
  EXPECT_EQ(run.Trace().KeyBytes(), (std::vector<int>{0x0D, 'Q'}));
}

// Input that goes on coming after Ctrl-C, Ctrl-C and Ctrl-\ among it: once
// the terminal is back in cooked mode they would be signals, and the exit
// status is still the program's.
TEST(PtySession, InputAfterCtrlCLeavesTheExitStatus255) {
  PtyRun run;
  ASSERT_TRUE(run.ShowsTitle());
  std::atomic<bool> typing{true};
  std::atomic<bool> stopped{false};
  std::thread typist([&] {
    try {
      run.pty().Type(std::string(10 * 1024, 'a'));
      run.pty().Type("\x03");
      while (typing) run.pty().Type(std::string(512, '\x1c') + std::string(512, '\x03'));
    } catch (const std::runtime_error&) {
      // Nothing is read any more.
    }
    stopped = true;
  });
  const int status = run.ExitStatus();
  typing = false;
  session::WaitFor([&] { return tcflush(run.pty().fd(), TCIFLUSH), stopped.load(); }, kRunBound);
  typist.join();
  EXPECT_EQ(status, 255);
}

// A terminal that reads nothing any more, its buffer full: every way out
// still ends the run, with its exit status.
struct StalledCase {
  const char* name;
  std::function<void(PtyRun&)> leave;
};

void PrintTo(const StalledCase& c, std::ostream* out) { *out << c.name; }

class StalledTerminal : public ::testing::TestWithParam<StalledCase> {};

TEST_P(StalledTerminal, EveryWayOutEnds) {
  PtyRun run;
  ASSERT_TRUE(run.ShowsTitle());
  run.pty().StopReading();
  run.pty().Type("\r");  // the form slides in, far more than the pty holds
  ASSERT_TRUE(session::WaitFor([&] { return run.pty().Full(); }, kRunBound));
  GetParam().leave(run);
  EXPECT_EQ(run.ExitStatus(), 255);
}

INSTANTIATE_TEST_SUITE_P(
    PtySession, StalledTerminal,
    ::testing::Values(StalledCase{"CtrlC", [](PtyRun& run) { run.pty().Type("\x03"); }},
                      StalledCase{"Sigterm", [](PtyRun& run) { kill(run.pid(), SIGTERM); }},
                      StalledCase{"Sighup", [](PtyRun& run) { kill(run.pid(), SIGHUP); }}),
    [](const ::testing::TestParamInfo<StalledCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace host::terminal
