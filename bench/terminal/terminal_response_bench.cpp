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
//             until a key typed after the paste shows.
//
// Built with the benchmarks (cmake --build BUILD --target benchmarks), run
// by hand:
//   BUILD/bench/terminal/terminal_response_bench BUILD/zenobra [flood seconds, default 20]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <vterm.h>
}

#include "pc/cp437.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr char kFrameEnd[] = "\x1b[?2026l";
constexpr double kFrameSeconds = 800.0 * 449.0 / 25175000.0;  // 14.27 ms
constexpr double kShutdownFrames = 234;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A run of the program on a pty of its own, in a directory of its own. A
// thread reads the pty all along (at most `limit` bytes a second once one
// is set); another can stream bytes in.
class Run {
 public:
  Run(const std::string& program, const std::vector<std::string>& arguments) {
    char directory[] = "/tmp/zenobra-response-bench-XXXXXX";
    if (mkdtemp(directory) == nullptr) throw std::runtime_error("mkdtemp");
    directory_ = directory;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty");
    if (pid_ == 0) {
      if (chdir(directory) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      setenv("COLORTERM", "truecolor", 1);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    reader_ = std::thread([this] { Read(); });
  }

  ~Run() {
    StopStreaming();
    if (!status_) {
      kill(pid_, SIGKILL);
      WaitExit(milliseconds(5000));
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    reader_.join();
    close(master_);
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  pid_t pid() const { return pid_; }
  std::string File(const std::string& name) const { return directory_ + "/" + name; }

  void Type(const std::string& bytes) { Write(bytes.data(), bytes.size(), [] { return false; }); }

  // Writes `chunk` again and again, from a thread of its own, until
  // StopStreaming.
  void Stream(std::string chunk) {
    streaming_ = true;
    writer_ = std::thread([this, chunk] {
      while (streaming_) {
        const std::size_t n = Write(chunk.data(), chunk.size(), [this] { return !streaming_; });
        streamed_ += n;
      }
    });
  }
  void StopStreaming() {
    streaming_ = false;
    if (writer_.joinable()) writer_.join();
  }
  std::uint64_t streamed() const { return streamed_; }

  void LimitReading(std::size_t bytesPerSecond) {
    std::lock_guard<std::mutex> lock(mutex_);
    limit_ = bytesPerSecond;
  }

  // Waits until no byte has come for `quiet`; false after `bound`.
  bool WaitQuiet(milliseconds quiet, milliseconds bound) {
    const Clock::time_point end = Clock::now() + bound;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      const Clock::time_point now = Clock::now();
      if (now - lastByte_ >= quiet) return true;
      if (now >= end) return false;
      arrived_.wait_until(lock, std::min(end, lastByte_ + quiet));
    }
  }

  // When the first byte after `since` came; nothing within `bound`.
  std::optional<Clock::time_point> FirstByteAfter(Clock::time_point since, milliseconds bound) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto first = [&]() -> std::optional<Clock::time_point> {
      for (const auto& chunk : chunks_) {
        if (chunk.first > since) return chunk.first;
      }
      return std::nullopt;
    };
    std::optional<Clock::time_point> found;
    arrived_.wait_for(lock, bound, [&] { return (found = first()).has_value(); });
    return found;
  }

  // Waits until the bytes read so far satisfy `done`.
  bool WaitForBytes(const std::function<bool(const std::string&)>& done, milliseconds bound) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, bound, [&] { return done(bytes_); });
  }

  // Waits until everything the program wrote has been read (the pty reports
  // its end once the program has gone).
  bool WaitAllRead(milliseconds bound) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, bound, [&] { return ended_; });
  }

  std::string bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
  }
  std::size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_.size();
  }
  Clock::time_point lastByte() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastByte_;
  }

  // Waits for the exit; its status (128 + a signal), or nothing at the bound.
  std::optional<int> WaitExit(milliseconds bound, Clock::time_point* when = nullptr) {
    const Clock::time_point end = Clock::now() + bound;
    while (!status_) {
      int status = 0;
      const pid_t got = waitpid(pid_, &status, WNOHANG);
      if (got == pid_) {
        exitTime_ = Clock::now();
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (Clock::now() >= end) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (when != nullptr) *when = exitTime_;
    return status_;
  }

  // A line of /proc/PID/status ("VmHWM", "VmRSS") in KiB; -1 once gone.
  long StatusKib(const char* field) const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line)) {
      if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
    return -1;
  }

 private:
  std::size_t Write(const char* data, std::size_t size, const std::function<bool()>& giveUp) {
    std::size_t done = 0;
    while (done < size && !giveUp()) {
      const ssize_t n = write(master_, data + done, size - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) break;
      pollfd out{master_, POLLOUT, 0};
      poll(&out, 1, 20);
    }
    return done;
  }

  void Read() {
    std::vector<char> buffer(65536);
    Clock::time_point nextRead = Clock::now();
    for (;;) {
      std::size_t limit;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) return;
        limit = limit_;
      }
      pollfd in{master_, POLLIN, 0};
      if (poll(&in, 1, 20) <= 0) continue;
      const ssize_t n = read(master_, buffer.data(), limit == 0 ? buffer.size() : 256);
      if (n <= 0) {
        if (n < 0 && errno == EAGAIN) continue;
        // EIO: the program and everything it started have gone.
        {
          std::lock_guard<std::mutex> lock(mutex_);
          ended_ = true;
        }
        arrived_.notify_all();
        std::this_thread::sleep_for(milliseconds(5));
        continue;
      }
      const Clock::time_point now = Clock::now();
      {
        std::lock_guard<std::mutex> lock(mutex_);
        bytes_.append(buffer.data(), static_cast<std::size_t>(n));
        chunks_.emplace_back(now, static_cast<std::size_t>(n));
        lastByte_ = now;
      }
      arrived_.notify_all();
      if (limit > 0) {
        nextRead = std::max(nextRead, now - milliseconds(100)) +
                   std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(n) / double(limit)));
        std::this_thread::sleep_until(nextRead);
      }
    }
  }

  std::string directory_;
  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  Clock::time_point exitTime_{};

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::string bytes_;
  std::vector<std::pair<Clock::time_point, std::size_t>> chunks_;
  Clock::time_point lastByte_ = Clock::now();
  std::size_t limit_ = 0;
  bool ended_ = false;
  bool stop_ = false;
  std::thread reader_;

  std::atomic<bool> streaming_{false};
  std::atomic<std::uint64_t> streamed_{0};
  std::thread writer_;
};

// The 80x25 screen that `bytes` leave on a terminal (libvterm), as the
// last frame's end mark leaves it: the rows as text, code points per cell.
struct Cells {
  std::vector<std::uint32_t> glyphs;  // 0 for an empty cell
  std::vector<std::uint32_t> foregrounds;  // 0xRRGGBB
  std::vector<std::uint32_t> backgrounds;

  // The first row holding `text` (UTF-8), empty cells as spaces; "" for none.
  std::string Row(const std::string& text) const {
    for (int row = 0; row < 25; ++row) {
      std::string line;
      for (int column = 0; column < 80; ++column) {
        const std::uint32_t glyph = glyphs[static_cast<std::size_t>(row * 80 + column)];
        pc::AppendUtf8(glyph == 0 ? ' ' : glyph, line);
      }
      if (line.find(text) != std::string::npos) return line;
    }
    return "";
  }
};

Cells ScreenAfter(const std::string& bytes) {
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
  const std::size_t end = bytes.rfind(kFrameEnd);
  const std::size_t length = end == std::string::npos ? bytes.size() : end + sizeof kFrameEnd - 1;
  vterm_input_write(vt, bytes.data(), length);
  Cells cells;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
      auto rgb = [&](VTermColor colour) -> std::uint32_t {
        vterm_screen_convert_color_to_rgb(screen, &colour);
        return static_cast<std::uint32_t>(colour.rgb.red) << 16 | static_cast<std::uint32_t>(colour.rgb.green) << 8 |
               colour.rgb.blue;
      };
      cells.glyphs.push_back(cell.chars[0]);
      cells.foregrounds.push_back(rgb(cell.fg));
      cells.backgrounds.push_back(rgb(cell.bg));
    }
  }
  vterm_free(vt);
  return cells;
}

bool Blank(std::uint32_t glyph) { return glyph == 0 || glyph == ' ' || glyph == 0xA0; }

// The number of cells whose glyph differs from rows `first`.. of a dump of
// display memory.
int GlyphsDiffering(const Cells& cells, const std::string& dump, int first) {
  int differing = 0;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const std::size_t at = static_cast<std::size_t>(((first + row) * 80 + column) * 2);
      const std::uint32_t want = pc::Cp437ToUnicode(static_cast<std::uint8_t>(dump.at(at)));
      const std::uint32_t got = cells.glyphs[static_cast<std::size_t>(row * 80 + column)];
      if (Blank(want) ? !Blank(got) : got != want) ++differing;
    }
  }
  return differing;
}

// Display memory at the end of a headless run of `keys`.
std::string HeadlessDump(const std::string& program, const std::string& keys) {
  char directory[] = "/tmp/zenobra-response-dump-XXXXXX";
  if (mkdtemp(directory) == nullptr) return "";
  const std::string dump = std::string(directory) + "/dump.bin";
  const std::string command = "'" + program + "' --headless --keys '" + keys + "' --dump " + dump + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  (void)status;
  std::string bytes = ReadWhole(dump);
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  return bytes;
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
    const std::optional<Clock::time_point> first = run.FirstByteAfter(typed, milliseconds(2000));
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
  run.LimitReading(rate);
  const std::size_t before = run.size();
  const Clock::time_point typed = Clock::now();
  run.Type("\x1b");
  Clock::time_point exited;
  const std::optional<int> status = run.WaitExit(milliseconds(30000), &exited);
  if (!status) {
    std::printf("shutdown: still running after 30 s\n");
    return;
  }
  const std::size_t readAtExit = run.size() - before;
  run.WaitAllRead(milliseconds(60000));
  const Clock::time_point allRead = run.lastByte();
  const std::string bytes = run.bytes().substr(before);
  // The frames the program ran from the key to its exit, by its trace.
  const std::string trace = ReadWhole(run.File("trace.txt"));
  long keyFrame = -1, exitFrame = -1;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (keyFrame < 0 && line.find(" key 1B") != std::string::npos) keyFrame = std::stol(line);
    if (line.find(" exit ") != std::string::npos) exitFrame = std::stol(line);
  }
  const Cells last = ScreenAfter(run.bytes());
  int notBlack = 0;
  for (std::size_t i = 0; i < last.glyphs.size(); ++i) notBlack += last.backgrounds[i] != 0;
  const int glyphs = expected.size() == 65536 ? GlyphsDiffering(last, expected, 0) : -1;

  const double wall = Seconds(exited - typed);
  const double decided = wall - 0.030;
  std::printf("shutdown (Esc on the title) with the reader at %zu KiB/s:\n", rate / 1024);
  std::printf("  key -> exit %.3f s; from the Esc decided (30 ms later) %.3f s: %+.1f frames from %.0f frames (%.3f s)\n",
              wall, decided, (decided - kShutdownFrames * kFrameSeconds) / kFrameSeconds, kShutdownFrames,
              kShutdownFrames * kFrameSeconds);
  std::printf("  frames run, by the trace: %ld (key at frame %ld, exit at %ld)\n", exitFrame - keyFrame, keyFrame, exitFrame);
  std::printf("  exit status %d; %zu bytes written, %zu frames drawn (%zu bytes read by the exit)\n", *status,
              bytes.size(), Count(bytes, kFrameEnd), readAtExit);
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
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const long frame = std::strtol(line.c_str(), nullptr, 10);
    const std::string text = line.substr(std::min(line.size(), line.find(' ') + 1));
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
  const bool shown = run.WaitForBytes(
      [](const std::string& bytes) { return ScreenAfter(bytes).Row("HANdlE").find("[Z") != std::string::npos; },
      milliseconds(60000));
  const Clock::time_point done = Clock::now();
  run.Type("\x03");
  const std::optional<int> status = run.WaitExit(milliseconds(10000));
  const std::string trace = ReadWhole(run.File("trace.txt"));
  const std::size_t taken = Count(trace, " key 78\n");
  const Cells screen = ScreenAfter(run.bytes());
  const std::string name = screen.Row("REAl NAME");
  const long field = std::count(name.begin(), name.end(), 'x');
  std::printf("bracketed paste of %zu characters into the first field of a form:\n", kLength);
  std::printf("  keys read by the program: %zu of %zu (%s); the field shows %ld x (it holds 56)\n", taken, kLength,
              taken == kLength ? "whole" : "NOT WHOLE", field);
  std::printf("  written into the pty in %.3f s; the key after it showed %.3f s after the paste began%s\n",
              Seconds(written - start), Seconds(done - start), shown ? "" : " (NEVER)");
  std::printf("  exit status after Ctrl-C: %d\n", status.value_or(-1));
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
  return 0;
}
