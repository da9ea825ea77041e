// The runner as a process: refusals before anything runs, --help, the end
// of the key script, and when scheduled keys are typed.
#include <gtest/gtest.h>

#include <fstream>

#include "screens.h"
#include "session_run.h"

namespace session {
namespace {

// A bad option or value: one line on standard error, status 2, and not even
// the trace file is made.
TEST(Runner, RefusesBadOptionsBeforeAnythingRuns) {
  const std::vector<std::vector<std::string>> cases = {
      {"--headless", "--trace", "t.txt", "--bogus"},
      {"--headless", "--trace", "t.txt", "--keys", "ab<nope>"},
      {"--headless", "--trace", "t.txt", "--equipment", "300"},
      {"--headless", "--trace", "t.txt", "--fail", "rename:5"},
      {"--headless", "--trace", "t.txt", "--vram", "missing.bin"},
      {"--headless", "--trace", "t.txt", "--vram", "/"},
      {"--headless", "--trace", "t.txt", "--vram", "/proc/self/exe"},  // longer than a segment
      {"--headless", "--trace", "no/such/dir/t.txt"},
      {"--headless", "--trace", "t.txt", "--dump", "no/such/dir/d.bin"},
      {"--headless", "--trace", "t.txt", "--snap", "5:no/such/dir/s.png"},
      {"--headless", "--trace", "t.txt", "--keys-file", "."},
      {"--headless", "--trace", "t.txt", "--keys-file", "/proc/self/exe"},  // longer than a script may be
      {"--headless", "--trace", "t.txt", "--vram", "/dev/zero"},
      {"--headless", "--trace", "t.txt", "--keys", "<\x1b[2J>"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(arguments.back());
    const Result run = RunArguments(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("zenobra: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << "an escape sent raw: " << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(run.Exists("t.txt"));
  }
}

TEST(Runner, HelpListsEveryOptionAndKey) {
  const Result run = RunArguments({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* item : {"--headless", "--terminal", "--window", "--scale", "--clock", "--keys ", "--keys-file",
                           "--snap", "--trace", "--dump", "--equipment", "--vram", "--dac", "--fail", "<enter>", "<esc>",
                           "<bs>", "<tab>", "<up>", "<pgdn>", "<f12>", "<ctrl-up>", "<shift-f1>", "<alt-x>", "<xHH>", "<ext:HH>", "<lt>", "<ctrl-break>",
                           "<wait:N>", "<held:N>", "124"}) {
    EXPECT_NE(run.out.find(item), std::string::npos) << item;
  }
}

// When the program waits and the script is used up, the outputs are written
// and the run ends with 124, naming the frame.
TEST(Runner, EndsWith124WhenTheScriptRunsOut) {
  const Result run = RunSession("<down><down>");
  EXPECT_EQ(run.status, 124);
  EXPECT_EQ(run.err, "zenobra: key script ran out at frame " + std::to_string(run.trace.lastFrame()) + "\n");
  EXPECT_EQ(HighlightedEntry(run), 3);

  SessionSetup fromFile;
  fromFile.keysOption = false;
  fromFile.options = {"--keys-file", "keys.txt"};
  fromFile.prepare = [](const std::string& dir) { std::ofstream(dir + "/keys.txt") << "<down>\n<down>\n<down>\n"; };
  const Result file = RunSession(fromFile);
  EXPECT_EQ(file.status, 124);
  EXPECT_EQ(HighlightedEntry(file), 4);
}

// A key after <wait:N> is typed at the start of frame N after the one before
// it, whether or not the program reads then; the others when it finds the
// keyboard empty.
TEST(Runner, TypesScheduledKeysAtTheirFrame) {
  const Result run = RunSession("<wait:100>a<wait:5>b<wait:0>c<wait:20>d e<wait:3><down>");
  EXPECT_EQ(run.status, 124);
  std::vector<std::pair<std::uint64_t, std::string>> keys;
  for (std::size_t i : run.trace.Find("key ")) keys.push_back({run.trace.events[i].frame, run.trace.events[i].text});
  const std::vector<std::pair<std::uint64_t, std::string>> expected = {
      {100, "key 61"}, {105, "key 62"}, {105, "key 63"}, {125, "key 64"}, {125, "key 20"},
      {125, "key 65"}, {128, "key 00"}, {128, "key 50"}};
  EXPECT_EQ(keys, expected);

  // Typed during the opening slide, before the menu reads: the menu finds it.
  const Result ahead = RunSession("<wait:10><down><wait:1><down>");
  EXPECT_EQ(ahead.status, 124);
  EXPECT_EQ(HighlightedEntry(ahead), 3);
  const std::size_t firstKey = ahead.trace.Find("key ").at(0);
  EXPECT_GT(ahead.trace.events[firstKey].frame, 11u);
}

// The longest wait a script may name passes at no cost per frame when
// nothing is traced, and only its busy frames are looked at: pictures taken
// in the middle and at the last frame before the key, the key at its frame.
TEST(Runner, TheLongestWaitPassesAtOnce) {
  SessionSetup setup;
  setup.keys = "<held:60><wait:100000><down>";
  setup.trace = false;
  setup.options = {"--snap", "50000:middle.png", "--snap", "99999:last.png"};
  const Result run = RunSession(setup);
  EXPECT_EQ(run.status, 124) << run.err;
  EXPECT_EQ(run.err, "zenobra: key script ran out at frame 100000\n");
  EXPECT_EQ(HighlightedEntry(run), 2);
  EXPECT_EQ(Difference(run.Snapshot("middle.png"), run.Snapshot("last.png")), "");
}

TEST(Runner, ASnapshotOfAFrameNeverShownIsAnError) {
  const Result run = RunSession("<esc>", {"--snap", "100000:late.png"});
  EXPECT_EQ(run.status, 125);
  EXPECT_NE(run.err.find("late.png"), std::string::npos) << run.err;
  EXPECT_FALSE(run.Exists("late.png"));
}

}  // namespace
}  // namespace session
