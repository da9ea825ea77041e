/*
 * Feeds queued keys to the emulated machine and turns its frames and port trace into values that
 * tests can compare. Type fills the queue, and KeyboardIdle hands over one key per call.
 * FrameShown records where each picture began, while the constructor's trace callback collects the
 * port writes.
 */
#include "machine_fixture.h"

#include <cstdio>

#include "pc/clock.h"

void QueuedKeys::KeyboardIdle(pc::Machine& machine) {
  // Throwing ends a routine that would otherwise wait for a key forever.
  if (keys.empty()) throw OutOfKeys{};
  machine.keyboard().Type(keys.front());
  keys.pop_front();
}

void QueuedKeys::FrameShown(pc::Machine& machine, std::uint64_t frame) {
  const pc::Vga& vga = machine.vga();
  // Reverses the split into start address and row scan: 1920 / 80 * 16 + 15 = 399.
  shownLines[frame] = vga.latchedStartAddress() / 80 * 16 + vga.latchedRowScan();
}

MachineTest::MachineTest() {
  machine.SetTrace([this](const std::string& line) {
    unsigned long long frame;
    unsigned port, value;
    // Trace lines of another form do not yield all three values and are skipped.
    if (std::sscanf(line.c_str(), "%llu out %4X %2X", &frame, &port, &value) == 3) {
      writes.push_back({frame, static_cast<std::uint16_t>(port), static_cast<std::uint8_t>(value)});
    }
  });
}

void MachineTest::Type(const std::vector<int>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The scan code goes into the high byte over a zero character: 0, 72 becomes 0x4800. A zero at
    // the very end is queued as it is.
    if (bytes[i] == 0 && i + 1 < bytes.size()) {
      host.keys.push_back(static_cast<std::uint16_t>(bytes[i + 1] << 8));
      ++i;
    } else {
      host.keys.push_back(static_cast<std::uint16_t>(bytes[i]));
    }
  }
}

std::uint8_t MachineTest::Cell(std::uint16_t column, std::uint16_t row, bool attribute) const {
  // Columns and rows count from 1: column 80 of row 5 is offset 798, its attribute 799.
  const std::uint16_t offset = static_cast<std::uint16_t>((row - 1) * 160 + (column - 1) * 2 + (attribute ? 1 : 0));
  return const_cast<pc::Machine&>(machine).vga().ReadMemory(0xB800, offset);
}

int MachineTest::ShownScanLine() {
  machine.AdvanceTo(pc::DisplayStart(machine.frame()));
  const pc::Vga& vga = machine.vga();
  return vga.latchedStartAddress() / 80 * 16 + vga.latchedRowScan();
}
