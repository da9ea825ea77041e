// Checks of a trace against the transitions as documented: slides of 51
// steps one frame apart, the two fades level by level, the white flash.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "trace.h"

namespace session {

struct Rgb {
  int red, green, blue;
  bool operator==(const Rgb& other) const {
    return red == other.red && green == other.green && blue == other.blue;
  }
};
using Palette = std::array<Rgb, 16>;  // by text colour

// The 16 colours the program saved at start-up: its first 16 DAC reads,
// which must be the registers of the palette map in order.
Palette SavedPalette(const Trace& trace);

// The view steps from index `first` on are `values`, one a frame: each step's
// start address written in the frame before its preset row scan, and each
// step in the frame after the one before.
void ExpectSlide(const std::vector<ViewStep>& steps, std::size_t first, const std::vector<unsigned>& values,
                 const char* what);

// The first view step (from `fromEvent` on) whose scan line begins `values`,
// and its index; steps.size() when there is none.
std::size_t FindSlide(const std::vector<ViewStep>& steps, std::size_t fromEvent, const std::vector<unsigned>& values);

// FadeToBlack (or FadeFromWhite) as the DAC writes from index `first` on:
// 61 levels of 16 writes of the rule's colours, three frames a level with
// the entries grouped 0-4, 5-9, 10-15, starting in frame `startFrame`.
// Returns the frame of the fade's last write.
std::uint64_t ExpectFade(const std::vector<DacAccess>& writes, std::size_t first, const Palette& saved, bool fromWhite,
                         std::uint64_t startFrame, const char* what);

// The 16 writes from index `first` on give every colour of the palette map
// `colours`, all in one frame; returns that frame.
std::uint64_t ExpectAllColours(const std::vector<DacAccess>& writes, std::size_t first, const Palette& colours,
                               const char* what);

// The white flash whose first DAC write is writes[first]: the flash colour,
// the jump to the title view, the fade from white; 184 frames in all.
// Returns the frame of its last write.
std::uint64_t ExpectWhiteFlash(const Trace& trace, std::size_t first, const Palette& saved);

// Index of the first DAC write at or after event `fromEvent`.
std::size_t FirstWriteAfter(const std::vector<DacAccess>& writes, std::size_t fromEvent);

}  // namespace session
