// The emulated PC in a web page, on the real clock: the page's input taken
// while the real-time host waits (the wait yields to the page, so that it
// goes on drawing and taking events), and the newest frame handed to the
// page, which draws it on its next animation frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "linux/real_time_host.h"
#include "linux/web/web_keyboard.h"
#include "pc/machine.h"

namespace zenobra {

// What the page has queued since it was last asked, into the PC keyboard:
// keys, pasted text, the Ctrl-Break button. True when a key word (or the
// zero word of a Ctrl-Break) went into the BIOS buffer.
bool TakePageInput(WebKeyboard& keyboard);

// The picture of `frame` handed to the page (`snapshot`: kept as that
// frame's picture for the page's tests, not shown).
void HandPictureToPage(const pc::Machine& machine, std::uint64_t frame, std::vector<std::uint8_t>& rgba,
                       bool snapshot);

class WebFrontEnd;

// The real-time host as the page sees it: each time the program finds no
// key waiting, the page learns how many keys it had been given by then (so
// that a test types its next key only when the program waits for one).
class PageHost final : public pc::Host {
 public:
  PageHost(RealTimeHost& host, const WebFrontEnd& frontEnd) : host_(host), frontEnd_(frontEnd) {}
  void Pace(pc::Machine& machine, pc::Dots when) override { host_.Pace(machine, when); }
  void RetraceStarted(pc::Machine& machine, std::uint64_t frame) override { host_.RetraceStarted(machine, frame); }
  void FrameShown(pc::Machine& machine, std::uint64_t frame) override { host_.FrameShown(machine, frame); }
  void KeyboardIdle(pc::Machine& machine) override;

 private:
  RealTimeHost& host_;
  const WebFrontEnd& frontEnd_;
};

class WebFrontEnd final : public RealTimeFrontEnd {
 public:
  // Takes the page's input into `machine`'s keyboard from now on.
  void Start(pc::Machine& machine);
  WebKeyboard& keyboard() { return *keyboard_; }
  unsigned long typed() const { return keyboard_ ? keyboard_->typed() : 0; }

  void WaitForInput(pc::Machine& machine, WallTime until) override;
  void Present(pc::Machine& machine, std::uint64_t frame) override;
  void Finish(pc::Machine& machine) override;

 private:
  std::unique_ptr<WebKeyboard> keyboard_;
  std::vector<std::uint8_t> rgba_;  // the picture the page draws from
};

}  // namespace zenobra
