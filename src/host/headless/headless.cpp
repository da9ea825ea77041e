#include "host/headless/headless.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "host/escaped.h"
#include "host/frontends.h"
#include "host/headless/png_file.h"
#include "host/option_files.h"
#include "host/run_end.h"
#include "host/session.h"
#include "pc/vga.h"

namespace host::headless {

HeadlessHost::HeadlessHost(KeyScript keys, std::vector<Snapshot> snapshots, ClockKind clock)
    : keys_(std::move(keys)), snapshots_(std::move(snapshots)), taken_(snapshots_.size(), false) {
  if (clock == ClockKind::Real) realTime_.emplace(sleeper_);
}

void HeadlessHost::Sleeper::WaitForInput(pc::Machine&, WallTime until) { std::this_thread::sleep_until(until); }

void HeadlessHost::Sleeper::Present(pc::Machine&, std::uint64_t) {}

void HeadlessHost::Start(pc::Machine& machine) {
  keys_.Start(machine);
  // Frame 0 is on the screen from time 0: its picture is the machine as it
  // starts.
  TakeSnapshots(machine, 0);
  if (realTime_) realTime_->Start(machine);
}

void HeadlessHost::Pace(pc::Machine& machine, pc::Dots when) {
  if (realTime_) realTime_->Pace(machine, when);
}

void HeadlessHost::RetraceStarted(pc::Machine& machine, std::uint64_t frame) { keys_.RetraceStarted(machine, frame); }

void HeadlessHost::FrameShown(pc::Machine& machine, std::uint64_t frame) { TakeSnapshots(machine, frame); }

void HeadlessHost::KeyboardIdle(pc::Machine& machine) {
  if (!keys_.KeyboardIdle(machine)) throw KeyScriptRanOut{machine.frame()};
}

std::uint64_t HeadlessHost::NextBusyFrame(pc::Machine& machine) {
  if (realTime_) return pc::Host::NextBusyFrame(machine);
  std::uint64_t busy = keys_.NextBusyFrame(machine.frame());
  for (std::size_t i = 0; i < snapshots_.size(); ++i) {
    if (!taken_[i] && snapshots_[i].frame >= machine.frame()) busy = std::min(busy, snapshots_[i].frame);
  }
  return busy;
}

void HeadlessHost::TakeSnapshots(pc::Machine& machine, std::uint64_t frame) {
  bool rendered = false;
  for (std::size_t i = 0; i < snapshots_.size(); ++i) {
    if (taken_[i] || snapshots_[i].frame != frame) continue;
    taken_[i] = true;
    if (!rendered) {
      pixels_.resize(static_cast<std::size_t>(pc::kPictureWidth) * pc::kPictureHeight);
      pc::RenderPicture(machine.vga(), frame, pixels_.data());
      rendered = true;
    }
    try {
      WritePng(snapshots_[i].file, pixels_.data(), pc::kPictureWidth, pc::kPictureHeight);
    } catch (const std::runtime_error& error) {
      problems_.push_back(std::string("--snap: ") + error.what());
    }
  }
}

void HeadlessHost::CheckSnapshotFiles() const {
  for (const Snapshot& snapshot : snapshots_) std::fclose(OpenOutputFile("--snap", snapshot.file));
}

std::vector<std::string> HeadlessHost::Problems() const {
  std::vector<std::string> problems = problems_;
  auto written = [&](const std::string& file) {
    for (std::size_t i = 0; i < snapshots_.size(); ++i) {
      if (taken_[i] && snapshots_[i].file == file) return true;
    }
    return false;
  };
  for (std::size_t i = 0; i < snapshots_.size(); ++i) {
    if (!taken_[i]) {
      if (!written(snapshots_[i].file)) std::remove(snapshots_[i].file.c_str());
      problems.push_back("--snap " + std::to_string(snapshots_[i].frame) + ":" + Escaped(snapshots_[i].file) +
                         ": the run ended before that frame");
    }
  }
  return problems;
}

int Run(CommandLine& commandLine) {
  HeadlessHost host(std::move(commandLine.keys), commandLine.snapshots, commandLine.clock);
  std::optional<Session> session;
  try {
    host.CheckSnapshotFiles();
    session.emplace(commandLine.session, host);
  } catch (const std::runtime_error& error) {
    return Report(Refused(error.what()));
  }
  host.Start(session->machine());
  RunEnd end = RunToEnd(*session);
  const std::vector<std::string> problems = host.Problems();
  if (!problems.empty()) end.status = kOutputFailedStatus;
  end.lines.insert(end.lines.end(), problems.begin(), problems.end());
  return Report(end);
}

}  // namespace host::headless
