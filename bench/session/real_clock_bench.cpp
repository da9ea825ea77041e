// The real clock: CPU time over wall time for the opening slide, a few
// seconds idle in the menu and the shutdown (fade and closing slide), and
// the pace of the slides: 51 frames each, 50 frame times from the first step
// to the last.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "bench_run.h"
#include "host/headless/headless.h"
#include "host/key_script.h"
#include "host/session.h"
#include "pc/clock.h"
#include "trace.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 70.087;

double Now(clockid_t clock) {
  timespec at;
  clock_gettime(clock, &at);
  return at.tv_sec + at.tv_nsec * 1e-9;
}

struct Sample {
  double wall, cpu;
};

// The headless host, noting the wall and CPU time at every retrace.
class TimedHost : public host::headless::HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  void RetraceStarted(pc::Machine& machine, std::uint64_t frame) override {
    samples[frame] = {Now(CLOCK_MONOTONIC), Now(CLOCK_PROCESS_CPUTIME_ID)};
    HeadlessHost::RetraceStarted(machine, frame);
  }
  std::map<std::uint64_t, Sample> samples;
};

enum Value { kExit, kOpeningCpu, kIdleCpu, kShutdownCpu, kTotalCpu, kIdleSeconds, kOpeningFrames, kOpeningMs,
             kClosingFrames, kClosingMs, kWorstLateMs, kValues };

double Share(const Sample& from, const Sample& to) { return (to.cpu - from.cpu) / (to.wall - from.wall) * 100; }

// The frames a slide of 51 steps spans, one step a frame, or 0.
double SlideFrames(const std::vector<session::ViewStep>& steps, std::size_t first) {
  for (std::size_t i = first + 1; i < first + 51; ++i) {
    if (steps[i].rowScanFrame != steps[i - 1].rowScanFrame + 1) return 0;
  }
  return static_cast<double>(steps[first + 50].rowScanFrame - steps[first].rowScanFrame + 1);
}

std::vector<double> Measure(const std::string& keys) {
  std::vector<double> values(kValues, 0);
  TimedHost host(host::ParseKeyScript(keys), {}, host::ClockKind::Real);
  host::SessionOptions options;
  options.traceFile = "trace.txt";
  host::Session session(options, host);
  const Sample start{Now(CLOCK_MONOTONIC), Now(CLOCK_PROCESS_CPUTIME_ID)};
  host.Start(session.machine());
  values[kExit] = session.Run();
  const Sample end{Now(CLOCK_MONOTONIC), Now(CLOCK_PROCESS_CPUTIME_ID)};

  const session::Trace trace = session::Trace::Read("trace.txt");
  const std::vector<session::ViewStep> steps = trace.ViewSteps();
  const std::vector<std::size_t> esc = trace.Find("key 1B");
  if (steps.size() != 103 || esc.empty()) return values;
  const std::uint64_t slideEnd = steps[51].rowScanFrame;
  const std::uint64_t escFrame = trace.events[esc[0]].frame;
  const Sample& opened = host.samples[slideEnd];
  const Sample& left = host.samples[escFrame];
  values[kOpeningCpu] = Share(start, opened);
  values[kIdleCpu] = Share(opened, left);
  values[kShutdownCpu] = Share(left, end);
  values[kTotalCpu] = Share(start, end);
  values[kIdleSeconds] = left.wall - opened.wall;
  values[kOpeningFrames] = SlideFrames(steps, 1);
  values[kOpeningMs] = (host.samples[steps[51].rowScanFrame].wall - host.samples[steps[1].rowScanFrame].wall) * 1e3;
  values[kClosingFrames] = SlideFrames(steps, 52);
  values[kClosingMs] = (host.samples[steps[102].rowScanFrame].wall - host.samples[steps[52].rowScanFrame].wall) * 1e3;
  // How far any retrace came after its time on the wall clock (frame 1 as
  // the reference).
  const Sample first = host.samples.begin()->second;
  const std::uint64_t firstFrame = host.samples.begin()->first;
  for (const auto& [frame, sample] : host.samples) {
    const double due = static_cast<double>(pc::RetraceStart(frame) - pc::RetraceStart(firstFrame)) / pc::kDotClockHz;
    values[kWorstLateMs] = std::max(values[kWorstLateMs], (sample.wall - first.wall - due) * 1e3);
  }
  return values;
}

}  // namespace

int main() {
  // About 5 s idle in the menu between the slide and the Esc.
  const std::string keys = "<wait:400><esc>";
  std::printf("Real clock: opening slide, menu idle until frame 400, Esc, fade and closing slide\n");
  const bench::ChildRun run = bench::InChild([&] { return Measure(keys); });
  if (!run.ok || run.values.size() != kValues) {
    std::printf("the session failed\n");
    return 1;
  }
  const std::vector<double>& v = run.values;
  std::printf("  exit code                 %.0f\n", v[kExit]);
  std::printf("  CPU / wall, opening slide %6.2f %%\n", v[kOpeningCpu]);
  std::printf("  CPU / wall, menu idle     %6.2f %%  (%.2f s)\n", v[kIdleCpu], v[kIdleSeconds]);
  std::printf("  CPU / wall, shutdown      %6.2f %%\n", v[kShutdownCpu]);
  std::printf("  CPU / wall, whole run     %6.2f %%\n", v[kTotalCpu]);
  const double slideMs = 50 * kFrameSeconds * 1e3;
  std::printf("  opening slide             %.0f frames, first to last step %.1f ms (50 frames: %.1f ms)\n",
              v[kOpeningFrames], v[kOpeningMs], slideMs);
  std::printf("  closing slide             %.0f frames, first to last step %.1f ms (50 frames: %.1f ms)\n",
              v[kClosingFrames], v[kClosingMs], slideMs);
  std::printf("  latest retrace            %.2f ms after its time\n", v[kWorstLateMs]);
  std::printf("  peak memory               %.1f MiB\n", run.peakRssMiB);
  const bool paced = v[kOpeningFrames] == 51 && v[kClosingFrames] == 51 && std::fabs(v[kOpeningMs] - slideMs) < 5 &&
                     std::fabs(v[kClosingMs] - slideMs) < 5;
  std::printf("  every slide 51 frames at 70.087 Hz: %s\n", paced ? "yes" : "NO");
  return v[kExit] == 0 && paced ? 0 : 1;
}
