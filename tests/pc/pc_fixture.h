// A machine on the virtual clock with a host that records what it is told,
// types queued keys when the program waits, and collects the trace.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace pc::test {

struct NoMoreKeys {};

class RecordingHost : public Host {
 public:
  void Pace(Machine&, Dots when) override { paced.push_back(when); }
  void RetraceStarted(Machine& machine, std::uint64_t frame) override {
    events.push_back("retrace " + std::to_string(frame) + " at " + std::to_string(machine.now()));
  }
  void FrameShown(Machine& machine, std::uint64_t frame) override {
    events.push_back("shown " + std::to_string(frame) + " at " + std::to_string(machine.now()));
    shownStart.push_back(machine.vga().latchedStartAddress());
    shownRowScan.push_back(machine.vga().latchedRowScan());
  }
  void KeyboardIdle(Machine& machine) override {
    ++idleCalls;
    if (keys.empty()) throw NoMoreKeys{};
    machine.keyboard().Type(keys.front());
    keys.pop_front();
  }

  std::vector<Dots> paced;
  std::vector<std::string> events;
  std::vector<std::uint16_t> shownStart;   // by frame
  std::vector<std::uint8_t> shownRowScan;  // by frame
  std::deque<std::uint16_t> keys;
  int idleCalls = 0;
};

// A keyboard whose one key is Ctrl-Break, pressed whenever the program waits.
struct BreakingHost : Host {
  void KeyboardIdle(Machine& machine) override { machine.keyboard().CtrlBreak(); }
};

// A machine whose trace lines are collected.
struct TracedMachine {
  explicit TracedMachine(Host& host) : machine(host) {
    machine.SetTrace([this](const std::string& line) { trace.push_back(line); });
  }
  Machine machine;
  std::vector<std::string> trace;
};

class MachineTest : public ::testing::Test {
 protected:
  explicit MachineTest(MachineConfig config = {}) : machine(host, config) {
    machine.SetTrace([this](const std::string& line) { trace.push_back(line); });
  }
  void Out(std::uint16_t port, std::uint8_t value) { machine.Out(port, value); }
  std::uint8_t In(std::uint16_t port) { return machine.In(port); }
  void WriteCrtc(std::uint8_t index, std::uint8_t value) {
    Out(0x3D4, index);
    Out(0x3D5, value);
  }
  std::uint8_t ReadCrtc(std::uint8_t index) {
    Out(0x3D4, index);
    return In(0x3D5);
  }
  // The program's wait: a retrace under way first runs to its end.
  void WaitRetrace() {
    while (In(0x3DA) & 0x08) {
    }
    while (!(In(0x3DA) & 0x08)) {
    }
  }

  RecordingHost host;
  Machine machine;
  Vga& vga = machine.vga();
  std::vector<std::string> trace;
};

}  // namespace pc::test
