// The terminal on standard input and output while the program is shown on
// it, and the signals that concern it.
//
// Every way out must leave the terminal as it was found: the primary screen,
// the cursor shown, colours reset, bracketed paste off and the saved
// terminal settings (cooked mode), through the sequences of the terminal's
// entry. Leave does it on ordinary ways out; the
// handlers of the crash signals do the same with write and tcsetattr only,
// then let the signal take its default course.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/terminal/capabilities.h"

namespace host::terminal {

class Tty {
 public:
  // The terminal's sequences from `capabilities` (an xterm's by default).
  Tty(int inputFd, int outputFd, const Capabilities& capabilities);
  Tty(int inputFd, int outputFd) : Tty(inputFd, outputFd, XtermCapabilities(ColourMode::Palette256)) {}
  ~Tty() { Leave(); }
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  // Saves the settings, sets raw mode, switches to the alternate screen,
  // hides the cursor and turns on bracketed paste. False (with `error` set)
  // when the input is no terminal.
  bool Enter(std::string& error);
  // Puts everything back as Enter found it; does nothing when not entered.
  void Leave();
  bool entered() const;

  // The terminal's size in cells; false when it cannot be had.
  bool Size(int& columns, int& rows) const;
  // Writes all of `bytes`; false when the terminal has gone.
  bool Write(const std::string& bytes) const;
  // Writes what the terminal takes of `size` bytes without waiting for it:
  // the number of bytes taken (0 when it takes none now), -1 when the
  // terminal has gone. Where the terminal cannot be written without
  // waiting, waits.
  long WriteSome(const char* data, std::size_t size) const;
  // Polled for POLLOUT: the terminal takes more bytes.
  int frameFd() const { return frames_ >= 0 ? frames_ : output_; }
  // Reads what is waiting (call after poll reports input): the number of
  // bytes, 0 when the terminal has hung up, -1 for nothing after all.
  long Read(std::uint8_t* buffer, std::size_t size) const;

  int inputFd() const { return input_; }
  int outputFd() const { return output_; }

 private:
  int input_;
  int output_;
  std::string enter_;
  std::string leave_;
  // The terminal opened once more, for writes that never wait: a file
  // description of its own, so that the O_NONBLOCK it carries is not seen
  // by the shell, which shares standard output's. -1 while not entered or
  // when it cannot be had.
  int frames_ = -1;
};

// Signals noted for the host's poll loop. A pipe written by the handlers
// wakes the poll, so no signal waits for the next timeout.
class Signals {
 public:
  Signals();   // installs the handlers
  ~Signals();  // puts the previous ones back
  Signals(const Signals&) = delete;
  Signals& operator=(const Signals&) = delete;

  // Readable when a signal has been noted; poll it beside the terminal.
  int wakeFd() const;

  struct Noted {
    bool interrupt = false;  // SIGINT: Ctrl-Break
    bool terminate = false;  // SIGTERM or SIGHUP: end at once
    bool resize = false;     // SIGWINCH
    bool resumed = false;    // back from a suspend (SIGTSTP, then SIGCONT)
  };
  // The signals noted since the last call.
  Noted Take();
};

}  // namespace host::terminal
