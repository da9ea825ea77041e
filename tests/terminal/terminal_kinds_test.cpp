// Whole runs of `zenobra` on a pty as each kind of terminal people have:
// TERM, COLORTERM, the locale and the size, and what the terminal must and
// must not be sent. The bytes are read back through libvterm (outside
// UTF-8, once turned into UTF-8 from the locale's charset).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vterm.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pc/cp437.h"
#include "files.h"
#include "process.h"
#include "pty_terminal.h"
#include "session_run.h"
#include "sgr.h"
#include "tmux_pane.h"

namespace host::terminal {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kZenobra = ZENOBRA_BINARY;
constexpr seconds kShowBound{20};

enum class Charset { Utf8, Ascii, Latin1 };

// The rows of a screen as text.
using Rows = std::vector<std::string>;

// What a terminal of `columns` x `rows` shows after `bytes`, each row's
// characters as UTF-8, empty cells as spaces.
Rows Interpret(const std::string& bytes, int columns, int rows) {
  VTerm* vterm = vterm_new(rows, columns);
  vterm_set_utf8(vterm, 1);
  VTermScreen* screen = vterm_obtain_screen(vterm);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vterm, bytes.data(), bytes.size());
  Rows shown;
  for (int row = 0; row < rows; ++row) {
    std::string text;
    for (int column = 0; column < columns; ++column) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
      pc::AppendUtf8(cell.chars[0] == 0 ? ' ' : cell.chars[0], text);
    }
    shown.push_back(text);
  }
  vterm_free(vterm);
  return shown;
}

// Latin-1 bytes as UTF-8.
std::string FromLatin1(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) pc::AppendUtf8(static_cast<unsigned char>(c), out);
  return out;
}

// The 80 characters of row `row` of a dump of display memory, as code page
// 437 in Unicode.
std::vector<std::uint32_t> DumpRow(const std::vector<std::uint8_t>& dump, int row) {
  std::vector<std::uint32_t> characters;
  for (int column = 0; column < 80; ++column) {
    characters.push_back(pc::Cp437ToUnicode(dump.at(static_cast<std::size_t>((row * 80 + column) * 2))));
  }
  return characters;
}

// The characters of a text row.
std::vector<std::uint32_t> Characters(const std::string& text) {
  std::vector<std::uint32_t> characters;
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t used = 1;
    std::uint32_t c = 0xFFFD;
    if (pc::DecodeUtf8(data + at, text.size() - at, used, c) != pc::Utf8::Character) c = 0xFFFD;
    characters.push_back(c);
    at += used;
  }
  return characters;
}

// Whether a cell showing `shown` stands rightly for the character `wanted`
// in a terminal of `charset`: exactly in UTF-8; outside it exactly where
// the charset has it or the line-drawing set has its single line, and
// otherwise as some printable ASCII or line-drawing character.
bool StandsFor(std::uint32_t shown, std::uint32_t wanted, Charset charset) {
  if (wanted == 0xA0) wanted = ' ';
  if (shown == wanted) return true;
  if (charset == Charset::Utf8 || wanted < 0x80) return false;
  static const std::set<std::uint32_t> kSingleLines = {0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518,
                                                       0x251C, 0x2524, 0x252C, 0x2534, 0x253C};
  if (kSingleLines.count(wanted) != 0) return false;  // the line-drawing set has every one
  if (charset == Charset::Latin1 && wanted <= 0xFF) return false;
  return (shown >= 0x20 && shown < 0x7F) || kSingleLines.count(shown) != 0 || shown == 0x00B7 || shown == 0x2592;
}

// `zenobra` running on a pty of its own as one kind of terminal.
class KindRun {
 public:
  KindRun(const std::vector<std::pair<std::string, std::string>>& environment, int columns, int rows,
      Charset charset = Charset::Utf8, const std::function<void(const std::string&)>& prepare = {})
      : pty_(columns, rows), columns_(columns), rows_(rows), charset_(charset) {
    if (prepare) prepare(directory_.path());
    session::ProcessSetup setup;
    setup.directory = directory_.path();
    setup.terminal = pty_.fd();
    setup.unset = {"TERM", "COLORTERM", "LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE"};
    setup.environment = environment;
    process_ = std::make_unique<session::Process>(std::vector<std::string>{kZenobra}, setup);
  }

  // All the bytes sent so far, the locale's.
  const std::string& Bytes() {
    bytes_ += pty_.Drain();
    return bytes_;
  }
  Rows Screen() {
    const std::string& bytes = Bytes();
    return Interpret(charset_ == Charset::Latin1 ? FromLatin1(bytes) : bytes, columns_, rows_);
  }

  // Waits until the screen shows rows `first` to `first` + `count` - 1 of
  // `dump` at `left`, `top`; on failure says what it showed.
  ::testing::AssertionResult Shows(const std::vector<std::uint8_t>& dump, int first, int count, int left = 0,
                                   int top = 0) {
    std::string why;
    auto matches = [&] {
      const Rows screen = Screen();
      for (int row = 0; row < count; ++row) {
        const std::vector<std::uint32_t> shown = Characters(screen[static_cast<std::size_t>(top + row)]);
        const std::vector<std::uint32_t> wanted = DumpRow(dump, first + row);
        for (int column = 0; column < 80; ++column) {
          if (!StandsFor(shown.at(static_cast<std::size_t>(left + column)), wanted[static_cast<std::size_t>(column)],
                         charset_)) {
            why = "row " + std::to_string(row) + " column " + std::to_string(column) + ":\n" +
                  screen[static_cast<std::size_t>(top + row)];
            return false;
          }
        }
      }
      return true;
    };
    if (session::WaitFor(matches, kShowBound, milliseconds(50))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << why;
  }

  bool ShowsText(const std::string& text) {
    return session::WaitFor(
        [&] {
          for (const std::string& row : Screen()) {
            if (row.find(text) != std::string::npos) return true;
          }
          return false;
        },
        kShowBound, milliseconds(50));
  }

  void Type(const std::string& keys) { pty_.Type(keys); }
  int Exit() { return process_->Wait(seconds(30)).value_or(-1); }
  const std::string& directory() const { return directory_.path(); }

 private:
  session::TempDirectory directory_{"terminal-kind"};
  PtyTerminal pty_;
  int columns_;
  int rows_;
  Charset charset_;
  std::string bytes_;
  std::unique_ptr<session::Process> process_;
};

// The title as the headless runner leaves display memory when the menu
// waits for a key.
const std::vector<std::uint8_t>& TitleDump() {
  static const std::vector<std::uint8_t> dump = [] {
    session::SessionSetup setup;
    setup.trace = false;
    return session::RunSession(setup).dump;
  }();
  return dump;
}

// A Latin-1 locale of its own (localedef into a directory named by
// LOCPATH), as a terminal in Latin-1 has.
const std::string& Latin1Locales() {
  static const session::TempDirectory directory{"latin1-locale"};
  static const bool made = [] {
    const session::Output made = session::RunProcess(
        {"localedef", "--no-archive", "-i", "en_US", "-f", "ISO-8859-1", directory.path() + "/en_US.ISO-8859-1"},
        session::ProcessSetup{}, seconds(60));
    return made.status == 0 || made.status == 1;  // 1: made, with warnings
  }();
  EXPECT_TRUE(made) << "localedef";
  return directory.path();
}

std::set<int> Palette256() {
  std::set<int> allowed = {0, 5, 38, 48};
  for (int i = 16; i < 256; ++i) allowed.insert(i);
  return allowed;
}

std::set<int> With(std::set<int> colours, std::initializer_list<int> more) {
  colours.insert(more);
  return colours;
}

struct Kind {
  const char* name;
  const char* term;       // nullptr: unset
  const char* colorterm;  // nullptr: unset
  const char* locale;     // LC_ALL; "latin1" for a Latin-1 locale of the test's own
  int columns, rows;
  std::set<int> sgr;      // the SGR parameters it may be sent; empty for any
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

class EveryKindOfTerminal : public ::testing::TestWithParam<Kind> {};

// The title shows, every character standing for its own, and the only
// colour sequences are those the terminal has; Esc ends the run.
TEST_P(EveryKindOfTerminal, ShowsTheTitleInTheColoursAndCharactersItHas) {
  const Kind& kind = GetParam();
  std::vector<std::pair<std::string, std::string>> environment = {{"TERM", kind.term}};
  if (kind.colorterm != nullptr) environment.emplace_back("COLORTERM", kind.colorterm);
  Charset charset = Charset::Utf8;
  if (std::string(kind.locale) == "latin1") {
    environment.emplace_back("LOCPATH", Latin1Locales());
    environment.emplace_back("LC_ALL", "en_US.ISO-8859-1");
    charset = Charset::Latin1;
  } else {
    environment.emplace_back("LC_ALL", kind.locale);
    if (std::string(kind.locale) == "POSIX") charset = Charset::Ascii;
  }
  KindRun run(environment, kind.columns, kind.rows, charset);
  const int shownRows = kind.rows < 25 ? kind.rows : 25;
  EXPECT_TRUE(run.Shows(TitleDump(), 25, shownRows, (kind.columns - 80) / 2, (kind.rows - shownRows) / 2));
  const std::string bytes = run.Bytes();
  if (!kind.sgr.empty()) {
    EXPECT_EQ(NotAllowed(SgrParameters(bytes), kind.sgr), "");
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (charset == Charset::Ascii) {
      ASSERT_LT(b, 0x80) << "byte " << i;
    } else if (charset == Charset::Latin1) {
      ASSERT_FALSE(b >= 0x80 && b < 0xA0) << "C1 control at byte " << i;
    }
  }
  if (charset != Charset::Utf8) {
    // The line-drawing set: designated as G0, or shifted to as G1.
    EXPECT_TRUE(bytes.find("\x1b(0") != std::string::npos || bytes.find('\x0e') != std::string::npos)
        << "no line drawing";
  }
  run.Type("\x1b");
  EXPECT_EQ(run.Exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    TerminalKinds, EveryKindOfTerminal,
    ::testing::Values(
        Kind{"Truecolor80x24", "xterm-256color", "truecolor", "C.UTF-8", 80, 24, {}},
        Kind{"Xterm256", "xterm-256color", nullptr, "C.UTF-8", 80, 25, Palette256()},
        Kind{"Xterm16", "xterm-16color", nullptr, "C.UTF-8", 80, 24, With(AnsiColours(true), {0})},
        Kind{"Xterm8", "xterm", nullptr, "C.UTF-8", 80, 24, With(AnsiColours(false), {0, 1})},
        Kind{"LinuxConsole", "linux", nullptr, "C.UTF-8", 80, 25, With(AnsiColours(false), {0, 1})},
        Kind{"Vt100", "vt100", nullptr, "POSIX", 80, 24, {0, 7}},
        Kind{"Latin1", "xterm", nullptr, "latin1", 80, 24, With(AnsiColours(false), {0, 1})},
        Kind{"Ascii", "xterm-256color", nullptr, "POSIX", 80, 25, Palette256()},
        Kind{"Larger", "screen", nullptr, "C.UTF-8", 100, 31, With(AnsiColours(false), {0, 1})}),
    [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

// At 80x24 a whole form shows, down to the prompt on its last row.
TEST(TerminalKinds, EightyByTwentyFourShowsAWholeFormAndItsPrompt) {
  std::string keys = "<enter>";
  for (int field = 0; field < 16; ++field) keys += "<enter>";
  session::SessionSetup setup;
  setup.trace = false;
  setup.keys = "<enter>";
  const session::Result firstField = session::RunSession(setup);
  setup.keys = keys;
  const session::Result form = session::RunSession(setup);
  ASSERT_EQ(form.status, 124) << "waits at the prompt";

  KindRun run({{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}}, 80, 24);
  ASSERT_TRUE(run.Shows(TitleDump(), 25, 24));
  run.Type("\r");
  ASSERT_TRUE(run.Shows(firstField.dump, 50, 24));
  // The sixteen answers typed ahead: the keyboard's queue keeps them all.
  for (int field = 0; field < 16; ++field) run.Type("\r");
  EXPECT_TRUE(run.Shows(form.dump, 50, 24));
  EXPECT_TRUE(run.ShowsText("To Continue"));
  run.Type("\x03");
  EXPECT_EQ(run.Exit(), 255);
}

// Terminals that cannot place the cursor are refused with one line.
TEST(TerminalKinds, TerminalsThatCannotPlaceTheCursorAreRefusedWithOneLine) {
  const struct {
    const char* term;  // nullptr: unset
    const char* named;
  } cases[] = {{"dumb", "dumb"}, {nullptr, "TERM"}, {"", "TERM"}, {"no-such-terminal", "no-such-terminal"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term ? c.term : "(unset)");
    std::vector<std::pair<std::string, std::string>> environment = {{"LC_ALL", "C.UTF-8"}};
    if (c.term != nullptr) environment.emplace_back("TERM", c.term);
    KindRun run(environment, 80, 24);
    EXPECT_EQ(run.Exit(), 2);
    const std::string bytes = run.Bytes();
    EXPECT_EQ(bytes.find('\x1b'), std::string::npos) << "nothing but the line";
    EXPECT_EQ(bytes.rfind("zenobra: ", 0), 0u) << bytes;
    EXPECT_EQ(bytes.find('\n'), bytes.size() - 1) << bytes;
    EXPECT_NE(bytes.find(c.named), std::string::npos) << bytes;
  }
}

// After the terminal is back: the program's own line on standard output as
// it is, then what failed and why, or ^C after Ctrl-C, on the primary screen.
TEST(TerminalKinds, AfterTheRunTheFailingFileOrTheBreakIsNamed) {
  const struct {
    const char* name;
    bool readOnlyCoderFile;
    const char* key;
    int status;
    std::vector<std::string> lines;
  } cases[] = {
      // The program's CR LF reaches the terminal once, not as CR CR LF.
      {"read-only coder.app", true, "\r", 5,
       {"Runtime error 005 at 0001:0041.", "zenobra: coder.app: Permission denied"}},
      {"Ctrl-C", false, "\x03", 255, {"^C"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto prepare = [&](const std::string& directory) {
      if (!c.readOnlyCoderFile) return;
      session::WriteFile(directory + "/coder.app", "an earlier application\r\n");
      chmod((directory + "/coder.app").c_str(), 0444);
    };
    KindRun run({{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}}, 80, 24, Charset::Utf8, prepare);
    ASSERT_TRUE(run.Shows(TitleDump(), 25, 24));
    run.Type(c.key);
    EXPECT_EQ(run.Exit(), c.status);
    const std::string bytes = run.Bytes();
    std::size_t at = bytes.rfind("\x1b[?1049l");
    ASSERT_NE(at, std::string::npos);
    // Past the rest of the sequences that give the terminal back.
    while (at < bytes.size() && bytes[at] == '\x1b') {
      at += 2;
      while (at < bytes.size() && !(bytes[at] >= 0x40 && bytes[at] <= 0x7E)) ++at;
      ++at;
    }
    std::string after;
    for (const std::string& line : c.lines) after += line + "\r\n";
    EXPECT_EQ(bytes.substr(at), after);
  }
}

// The same in tmux, a terminal emulator of its own: what its pane holds
// (capture-pane -e gives its colours back as SGR) uses only the colours
// the TERM given to zenobra has.
TEST(TerminalKindsInTmux, PaneHoldsOnlyTheColoursOfTheTerm) {
  const struct {
    const char* term;
    std::set<int> allowed;
  } cases[] = {
      {"xterm-16color", With(AnsiColours(true), {0})},
      {"xterm", With(AnsiColours(false), {0, 1})},
      {"linux", With(AnsiColours(false), {0, 1})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    const session::TempDirectory directory{"terminal-kind"};
    TmuxPane pane(directory.path(), std::string("TERM=") + c.term + " " + kZenobra + "; sleep 600",
                  {"LC_ALL=C.UTF-8"});
    // The menu's highlight is drawn once the title is at rest.
    std::string captured;
    EXPECT_TRUE(session::WaitFor(
        [&] {
          captured = pane.Capture(true);
          return captured.find("A P P L I C A T I O N") != std::string::npos &&
                 captured.find("C0dER") != std::string::npos;
        },
        kShowBound));
    std::set<int> allowed = c.allowed;
    allowed.insert({39, 49});  // tmux's own return to the default colours
    EXPECT_EQ(NotAllowed(SgrParameters(captured), allowed), "");
    pane.SendKeys({"Escape"});
  }
}

}  // namespace
}  // namespace host::terminal
