// VGA adapter in colour text mode 3: display memory, CRT controller,
// attribute controller, DAC and Input Status #1.
#pragma once

#include <array>
#include <cstdint>

#include "pc/clock.h"

namespace pc {

class Vga {
 public:
  static constexpr std::uint16_t kColourSegment = 0xB800;
  static constexpr std::uint16_t kMonoSegment = 0xB000;
  static constexpr std::size_t kSegmentBytes = 0x10000;

  Vga();  // the state a mode-3 set leaves

  // Display memory: two 64 KiB segments, B800h (shown in colour text mode)
  // and B000h. Other segments hold nothing (writes are dropped, reads give FFh).
  std::uint8_t ReadMemory(std::uint16_t segment, std::uint16_t offset) const;
  void WriteMemory(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
  const std::uint8_t* segmentData(std::uint16_t segment) const;  // null if none
  std::uint8_t* segmentData(std::uint16_t segment);

  // Port access as the CPU sees it; `now` places status reads on the frame
  // clock. Returns false for ports the adapter does not decode.
  bool HandlesPort(std::uint16_t port) const;
  std::uint8_t In(std::uint16_t port, Dots now);
  void Out(std::uint16_t port, std::uint8_t value);
  static bool InRetrace(Dots now);

  // Frame clock events, called by the machine.
  void LatchStartAddress();  // at retrace start
  void LatchRowScan();       // at display start

  // What the picture of the current frame is made from.
  std::uint16_t latchedStartAddress() const;  // in cells
  std::uint8_t latchedRowScan() const;        // preset row scan bits 0-4
  std::uint8_t crtc(std::uint8_t index) const;
  void SetCrtc(std::uint8_t index, std::uint8_t value);  // BIOS-side access
  std::uint8_t paletteRegister(int colour) const;        // attribute controller 00h-0Fh
  std::uint8_t modeControl() const;                      // attribute controller 10h
  bool blinkEnabled() const { return (modeControl() & 0x08) != 0; }
  bool lineGraphics() const { return (modeControl() & 0x04) != 0; }
  // DAC register as 6-bit levels, and as 8-bit host colour 0xRRGGBB.
  std::array<std::uint8_t, 3> dac(int index) const;
  void SetDac(int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  std::uint32_t dacRgb(int index) const;
  // Host colour of text colour 0-15 through the palette registers and the DAC.
  std::uint32_t textColourRgb(int colour) const;

 private:
  // implementation state: memory, CRTC registers and index, latched values,
  // attribute controller registers, index and flip-flop, DAC registers,
  // read/write indexes and component steps, pixel mask, host colour cache.
  struct Impl;
  std::array<std::uint8_t, kSegmentBytes> colourMemory_{};
  std::array<std::uint8_t, kSegmentBytes> monoMemory_{};
  // ... (the implementer completes the private members)
};

// The picture a VGA monitor shows for the current frame: 720x400 dots, 9x16
// cells, 0xRRGGBB per dot, row by row. `frame` sets the blink phase.
constexpr int kPictureWidth = 720;
constexpr int kPictureHeight = 400;
void RenderPicture(const Vga& vga, std::uint64_t frame, std::uint32_t* pixels);

}  // namespace pc
