// The emulated PC: the frame clock, the port bus and the trace.
#include "pc/machine.h"

#include <algorithm>
#include <cstdio>

#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/vga.h"

namespace pc {
namespace {

constexpr std::uint16_t kInputStatus1 = 0x3DA;
constexpr std::uint16_t kKeyboardData = 0x60;

// The last frame whose retrace has started by `when` (0 before the first).
std::uint64_t FrameAt(Dots when) {
  const Dots first = RetraceStart(1);
  return when < first ? 0 : (when - first) / kDotsPerFrame + 1;
}

}  // namespace

std::uint64_t Host::NextBusyFrame(Machine& machine) { return machine.frame() + 1; }

struct Machine::State {
  State(Host& host, Machine& machine, FileSystem* files) : host(host), bios(machine), dos(machine, files) {}
  Host& host;
  Vga vga;
  Keyboard keyboard;
  Bios bios;
  Dos dos;
  Dots now = 0;
  std::uint64_t frame = 0;
  bool displayStarted = false;  // the display start of `frame` has passed
  bool interruptsEnabled = true;
  bool pollingStatus = false;     // the last port access was a read of 3DAh
  std::uint8_t polledStatus = 0;  // and the vertical status it saw
  bool pollingKeyboard = false;   // the last port access was a read of 60h
  std::uint8_t polledKeyboard = 0;  // and the value it gave
  std::function<void(const std::string&)> trace;
};

Machine::Machine(Host& host, MachineConfig config) : state_(std::make_unique<State>(host, *this, config.files)) {
  state_->bios.SetEquipmentByte(config.equipmentByte);
  if (config.videoMode != 0x03) state_->bios.ForceVideoModeByte(config.videoMode);
}

Machine::~Machine() = default;

Vga& Machine::vga() { return state_->vga; }
Bios& Machine::bios() { return state_->bios; }
Keyboard& Machine::keyboard() { return state_->keyboard; }
Dos& Machine::dos() { return state_->dos; }
Host& Machine::host() { return state_->host; }

Dots Machine::now() const { return state_->now; }
std::uint64_t Machine::frame() const { return state_->frame; }

// Events come in the order display start of frame F (at F x 449 lines),
// then retrace start of frame F + 1 (line 412 of frame F).
Dots Machine::nextEventTime() const {
  return state_->displayStarted ? RetraceStart(state_->frame + 1) : DisplayStart(state_->frame);
}

void Machine::AdvanceTo(Dots when) {
  State& s = *state_;
  // Each step looks again at the state: a host called at an event may
  // itself move the clock on.
  for (Dots next = nextEventTime(); next <= when; next = nextEventTime()) {
    if (PassQuietFrames(when)) continue;
    s.host.Pace(*this, next);
    if (s.now < next) s.now = next;
    if (!s.displayStarted) {
      s.displayStarted = true;
      s.vga.LatchRowScan();
      s.host.FrameShown(*this, s.frame);
    } else {
      ++s.frame;
      s.displayStarted = false;
      s.vga.LatchStartAddress();
      Trace("retrace");
      s.host.RetraceStarted(*this, s.frame);
    }
  }
  if (when < s.now) return;
  s.host.Pace(*this, when);
  s.now = when;
}

// Frames at whose events the host has nothing to do and nothing is traced
// pass at once: the clock goes to the display start of the last of them,
// with the CRTC's registers latched as at every frame (the program, waiting,
// writes none meanwhile).
bool Machine::PassQuietFrames(Dots when) {
  State& s = *state_;
  if (s.trace || when < RetraceStart(s.frame + 2)) return false;
  const std::uint64_t last = std::min(FrameAt(when), s.host.NextBusyFrame(*this) - 1);
  if (last <= s.frame) return false;
  s.frame = last;
  s.displayStarted = true;
  s.now = std::max(s.now, DisplayStart(last));
  s.vga.LatchStartAddress();
  s.vga.LatchRowScan();
  return true;
}

void Machine::AdvanceToNextEvent() { AdvanceTo(nextEventTime()); }

void Machine::Spend(Dots dots) { AdvanceTo(state_->now + dots); }

std::uint8_t Machine::In(std::uint16_t port) {
  State& s = *state_;
  std::uint8_t value;
  if (port == kInputStatus1) {
    // A program polls the status to wait for a change of it: let the time
    // run on to that change instead of spending reads on it.
    if (s.pollingStatus && Vga::VerticalStatus(s.now) == s.polledStatus) {
      AdvanceTo(Vga::NextVerticalStatusChange(s.now));
    }
    value = s.vga.In(port, s.now);
    s.pollingStatus = true;
    s.pollingKeyboard = false;
    s.polledStatus = Vga::VerticalStatus(s.now);
    Spend(kPortAccessDots);
    return value;
  }
  s.pollingStatus = false;
  if (port == kKeyboardData) {
    if (s.pollingKeyboard && s.keyboard.dataPort() == s.polledKeyboard) AdvanceToNextEvent();
    value = s.keyboard.dataPort();
    s.pollingKeyboard = true;
    s.polledKeyboard = value;
    Spend(kPortAccessDots);
    return value;
  } else {
    s.pollingKeyboard = false;
    value = s.vga.HandlesPort(port) ? s.vga.In(port, s.now) : 0xFF;
    if (tracing()) {
      char text[16];
      std::snprintf(text, sizeof text, "in %04X %02X", port, value);
      Trace(text);
    }
  }
  Spend(kPortAccessDots);
  return value;
}

void Machine::Out(std::uint16_t port, std::uint8_t value) {
  State& s = *state_;
  if (tracing()) {
    char text[16];
    std::snprintf(text, sizeof text, "out %04X %02X", port, value);
    Trace(text);
  }
  s.pollingStatus = false;
  s.pollingKeyboard = false;
  if (s.vga.HandlesPort(port)) s.vga.Out(port, value);
  Spend(kPortAccessDots);
}

bool Machine::interruptsEnabled() const { return state_->interruptsEnabled; }

void Machine::SetInterruptsEnabled(bool enabled) { state_->interruptsEnabled = enabled; }

void Machine::Exit(int code) {
  Trace("exit " + std::to_string(code));
  throw ProgramEnded{code};
}

void Machine::SetTrace(std::function<void(const std::string& line)> sink) { state_->trace = std::move(sink); }

bool Machine::tracing() const { return static_cast<bool>(state_->trace); }

void Machine::Trace(const std::string& text) {
  if (!state_->trace) return;
  state_->trace(std::to_string(state_->frame) + " " + text);
}

}  // namespace pc
