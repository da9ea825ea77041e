// The VGA adapter: display memory and the port table.
#include "pc/vga.h"

namespace pc {

// Routes each CPU access to the adapter to a memory array or a register handler. Construction
// resets the register units but fills no text page, so display memory starts as zeros. Memory
// accesses find their array through segmentData, port accesses find their handler in In and Out.
// The handlers share register state, so order counts: an index write picks the register that later
// data accesses reach.
Vga::Vga() { ResetToMode3(false); }

void Vga::ResetToMode3(bool clearMemory) {
  ResetCrtc();
  ResetAttr();
  ResetDac();
  ResetSeq();
  ResetGfx();
  miscOutput_ = 0x67;
  if (clearMemory) {
    // A cell is two bytes, character then attribute, hence the step of 2; the last pair lands at
    // 7FFEh and 7FFFh. B000h memory keeps its contents.
    for (std::size_t i = 0; i < 0x8000; i += 2) {
      colourMemory_[i] = 0x20;
      colourMemory_[i + 1] = 0x07;
    }
  }
}

const std::uint8_t* Vga::segmentData(std::uint16_t segment) const {
  if (segment == kColourSegment) return colourMemory_.data();
  if (segment == kMonoSegment) return monoMemory_.data();
  return nullptr;
}

std::uint8_t* Vga::segmentData(std::uint16_t segment) {
  // Casting const away is sound here because this overload runs only on a non-const Vga.
  return const_cast<std::uint8_t*>(static_cast<const Vga&>(*this).segmentData(segment));
}

std::uint8_t Vga::ReadMemory(std::uint16_t segment, std::uint16_t offset) const {
  const std::uint8_t* data = segmentData(segment);
  // A 16-bit offset cannot pass the end of a 64 KiB array, so only the segment needs checking.
  return data ? data[offset] : 0xFF;
}

void Vga::WriteMemory(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  if (std::uint8_t* data = segmentData(segment)) data[offset] = value;
}

// The machine drops writes to ports refused here, so a port added to Out must be listed too.
bool Vga::HandlesPort(std::uint16_t port) const {
  switch (port) {
    case 0x3C0: case 0x3C1: case 0x3C2: case 0x3C4: case 0x3C5: case 0x3C6: case 0x3C7:
    case 0x3C8: case 0x3C9: case 0x3CA: case 0x3CC: case 0x3CE: case 0x3CF:
    case 0x3D4: case 0x3D5: case 0x3DA:
      return true;
    default:
      return false;
  }
}

// Not const: reads of 3C9h and 3DAh go to handlers that may change adapter state.
std::uint8_t Vga::In(std::uint16_t port, Dots now) {
  switch (port) {
    case 0x3C0: return read_p3c0();
    case 0x3C1: return read_p3c1();
    case 0x3C2: return 0x10;  // Input Status #0: switch sense of a colour monitor
    case 0x3C4: return read_p3c4();
    case 0x3C5: return read_p3c5();
    case 0x3C6: return read_p3c6();
    case 0x3C7: return read_p3c7();
    case 0x3C8: return read_p3c8();
    case 0x3C9: return read_p3c9();
    case 0x3CA: return 0x00;  // feature control
    case 0x3CC: return read_p3cc();
    case 0x3CE: return read_p3ce();
    case 0x3CF: return read_p3cf();
    case 0x3D4: return read_p3d4();
    case 0x3D5: return read_p3d5();
    case 0x3DA: return read_p3da(now);
    default: return 0xFF;
  }
}

void Vga::Out(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case 0x3C0: write_p3c0(value); break;
    case 0x3C2: write_p3c2(value); break;
    case 0x3C4: write_p3c4(value); break;
    case 0x3C5: write_p3c5(value); break;
    case 0x3C6: write_p3c6(value); break;
    case 0x3C7: write_p3c7(value); break;
    case 0x3C8: write_p3c8(value); break;
    case 0x3C9: write_p3c9(value); break;
    case 0x3CE: write_p3ce(value); break;
    case 0x3CF: write_p3cf(value); break;
    case 0x3D4: write_p3d4(value); break;
    case 0x3D5: write_p3d5(value); break;
    default: break;  // 3C1h, 3CAh, 3CCh and 3DAh (feature control) take no writes here
  }
}

}  // namespace pc
