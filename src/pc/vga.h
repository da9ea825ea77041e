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
  // The vertical part of Input Status #1 at `now` (bit 3 retrace, bit 0 for
  // lines 400-448), and the next time it changes: lines 400, 412, 414 and the
  // next frame's line 0.
  static std::uint8_t VerticalStatus(Dots now);
  static Dots NextVerticalStatusChange(Dots now);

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
  // The blink counter, stepped at each vertical retrace: whether frame
  // `frame` hides the foreground of cells with the blink attribute (only
  // while blinking is enabled), and whether it lights the cursor (unless
  // CRTC 0Ah turns it off).
  bool blinkHidden(std::uint64_t frame) const;
  bool cursorShown(std::uint64_t frame) const;
  // The first frame after `frame` at which the blinking text, and the
  // cursor, turn (on or off).
  static std::uint64_t NextBlinkTurn(std::uint64_t frame);
  static std::uint64_t NextCursorTurn(std::uint64_t frame);
  // The attribute bit that makes a cell blink while blinking is enabled.
  static constexpr std::uint8_t kBlinkAttribute = 0x80;
  bool cursorEnabled() const { return (crtc_[0x0A] & 0x20) == 0; }  // CRTC 0Ah bit 5 clear
  // DAC register as 6-bit levels, and as 8-bit host colour 0xRRGGBB.
  std::array<std::uint8_t, 3> dac(int index) const;
  void SetDac(int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  std::uint32_t dacRgb(int index) const;
  // Host colour of text colour 0-15 through the palette registers and the DAC.
  std::uint32_t textColourRgb(int colour) const;
  // Host colour of the border (overscan register 11h through the DAC), which
  // is also the whole screen while the palette address source is 0.
  std::uint32_t overscanRgb() const { return dacRgb(attr_[0x11]); }

  // Puts every register back to what a BIOS mode-3 set leaves (CRTC,
  // sequencer, graphics and attribute controllers, DAC); with `clearMemory`
  // the first 32 KiB of B800h are filled with blanks in attribute 07h, as the
  // mode set does unless bit 7 of its mode number is set.
  void ResetToMode3(bool clearMemory);

  // Attribute controller state that the picture depends on.
  bool paletteAddressSource() const { return (attrIndex_ & 0x20) != 0; }  // 0: screen blanked
  // The DAC register (after the pixel mask) that text colour 0-15 ends in.
  std::uint8_t dacIndexOfColour(int colour) const;
  std::uint16_t cursorLocation() const { return static_cast<std::uint16_t>(crtc_[0x0E] << 8 | crtc_[0x0F]); }

 private:
  // Port handlers, one per register port (vga_crtc.cpp, vga_attr.cpp,
  // vga_dac.cpp, vga_seq.cpp, vga_gfx.cpp, vga_misc.cpp).
  void write_p3d4(std::uint8_t value);
  std::uint8_t read_p3d4() const;
  void write_p3d5(std::uint8_t value);
  std::uint8_t read_p3d5() const;
  void write_p3c0(std::uint8_t value);
  std::uint8_t read_p3c0() const;
  std::uint8_t read_p3c1() const;
  void write_p3c6(std::uint8_t value);
  std::uint8_t read_p3c6() const;
  void write_p3c7(std::uint8_t value);
  std::uint8_t read_p3c7() const;
  void write_p3c8(std::uint8_t value);
  std::uint8_t read_p3c8() const;
  void write_p3c9(std::uint8_t value);
  std::uint8_t read_p3c9();
  void write_p3c4(std::uint8_t value);
  std::uint8_t read_p3c4() const;
  void write_p3c5(std::uint8_t value);
  std::uint8_t read_p3c5() const;
  void write_p3ce(std::uint8_t value);
  std::uint8_t read_p3ce() const;
  void write_p3cf(std::uint8_t value);
  std::uint8_t read_p3cf() const;
  void write_p3c2(std::uint8_t value);
  std::uint8_t read_p3cc() const;
  std::uint8_t read_p3da(Dots now);
  void UpdateDacRgb(int index);
  // Each unit's mode-3 state, from its own file.
  void ResetCrtc();
  void ResetAttr();
  void ResetDac();
  void ResetSeq();
  void ResetGfx();

  std::array<std::uint8_t, kSegmentBytes> colourMemory_{};
  std::array<std::uint8_t, kSegmentBytes> monoMemory_{};

  // CRT controller (vga_crtc.cpp).
  std::uint8_t crtcIndex_ = 0;
  std::array<std::uint8_t, 256> crtc_{};
  std::uint16_t latchedStartAddress_ = 0;
  std::uint8_t latchedRowScan_ = 0;

  // Attribute controller (vga_attr.cpp): index register with the palette
  // address source bit, and the flip-flop choosing index or data for 3C0h.
  std::uint8_t attrIndex_ = 0x20;
  bool attrDataNext_ = false;
  std::array<std::uint8_t, 32> attr_{};

  // DAC (vga_dac.cpp): registers as 6-bit levels, the host colour of each,
  // the read and write indexes, the R/G/B step shared by both, the mode of
  // the last index write, and the pixel mask.
  std::array<std::array<std::uint8_t, 3>, 256> dac_{};
  std::array<std::uint32_t, 256> dacRgb_{};
  std::uint8_t dacReadIndex_ = 0;
  std::uint8_t dacWriteIndex_ = 0;
  std::uint8_t dacStep_ = 0;
  bool dacReading_ = false;
  std::uint8_t pixelMask_ = 0xFF;

  // Sequencer, graphics controller, miscellaneous output (kept as written).
  std::uint8_t seqIndex_ = 0;
  std::array<std::uint8_t, 8> seq_{};
  std::uint8_t gfxIndex_ = 0;
  std::array<std::uint8_t, 16> gfx_{};
  std::uint8_t miscOutput_ = 0x67;
};

// The picture a VGA monitor shows for the current frame: 720x400 dots, 9x16
// cells, 0xRRGGBB per dot, row by row. `frame` sets the blink phase.
constexpr int kPictureWidth = 720;
constexpr int kPictureHeight = 400;
void RenderPicture(const Vga& vga, std::uint64_t frame, std::uint32_t* pixels);

}  // namespace pc
