/*
 * Opens a pty, hands its slave side to the program under test and feeds what the master side
 * receives to a libvterm screen. The reader thread puts each chunk into the emulator and into a
 * byte log under one mutex, so the two agree whenever the lock is free. Call Settle before reading
 * cells, or they may show a half-drawn frame.
 */
#include "pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <stdexcept>

extern "C" {
#include <vterm.h>
}

#include "pc/cp437.h"

namespace zenobra::terminal {

PtyTerminal::PtyTerminal(int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  // Non-blocking, so a write the pty can't take whole comes back short and Type throws instead of
  // waiting.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  vterm_ = vterm_new(rows, columns);
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  reader_ = std::thread([this] {
    char buffer[65536];
    while (!stop_) {
      pollfd in{master_, POLLIN, 0};
      // The 20 ms timeout bounds how long a silent pty keeps the thread from seeing `stop_`.
      if (poll(&in, 1, 20) <= 0) continue;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      vterm_input_write(vterm_, buffer, static_cast<std::size_t>(n));
      received_.append(buffer, static_cast<std::size_t>(n));
    }
  });
}

// After HangUp `master_` is -1 and the reader already joined; a second join would throw. The
// emulator is freed only once the reader can't touch it.
PtyTerminal::~PtyTerminal() {
  if (master_ >= 0) {
    stop_ = true;
    reader_.join();
    close(master_);
  }
  vterm_free(vterm_);
  close(slave_);
}

void PtyTerminal::Type(const std::string& bytes) {
  if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("writing to the pty failed");
  }
}

void PtyTerminal::HangUp() {
  stop_ = true;
  // Joined before the close, so the thread never polls a closed or reused descriptor.
  reader_.join();
  close(master_);
  master_ = -1;
}

void PtyTerminal::Resize(int columns, int rows) {
  // Output drawn for the old size is interpreted at that size; its bytes are dropped from the log.
  Settle();
  std::lock_guard<std::mutex> lock(mutex_);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &size);
  vterm_set_size(vterm_, rows, columns);
}

std::string PtyTerminal::Settle() {
  using namespace std::chrono;
  // Settled: nothing waits unread in the pty and nothing new came in one
  // poll period of the reader.
  const auto deadline = steady_clock::now() + seconds(2);
  // Matches no real size, so even a silent pty takes two passes, about 30 ms.
  std::size_t seen = static_cast<std::size_t>(-1);
  for (;;) {
    std::this_thread::sleep_for(milliseconds(15));
    int unread = 0;
    ioctl(master_, FIONREAD, &unread);
    std::lock_guard<std::mutex> lock(mutex_);
    if ((unread == 0 && received_.size() == seen) || steady_clock::now() >= deadline) {
      std::string bytes;
      bytes.swap(received_);
      return bytes;
    }
    seen = received_.size();
  }
}

PtyTerminal::CellView PtyTerminal::Cell(int column, int row) const {
  std::lock_guard<std::mutex> lock(mutex_);
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
  CellView view{};
  view.glyph = cell.chars[0];
  view.rgbForeground = VTERM_COLOR_IS_RGB(&cell.fg);
  // An index as it is, or RGB packed: 0x12, 0x34, 0x56 give 0x123456.
  auto code = [](const VTermColor& c) -> std::uint32_t {
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return static_cast<std::uint32_t>(c.rgb.red) << 16 | static_cast<std::uint32_t>(c.rgb.green) << 8 | c.rgb.blue;
  };
  view.foreground = code(cell.fg);
  view.background = code(cell.bg);
  view.defaultBackground = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
  return view;
}

std::string PtyTerminal::Row(int row) const {
  int rows = 0, columns = 0;
  {
    // Released before the loop, since Cell takes the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    vterm_get_size(vterm_, &rows, &columns);
  }
  std::string text;
  for (int column = 0; column < columns; ++column) {
    std::uint32_t c = Cell(column, row).glyph;
    if (c == 0) c = ' ';
    pc::AppendUtf8(c, text);
  }
  return text;
}

}  // namespace zenobra::terminal
