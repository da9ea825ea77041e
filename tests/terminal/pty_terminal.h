// A pseudo-terminal whose far end is a terminal emulator (libvterm): what a
// program writes to `fd()` is interpreted as a terminal would, and its
// screen can be read back cell by cell.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

struct VTerm;
struct VTermScreen;

namespace zenobra::terminal {

class PtyTerminal {
 public:
  PtyTerminal(int columns, int rows);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // The program's end of the terminal (the pty's slave side).
  int fd() const { return slave_; }
  // Sends `bytes` as the terminal's keyboard would.
  void Type(const std::string& bytes);
  // The terminal goes away, as when its window is closed.
  void HangUp();
  // Changes the size as a window resize does (the emulator follows).
  void Resize(int columns, int rows);

  // Waits until nothing more has come for a while (at most two seconds in
  // all) and returns the bytes that came since the last call. A thread
  // reads the pty all along, so no write ever waits on a full pty.
  std::string Settle();

  struct CellView {
    std::uint32_t glyph;       // first character of the cell, 0 for none
    bool rgbForeground;        // colours as RGB (else palette indexes)
    std::uint32_t foreground;  // 0xRRGGBB or the index
    std::uint32_t background;
    bool defaultBackground;
  };
  CellView Cell(int column, int row) const;
  // The text of a row, UTF-8, empty cells as spaces.
  std::string Row(int row) const;

 private:
  int master_ = -1;
  int slave_ = -1;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  mutable std::mutex mutex_;  // guards the emulator and what follows
  std::string received_;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

}  // namespace zenobra::terminal
