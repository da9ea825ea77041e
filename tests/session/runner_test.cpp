// The runner's own languages: the key script and the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "host/command_line.h"
#include "host/escaped.h"
#include "host/frontends.h"
#include "host/key_script.h"

namespace host {
namespace {

struct KeyCase {
  const char* script;
  std::vector<std::uint16_t> words;  // 0 stands for a Ctrl-Break
};

CommandLine Parse(const std::vector<std::string>& arguments) { return ParseCommandLine(arguments, kFrontEnds); }

// The option of the front end the line names, or "".
std::string Chosen(const CommandLine& line) { return line.frontEnd == nullptr ? "" : line.frontEnd->option; }

std::vector<std::uint16_t> Words(const KeyScript& script) {
  std::vector<std::uint16_t> words;
  for (const ScriptKey& key : script.keys) words.push_back(key.kind == ScriptKey::Kind::CtrlBreak ? 0 : key.keyWord);
  return words;
}

TEST(KeyScript, GivesTheKeyWordsOfAPcKeyboard) {
  const KeyCase cases[] = {
      {"aA zZ", {0x1E61, 0x1E41, 0x3920, 0x2C7A, 0x2C5A}},
      {"1!-_=+", {0x0231, 0x0221, 0x0C2D, 0x0C5F, 0x0D3D, 0x0D2B}},
      {"HP", {0x2348, 0x1950}},  // the letters whose codes are Up's and Down's scan codes
      {"<enter><esc><bs><tab>", {0x1C0D, 0x011B, 0x0E08, 0x0F09}},
      {"<up><down><left><right>", {0x4800, 0x5000, 0x4B00, 0x4D00}},
      {"<home><end><pgup><pgdn><ins><del>", {0x4700, 0x4F00, 0x4900, 0x5100, 0x5200, 0x5300}},
      {"<f1><f2><f9><f10>", {0x3B00, 0x3C00, 0x4300, 0x4400}},
      {"<ENTER><Up>", {0x1C0D, 0x4800}},
      // With modifiers, the enhanced keyboard's own words.
      {"<ctrl-up><shift-f1><alt-x><ctrl-alt-f12><f11><f12>", {0x8D00, 0x5400, 0x2D00, 0x8C00, 0x8500, 0x8600}},
      {"<shift-tab><ctrl-a><alt-1><CTRL-Enter><alt-shift-del>", {0x0F00, 0x1E01, 0x7800, 0x1C0A, 0xA300}},
      {"<lt>>", {0x333C, 0x343E}},
      {"<x41><x0D><x1b>", {0x1E41, 0x1C0D, 0x011B}},
      // Bytes no key gives come with scan code 0, as Alt and the keypad type
      // them; E0h and F0h must not pass for the grey keys' prefix.
      {"<x7F><x80><xE0><xF0><xFF>", {0x0E7F, 0x0080, 0x00E0, 0x00F0, 0x00FF}},
      {"<ext:3B><ext:0f><ext:00>", {0x3B00, 0x0F00, 0x0000}},
      {"é⌂αß≡ ", {0x0082, 0x007F, 0x00E0, 0x00E1, 0x00F0, 0x3920}},
      {"░▒▓█", {0x00B0, 0x00B1, 0x00B2, 0x00DB}},
      {"a\nb\r\nc", {0x1E61, 0x3062, 0x2E63}},  // line breaks are not keys
      {"", {}},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(Words(ParseKeyScript(c.script)), c.words) << c.script;
  }
}

TEST(KeyScript, CtrlBreakWaitsAndTheHeldKey) {
  const KeyScript script = ParseKeyScript("<held:40><wait:90>a<ctrl-break><wait:0>b<wait:12><down>");
  EXPECT_EQ(script.heldUntil, 40u);
  ASSERT_EQ(script.keys.size(), 4u);
  EXPECT_EQ(script.keys[0].waitFrames, std::optional<std::uint64_t>(90));
  EXPECT_EQ(script.keys[1].kind, ScriptKey::Kind::CtrlBreak);
  EXPECT_FALSE(script.keys[1].waitFrames);
  EXPECT_EQ(script.keys[2].waitFrames, std::optional<std::uint64_t>(0));
  EXPECT_EQ(script.keys[3].waitFrames, std::optional<std::uint64_t>(12));
  EXPECT_EQ(script.keys[3].keyWord, 0x5000);
  EXPECT_EQ(ParseKeyScript("\n<held:5>x").heldUntil, 5u);
  EXPECT_EQ(ParseKeyScript("x").heldUntil, 0u);
}

// What a script may hold at most: 100,000 frames in a wait, 1,000,000 in
// all its waits, 1 MiB of text.
TEST(KeyScript, BoundsWaitsAndLength) {
  EXPECT_EQ(ParseKeyScript("<wait:100000>a").keys.at(0).waitFrames, std::optional<std::uint32_t>(kMaxScriptFrames));
  EXPECT_EQ(ParseKeyScript("<held:0100000>a").heldUntil, kMaxScriptFrames);
  std::string tenWaits;
  for (int i = 0; i < 10; ++i) tenWaits += "<wait:100000>a";
  EXPECT_EQ(ParseKeyScript(tenWaits).keys.size(), 10u);
  EXPECT_THROW(ParseKeyScript(tenWaits + "<wait:1>a"), KeyScriptError);
  EXPECT_EQ(ParseKeyScript(std::string(kMaxKeyScriptBytes, 'x')).keys.size(), kMaxKeyScriptBytes);
  EXPECT_THROW(ParseKeyScript(std::string(kMaxKeyScriptBytes + 1, 'x')), KeyScriptError);
}

struct BadScript {
  const char* script;
  const char* named;  // what the message must name
};

TEST(KeyScript, RefusesMalformedScriptsNamingTheToken) {
  const BadScript cases[] = {
      {"ab<nope>c", "<nope>"},
      {"<f13>", "<f13>"},
      {"<ctrl-ctrl-a>", "ctrl- twice"},
      {"<ctrl-1>", "<ctrl-1>"},
      {"<shift-nope>", "<shift-nope>"},
      {"<x4>", "<x4>"},
      {"<xG1>", "<xG1>"},
      {"<x00>", "<x00>"},
      {"<ext:100>", "<ext:100>"},
      {"<wait:>a", "<wait:>"},
      {"<wait:-1>a", "<wait:-1>"},
      {"<wait:x>a", "<wait:x>"},
      {"a<wait:5>", "<wait:5>"},
      {"<wait:1><wait:2>a", "<wait:2>"},
      {"a<held:3>", "<held:3>"},
      {"<wait:2><held:3>a", "<held:3>"},
      {"<held:3><held:4>", "<held:4>"},
      {"abc<enter", "<enter"},
      {"€", "U+20AC"},
      {"a\tb", "U+0009"},
      {"\xFF", "UTF-8"},
      {"\xC3", "UTF-8"},
      {"<wait:100001>a", "at most 100000 frames"},
      {"<wait:999999999999999999999>a", "at most 100000 frames"},
      {"<held:100001>", "<held:100001>"},
      {"<a\x1b[31m>", "<a\\x1b[31m>"},  // shown escaped, never raw
  };
  for (const BadScript& c : cases) {
    try {
      ParseKeyScript(c.script);
      ADD_FAILURE() << "accepted: " << c.script;
    } catch (const KeyScriptError& error) {
      EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos)
          << c.script << " gave \"" << error.what() << "\"";
    }
  }
}

TEST(CommandLine, SetsUpTheMachineAndTheRun) {
  const CommandLine line = Parse({"--headless", "--equipment", "30", "--dac", "7=1,2,63", "--dac=0=0,0,0",
                                             "--fail", "write:150@2", "--fail", "close:6", "--snap", "80:t.png",
                                             "--snap", "0:z.png", "--clock", "real", "--trace=t.txt", "--dump",
                                             "d.bin", "--vram", "v.bin", "--keys", "<wait:3>a"});
  EXPECT_EQ(Chosen(line), "--headless");
  EXPECT_EQ(line.session.equipmentByte, 0x30);
  ASSERT_EQ(line.session.dac.size(), 2u);
  EXPECT_EQ(line.session.dac[0].index, 7);
  EXPECT_EQ(line.session.dac[0].blue, 63);
  ASSERT_EQ(line.session.failures.size(), 2u);
  EXPECT_EQ(line.session.failures[0].service, pc::Dos::Service::Write);
  EXPECT_EQ(line.session.failures[0].error, 150);
  EXPECT_EQ(line.session.failures[0].nth, 2u);
  EXPECT_EQ(line.session.failures[1].service, pc::Dos::Service::Close);
  EXPECT_EQ(line.session.failures[1].nth, 0u);
  ASSERT_EQ(line.snapshots.size(), 2u);
  EXPECT_EQ(line.snapshots[0].frame, 80u);
  EXPECT_EQ(line.snapshots[0].file, "t.png");
  EXPECT_EQ(line.clock, ClockKind::Real);
  EXPECT_EQ(line.session.traceFile, std::optional<std::string>("t.txt"));
  EXPECT_EQ(line.session.dumpFile, std::optional<std::string>("d.bin"));
  EXPECT_EQ(line.session.vramFile, std::optional<std::string>("v.bin"));
  ASSERT_EQ(line.keys.keys.size(), 1u);

  EXPECT_EQ(Chosen(Parse({})), "");
  EXPECT_EQ(Chosen(Parse({"--"})), "");
  EXPECT_EQ(Chosen(Parse({"--window", "--"})), "--window");
  EXPECT_EQ(Parse({"--window", "--scale", "3"}).scale, std::optional<int>(3));
  EXPECT_EQ(Chosen(Parse({"--terminal", "--trace", "t"})), "--terminal");
  // An output in another folder, or named almost as an application file, is taken.
  EXPECT_EQ(Parse({"--trace", "coder.app.txt", "--dump", "gfx.ap"}).session.dumpFile, std::optional<std::string>("gfx.ap"));
  EXPECT_EQ(Parse({"--headless"}).session.equipmentByte, pc::MachineConfig{}.equipmentByte);
}

TEST(CommandLine, ReadsTheKeysFile) {
  const std::string path = (std::filesystem::temp_directory_path() / "zenobra-keys-test.txt").string();
  std::ofstream(path) << "<down>\n<enter>\n";
  const CommandLine line = Parse({"--headless", "--keys-file", path});
  ASSERT_EQ(line.keys.keys.size(), 2u);
  EXPECT_EQ(line.keys.keys[1].keyWord, 0x1C0D);
  std::ofstream(path) << std::string(kMaxKeyScriptBytes + 1, 'x');
  EXPECT_THROW(Parse({"--headless", "--keys-file", path}), std::runtime_error);
  std::remove(path.c_str());
}

// Bytes a terminal would act on, written out; the rest as it is.
TEST(Escaped, WritesOutWhatATerminalWouldActOn) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain text", "plain text"},   {"a\nb", "a\\nb"},        {"\r\t", "\\r\\t"},
      {"\x1b[2J", "\\x1b[2J"},        {"\x7f\x01", "\\x7f\\x01"}, {"\xC2\x9B", "\\xc2\\x9b"},  // C1 CSI
      {"\xFF\xC3", "\\xff\\xc3"},    {"é€ ░", "é€ ░"},           {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Escaped(c.first), c.second);
}

struct BadLine {
  std::vector<std::string> arguments;
  const char* named;
};

TEST(CommandLine, RefusesBadOptionsAndValuesInOneLine) {
  const BadLine cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"stray"}, "stray"},
      {{"--headless", "--keys"}, "--keys needs a value"},
      {{"--headless=1"}, "--headless"},
      {{"--headless", "--equipment", "3G"}, "--equipment"},
      {{"--headless", "--equipment", "123"}, "--equipment"},
      {{"--headless", "--equipment", ""}, "--equipment"},
      {{"--headless", "--dac", "1=2,3"}, "--dac"},
      {{"--headless", "--dac", "256=0,0,0"}, "256"},
      {{"--headless", "--dac", "1=64,0,0"}, "64"},
      {{"--headless", "--dac", "1=-1,0,0"}, "-1"},
      {{"--headless", "--fail", "open:5"}, "open"},
      {{"--headless", "--fail", "write"}, "--fail"},
      {{"--headless", "--fail", "write:0"}, "0"},
      {{"--headless", "--fail", "write:256"}, "256"},
      {{"--headless", "--fail", "write:5@0"}, "0"},
      {{"--headless", "--fail", "write:5@"}, "--fail"},
      {{"--headless", "--snap", "x:a.png"}, "x"},
      {{"--headless", "--snap", "10"}, "--snap"},
      {{"--headless", "--snap", "10:"}, "--snap"},
      {{"--headless", "--clock", "fast"}, "fast"},
      {{"--keys", "a"}, "--keys needs --headless"},
      {{"--window", "--snap", "1:a.png"}, "--snap needs --headless"},
      {{"--headless", "--scale", "2"}, "--scale needs --window"},
      {{"--window", "--scale", "0"}, "--scale"},
      {{"--headless", "--window"}, "--window"},
      {{"--headless", "--trace", "a", "--trace", "b"}, "--trace given twice"},
      {{"--headless", "--keys", "a", "--keys-file", "f"}, "--keys-file"},
      {{"--headless", "--keys", "<nope>"}, "<nope>"},
      {{"--headless", "--keys-file", "/nonexistent/keys"}, "/nonexistent/keys"},
      {{"--headless", "--keys-file", "/"}, "is a directory"},
      {{"--headless", "--keys-file", "/dev/zero"}, "is not a regular file"},
      {{"--bo\ngus"}, "--bo\\ngus"},
      {{"--", "--window"}, "--window"},
      {{"--", "-h"}, "-h"},
      {{"--", "--"}, "--"},
      {{"-"}, "-"},
      {{"--trace", "coder.app"}, "--trace coder.app"},
      {{"--dump", "sub/MUSIC.APP"}, "--dump sub/MUSIC.APP"},
      {{"--headless", "--snap", "5:Gfx.App"}, "--snap Gfx.App"},
      {{"--trace=./distro.app"}, "distro.app"},
      {{"--dump", "DUNNO.app"}, "DUNNO.app"},
      {{"--headless", "--keys", "<\x1b]0;title\x07>"}, "<\\x1b]0;title\\x07>"},
  };
  for (const BadLine& c : cases) {
    std::string joined;
    for (const std::string& argument : c.arguments) joined += argument + " ";
    try {
      Parse(c.arguments);
      ADD_FAILURE() << "accepted: " << joined;
    } catch (const std::runtime_error& error) {  // a UsageError, or a --keys-file that cannot be read
      const std::string message = error.what();
      EXPECT_NE(message.find(c.named), std::string::npos) << joined << "gave \"" << message << "\"";
      EXPECT_TRUE(std::none_of(message.begin(), message.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
          << joined << "gave a control character";
    }
  }
}

}  // namespace
}  // namespace host
