// Whole runs through start-up, the menu and shutdown: the slides, the fade,
// the state the program leaves, the starting key, what DOS left on the
// screen, the monochrome equipment byte and Ctrl-Break.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "expected.h"
#include "screens.h"
#include "session_run.h"
#include "trace_checks.h"

namespace session {
namespace {

using expected::kTextRgb;

constexpr int kCell = 9;   // dots across a character cell
constexpr int kLine = 16;  // scan lines down a character row

// Segment B800h as DOS might leave it: a recognisable byte at every offset.
std::vector<std::uint8_t> VramPattern() {
  std::vector<std::uint8_t> bytes(65536);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Fills display rows first..last (of 160 bytes) with full blocks in `attribute`.
void FillRows(std::vector<std::uint8_t>& bytes, int first, int last, std::uint8_t attribute) {
  for (int offset = (first - 1) * 160; offset < last * 160; offset += 2) {
    bytes[offset] = 0xDB;
    bytes[offset + 1] = attribute;
  }
}

// Every dot of character cell (column, screen row) in one colour.
bool CellIs(const Picture& picture, int column, int screenRow, std::uint32_t rgb) {
  for (int y = (screenRow - 1) * kLine; y < screenRow * kLine; ++y) {
    for (int x = (column - 1) * kCell; x < column * kCell; ++x) {
      if (picture.At(x, y) != rgb) return false;
    }
  }
  return true;
}

// The ninth column of a cell, which shows its background for characters
// outside C0h-DFh.
std::uint32_t CellBackground(const Picture& picture, int column, int screenRow) {
  return picture.At(column * kCell - 1, (screenRow - 1) * kLine + 8);
}

std::size_t FirstEvent(const Trace& trace, const std::string& prefix) {
  const std::vector<std::size_t> found = trace.Find(prefix);
  return found.empty() ? trace.events.size() : found.front();
}

// What the done-when session of the title menu shows: the three slides, the
// keys, the fade, the cursor, the flush and the exit, and the title's picture.
TEST(Spine, OpensMovesThroughTheMenuAndShutsDown) {
  const Result run = RunSession("<wait:90><down><down><up><esc>", {"--snap", "80:title.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
  const Trace& trace = run.trace;
  ASSERT_FALSE(trace.events.empty());

  // Start-up: the cursor hidden, the view at 0, the opening slide.
  const std::vector<std::size_t> cursor = trace.Find("int10 ");
  ASSERT_EQ(cursor.size(), 4u);
  EXPECT_EQ(trace.events[cursor[0]].text, "int10 03 06 07");
  EXPECT_EQ(trace.events[cursor[1]].text, "int10 01 26 07");
  const std::vector<ViewStep> steps = trace.ViewSteps();
  ASSERT_EQ(steps.size(), 1u + 51u + 51u);
  EXPECT_EQ(steps[0].scanLine, 0u);
  EXPECT_GT(steps[0].event, cursor[1]);
  ExpectSlide(steps, 1, expected::OpeningSlide(), "opening slide");
  EXPECT_EQ(steps[1].rowScanFrame, steps[0].rowScanFrame + 1);

  // The menu: the keys read as bytes, the first at the frame it was typed.
  EXPECT_EQ(trace.KeyBytes(), (std::vector<int>{0, 0x50, 0, 0x50, 0, 0x48, 0x1B}));
  const std::size_t firstKey = FirstEvent(trace, "key ");
  ASSERT_LT(firstKey, trace.events.size());
  EXPECT_EQ(trace.events[firstKey].frame, 90u);
  EXPECT_GT(firstKey, steps[51].event);

  // The palette saved after the slide, before the menu reads.
  const Palette saved = SavedPalette(trace);
  EXPECT_GT(trace.DacReads()[0].event, steps[51].event);
  EXPECT_LT(trace.DacReads()[15].event, firstKey);
  Palette defaults;
  for (int i = 0; i < 16; ++i) {
    const unsigned rgb = kTextRgb[i];
    defaults[i] = {static_cast<int>((rgb >> 16 & 0xFF) * 63 / 255), static_cast<int>((rgb >> 8 & 0xFF) * 63 / 255),
                   static_cast<int>((rgb & 0xFF) * 63 / 255)};
  }
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(saved[i] == defaults[i]) << "colour " << i << " is not the mode's default";

  // Shutdown: the fade to black over 183 frames from the frame after Esc,
  // the palette written back at once, the closing slide.
  const std::vector<DacAccess> writes = trace.DacWrites();
  ASSERT_EQ(writes.size(), 61u * 16u + 16u);
  const std::size_t esc = trace.Find("key 1B").at(0);
  EXPECT_GT(writes[0].event, esc);
  const std::uint64_t fadeEnd = ExpectFade(writes, 0, saved, false, trace.events[esc].frame + 1, "fade to black");
  EXPECT_EQ(fadeEnd - writes[0].frame + 1, 183u);
  EXPECT_EQ(ExpectAllColours(writes, 61 * 16, saved, "palette written back"), fadeEnd);
  ExpectSlide(steps, 52, expected::ClosingSlide(), "closing slide");
  EXPECT_GT(steps[52].event, writes.back().event);
  EXPECT_EQ(steps[52].rowScanFrame, fadeEnd + 1);

  // The cursor shown again, the type-ahead emptied, the exit.
  const std::size_t last = trace.events.size();
  ASSERT_GE(last, 4u);
  EXPECT_EQ(trace.events[last - 4].text, "int10 03 26 07");
  EXPECT_EQ(trace.events[last - 3].text, "int10 01 06 07");
  EXPECT_EQ(trace.events[last - 2].text, "flush");
  EXPECT_EQ(trace.events[last - 1].text, "exit 0");
  EXPECT_GT(last - 4, steps.back().event);

  // Frame 80: the title at the top of the screen, entry 1 highlighted in
  // colour 5 from column 12 to 67 and nowhere else.
  const Picture title = run.Snapshot("title.png");
  ASSERT_EQ(title.width, 720);
  ASSERT_EQ(title.height, 400);
  for (int column = 1; column <= 80; ++column) {
    const bool inBar = column >= 12 && column <= 67;
    EXPECT_EQ(CellBackground(title, column, 16), inBar ? kTextRgb[5] : kTextRgb[0]) << "row 41, column " << column;
    for (int screenRow : {17, 18, 19, 20}) {
      EXPECT_NE(CellBackground(title, column, screenRow), kTextRgb[5]) << "row " << 25 + screenRow;
    }
  }
  // Display row 31 (screen row 6): the bars of full blocks in colour 11,
  // ninth column included.
  for (int column : {1, 10, 19, 60, 78}) EXPECT_TRUE(CellIs(title, column, 6, kTextRgb[11])) << "column " << column;
  EXPECT_TRUE(CellIs(title, 79, 6, kTextRgb[0]));
}

// The fade to black by its rule for saved levels at the edges: 63, 62, 61,
// 60, 1 and 0, set as the colours in force when the program starts.
TEST(Spine, FadesEverySavedLevelToBlackByTheRule) {
  const Result run = RunSession("<esc>", {"--dac", "1=63,62,61", "--dac", "2=60,1,0", "--dac", "20=33,17,59", "--dac",
                                   "63=0,63,1", "--dac", "9=7,8,9"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Palette saved = SavedPalette(run.trace);
  EXPECT_TRUE((saved[1] == Rgb{63, 62, 61}));
  EXPECT_TRUE((saved[2] == Rgb{60, 1, 0}));
  EXPECT_TRUE((saved[6] == Rgb{33, 17, 59}));
  EXPECT_TRUE((saved[15] == Rgb{0, 63, 1}));
  const std::vector<DacAccess> writes = run.trace.DacWrites();
  ASSERT_EQ(writes.size(), 61u * 16u + 16u);
  ExpectFade(writes, 0, saved, false, writes[0].frame, "fade to black");
  ExpectAllColours(writes, 61 * 16, saved, "palette written back");
}

// After Esc: rows 1-50 hold zeros, rows 51-75 too (cleared at start-up),
// everything past row 75 is as DOS left it; the view is back at 0.
TEST(Spine, LeavesDisplayMemoryClearedUpToRow75) {
  const std::vector<std::uint8_t> vram = VramPattern();
  SessionSetup setup;
  setup.keys = "<down><down><esc>";
  setup.options = {"--vram", "vram.bin"};
  setup.prepare = [&](const std::string& dir) { WriteFile(dir + "/vram.bin", vram); };
  const Result run = RunSession(setup);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.dump.size(), 65536u);
  const auto firstNonZero = std::find_if(run.dump.begin(), run.dump.begin() + 12000, [](std::uint8_t b) { return b != 0; });
  EXPECT_EQ(firstNonZero - run.dump.begin(), 12000) << "display memory not zero at this offset";
  EXPECT_TRUE(std::equal(run.dump.begin() + 12000, run.dump.end(), vram.begin() + 12000))
      << "display memory past row 75 changed";
  EXPECT_EQ(run.trace.ViewSteps().back().scanLine, 0u);
}

// Rows 47-50 are written by nothing before shutdown: what DOS left there
// shows under the menu box while the title is in view.
TEST(Spine, ShowsWhatWasInRows47To50UnderTheTitle) {
  std::vector<std::uint8_t> vram = VramPattern();
  FillRows(vram, 1, 25, 0x0E);   // the screen DOS left: yellow blocks
  FillRows(vram, 47, 50, 0x0C);  // below the title: light red blocks
  SessionSetup setup;
  setup.keys = "<wait:100><down>";
  setup.options = {"--vram", "vram.bin", "--snap", "0:dos.png", "--snap", "90:title.png"};
  setup.prepare = [&](const std::string& dir) { WriteFile(dir + "/vram.bin", vram); };
  const Result run = RunSession(setup);
  EXPECT_EQ(run.status, 124) << run.err;
  ASSERT_EQ(run.dump.size(), 65536u);
  EXPECT_TRUE(std::equal(run.dump.begin() + 7360, run.dump.begin() + 8000, vram.begin() + 7360)) << "rows 47-50 changed";
  EXPECT_TRUE(std::all_of(run.dump.begin(), run.dump.begin() + 4000, [](std::uint8_t b) { return b == 0; }))
      << "rows 1-25 not cleared after the opening slide";
  EXPECT_TRUE(std::all_of(run.dump.begin() + 8000, run.dump.begin() + 12000, [](std::uint8_t b) { return b == 0; }))
      << "rows 51-75 not cleared after the opening slide";
  EXPECT_TRUE(std::equal(run.dump.begin() + 12000, run.dump.end(), vram.begin() + 12000));
  const Picture dos = run.Snapshot("dos.png");
  const Picture title = run.Snapshot("title.png");
  for (int column = 1; column <= 80; column += 13) {
    for (int screenRow = 1; screenRow <= 25; screenRow += 6) {
      EXPECT_TRUE(CellIs(dos, column, screenRow, kTextRgb[14])) << "frame 0, column " << column << ", row " << screenRow;
    }
    for (int screenRow = 22; screenRow <= 25; ++screenRow) {
      EXPECT_TRUE(CellIs(title, column, screenRow, kTextRgb[12])) << "column " << column << ", screen row " << screenRow;
    }
  }
  ExpectTitle(run, 2, false);
}

// The key that started the program holds everything until it is let go:
// no port, BIOS or DOS access before that frame, the screen DOS left in view.
TEST(Spine, WaitsForTheStartingKeyToBeReleased) {
  for (const int held : {0, 1, 30, 200}) {
    SCOPED_TRACE("held until frame " + std::to_string(held));
    std::vector<std::uint8_t> vram = VramPattern();
    FillRows(vram, 1, 25, 0x0E);
    SessionSetup setup;
    setup.keys = "<held:" + std::to_string(held) + "><esc>";
    setup.options = {"--vram", "vram.bin"};
    if (held > 1) setup.options.insert(setup.options.end(), {"--snap", std::to_string(held - 1) + ":before.png"});
    setup.prepare = [&](const std::string& dir) { WriteFile(dir + "/vram.bin", vram); };
    const Result run = RunSession(setup);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto first = std::find_if(run.trace.events.begin(), run.trace.events.end(),
                                    [](const Event& event) { return event.text != "retrace"; });
    ASSERT_NE(first, run.trace.events.end());
    EXPECT_EQ(first->frame, static_cast<std::uint64_t>(held)) << first->text;
    EXPECT_EQ(first->text, "int10 03 06 07");
    const std::vector<ViewStep> steps = run.trace.ViewSteps();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps[0].rowScanFrame, static_cast<std::uint64_t>(held) + 1);
    if (held > 1) {
      const Picture before = run.Snapshot("before.png");
      EXPECT_TRUE(CellIs(before, 1, 1, kTextRgb[14]));
      EXPECT_TRUE(CellIs(before, 80, 25, kTextRgb[14]));
    }
  }
}

// Bits 4-5 of the equipment byte both set choose B000h for display memory;
// the registers stay at the colour addresses whatever the byte says.
TEST(Spine, EquipmentByteChoosesTheDisplaySegmentOnly) {
  const std::vector<std::uint8_t> vram = VramPattern();
  for (const char* equipment : {"00", "10", "20", "2D", "30", "3D", "FF"}) {
    SCOPED_TRACE(std::string("equipment byte ") + equipment);
    const bool mono = (std::stoi(equipment, nullptr, 16) & 0x30) == 0x30;
    SessionSetup setup;
    setup.keys = "<down>";
    setup.options = {"--vram", "vram.bin", "--equipment", equipment};
    setup.prepare = [&](const std::string& dir) { WriteFile(dir + "/vram.bin", vram); };
    const Result run = RunSession(setup);
    EXPECT_EQ(run.status, 124) << run.err;
    ASSERT_EQ(run.dump.size(), 65536u);
    if (mono) {
      EXPECT_TRUE(std::equal(run.dump.begin(), run.dump.end(), vram.begin())) << "B800h was written";
    } else {
      EXPECT_EQ(HighlightedEntry(run), 2);
    }
    for (const Event& event : run.trace.events) {
      EXPECT_EQ(event.text.find(" 03B"), std::string::npos) << event.frame << " " << event.text;
    }
    ExpectSlide(run.trace.ViewSteps(), 1, expected::OpeningSlide(), "opening slide");
  }
}

// Ctrl-Break at a key read of the menu: "^C" through the BIOS in rows 1-25,
// exit code 255, no shutdown (no fade, cursor hidden, title in view). A key
// typed before the break is thrown away with the type-ahead.
TEST(Spine, CtrlBreakInTheMenuEndsAtOnce) {
  struct Case {
    const char* keys;
    int highlighted;
    std::vector<int> keyBytes;
  };
  for (const Case& c : {Case{"<wait:90><ctrl-break>", 1, {}}, Case{"<down><down><ctrl-break>", 3, {0, 0x50, 0, 0x50}},
                        Case{"<wait:10><down><wait:0><ctrl-break><esc>", 1, {}}}) {
    SCOPED_TRACE(c.keys);
    const Result run = RunSession(c.keys);
    ASSERT_EQ(run.status, 255) << run.err;
    EXPECT_EQ(run.out, "");
    const Trace& trace = run.trace;
    ASSERT_FALSE(trace.events.empty());
    EXPECT_EQ(trace.events.back().text, "exit 255");
    EXPECT_TRUE(trace.DacWrites().empty()) << "the palette was changed";
    EXPECT_EQ(trace.Find("int10 01").size(), 1u) << "the cursor was shown again";
    EXPECT_EQ(trace.ViewSteps().back().scanLine, 400u);
    EXPECT_EQ(trace.KeyBytes(), c.keyBytes);
    EXPECT_NE(run.Text(1, 1, 25 * 80).find("^C"), std::string::npos) << "no ^C in rows 1-25";
    ExpectTitle(run, c.highlighted, false);
  }
}

}  // namespace
}  // namespace session
