// The program's routines run one by one on an emulated PC, with keys queued
// for the keyboard and the port writes collected from the trace.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/vga.h"
#include "platform/emulated/run_program.h"

struct OutOfKeys {};

class QueuedKeys : public pc::Host {
 public:
  void KeyboardIdle(pc::Machine& machine) override;
  void FrameShown(pc::Machine& machine, std::uint64_t frame) override;
  std::deque<std::uint16_t> keys;
  std::map<std::uint64_t, int> shownLines;  // by frame: the scan line its picture began with
};

struct PortWrite {
  std::uint64_t frame;
  std::uint16_t port;
  std::uint8_t value;
};

class MachineTest : public ::testing::Test {
 protected:
  MachineTest();
  // Types key bytes as the BIOS would deliver them: 0 followed by a scan code
  // becomes one extended key.
  void Type(const std::vector<int>& bytes);
  std::uint8_t Cell(std::uint16_t column, std::uint16_t row, bool attribute = false) const;
  // The view in force for the frame being shown next, as scan line.
  int ShownScanLine();
  std::vector<PortWrite> writes;

  QueuedKeys host;
  pc::Machine machine{host};
  pc::UseMachine use{machine};
};
