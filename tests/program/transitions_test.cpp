// The slides and fades, frame by frame, as the adapter shows them.
#include <cmath>
#include <vector>

#include "display/adapter.h"
#include "display/program_state.h"
#include "shell/transitions.h"
#include "machine_fixture.h"
#include "pc/vga.h"

namespace {

// The view's offset within a slide, E(0)..E(50): 200 + 200 cos(i * 2pi / 100)
// truncated, with E(0) one line short of the 400 the cosine gives.
std::vector<int> CosineEase() {
  const double pi = std::acos(-1.0);
  std::vector<int> ease{399};
  // Fifty steps cover half a turn, so the offset falls from the top through 200 at i = 25 to 0 at
  // i = 50.
  for (int i = 1; i <= 50; ++i) ease.push_back(static_cast<int>(200 + 200 * std::cos(i * 2 * pi / 100)));
  return ease;
}

const std::vector<int> kEase = CosineEase();

class TransitionsTest : public MachineTest {
 protected:
  // Runs a transition and returns the scan lines of the frames it showed.
  std::vector<int> Shown(void (*transition)()) {
    const std::uint64_t start = machine.frame();
    transition();
    framesTaken = machine.frame() - start;
    // The last view is set during a retrace, before its picture starts. Advancing to the display
    // start gets that frame recorded too; at() below throws for any frame that was not.
    machine.AdvanceTo(pc::DisplayStart(machine.frame()));
    std::vector<int> lines;
    for (std::uint64_t frame = start + 1; frame <= machine.frame(); ++frame) lines.push_back(host.shownLines.at(frame));
    return lines;
  }

  struct DacWrite {
    std::uint64_t frame;
    int index;
    int red, green, blue;
  };
  std::vector<DacWrite> DacWrites() const {
    std::vector<DacWrite> result;
    for (std::size_t i = 0; i + 3 < writes.size(); ++i) {
      // A write to 3C8 selects the DAC register, and the three writes after it are taken as its
      // red, green and blue. The loop bound guarantees that those three exist.
      if (writes[i].port != 0x3C8) continue;
      result.push_back({writes[i].frame, writes[i].value, writes[i + 1].value, writes[i + 2].value, writes[i + 3].value});
    }
    return result;
  }

  std::uint64_t framesTaken = 0;
};

TEST_F(TransitionsTest, EaseTableIsTheCosineTable) {
  for (int i = 0; i < 51; ++i) EXPECT_EQ(EaseTable[i], kEase[i]) << i;
}

TEST_F(TransitionsTest, SlidesShowOneStepPerFrame) {
  std::vector<int> opening, form, closing;
  // The opening runs the table backwards from 0 but ends on 400 instead of E(0) = 399, so that the
  // title's first line is at the top.
  for (int i = 50; i >= 1; --i) opening.push_back(kEase[i]);
  opening.push_back(400);
  // The form slide adds 401 to the offsets and so runs from 401 to 399 + 401 = 800, the form's
  // first line.
  for (int i = 50; i >= 0; --i) form.push_back(kEase[i] + 401);
  for (int i = 0; i <= 50; ++i) closing.push_back(kEase[i]);

  EXPECT_EQ(Shown(OpeningSlide), opening);
  EXPECT_EQ(framesTaken, 51u);
  EXPECT_EQ(Shown(FormSlide), form);
  EXPECT_EQ(framesTaken, 51u);
  EXPECT_EQ(Shown(ClosingSlide), closing);
  EXPECT_EQ(framesTaken, 51u);
  EXPECT_EQ(opening[25], 200);
  EXPECT_EQ(form[25], 601);
}

// Saved levels 0-47 in the first run and 16-63 in the second cover every
// level a channel can hold.
void SavePaletteFrom(int first) {
  for (int i = 0; i < 16; ++i) {
    SavedPalette[i] = {static_cast<Byte>(first + i * 3), static_cast<Byte>(first + i * 3 + 1),
                       static_cast<Byte>(first + i * 3 + 2)};
  }
}

int Dark(int k, int s) { return k * s / 60; }
// Above 60 the difference is negative, and truncation matters: for k = 39, s = 63, -117 / 60 gives
// -1 and the result is 62, where rounding down would give 61.
int White(int k, int s) { return s + (60 - s) * k / 60; }  // C++ division truncates toward zero

// The parameter is the level SavePaletteFrom starts at.
class FadeTest : public TransitionsTest, public ::testing::WithParamInterface<int> {};

TEST_P(FadeTest, FadeToBlackWritesEveryLevelInThreeGroupsAFrame) {
  SavePaletteFrom(GetParam());
  const std::uint64_t start = machine.frame();
  FadeToBlack();
  // 61 levels, 60 down to 0, take three retraces each.
  EXPECT_EQ(machine.frame() - start, 183u);
  const std::vector<DacWrite> dac = DacWrites();
  ASSERT_EQ(dac.size(), 61u * 16u);
  for (int level = 60, n = 0; level >= 0; --level) {
    for (int i = 0; i < 16; ++i, ++n) {
      const DacWrite& w = dac[static_cast<std::size_t>(n)];
      EXPECT_EQ(w.index, PaletteMap[i]);
      EXPECT_EQ(w.red, Dark(level, SavedPalette[i].red)) << level << " " << i;
      EXPECT_EQ(w.green, Dark(level, SavedPalette[i].green));
      EXPECT_EQ(w.blue, Dark(level, SavedPalette[i].blue));
      // Entries 0-4, 5-9 and 10-15 go out in successive retraces. Entry 10 at level 59 is
      // therefore written in frame start + 3 + 3.
      const std::uint64_t group = i < 5 ? 1 : i < 10 ? 2 : 3;
      EXPECT_EQ(w.frame, start + static_cast<std::uint64_t>(60 - level) * 3 + group);
    }
  }
}

TEST_P(FadeTest, WhiteFlashJumpsToTheTitleAndFadesBackToTheSavedColours) {
  SavePaletteFrom(GetParam());
  const std::uint64_t start = machine.frame();
  WhiteFlash();
  // The jump to the title costs one retrace on top of the fade's 183.
  EXPECT_EQ(machine.frame() - start, 184u);
  EXPECT_EQ(ShownScanLine(), 400);
  const std::vector<DacWrite> dac = DacWrites();
  ASSERT_EQ(dac.size(), 62u * 16u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(dac[static_cast<std::size_t>(i)].red, 60);
    EXPECT_EQ(dac[static_cast<std::size_t>(i)].frame, start) << "flash before the jump";
  }
  // The first 16 writes are the flash itself, so the fade's levels are read from index 16 on.
  for (int level = 60, n = 16; level >= 0; --level) {
    for (int i = 0; i < 16; ++i, ++n) {
      const DacWrite& w = dac[static_cast<std::size_t>(n)];
      EXPECT_EQ(w.red, White(level, SavedPalette[i].red)) << level << " " << i;
      EXPECT_EQ(w.green, White(level, SavedPalette[i].green));
      EXPECT_EQ(w.blue, White(level, SavedPalette[i].blue));
    }
  }
  // At level 0 the white share is gone, so the registers must end on the exact saved values, even
  // those above 60.
  for (int i = 0; i < 16; ++i) {
    const auto rgb = machine.vga().dac(PaletteMap[i]);
    EXPECT_EQ(rgb[0], SavedPalette[i].red);
    EXPECT_EQ(rgb[2], SavedPalette[i].blue);
  }
}

INSTANTIATE_TEST_SUITE_P(SavedLevels, FadeTest, ::testing::Values(0, 16));

TEST_F(TransitionsTest, ChannelsSavedAboveTheFlashLevel) {
  SavePaletteFrom(16);  // entry 15 is saved as (61, 62, 63)
  auto blueOfLastEntry = [this](int level) {
    const std::vector<DacWrite> dac = DacWrites();
    // Counts back from the end, where level 0 comes last and each level has 16 writes. With 976
    // writes, level 60 gives index 976 - 960 - 1 = 15, the last entry of the first set.
    return dac[dac.size() - 16 * static_cast<std::size_t>(level) - 1].blue;
  };
  FadeToBlack();
  EXPECT_EQ(blueOfLastEntry(60), 63);
  // 59 * 63 / 60 is 61.95, truncated to 61, so the first step down skips 62.
  EXPECT_EQ(blueOfLastEntry(59), 61);
  EXPECT_EQ(blueOfLastEntry(58), 60);
  EXPECT_EQ(blueOfLastEntry(57), 59);
  EXPECT_EQ(blueOfLastEntry(0), 0);
  writes.clear();
  FadeFromWhite();
  // The pairs sit on both sides of each change. From 63 the fade takes off 3 * level / 60,
  // truncated: 2 at level 40, 1 at 39 and at 20, 0 at 19.
  const std::pair<int, int> rising[] = {{60, 60}, {59, 61}, {40, 61}, {39, 62}, {20, 62}, {19, 63}, {0, 63}};
  for (const auto& [level, blue] : rising) EXPECT_EQ(blueOfLastEntry(level), blue) << level;
}

TEST_F(TransitionsTest, FadesLeaveOtherDacRegistersAlone) {
  SavePaletteFrom(0);
  // Using the entry number as the register, without PaletteMap, would overwrite register 6 with
  // entry 6. This test relies on the map leaving that register out.
  SetDacColor(6, 11, 22, 33);
  FadeToBlack();
  WhiteFlash();
  const auto rgb = machine.vga().dac(6);
  EXPECT_EQ(rgb[0], 11);
  EXPECT_EQ(rgb[1], 22);
  EXPECT_EQ(rgb[2], 33);
}

}  // namespace
