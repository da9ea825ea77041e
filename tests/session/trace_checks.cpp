/*
 * Compares what a trace recorded, DAC reads and writes and view changes, with the tables and fade
 * rules of namespace expected, and reports mismatches as gtest failures instead of return values.
 * The checks are chained by index and frame: FindSlide and FirstWriteAfter turn an event number
 * into a starting index, and the colour and fade checks return a frame from which the next one's
 * start can be worked out, as ExpectWhiteFlash does. A fade or colour check that runs out of
 * writes records a failure and returns 0.
 */
#include "trace_checks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "expected.h"

namespace session {

Palette SavedPalette(const Trace& trace) {
  Palette saved{};
  const std::vector<DacAccess> reads = trace.DacReads();
  EXPECT_GE(reads.size(), 16u) << "the palette was not read";
  // EXPECT_GE does not stop the function, so the second bound keeps a short trace from being read
  // past its end; entries never read stay 0,0,0.
  for (std::size_t i = 0; i < 16 && i < reads.size(); ++i) {
    EXPECT_EQ(reads[i].index, expected::kPaletteMap[i]) << "read " << i;
    saved[i] = {reads[i].red, reads[i].green, reads[i].blue};
  }
  return saved;
}

void ExpectSlide(const std::vector<ViewStep>& steps, std::size_t first, const std::vector<unsigned>& values,
                 const char* what) {
  // ASSERT_LE leaves only this function; the caller carries on after the failure.
  ASSERT_LE(first + values.size(), steps.size()) << what << ": too few view changes";
  for (std::size_t i = 0; i < values.size(); ++i) {
    const ViewStep& step = steps[first + i];
    EXPECT_EQ(step.scanLine, values[i]) << what << " step " << i + 1;
    EXPECT_EQ(step.addressFrame + 1, step.rowScanFrame) << what << " step " << i + 1 << " is not one frame";
    if (i > 0) {
      EXPECT_EQ(step.rowScanFrame, steps[first + i - 1].rowScanFrame + 1) << what << " step " << i + 1;
    }
  }
}

std::size_t FindSlide(const std::vector<ViewStep>& steps, std::size_t fromEvent, const std::vector<unsigned>& values) {
  // Adding on the left avoids an unsigned wrap: with 10 steps and 51 values, 0 + 51 <= 10 fails at
  // once and 10 is returned.
  for (std::size_t i = 0; i + values.size() <= steps.size(); ++i) {
    if (steps[i].event < fromEvent) continue;
    bool same = true;
    for (std::size_t j = 0; j < values.size() && same; ++j) same = steps[i + j].scanLine == values[j];
    if (same) return i;
  }
  return steps.size();
}

std::uint64_t ExpectFade(const std::vector<DacAccess>& writes, std::size_t first, const Palette& saved, bool fromWhite,
                         std::uint64_t startFrame, const char* what) {
  if (first + 61 * 16 > writes.size()) {
    // The min keeps the unsigned subtraction from wrapping when `first` lies beyond the last
    // write.
    ADD_FAILURE() << what << ": only " << writes.size() - std::min(first, writes.size()) << " DAC writes";
    return 0;
  }
  int wrong = 0;
  for (int level = 60; level >= 0; --level) {
    for (int entry = 0; entry < 16; ++entry) {
      const DacAccess& write = writes[first + (60 - level) * 16 + entry];
      const Rgb& s = saved[entry];
      // At level 30 a saved 42 gives 42 + 18 * 30 / 60 = 51 from white, and 30 * 42 / 60 = 21 to
      // black.
      const Rgb want = fromWhite ? Rgb{expected::FromWhite(level, s.red), expected::FromWhite(level, s.green),
                                       expected::FromWhite(level, s.blue)}
                                 : Rgb{expected::ToBlack(level, s.red), expected::ToBlack(level, s.green),
                                       expected::ToBlack(level, s.blue)};
      // Level 59, entry 7 is due at startFrame + 3 + 1; the last write, level 0, entry 15, at
      // startFrame + 180 + 2.
      const std::uint64_t frame = startFrame + 3 * (60 - level) + (entry < 5 ? 0 : entry < 10 ? 1 : 2);
      const Rgb got{write.red, write.green, write.blue};
      // `wrong` goes up only on a mismatch, because && evaluates it last, so the first eight are
      // reported and later ones pass silently.
      if ((write.index != expected::kPaletteMap[entry] || !(got == want) || write.frame != frame) && wrong++ < 8) {
        ADD_FAILURE() << what << " level " << level << " entry " << entry << ": register " << write.index << " ("
                      << got.red << "," << got.green << "," << got.blue << ") in frame " << write.frame
                      << ", expected register " << expected::kPaletteMap[entry] << " (" << want.red << ","
                      << want.green << "," << want.blue << ") in frame " << frame;
      }
    }
  }
  return writes[first + 61 * 16 - 1].frame;
}

std::uint64_t ExpectAllColours(const std::vector<DacAccess>& writes, std::size_t first, const Palette& colours,
                               const char* what) {
  if (first + 16 > writes.size()) {
    ADD_FAILURE() << what << ": too few DAC writes";
    return 0;
  }
  for (int entry = 0; entry < 16; ++entry) {
    const DacAccess& write = writes[first + entry];
    EXPECT_EQ(write.index, expected::kPaletteMap[entry]) << what << " entry " << entry;
    EXPECT_TRUE((Rgb{write.red, write.green, write.blue} == colours[entry])) << what << " entry " << entry;
    EXPECT_EQ(write.frame, writes[first].frame) << what << ": a retrace between entries";
  }
  return writes[first].frame;
}

std::uint64_t ExpectWhiteFlash(const Trace& trace, std::size_t first, const Palette& saved) {
  const std::vector<DacAccess> writes = trace.DacWrites();
  Palette flash;
  // FromWhite at level 60 gives 60 whatever the saved level, so the flash matches the first level
  // of the fade that follows.
  flash.fill(Rgb{60, 60, 60});
  const std::uint64_t frame = ExpectAllColours(writes, first, flash, "white flash");
  // The jump to the title view, one frame, between the flash and the fade.
  const std::vector<ViewStep> steps = trace.ViewSteps();
  const auto jump = std::find_if(steps.begin(), steps.end(),
                                 [&](const ViewStep& step) { return step.event > writes[first + 15].event; });
  if (jump == steps.end()) {
    ADD_FAILURE() << "no jump to the title view after the white flash";
    return 0;
  }
  EXPECT_EQ(jump->scanLine, 400u);
  EXPECT_EQ(jump->addressFrame, frame);
  EXPECT_EQ(jump->rowScanFrame, frame + 1);
  EXPECT_LT(jump->event, writes[first + 16].event) << "the fade began before the jump";
  const std::uint64_t last = ExpectFade(writes, first + 16, saved, true, frame + 2, "fade from white");
  // The jump's row scan comes at frame + 1, the fade starts at frame + 2 and ends 182 frames
  // later: 184.
  EXPECT_EQ(last - frame, 184u) << "the white flash does not take 184 frames";
  return last;
}

// Gives writes.size() when all writes are earlier, which the length checks in ExpectFade and
// ExpectAllColours report as a failure.
std::size_t FirstWriteAfter(const std::vector<DacAccess>& writes, std::size_t fromEvent) {
  std::size_t i = 0;
  while (i < writes.size() && writes[i].event < fromEvent) ++i;
  return i;
}

}  // namespace session
