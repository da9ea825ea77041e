// A run's event trace read back: the lines by frame, and what the port
// accesses in it add up to (views shown, DAC registers written and read).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace session {

struct Event {
  std::uint64_t frame;
  std::string text;  // the line after the frame number
};

// One SetScanPos-style view change: the start address written through
// 3D4h/3D5h (0Ch, 0Dh), then the preset row scan (08h).
struct ViewStep {
  std::uint64_t addressFrame;  // frame of the start address's first write
  std::uint64_t rowScanFrame;  // frame of the preset row scan write
  unsigned scanLine;           // start address / 80 * 16 + row scan bits 0-3
  std::size_t event;           // index of the row scan write
};

// A DAC register written (3C8h then three 3C9h writes) or read (3C7h then
// three 3C9h reads).
struct DacAccess {
  std::uint64_t frame;  // of the last of the three data accesses
  int index;
  int red, green, blue;
  std::size_t event;
};

struct Trace {
  std::vector<Event> events;

  static Trace Parse(const std::string& text);
  static Trace Read(const std::string& path);

  std::vector<ViewStep> ViewSteps() const;
  std::vector<DacAccess> DacWrites() const;
  std::vector<DacAccess> DacReads() const;
  // The events whose text starts with `prefix`, as indexes into `events`.
  std::vector<std::size_t> Find(const std::string& prefix) const;
  // The key bytes the program read, in order.
  std::vector<int> KeyBytes() const;
  // The frame of the last event (the run's length).
  std::uint64_t lastFrame() const { return events.empty() ? 0 : events.back().frame; }
};

}  // namespace session
