// Long headless sessions on the virtual clock: how many emulated frames go by
// per second of wall time, and the peak memory of the process. Each session
// runs five times, each time in a fresh process; the median is reported.
#include <chrono>
#include <cstdio>
#include <string>

#include "bench_run.h"
#include "host/headless/headless.h"
#include "host/key_script.h"
#include "host/session.h"
#include "pc/clock.h"

namespace {

constexpr int kRepeats = 5;
constexpr double kFrameRate = 70.087;

struct Scenario {
  const char* name;
  std::string keys;
};

std::string Repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// Runs one session in this process: {exit code, frames, seconds}.
std::vector<double> RunSession(const std::string& keys) {
  host::headless::HeadlessHost host(host::ParseKeyScript(keys), {}, host::ClockKind::Virtual);
  host::Session session(host::SessionOptions{}, host);
  host.Start(session.machine());
  const auto start = std::chrono::steady_clock::now();
  const int code = session.Run();
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  return {static_cast<double>(code), static_cast<double>(session.machine().frame()), wall.count()};
}

}  // namespace

int main() {
  const Scenario scenarios[] = {
      {"menu: 10,000 moves as fast as it reads, Esc", Repeat("<down>", 10000) + "<esc>"},
      {"menu: 10,000 moves one a frame, Esc", Repeat("<wait:1><down>", 10000) + "<esc>"},
      {"five forms, every field full, Esc", bench::FiveForms()},
      // The bounds of a script: the longest one (1 MiB, a key a byte), the
      // longest waits and the longest held starting key.
      {"menu: 1 MiB script of keys it ignores, Esc",
       std::string(host::kMaxKeyScriptBytes - 5, 'x') + "<esc>"},
      {"menu: 10 waits of 100,000 frames, Esc", Repeat("<wait:100000>x", 10) + "<esc>"},
      {"start: the key held 100,000 frames, Esc", "<held:100000><esc>"},
  };
  std::printf("Virtual clock, median of %d runs each\n", kRepeats);
  std::printf("%-46s %5s %8s %10s %14s %12s %9s\n", "session", "exit", "frames", "wall ms", "frames/s",
              "x real time", "peak MiB");
  int failures = 0;
  for (const Scenario& scenario : scenarios) {
    std::vector<double> seconds;
    double frames = 0, code = -1, peak = 0;
    for (int i = 0; i < kRepeats; ++i) {
      const bench::ChildRun run = bench::InChild([&] { return RunSession(scenario.keys); });
      if (!run.ok || run.values.size() != 3) {
        ++failures;
        continue;
      }
      code = run.values[0];
      frames = run.values[1];
      seconds.push_back(run.values[2]);
      peak = std::max(peak, run.peakRssMiB);
    }
    const double wall = bench::Median(seconds);
    std::printf("%-46s %5.0f %8.0f %10.2f %14.0f %12.0f %9.1f\n", scenario.name, code, frames, wall * 1e3,
                frames / wall, frames / kFrameRate / wall, peak);
    if (code != 0) ++failures;
  }
  return failures == 0 ? 0 : 1;
}
