// The title menu: which keys move the highlight and which change nothing,
// the wrap-around, and Esc from every entry.
#include <gtest/gtest.h>

#include "expected.h"
#include "screens.h"
#include "session_run.h"
#include "trace_checks.h"

namespace session {
namespace {

struct MenuCase {
  const char* keys;
  int highlighted;
  bool entry4Shown;  // the highlight has been on entry 4 at some time
};

// Each script ends in the menu: the dump shows the highlight where the keys
// put it and the title otherwise as the image has it.
TEST(Menu, KeysMoveTheHighlightOrChangeNothing) {
  const MenuCase cases[] = {
      {"", 1, false},
      {"<down>", 2, false},
      {"<up>", 5, false},
      {"<down><down><down><down>", 5, true},
      {"<down><down><down><down><down>", 1, true},
      {"<up><up>", 4, true},
      {"<up><up><up><up><up><up>", 5, true},
      {"<down><down><down><up>", 3, true},
      // The menu looks at the last byte only: H and P are Up and Down.
      {"H", 5, false},
      {"P", 2, false},
      {"PPP", 4, true},
      {"<ext:48>", 5, false},
      {"<ext:50><ext:50>", 3, false},
      {"h", 1, false},
      {"p", 1, false},
      {"<down><left><right><home><end><pgup><pgdn><ins><del>", 2, false},
      {"<down><f1><f2><f5><f10><bs><tab> axyz09<x03><x01>", 2, false},
      {"<down><down>é░<x7F><xFF><ext:01><ext:0F>", 3, false},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.keys);
    const Result run = RunSession(c.keys);
    EXPECT_EQ(run.status, 124) << run.err;
    EXPECT_EQ(run.err.find("zenobra: key script ran out at frame "), 0u) << run.err;
    EXPECT_EQ(HighlightedEntry(run), c.highlighted);
    ExpectTitle(run, c.highlighted, c.entry4Shown);
    EXPECT_EQ(run.trace.ViewSteps().back().scanLine, 400u);
    EXPECT_TRUE(run.trace.DacWrites().empty());
  }
}

// The bytes read are the keys typed, an extended key as 0 then its scan
// code, one at a time as the menu asks.
TEST(Menu, ReadsEveryKeyAsItsBytes) {
  const Result run = RunSession("<up>H<f1>a<x80><enter>");
  EXPECT_EQ(run.status, 124);
  std::vector<int> bytes = run.trace.KeyBytes();
  bytes.resize(std::min<std::size_t>(bytes.size(), 8));
  EXPECT_EQ(bytes, (std::vector<int>{0, 0x48, 0x48, 0, 0x3B, 0x61, 0x80, 0x0D}));
}

// Esc from each entry: the entry goes back to rest before the fade, whose
// first frame (colours still as saved) shows no highlight; exit code 0.
TEST(Menu, EscFromEveryEntryEndsTheProgram) {
  for (int entry = 1; entry <= 5; ++entry) {
    SCOPED_TRACE("entry " + std::to_string(entry));
    std::string keys = "<wait:90>";
    for (int i = 1; i < entry; ++i) keys += "<down>";
    const Result run = RunSession(keys + "<esc>", {"--snap", "89:menu.png", "--snap", "92:fade.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<DacAccess> writes = run.trace.DacWrites();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes[0].frame, 91u);
    const Picture menu = run.Snapshot("menu.png");
    const Picture fade = run.Snapshot("fade.png");
    for (int screenRow = 16; screenRow <= 20; ++screenRow) {
      const std::uint32_t atRest = fade.At(8, (screenRow - 1) * 16 + 8);  // column 1, a blank
      for (int column = 12; column <= 67; ++column) {
        const int x = column * 9 - 1, y = (screenRow - 1) * 16 + 8;
        EXPECT_EQ(fade.At(x, y), atRest) << "frame 92, row " << 25 + screenRow << ", column " << column;
        EXPECT_EQ(menu.At(x, y) == expected::kTextRgb[5], screenRow == 16)
            << "frame 89, row " << 25 + screenRow << ", column " << column;
      }
    }
  }
}

}  // namespace
}  // namespace session
