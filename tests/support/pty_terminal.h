// A pseudo-terminal whose far end is a terminal emulator (libvterm): what a
// program writes to `fd()` is interpreted as a terminal would, and its
// screen can be read back cell by cell.
//
// The terminal front end writes each frame between the synchronized-output
// marks; waiting for the end mark, not for the output to go quiet, is how
// the tests know a frame is in.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace host::terminal {

inline constexpr char kFrameBegin[] = "\x1b[?2026h";
inline constexpr char kFrameEnd[] = "\x1b[?2026l";

// The frames drawn whole in `bytes` the program wrote: their end marks.
std::size_t FramesDrawn(const std::string& bytes);

// How long a wait for the terminal goes on: far longer than any frame takes,
// for a slow machine.
inline constexpr std::chrono::milliseconds kTerminalPatience{10000};

struct CellView {
  std::uint32_t glyph;       // first character of the cell, 0 for none
  bool rgbForeground;        // colours as RGB (else palette indexes)
  std::uint32_t foreground;  // 0xRRGGBB or the index
  std::uint32_t background;
  bool defaultBackground;
};

// The cells of the whole screen at one moment.
struct Screen {
  int columns = 0;
  int rows = 0;
  std::vector<CellView> cells;  // row by row
  const CellView& Cell(int column, int row) const { return cells[static_cast<std::size_t>(row * columns + column)]; }
  // The text of a row, UTF-8, empty cells as spaces.
  std::string Row(int row) const;
};

class PtyTerminal {
 public:
  using Clock = std::chrono::steady_clock;

  PtyTerminal(int columns, int rows);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // The program's end of the terminal (the pty's slave side).
  int fd() const { return slave_; }
  // Sends `bytes` as the terminal's keyboard would, waiting while the pty
  // holds as much as it takes (for a flood or a long paste); throws when the
  // program takes nothing for a long while.
  void Type(const std::string& bytes);
  // The terminal goes away, as when its window is closed.
  void HangUp();
  // Changes the size as a window resize does (the emulator follows, after
  // what was written at the old size).
  void Resize(int columns, int rows);
  // From now on reads at most `bytesPerSecond`, a little at a time, as a
  // slow terminal or line does (0: as fast as it comes). A thread reads the
  // pty all along, so at full speed no write ever waits on a full pty.
  void LimitReading(std::size_t bytesPerSecond);
  // From now on reads nothing, as a terminal that has stopped reading (its
  // window frozen, its link stalled).
  void StopReading();
  // The pty holds as much as it takes: a write to the program's end waits.
  bool Full() const;

  // The bytes that came since they were last taken, through the last
  // frame's end mark, once one has come (those that came, when `bound`
  // passes first).
  std::string TakeFrame(std::chrono::milliseconds bound = kTerminalPatience);
  // All the bytes written to the terminal so far: a mark of the terminal's
  // own, written to the program's end after them, says when they are in.
  std::string Drain();
  // Waits until the screen as a frame's end mark left it satisfies `shows`;
  // the bytes stay to be taken.
  bool WaitForScreen(const std::function<bool(const Screen&)>& shows,
                     std::chrono::milliseconds bound = kTerminalPatience);
  // When the first frame that began after `since` began, waiting up to
  // `bound` for one.
  std::optional<Clock::time_point> FrameBegunAfter(Clock::time_point since,
                                                   std::chrono::milliseconds bound = kTerminalPatience);

  // The screen now, and as the last frame's end mark left it.
  Screen Now() const;
  Screen LastFrame() const;
  CellView Cell(int column, int row) const;
  std::string Row(int row) const;
  std::size_t bytesRead() const;

 private:
  void Read();
  void Interpret(const char* bytes, std::size_t length, Clock::time_point when);
  void Feed(const char* bytes, std::size_t length);  // to the emulator
  CellView CellLocked(int column, int row) const;
  Screen ScreenLocked() const;
  // Waits for `done` under the lock; true unless the bound passed first.
  bool WaitLocked(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done,
                  std::chrono::milliseconds bound);

  int master_ = -1;
  int slave_ = -1;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  mutable std::mutex mutex_;  // guards the emulator and what follows
  std::condition_variable arrived_;
  std::string received_;  // not yet taken
  std::string tail_;      // the last bytes read, for marks split between reads
  std::string heldUtf8_;  // the start of a character whose rest has not come
  Screen lastFrame_;
  std::size_t framesEnded_ = 0;
  std::vector<Clock::time_point> frameBegins_;
  std::size_t bytesRead_ = 0;
  std::size_t readLimit_ = 0;  // bytes a second, 0 for none
  bool reading_ = true;
  unsigned drains_ = 0;
  bool stop_ = false;
  std::thread reader_;
};

}  // namespace host::terminal
