#include "pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

extern "C" {
#include <vterm.h>
}

#include "pc/cp437.h"

namespace host::terminal {

namespace {

constexpr std::size_t kMarkLength = sizeof kFrameEnd - 1;
static_assert(sizeof kFrameBegin == sizeof kFrameEnd);

// What Drain writes after the program's bytes: an operating system command
// no terminal acts on, numbered so that one drain never takes another's.
std::string DrainMark(unsigned number) { return "\x1b]9999;drained " + std::to_string(number) + "\x07"; }

// A slow reader reads this much at a time.
constexpr std::size_t kSlowRead = 256;

}  // namespace

std::string Screen::Row(int row) const {
  std::string text;
  for (int column = 0; column < columns; ++column) {
    std::uint32_t c = Cell(column, row).glyph;
    if (c == 0) c = ' ';
    pc::AppendUtf8(c, text);
  }
  return text;
}

PtyTerminal::PtyTerminal(int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  vterm_ = vterm_new(rows, columns);
  vterm_set_utf8(vterm_, 1);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  lastFrame_ = ScreenLocked();
  reader_ = std::thread([this] { Read(); });
}

PtyTerminal::~PtyTerminal() {
  if (master_ >= 0) HangUp();
  vterm_free(vterm_);
  close(slave_);
}

void PtyTerminal::Read() {
  std::vector<char> buffer(65536);
  Clock::time_point nextRead = Clock::now();
  for (;;) {
    std::size_t limit;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (stop_) return;
      if (!reading_) {
        arrived_.wait_for(lock, std::chrono::milliseconds(20));
        continue;
      }
      limit = readLimit_;
    }
    pollfd in{master_, POLLIN, 0};
    if (poll(&in, 1, 20) <= 0) continue;
    const ssize_t n = read(master_, buffer.data(), limit == 0 ? buffer.size() : kSlowRead);
    if (n <= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    const Clock::time_point now = Clock::now();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Interpret(buffer.data(), static_cast<std::size_t>(n), now);
    }
    arrived_.notify_all();
    if (limit > 0) {
      // Each read's share of the rate, counted on from the last so that the
      // rate holds however long the sleeps overrun.
      nextRead = std::max(nextRead, now - std::chrono::milliseconds(100)) +
                 std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(n) / double(limit)));
      std::this_thread::sleep_until(nextRead);
    }
  }
}

std::size_t FramesDrawn(const std::string& bytes) {
  std::size_t frames = 0;
  for (std::size_t at = bytes.find(kFrameEnd); at != std::string::npos; at = bytes.find(kFrameEnd, at + 1)) ++frames;
  return frames;
}

void PtyTerminal::Interpret(const char* bytes, std::size_t length, Clock::time_point when) {
  bytesRead_ += length;
  received_.append(bytes, length);
  // Marks are looked for in what came now and the few bytes before it, and
  // the emulator is fed up to each end mark before the screen is taken.
  const std::string window = tail_ + std::string(bytes, length);
  const std::size_t fresh = tail_.size();
  std::size_t fed = 0;  // of `bytes`
  for (std::size_t at = window.find(kFrameEnd); at != std::string::npos; at = window.find(kFrameEnd, at + 1)) {
    const std::size_t end = at + kMarkLength - fresh;
    Feed(bytes + fed, end - fed);
    fed = end;
    lastFrame_ = ScreenLocked();
    ++framesEnded_;
  }
  Feed(bytes + fed, length - fed);
  for (std::size_t at = window.find(kFrameBegin); at != std::string::npos; at = window.find(kFrameBegin, at + 1)) {
    frameBegins_.push_back(when);
  }
  tail_ = window.substr(window.size() - std::min(window.size(), kMarkLength - 1));
}

// libvterm (0.1.4) can show a UTF-8 character whose bytes come in two
// writes as bad characters (after text in the first write): a character
// that a read cut in two waits for its rest.
void PtyTerminal::Feed(const char* bytes, std::size_t length) {
  std::string text = heldUtf8_ + std::string(bytes, length);
  heldUtf8_.clear();
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, text.size()); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    if (needed > back) {
      heldUtf8_ = text.substr(text.size() - back);
      text.resize(text.size() - back);
    }
    break;
  }
  vterm_input_write(vterm_, text.data(), text.size());
}

void PtyTerminal::Type(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // The program has not read what came before: wait until it does.
    pollfd out{master_, POLLOUT, 0};
    if ((n < 0 && errno != EAGAIN) || poll(&out, 1, static_cast<int>(kTerminalPatience.count())) <= 0) {
      throw std::runtime_error("the program took nothing typed at the pty");
    }
  }
}

void PtyTerminal::HangUp() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  reader_.join();
  close(master_);
  master_ = -1;
}

void PtyTerminal::Resize(int columns, int rows) {
  const std::string earlier = Drain();
  std::lock_guard<std::mutex> lock(mutex_);
  received_.insert(0, earlier);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &size);
  vterm_set_size(vterm_, rows, columns);
}

void PtyTerminal::LimitReading(std::size_t bytesPerSecond) {
  std::lock_guard<std::mutex> lock(mutex_);
  readLimit_ = bytesPerSecond;
}

void PtyTerminal::StopReading() {
  std::lock_guard<std::mutex> lock(mutex_);
  reading_ = false;
}

bool PtyTerminal::Full() const {
  pollfd out{slave_, POLLOUT, 0};
  return poll(&out, 1, 0) == 0;
}

bool PtyTerminal::WaitLocked(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done,
                             std::chrono::milliseconds bound) {
  return arrived_.wait_for(lock, bound, done);
}

std::string PtyTerminal::TakeFrame(std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(mutex_);
  WaitLocked(lock, [this] { return received_.find(kFrameEnd) != std::string::npos; }, bound);
  const std::size_t end = received_.rfind(kFrameEnd);
  const std::size_t taken = end == std::string::npos ? received_.size() : end + kMarkLength;
  std::string bytes = received_.substr(0, taken);
  received_.erase(0, taken);
  return bytes;
}

std::string PtyTerminal::Drain() {
  std::string mark;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    mark = DrainMark(++drains_);
  }
  if (write(slave_, mark.data(), mark.size()) != static_cast<ssize_t>(mark.size())) {
    throw std::runtime_error("writing to the pty failed");
  }
  std::unique_lock<std::mutex> lock(mutex_);
  if (!WaitLocked(lock, [&] { return received_.find(mark) != std::string::npos; }, kTerminalPatience)) {
    throw std::runtime_error("the pty did not pass its own mark on");
  }
  const std::size_t at = received_.find(mark);
  std::string bytes = received_.substr(0, at);
  received_.erase(0, at + mark.size());
  return bytes;
}

bool PtyTerminal::WaitForScreen(const std::function<bool(const Screen&)>& shows, std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(mutex_);
  std::size_t looked = static_cast<std::size_t>(-1);
  return WaitLocked(
      lock,
      [&] {
        if (framesEnded_ == looked) return false;
        looked = framesEnded_;
        return shows(lastFrame_);
      },
      bound);
}

std::optional<PtyTerminal::Clock::time_point> PtyTerminal::FrameBegunAfter(Clock::time_point since,
                                                                           std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto first = [&] { return std::upper_bound(frameBegins_.begin(), frameBegins_.end(), since); };
  if (!WaitLocked(lock, [&] { return first() != frameBegins_.end(); }, bound)) return std::nullopt;
  return *first();
}

CellView PtyTerminal::CellLocked(int column, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
  auto code = [](const VTermColor& c) -> std::uint32_t {
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return static_cast<std::uint32_t>(c.rgb.red) << 16 | static_cast<std::uint32_t>(c.rgb.green) << 8 | c.rgb.blue;
  };
  return CellView{cell.chars[0], VTERM_COLOR_IS_RGB(&cell.fg), code(cell.fg), code(cell.bg),
                  VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)};
}

Screen PtyTerminal::ScreenLocked() const {
  Screen shown;
  vterm_get_size(vterm_, &shown.rows, &shown.columns);
  shown.cells.reserve(static_cast<std::size_t>(shown.rows * shown.columns));
  for (int row = 0; row < shown.rows; ++row) {
    for (int column = 0; column < shown.columns; ++column) shown.cells.push_back(CellLocked(column, row));
  }
  return shown;
}

Screen PtyTerminal::Now() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ScreenLocked();
}

Screen PtyTerminal::LastFrame() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastFrame_;
}

CellView PtyTerminal::Cell(int column, int row) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return CellLocked(column, row);
}

std::string PtyTerminal::Row(int row) const { return Now().Row(row); }

std::size_t PtyTerminal::bytesRead() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytesRead_;
}

}  // namespace host::terminal
