// How the terminal front end answers, through a pty of 80x25 running
// `zenobra` (truecolor):
//
//   latency   key -> first changed bytes for Down and Up on the title menu,
//             median and 90th percentile over 50 presses;
//   slow      the shutdown (Esc on the title: fade to black and closing
//             slide, 234 frames, 3.339 s) with a reader taking 20 KiB/s:
//             wall time from the key to the exit (and from the moment the
//             lone Esc is decided, 30 ms after it came), bytes, frames drawn,
//             exit status, and whether the last frame drawn is the screen
//             the headless runner ends on;
//   flood     bytes streaming in on standard input while the program slides
//             forms in and flashes the title back (Enter, typing, Enter...):
//             peak memory (VmHWM) and the time from Ctrl-C to the exit (the
//             program acts on it at its next key read, as under DOS, so
//             after the slide or fade under way), and the same Ctrl-C
//             while the menu works through a full queue of keys it ignores;
//   paste     a bracketed paste of 200,000 characters into the first field
//             of a form: the keys the program read (its trace) and the time
//             until a key typed after the paste shows;
//   stalled   a terminal that reads nothing any more, its pty full (the
//             form sliding in): the time from Ctrl-C, SIGTERM and SIGHUP to
//             the exit, and its status.
//
// Built with the benchmarks (cmake --build BUILD --target benchmarks), run
// by hand:
//   BUILD/bench/terminal/terminal_response_bench BUILD/zenobra [flood seconds, default 20]
#include <signal.h>
#include <termios.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "pc/cp437.h"
#include "process.h"
#include "pty_terminal.h"
#include "trace.h"

namespace {

using host::terminal::FramesDrawn;
using host::terminal::PtyTerminal;
using host::terminal::Screen;
using Clock = PtyTerminal::Clock;
using std::chrono::milliseconds;

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr double kFrameSeconds = 800.0 * 449.0 / 25175000.0;  // 14.27 ms
constexpr double kShutdownFrames = 234;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A run of the program on an 80x25 pty of its own (truecolor), in a
// directory of its own. Another thread can stream bytes in.
class Run {
 public:
  Run(const std::string& program, const std::vector<std::string>& arguments) : terminal_(kColumns, kRows) {
    session::ProcessSetup setup;
    setup.directory = directory_.path();
    setup.terminal = terminal_.fd();
    setup.environment = {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}};
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    process_ = std::make_unique<session::Process>(argv, setup);
  }

  ~Run() { StopStreaming(); }

  PtyTerminal& terminal() { return terminal_; }
  pid_t pid() const { return process_->pid(); }
  void Type(const std::string& bytes) { terminal_.Type(bytes); }
  std::string File(const std::string& name) const { return directory_.File(name); }

  // Types `chunk` again and again, from a thread of its own, until
  // StopStreaming.
  void Stream(std::string chunk) {
    streaming_ = true;
    writer_ = std::thread([this, chunk] {
      try {
        while (streaming_) {
          terminal_.Type(chunk);
          streamed_ += chunk.size();
        }
      } catch (const std::runtime_error&) {
        // Nothing is read any more.
      }
      writerDone_ = true;
    });
  }
  void StopStreaming() {
    if (!writer_.joinable()) return;
    streaming_ = false;
    // What the program left unread is thrown away, so that the last write
    // ends even once the program has gone.
    session::WaitFor([this] { return tcflush(terminal_.fd(), TCIFLUSH), writerDone_.load(); }, milliseconds(30000),
                     milliseconds(1));
    writer_.join();
  }
  std::uint64_t streamed() const { return streamed_; }

  // Waits until no byte has come for `quiet`, counted from now: right
  // after a key, the bytes it brings have not begun yet. False after
  // `bound`.
  bool WaitQuiet(milliseconds quiet, milliseconds bound) {
    const Clock::time_point end = Clock::now() + bound;
    std::size_t seen = terminal_.bytesRead();
    Clock::time_point lastChange = Clock::now();
    for (;;) {
      const Clock::time_point now = Clock::now();
      const std::size_t read = terminal_.bytesRead();
      if (read != seen) {
        seen = read;
        lastChange = now;
      } else if (now - lastChange >= quiet) {
        return true;
      }
      if (now >= end) return false;
      std::this_thread::sleep_for(milliseconds(2));
    }
  }

  // Waits for the exit; its status (128 + a signal), or nothing at the
  // bound. `when` is when it was first seen.
  std::optional<int> WaitExit(milliseconds bound, Clock::time_point* when = nullptr) {
    const std::optional<int> status = process_->Wait(bound);
    if (status && !exited_) exited_ = Clock::now();
    if (status && when != nullptr) *when = *exited_;
    return status;
  }

  // A line of /proc/PID/status ("VmHWM", "VmRSS") in KiB; -1 once gone.
  long StatusKib(const char* field) const {
    const std::string status = session::ReadFile("/proc/" + std::to_string(process_->pid()) + "/status");
    const std::string prefix = "\n" + std::string(field) + ":";
    const std::size_t at = status.find(prefix);
    return at == std::string::npos ? -1 : std::strtol(status.c_str() + at + prefix.size(), nullptr, 10);
  }

 private:
  session::TempDirectory directory_{"response-bench"};
  PtyTerminal terminal_;
  std::unique_ptr<session::Process> process_;
  std::optional<Clock::time_point> exited_;

  std::atomic<bool> streaming_{false};
  std::atomic<bool> writerDone_{false};
  std::atomic<std::uint64_t> streamed_{0};
  std::thread writer_;
};

// The first row of `screen` holding `text` (UTF-8); "" for none.
std::string RowHolding(const Screen& screen, const std::string& text) {
  for (int row = 0; row < screen.rows; ++row) {
    const std::string line = screen.Row(row);
    if (line.find(text) != std::string::npos) return line;
  }
  return "";
}

bool Blank(std::uint32_t glyph) { return glyph == 0 || glyph == ' ' || glyph == 0xA0; }

// The number of cells whose glyph differs from rows `first`.. of a dump of
// display memory.
int GlyphsDiffering(const Screen& screen, const std::string& dump, int first) {
  int differing = 0;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const std::size_t at = static_cast<std::size_t>(((first + row) * kColumns + column) * 2);
      const std::uint32_t want = pc::Cp437ToUnicode(static_cast<std::uint8_t>(dump.at(at)));
      const std::uint32_t got = screen.Cell(column, row).glyph;
      if (Blank(want) ? !Blank(got) : got != want) ++differing;
    }
  }
  return differing;
}

// Display memory at the end of a headless run of `keys`.
std::string HeadlessDump(const std::string& program, const std::string& keys) {
  session::TempDirectory directory("response-dump");
  session::ProcessSetup setup;
  setup.directory = directory.path();
  session::RunProcess({program, "--headless", "--keys", keys, "--dump", "dump.bin"}, setup, milliseconds(60000));
  return session::ReadFile(directory.File("dump.bin"));
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const double rank = p * double(values.size() - 1);
  const std::size_t low = static_cast<std::size_t>(rank);
  const std::size_t high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (rank - double(low));
}

constexpr milliseconds kStartBound{15000};

// Waits for the title at rest: the opening slide over, the menu drawn.
bool TitleAtRest(Run& run) { return run.WaitQuiet(milliseconds(400), kStartBound); }

void Latency(const std::string& program) {
  Run run(program, {});
  if (!TitleAtRest(run)) {
    std::printf("latency: the title never came to rest\n");
    return;
  }
  std::vector<double> latencies;
  std::srand(1);
  for (int press = 0; press < 50; ++press) {
    // Presses at every phase of the frame.
    std::this_thread::sleep_for(std::chrono::microseconds(std::rand() % 15000));
    const Clock::time_point typed = Clock::now();
    run.Type(press % 2 == 0 ? "\x1b[B" : "\x1b[A");
    // Every change is drawn as a frame: its begin mark is the first byte.
    const std::optional<Clock::time_point> first = run.terminal().FrameBegunAfter(typed, milliseconds(2000));
    if (!first) {
      std::printf("latency: press %d drew nothing\n", press);
      return;
    }
    latencies.push_back(Ms(*first - typed));
    run.WaitQuiet(milliseconds(100), milliseconds(2000));
  }
  std::printf("key -> first changed bytes, %zu presses of Down/Up on the title menu:\n", latencies.size());
  std::printf("  median %.1f ms, p90 %.1f ms, min %.1f ms, max %.1f ms (a frame is %.2f ms)\n",
              Percentile(latencies, 0.5), Percentile(latencies, 0.9), Percentile(latencies, 0.0),
              Percentile(latencies, 1.0), kFrameSeconds * 1000);
  run.Type("\x1b");
  run.WaitExit(milliseconds(10000));
}

void Shutdown(const std::string& program, std::size_t rate) {
  const std::string expected = HeadlessDump(program, "<wait:90><esc>");
  Run run(program, {"--trace", "trace.txt"});
  if (!TitleAtRest(run)) {
    std::printf("shutdown: the title never came to rest\n");
    return;
  }
  PtyTerminal& terminal = run.terminal();
  terminal.Drain();  // the title's bytes
  terminal.LimitReading(rate);
  const std::size_t before = terminal.bytesRead();
  const Clock::time_point typed = Clock::now();
  run.Type("\x1b");
  Clock::time_point exited;
  const std::optional<int> status = run.WaitExit(milliseconds(30000), &exited);
  if (!status) {
    std::printf("shutdown: still running after 30 s\n");
    return;
  }
  const std::size_t readAtExit = terminal.bytesRead() - before;
  const std::string bytes = terminal.Drain();
  const Clock::time_point allRead = Clock::now();
  // The frames the program ran from the key to its exit, by its trace.
  const session::Trace trace = session::Trace::Read(run.File("trace.txt"));
  const std::vector<std::size_t> keys = trace.Find("key 1B");
  const std::vector<std::size_t> exits = trace.Find("exit ");
  const long keyFrame = keys.empty() ? -1 : static_cast<long>(trace.events[keys.front()].frame);
  const long exitFrame = exits.empty() ? -1 : static_cast<long>(trace.events[exits.back()].frame);
  const Screen last = terminal.LastFrame();
  int notBlack = 0;
  for (const host::terminal::CellView& cell : last.cells) {
    notBlack += !cell.defaultBackground && cell.background != 0;
  }
  const int glyphs = expected.size() == 65536 ? GlyphsDiffering(last, expected, 0) : -1;

  const double wall = Seconds(exited - typed);
  const double decided = wall - 0.030;
  std::printf("shutdown (Esc on the title) with the reader at %zu KiB/s:\n", rate / 1024);
  std::printf("  key -> exit %.3f s; from the Esc decided (30 ms later) %.3f s: %+.1f frames from %.0f frames (%.3f s)\n",
              wall, decided, (decided - kShutdownFrames * kFrameSeconds) / kFrameSeconds, kShutdownFrames,
              kShutdownFrames * kFrameSeconds);
  std::printf("  frames run, by the trace: %ld (key at frame %ld, exit at %ld)\n", exitFrame - keyFrame, keyFrame, exitFrame);
  std::printf("  exit status %d; %zu bytes written, %zu frames drawn (%zu bytes read by the exit)\n", *status,
              bytes.size(), FramesDrawn(bytes), readAtExit);
  std::printf("  the terminal had it all %.3f s after the key\n", Seconds(allRead - typed));
  std::printf("  last frame: %s (%d glyphs differ from the headless runner's screen, %d cells not black)\n",
              glyphs == 0 && notBlack == 0 ? "right" : "WRONG", glyphs, notBlack);
}

// What a run's trace says about its last frames: the frame of the exit,
// and the last frame before it in which a key was read and in which the
// palette or the view was written.
struct TraceEnd {
  long exitFrame = -1;
  long lastKey = -1;
  long lastPicture = -1;
};

TraceEnd ReadTraceEnd(const std::string& path) {
  TraceEnd end;
  for (const session::Event& event : session::Trace::Read(path).events) {
    const long frame = static_cast<long>(event.frame);
    const std::string& text = event.text;
    if (text.rfind("key ", 0) == 0) end.lastKey = frame;
    if (text.rfind("out 03C9", 0) == 0 || text.rfind("out 03D5", 0) == 0) end.lastPicture = frame;
    if (text.rfind("exit ", 0) == 0) end.exitFrame = frame;
  }
  return end;
}

// Types Ctrl-C into the flood going on; the time from the key to the exit,
// with the peak memory seen meanwhile.
std::optional<double> CtrlCInTheFlood(Run& run, long& peakKib, int& status) {
  // Timed from the moment the pty took it, behind the flood's bytes it
  // holds.
  run.Type("\x03");
  const Clock::time_point pressed = Clock::now();
  Clock::time_point exited;
  std::optional<int> got;
  while (!(got = run.WaitExit(milliseconds(1), &exited)) && Clock::now() - pressed < std::chrono::seconds(30)) {
    peakKib = std::max(peakKib, run.StatusKib("VmHWM"));
  }
  run.StopStreaming();
  if (!got) return std::nullopt;
  status = *got;
  return Seconds(exited - pressed);
}

void Flood(const std::string& program, int seconds) {
  Run run(program, {"--trace", "trace.txt"});
  if (!TitleAtRest(run)) {
    std::printf("flood: the title never came to rest\n");
    return;
  }
  const long startKib = run.StatusKib("VmRSS");
  // Enter opens a form and finishes its fields, letters are typed into them;
  // after the last field Enter flashes the title back in, and the next opens
  // a form again: slides and fades all along.
  run.Stream("zenobra\r");
  long peakKib = 0;
  const Clock::time_point start = Clock::now();
  while (Clock::now() - start < std::chrono::seconds(seconds)) {
    std::this_thread::sleep_for(milliseconds(100));
    peakKib = std::max(peakKib, run.StatusKib("VmHWM"));
    if (run.WaitExit(milliseconds(0))) break;
  }
  const long rssKib = run.StatusKib("VmRSS");
  const std::uint64_t flooded = run.streamed();
  int status = -1;
  const std::optional<double> toExit = CtrlCInTheFlood(run, peakKib, status);
  std::printf("flood of \"zenobra\\r\" for %d s (%.1f MB, %.1f MB/s) through slides and fades:\n", seconds,
              double(flooded) / 1e6, double(flooded) / 1e6 / seconds);
  std::printf("  memory: %ld KiB resident at the title, %ld KiB after the flood, peak (VmHWM) %ld KiB\n", startKib,
              rssKib, peakKib);
  if (!toExit) {
    std::printf("  Ctrl-C: still running 30 s later\n");
    return;
  }
  // The program acts on a Ctrl-Break at its next key read, as under DOS:
  // the slide or fade under way when it came is finished first.
  const TraceEnd end = ReadTraceEnd(run.File("trace.txt"));
  const long typedFrame = end.exitFrame - static_cast<long>(*toExit / kFrameSeconds + 0.5);
  std::printf("  Ctrl-C -> exit %.1f ms, exit status %d; the Ctrl-C came about frame %ld, the picture last changed "
              "in frame %ld, the last key before it was read in frame %ld, the exit in frame %ld\n",
              *toExit * 1000, status, typedFrame, end.lastPicture, end.lastKey, end.exitFrame);
}

// Ctrl-C while the title's menu works through a full queue of keys it
// ignores, letting no emulated time pass: the queue filled with z during the
// white flash (the form's fields answered, Enter), and the flood goes on.
// (Before the host looked for input as keys were taken, the Ctrl-C waited
// for the whole queue: 0.7 to 1 s.)
void FloodAtTheMenu(const std::string& program) {
  Run run(program, {});
  if (!TitleAtRest(run)) {
    std::printf("flood at the menu: the title never came to rest\n");
    return;
  }
  run.Type("\r");
  run.WaitQuiet(milliseconds(400), kStartBound);
  std::string answers;
  for (int field = 0; field < 16; ++field) answers += "a\r";
  run.Type(answers);
  run.WaitQuiet(milliseconds(400), kStartBound);
  run.Type("\r");  // the flash: 184 frames, 2.63 s
  run.Stream(std::string(4096, 'z'));
  // The flash is over once nothing is drawn; the menu has a million keys to
  // go through.
  std::this_thread::sleep_for(milliseconds(2000));
  run.WaitQuiet(milliseconds(150), kStartBound);
  const std::uint64_t flooded = run.streamed();
  long peakKib = 0;
  int status = -1;
  const std::optional<double> toExit = CtrlCInTheFlood(run, peakKib, status);
  std::printf("flood of z through the flash (%.1f MB), Ctrl-C once it is over, while the menu works through the "
              "queue: Ctrl-C -> exit ", double(flooded) / 1e6);
  if (toExit) {
    std::printf("%.1f ms, exit status %d, peak %ld KiB\n", *toExit * 1000, status, peakKib);
  } else {
    std::printf("never within 30 s\n");
  }
}

void Paste(const std::string& program) {
  constexpr std::size_t kLength = 200000;
  Run run(program, {"--trace", "trace.txt"});
  if (!TitleAtRest(run)) {
    std::printf("paste: the title never came to rest\n");
    return;
  }
  run.Type("\r");  // the coder's form
  run.WaitQuiet(milliseconds(400), kStartBound);
  const Clock::time_point start = Clock::now();
  run.Type("\x1b[200~" + std::string(kLength, 'x') + "\x1b[201~");
  const Clock::time_point written = Clock::now();
  // Enter ends the field, and the next one shows the Z: the whole paste has
  // been read by then.
  run.Type("\rZ");
  const bool shown = run.terminal().WaitForScreen(
      [](const Screen& screen) { return RowHolding(screen, "HANdlE").find("[Z") != std::string::npos; },
      milliseconds(60000));
  const Clock::time_point done = Clock::now();
  run.Type("\x03");
  const std::optional<int> status = run.WaitExit(milliseconds(10000));
  const std::vector<int> keys = session::Trace::Read(run.File("trace.txt")).KeyBytes();
  const std::size_t taken = static_cast<std::size_t>(std::count(keys.begin(), keys.end(), 'x'));
  const std::string name = RowHolding(run.terminal().LastFrame(), "REAl NAME");
  const long field = std::count(name.begin(), name.end(), 'x');
  std::printf("bracketed paste of %zu characters into the first field of a form:\n", kLength);
  std::printf("  keys read by the program: %zu of %zu (%s); the field shows %ld x (it holds 56)\n", taken, kLength,
              taken == kLength ? "whole" : "NOT WHOLE", field);
  std::printf("  written into the pty in %.3f s; the key after it showed %.3f s after the paste began%s\n",
              Seconds(written - start), Seconds(done - start), shown ? "" : " (NEVER)");
  std::printf("  exit status after Ctrl-C: %d\n", status.value_or(-1));
}

void Stalled(const std::string& program) {
  std::printf("a terminal that reads nothing, its pty full:\n");
  const std::pair<const char*, int> ways[] = {{"Ctrl-C", 0}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
  for (const auto& [name, signal] : ways) {
    Run run(program, {});
    if (!TitleAtRest(run)) {
      std::printf("  %s: the title never came to rest\n", name);
      continue;
    }
    run.terminal().StopReading();
    run.Type("\r");  // the form slides in, far more than the pty holds
    if (!session::WaitFor([&] { return run.terminal().Full(); }, kStartBound, milliseconds(1))) {
      std::printf("  %s: the pty never filled\n", name);
      continue;
    }
    const Clock::time_point start = Clock::now();
    if (signal == 0) {
      run.Type("\x03");
    } else {
      kill(run.pid(), signal);
    }
    Clock::time_point exited;
    const std::optional<int> status = run.WaitExit(milliseconds(30000), &exited);
    if (status) {
      std::printf("  %s -> exit %.3f s, exit status %d\n", name, Seconds(exited - start), *status);
    } else {
      std::printf("  %s: still running 30 s later\n", name);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s ZENOBRA [flood seconds]\n", argv[0]);
    return 2;
  }
  char* program = realpath(argv[1], nullptr);
  if (program == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  const int floodSeconds = argc > 2 ? std::atoi(argv[2]) : 20;
  signal(SIGPIPE, SIG_IGN);
  std::printf("zenobra in an 80x25 pty, truecolor\n");
  Latency(program);
  Shutdown(program, 20 * 1024);
  Flood(program, floodSeconds > 0 ? floodSeconds : 20);
  FloodAtTheMenu(program);
  Paste(program);
  Stalled(program);
  return 0;
}
