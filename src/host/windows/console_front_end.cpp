#include "host/windows/console_front_end.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "pc/keyboard.h"
#include "pc/machine.h"

namespace host::windows {
namespace {

// The alternate screen with the cursor hidden, and back, as the terminal
// front end's xterm sequences have them.
terminal::Capabilities ConsoleCapabilities() {
  terminal::Capabilities capabilities;
  capabilities.colours = terminal::ColourMode::TrueColour;
  return capabilities;
}

std::atomic<bool> ctrlBreakNoted{false};
std::atomic<bool> closeNoted{false};
std::atomic<bool> finished{false};
HANDLE wakeEvent = nullptr;

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      ctrlBreakNoted = true;
      ::SetEvent(wakeEvent);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // Windows ends the process once this returns: the run is given the
      // time to end and to give the console back (Windows allows 5 s).
      closeNoted = true;
      ::SetEvent(wakeEvent);
      for (int i = 0; i < 40 && !finished; ++i) ::Sleep(100);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

Console::Console(HANDLE input, HANDLE output) : input_(input), output_(output) {}

bool Console::Enter(std::string& error) {
  if (!::GetConsoleMode(input_, &inputMode_) || !::GetConsoleMode(output_, &outputMode_)) {
    error = "--console needs a console on standard input and output";
    return false;
  }
  inputCodePage_ = ::GetConsoleCP();
  outputCodePage_ = ::GetConsoleOutputCP();
  ::GetConsoleCursorInfo(output_, &cursor_);
  // Windows Terminal names its session; conhost and Wine do not.
  sequences_ = std::getenv("WT_SESSION") != nullptr &&
               ::SetConsoleMode(output_, ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                             DISABLE_NEWLINE_AUTO_RETURN);
  if (!sequences_) {
    screen_ = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (screen_ == INVALID_HANDLE_VALUE || !::SetConsoleActiveScreenBuffer(screen_)) {
      error = "--console: the console gives no screen buffer of its own";
      if (screen_ != INVALID_HANDLE_VALUE) ::CloseHandle(screen_);
      screen_ = INVALID_HANDLE_VALUE;
      return false;
    }
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (::GetConsoleScreenBufferInfoEx(output_, &info)) {
      std::copy(std::begin(info.ColorTable), std::end(info.ColorTable), savedColours_);
      coloursSaved_ = true;
    }
    const CONSOLE_CURSOR_INFO hidden{1, FALSE};
    ::SetConsoleCursorInfo(screen_, &hidden);
  }
  // Keys as events, Ctrl-C to the control handler, no line editing, no
  // mouse selection, window size changes as events.
  ::SetConsoleMode(input_, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  ::SetConsoleOutputCP(CP_UTF8);
  ::SetConsoleCP(CP_UTF8);
  entered_ = true;
  if (sequences_) Write(ConsoleCapabilities().enter);
  return true;
}

void Console::Leave() {
  if (!entered_) return;
  entered_ = false;
  if (sequences_) {
    Write(ConsoleCapabilities().leave);
  } else {
    ::SetConsoleActiveScreenBuffer(output_);
    ::CloseHandle(screen_);
    screen_ = INVALID_HANDLE_VALUE;
    // conhost keeps one colour table for the console.
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (coloursSaved_ && coloursSet_ && ::GetConsoleScreenBufferInfoEx(output_, &info)) {
      std::copy(std::begin(savedColours_), std::end(savedColours_), info.ColorTable);
      ++info.srWindow.Right;  // Set takes the window's size where Get gives its last cell
      ++info.srWindow.Bottom;
      ::SetConsoleScreenBufferInfoEx(output_, &info);
    }
  }
  ::SetConsoleCursorInfo(output_, &cursor_);
  ::SetConsoleOutputCP(outputCodePage_);
  ::SetConsoleCP(inputCodePage_);
  ::SetConsoleMode(output_, outputMode_);
  ::SetConsoleMode(input_, inputMode_);
  ::FlushConsoleInputBuffer(input_);
}

bool Console::Size(int& columns, int& rows) {
  const HANDLE screen = sequences_ ? output_ : screen_;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(screen, &info)) return false;
  columns = info.srWindow.Right - info.srWindow.Left + 1;
  rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (sequences_) return true;
  // The run's buffer is the window's size, with no scrolling; one smaller
  // than the screen grows to it when the display has room (conhost; Wine's
  // console in a terminal has the terminal's size).
  const COORD largest = ::GetLargestConsoleWindowSize(screen);
  if ((columns < terminal::kColumns || rows < terminal::kRows) && largest.X >= terminal::kColumns &&
      largest.Y >= terminal::kRows) {
    const COORD size{static_cast<SHORT>(std::max(columns, terminal::kColumns)),
                     static_cast<SHORT>(std::max(rows, terminal::kRows))};
    ::SetConsoleScreenBufferSize(screen, size);
    const SMALL_RECT window{0, 0, static_cast<SHORT>(size.X - 1), static_cast<SHORT>(size.Y - 1)};
    ::SetConsoleWindowInfo(screen, TRUE, &window);
    if (::GetConsoleScreenBufferInfo(screen, &info)) {
      columns = info.srWindow.Right - info.srWindow.Left + 1;
      rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    }
  }
  if (info.dwSize.X != columns || info.dwSize.Y != rows) {
    ::SetConsoleScreenBufferSize(screen, COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)});
  }
  return true;
}

void Console::WriteCells(const CHAR_INFO* cells, const std::uint32_t (&colours)[16], int column, int row) {
  if (!coloursSet_ || !std::equal(std::begin(colours), std::end(colours), colours_)) {
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (::GetConsoleScreenBufferInfoEx(screen_, &info)) {
      for (int i = 0; i < 16; ++i) {
        const std::uint32_t rgb = colours[i];
        info.ColorTable[i] = RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
      }
      ++info.srWindow.Right;
      ++info.srWindow.Bottom;
      ::SetConsoleScreenBufferInfoEx(screen_, &info);
    }
    std::copy(std::begin(colours), std::end(colours), colours_);
    coloursSet_ = true;
  }
  SMALL_RECT region{static_cast<SHORT>(column), static_cast<SHORT>(row),
                    static_cast<SHORT>(column + terminal::kColumns - 1), static_cast<SHORT>(row + terminal::kRows - 1)};
  ::WriteConsoleOutputW(screen_, cells, COORD{terminal::kColumns, terminal::kRows}, COORD{0, 0}, &region);
}

void Console::Clear() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(screen_, &info)) return;
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD done = 0;
  ::FillConsoleOutputCharacterW(screen_, L' ', cells, COORD{0, 0}, &done);
  ::FillConsoleOutputAttribute(screen_, 0x07, cells, COORD{0, 0}, &done);
}

void Console::WriteLine(const std::wstring& text) {
  DWORD done = 0;
  ::WriteConsoleOutputCharacterW(screen_, text.data(), static_cast<DWORD>(text.size()), COORD{0, 0}, &done);
}

// In pieces that each end before an escape sequence: Wine's console does
// not keep a sequence that a write cuts in two, and takes a long write in
// pieces of its own.
bool Console::Write(const std::string& bytes) const {
  constexpr std::size_t kPiece = 4096;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    std::size_t end = bytes.size();
    if (end - sent > kPiece) {
      end = bytes.rfind('\x1b', sent + kPiece);
      if (end == std::string::npos || end <= sent) end = sent + kPiece;
    }
    DWORD written = 0;
    if (!::WriteFile(output_, bytes.data() + sent, static_cast<DWORD>(end - sent), &written, nullptr) ||
        written == 0) {
      return false;
    }
    sent += written;
  }
  return true;
}

ControlEvents::ControlEvents() {
  wakeEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ctrlBreakNoted = false;
  closeNoted = false;
  finished = false;
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

ControlEvents::~ControlEvents() {
  ::SetConsoleCtrlHandler(OnControl, FALSE);
  Finished();
}

HANDLE ControlEvents::wake() const { return wakeEvent; }

ControlEvents::Noted ControlEvents::Take() {
  Noted noted;
  noted.ctrlBreak = ctrlBreakNoted.exchange(false);
  noted.close = closeNoted;
  return noted;
}

void ControlEvents::Finished() { finished = true; }

ConsoleFrontEnd::ConsoleFrontEnd(Console& console, ControlEvents& controls)
    : console_(console), controls_(controls), encoder_(ConsoleCapabilities()) {}

void ConsoleFrontEnd::Start(pc::Machine& machine) {
  keyboard_ = std::make_unique<ConsoleKeyboard>(machine.keyboard());
  FollowSize();
}

bool ConsoleFrontEnd::FollowSize() {
  int columns = 0, rows = 0;
  if (!console_.Size(columns, rows) || (columns == columns_ && rows == rows_)) return false;
  columns_ = columns;
  rows_ = rows;
  if (console_.sequences()) {
    encoder_.Resize(columns, rows);
  } else {
    console_.Clear();
  }
  return true;
}

void ConsoleFrontEnd::WaitForInput(pc::Machine& machine, WallTime until) {
  for (;;) {
    const ControlEvents::Noted noted = controls_.Take();
    if (noted.close) machine.Exit(255);
    if (noted.ctrlBreak) {
      breakTyped_ = true;
      keyboard_->CtrlBreak();
      return;
    }
    if (TakeInput(machine)) return;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - WallClock::now()).count();
    if (left <= 0) return;
    const HANDLE waited[] = {console_.input(), controls_.wake()};
    ::WaitForMultipleObjects(2, waited, FALSE, static_cast<DWORD>(left));
  }
}

bool ConsoleFrontEnd::TakeInput(pc::Machine& machine) {
  (void)machine;
  bool typed = false;
  DWORD waiting = 0;
  while (::GetNumberOfConsoleInputEvents(console_.input(), &waiting) && waiting > 0) {
    INPUT_RECORD records[64];
    DWORD read = 0;
    if (!::ReadConsoleInputW(console_.input(), records, 64, &read)) break;
    for (DWORD i = 0; i < read; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        if (FollowSize()) Draw();
        continue;
      }
      if (record.EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
      ConsoleKeyEvent event;
      event.down = key.bKeyDown != FALSE;
      event.virtualKey = key.wVirtualKeyCode;
      event.scanCode = key.wVirtualScanCode;
      event.text = static_cast<char16_t>(key.uChar.UnicodeChar);
      event.controlKeys = key.dwControlKeyState;
      // A held key repeats as one event with a count.
      for (WORD n = 0; n < std::max<WORD>(1, key.wRepeatCount); ++n) typed = keyboard_->Handle(event) || typed;
    }
    if (typed) break;
  }
  return typed;
}

void ConsoleFrontEnd::Present(pc::Machine& machine, std::uint64_t frame) {
  terminal::ShownCells(machine.vga(), frame, newest_);
  for (int i = 0; i < 16; ++i) colours_[i] = machine.vga().textColourRgb(i);
  drawnOnce_ = true;
  Draw();
}

void ConsoleFrontEnd::Draw() {
  if (!console_.sequences()) {
    if (drawnOnce_) DrawCells();
    return;
  }
  std::string out;
  encoder_.Frame(newest_, out);
  if (!out.empty()) console_.Write(out);
}

// Each cell's colours as the attribute colours (0-15) that show them: the
// first of the palette's entries with that colour.
void ConsoleFrontEnd::DrawCells() {
  if (columns_ < terminal::kColumns || rows_ < terminal::kRows) {
    console_.Clear();
    console_.WriteLine(L"Make this console window at least 80x25 to see ZENOBRA.");
    return;
  }
  auto attributeColour = [this](std::uint32_t rgb) {
    for (int i = 0; i < 16; ++i) {
      if (colours_[i] == rgb) return i;
    }
    return 0;
  };
  static CHAR_INFO cells[terminal::kCells];
  for (int i = 0; i < terminal::kCells; ++i) {
    const terminal::Cell& cell = newest_[i];
    cells[i].Char.UnicodeChar = static_cast<WCHAR>(cell.glyph < 0x10000 ? cell.glyph : L'?');
    cells[i].Attributes = static_cast<WORD>(attributeColour(cell.foreground) | attributeColour(cell.background) << 4);
  }
  console_.WriteCells(cells, colours_, (columns_ - terminal::kColumns) / 2, (rows_ - terminal::kRows) / 2);
}

void ConsoleFrontEnd::Finish(pc::Machine& machine) { (void)machine; }

}  // namespace host::windows
