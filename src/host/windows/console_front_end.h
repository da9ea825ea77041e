// The emulated PC in the Windows console zenobra.exe runs in: the console's
// key events go to the PC keyboard, and the frames the adapter shows are
// drawn as its 80x25 character cells, centred in the console window.
//
// Two ways to draw, by console:
// - conhost (the console window of Windows) and Wine: the console's cell
//   API, WriteConsoleOutputW, on a screen buffer of the run's own. A VGA
//   attribute byte is a console attribute (blue 1, green 2, red 4,
//   intensity 8), and a text frame shows at most the 16 colours of the
//   attribute palette: the console's colour table is set to them (through
//   the palette and the DAC), so conhost shows every frame, fades too, in
//   its own colours. Wine's console shows the table's 16 entries as the
//   terminal's own 16 colours. Virtual-terminal sequences are no choice
//   there: Wine 8's console takes them, but its own model of the screen
//   reads them as text, and its redraws garble the screen (seen in tmux).
// - Windows Terminal (WT_SESSION set): virtual-terminal sequences with
//   24-bit colour (the terminal front end's encoder), since ConPTY shows
//   cell attributes in the terminal's own colour scheme and ignores the
//   colour table.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/real_time_host.h"
#include "host/terminal/screen.h"
#include "host/windows/console_keyboard.h"

namespace host::windows {

// The console as it was found, taken over for the run and given back on
// every way out: the input and output modes, the code pages, the primary
// screen (the run draws on the alternate one), the cursor, the colours.
class Console {
 public:
  Console(HANDLE input, HANDLE output);
  ~Console() { Leave(); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // False, with `error` one line for the user, when the console cannot be
  // taken over.
  bool Enter(std::string& error);
  void Leave();

  // Drawn with virtual-terminal sequences (Windows Terminal), else with
  // the cell API.
  bool sequences() const { return sequences_; }
  // The console window's size in cells; a window smaller than 80x25 is
  // asked to grow first (conhost grows up to the screen's size).
  bool Size(int& columns, int& rows);
  // Sequences (sequences()).
  bool Write(const std::string& bytes) const;
  // Cells (!sequences()): the 80x25 cells and the 16 colours of their
  // attributes, at `column`, `row` of the window.
  void WriteCells(const CHAR_INFO* cells, const std::uint32_t (&colours)[16], int column, int row);
  // Cells: the window blank, or a line in it.
  void Clear();
  void WriteLine(const std::wstring& text);

  HANDLE input() const { return input_; }

 private:
  HANDLE input_;
  HANDLE output_;
  HANDLE screen_ = INVALID_HANDLE_VALUE;  // the run's own screen buffer (cells)
  bool sequences_ = false;
  bool entered_ = false;
  std::uint32_t colours_[16] = {};
  bool coloursSet_ = false;
  COLORREF savedColours_[16] = {};
  bool coloursSaved_ = false;
  DWORD inputMode_ = 0;
  DWORD outputMode_ = 0;
  UINT inputCodePage_ = 0;
  UINT outputCodePage_ = 0;
  CONSOLE_CURSOR_INFO cursor_{};
};

// Ctrl-C, Ctrl-Break and the console closing, from the console's control
// handler (which runs on a thread of its own).
class ControlEvents {
 public:
  ControlEvents();   // installs the handler
  ~ControlEvents();  // takes it away
  ControlEvents(const ControlEvents&) = delete;
  ControlEvents& operator=(const ControlEvents&) = delete;

  // Signalled when an event has been noted; waited for beside the input.
  HANDLE wake() const;
  struct Noted {
    bool ctrlBreak = false;  // Ctrl-C or Ctrl-Break
    bool close = false;      // the console window closed, logoff, shutdown
  };
  Noted Take();
  // The run has given the console back: a close may let the process end.
  static void Finished();
};

class ConsoleFrontEnd final : public RealTimeFrontEnd {
 public:
  ConsoleFrontEnd(Console& console, ControlEvents& controls);

  // Shows `machine` in the console from now on.
  void Start(pc::Machine& machine);
  // Takes key events and control events until `until` or the first key.
  // Ctrl-C and Ctrl-Break are Ctrl-Break; a closing console ends the run
  // with exit code 255.
  void WaitForInput(pc::Machine& machine, WallTime until) override;
  void Present(pc::Machine& machine, std::uint64_t frame) override;
  void Finish(pc::Machine& machine) override;

  bool breakTyped() const { return breakTyped_; }

 private:
  bool TakeInput(pc::Machine& machine);
  bool FollowSize();  // true when the size changed
  void Draw();
  void DrawCells();

  Console& console_;
  ControlEvents& controls_;
  std::unique_ptr<ConsoleKeyboard> keyboard_;
  terminal::ScreenEncoder encoder_;
  terminal::CellGrid newest_{};
  std::uint32_t colours_[16] = {};  // the attribute colours of the newest frame
  bool drawnOnce_ = false;
  bool breakTyped_ = false;
  int columns_ = 0;
  int rows_ = 0;
};

}  // namespace host::windows
