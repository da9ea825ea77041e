// The headless runner: the program on the emulated PC with no display, its
// keys from a script, pictures of chosen frames written as PNG files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/key_script.h"
#include "host/real_time_host.h"
#include "pc/machine.h"

namespace host::headless {

class HeadlessHost : public pc::Host {
 public:
  HeadlessHost(KeyScript keys, std::vector<Snapshot> snapshots, ClockKind clock);

  // Before the run: the starting key, keys due at frame 0, a picture of frame 0.
  void Start(pc::Machine& machine);

  void Pace(pc::Machine& machine, pc::Dots when) override;
  void RetraceStarted(pc::Machine& machine, std::uint64_t frame) override;
  void FrameShown(pc::Machine& machine, std::uint64_t frame) override;
  void KeyboardIdle(pc::Machine& machine) override;
  // On the virtual clock: the next frame with a key due, the starting key to
  // let go or a picture to take.
  std::uint64_t NextBusyFrame(pc::Machine& machine) override;

  // Before the run: makes each snapshot's file, empty, so that one that
  // cannot be written stops the run before it starts (std::runtime_error).
  void CheckSnapshotFiles() const;

  // Snapshots that could not be written or whose frame never came, one line
  // each. The empty file made for a frame that never came is removed.
  std::vector<std::string> Problems() const;

 private:
  void TakeSnapshots(pc::Machine& machine, std::uint64_t frame);

  KeyScriptPlayer keys_;
  std::vector<Snapshot> snapshots_;
  std::vector<bool> taken_;
  std::vector<std::string> problems_;
  // The real clock: time passes on the wall clock, nothing comes in.
  class Sleeper final : public RealTimeFrontEnd {
    void WaitForInput(pc::Machine& machine, WallTime until) override;
    void Present(pc::Machine& machine, std::uint64_t frame) override;
  };
  Sleeper sleeper_;
  std::optional<RealTimeHost> realTime_;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace host::headless
