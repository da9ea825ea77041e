// The emulated PC: a VGA adapter in colour text mode, the PC BIOS services the
// program uses, the keyboard, and DOS's file services over the host's files
// (a FileSystem). The program reaches it only through the platform operations
// (platform/emulated); the runner and its front ends drive it through this
// class and a Host.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pc/clock.h"

namespace pc {

class FileSystem;
class Machine;
class Vga;
class Bios;
class Keyboard;
class Dos;

// Thrown out of the program's call into the machine when the program ends
// (DOS function 4Ch, Ctrl-Break, or the host ending the run).
struct ProgramEnded {
  int exitCode;
};

// What surrounds the emulated PC: how its time relates to the wall clock,
// where its keys come from, and who looks at its frames. All calls come from
// the one thread that runs the program.
class Host {
 public:
  virtual ~Host() = default;
  // Emulated time is about to reach `when`. A real-clock host sleeps until the
  // wall clock gets there (taking input meanwhile); a virtual-clock host
  // returns at once.
  virtual void Pace(Machine& machine, Dots when) { (void)machine; (void)when; }
  // A vertical retrace has begun: `frame` is the new frame's number. Keys of
  // scripted type-ahead are typed here.
  virtual void RetraceStarted(Machine& machine, std::uint64_t frame) { (void)machine; (void)frame; }
  // The displayed part of frame `frame` begins: the latched start address and
  // preset row scan are in force, the picture can be taken.
  virtual void FrameShown(Machine& machine, std::uint64_t frame) { (void)machine; (void)frame; }
  // The program waits for a key and none is waiting. The host must type one,
  // let emulated time pass (AdvanceTo), or end the run by throwing.
  virtual void KeyboardIdle(Machine& machine) = 0;
  // The BIOS hands the program a key word from the buffer. A program working
  // through a long type-ahead may let no emulated time pass, so that no
  // other call comes: a real-clock host looks for input here now and then.
  virtual void KeyTaken(Machine& machine) { (void)machine; }
  // The first frame after the current one at whose retrace start or display
  // start the host has something to do (a key to type, a picture to take).
  // When nothing is traced, the machine passes the frames before it without
  // calling the host at their events, at no cost per frame. By default the
  // host is called at every frame.
  virtual std::uint64_t NextBusyFrame(Machine& machine);
};

struct MachineConfig {
  std::uint8_t equipmentByte = 0x2D;  // one floppy, 80x25 colour (bits 4-5 = 10b)
  // The video mode the BIOS data area reports at start. The adapter's
  // registers are always mode 3's; another number makes the console
  // initialisation set mode 3 as it would on the hardware.
  std::uint8_t videoMode = 0x03;
  // The disk DOS's file services use, which must outlive the machine; none:
  // every file service fails as for a drive that is not ready.
  FileSystem* files = nullptr;
};

class Machine {
 public:
  Machine(Host& host, MachineConfig config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Vga& vga();
  Bios& bios();
  Keyboard& keyboard();
  Dos& dos();
  Host& host();

  // Time. Port accesses cost kPortAccessDots each; AdvanceTo runs the frame
  // clock up to `when`, latching the CRTC and calling the host at every
  // retrace start and display start on the way.
  Dots now() const;
  std::uint64_t frame() const;  // 0 at start, +1 at each retrace start
  void AdvanceTo(Dots when);
  // Runs the clock to the next retrace start or display start, whichever
  // comes first (what a halted processor waits for, at the least).
  void AdvanceToNextEvent();
  Dots nextEventTime() const;
  void Spend(Dots dots);  // the cost of an operation: AdvanceTo(now() + dots)

  // The processor's view: traced, timed 8-bit port access.
  //
  // Polling Input Status #1 (3DAh) costs no host time: a status read that
  // directly follows another one (no other port access between) while the
  // vertical state (retrace, vertical blanking) is still what that one saw
  // first lets the clock run on to the next change of that state. A wait for
  // the retrace thus takes a few reads; on the virtual clock the time jumps,
  // on the real clock the host's Pace sleeps until then. The keyboard's data
  // port (60h) likewise: it changes only when the host acts, at an event, so
  // a read that directly follows one that saw the same value runs the clock
  // on to the next event.
  std::uint8_t In(std::uint16_t port);
  void Out(std::uint16_t port, std::uint8_t value);
  bool interruptsEnabled() const;
  void SetInterruptsEnabled(bool enabled);

  // Ends the program: traces "exit N" and throws ProgramEnded.
  [[noreturn]] void Exit(int code);

  // The event trace (one line per event, each "FRAME text"); off when unset.
  void SetTrace(std::function<void(const std::string& line)> sink);
  bool tracing() const;
  void Trace(const std::string& text);  // prefixes the current frame number

 private:
  bool PassQuietFrames(Dots when);

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pc
