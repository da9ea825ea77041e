// The terminal on standard input and output while the program is shown on
// it, and the signals that concern it.
//
// Every way out must leave the terminal as it was found: the primary screen,
// the cursor shown, colours reset, bracketed paste off and the saved
// terminal settings (cooked mode), through the sequences of the terminal's
// entry. Leave does it on ordinary ways out; the handlers of the signals
// that end a process by their default action (crashes, SIGQUIT, SIGUSR1,
// SIGALRM, SIGXCPU, the real-time signals and the rest) do the same with
// async-signal-safe calls only, then let the signal take its default
// course, so that the parent sees what ended the program.
//
// The writes that give the terminal back never wait long: a terminal that
// takes nothing for kLongestStall (one stopped reading, a stalled link) is
// given up on, so that every way out ends.
#pragma once

#include <signal.h>

#include <chrono>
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
  // When the terminal has taken nothing for kLongestStall while bytes
  // waited for it, standard output and error (where they are this
  // terminal) no longer wait for it either.
  void Leave();
  // While entered, gives the terminal back for a suspend, and takes it
  // again (raw mode and the sequences of Enter; the caller redraws).
  void Suspend();
  void Resume();
  // Entered and not given back.
  bool entered() const;

  static constexpr std::chrono::milliseconds kLongestStall{1000};

  // The terminal's size in cells; false when it cannot be had.
  bool Size(int& columns, int& rows) const;
  // Writes all of `bytes`; false when the terminal has gone.
  bool Write(const std::string& bytes) const;
  // Writes what the terminal takes of `size` bytes without waiting for it:
  // the number of bytes taken (0 when it takes none now), -1 when the
  // terminal has gone. Where the terminal cannot be written without
  // waiting, waits.
  long WriteSome(const char* data, std::size_t size);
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
  // When it last took bytes, and whether it has refused some since.
  std::chrono::steady_clock::time_point lastTaken_{};
  bool refused_ = false;
};

// Signals noted for the host's poll loop. They are blocked but while the
// loop waits in ppoll with waitMask(), which they interrupt: no descriptor
// is needed for them (there may be none left to have), and none is lost.
class Signals {
 public:
  Signals();   // installs the handlers and blocks the noted signals
  ~Signals();  // puts the previous ones and the signal mask back
  Signals(const Signals&) = delete;
  Signals& operator=(const Signals&) = delete;

  // The signal mask to wait with (ppoll's): the noted signals come in.
  const sigset_t* waitMask() const { return &waitMask_; }

  struct Noted {
    bool interrupt = false;  // SIGINT: Ctrl-Break
    bool terminate = false;  // SIGTERM or SIGHUP: end at once
    bool resize = false;     // SIGWINCH
    bool suspend = false;    // SIGTSTP: give the terminal back and stop
    bool resumed = false;    // SIGCONT: continued after a stop of any kind
  };
  // The signals noted since the last call.
  Noted Take();
  // SIGTERM or SIGHUP is noted (and stays so for Take).
  bool terminating() const;

  // Stops the process as SIGTSTP's default action does, returning once it
  // continues (at once where nothing can continue it: an orphaned process
  // group). `wholeGroup` stops the process group, as Ctrl-Z typed in cooked
  // mode would, so that a shell script waiting for the program stops too.
  void Stop(bool wholeGroup);

  // The run is over and the terminal about to go back to cooked mode, where
  // Ctrl-C, Ctrl-\ and Ctrl-Z typed signal the process: those signals are
  // ignored from now until the process exits, so that its exit status is
  // the program's.
  void Ending();

 private:
  sigset_t previousMask_{};
  sigset_t waitMask_{};
  bool ending_ = false;
};

}  // namespace host::terminal
