// The emulated PC in a web page, on the real clock: the page's input taken
// while the real-time host waits (the wait yields to the page, so that it
// goes on drawing and taking events), and the newest frame handed to the
// page, which draws it on its next animation frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/real_time_host.h"
#include "host/web/web_keyboard.h"
#include "pc/machine.h"

namespace host::web {

// What the page has queued since it was last asked, into the PC keyboard:
// keys, pasted text, the Ctrl-Break button. True when a key word (or the
// zero word of a Ctrl-Break) went into the BIOS buffer.
bool TakePageInput(WebKeyboard& keyboard);

// The picture of `frame` handed to the page (`snapshot`: kept as that
// frame's picture for the page's tests, not shown).
void HandPictureToPage(pc::Machine& machine, std::uint64_t frame, std::vector<std::uint8_t>& rgba, bool snapshot);

class WebFrontEnd final : public RealTimeFrontEnd {
 public:
  // Takes the page's input into `machine`'s keyboard from now on.
  void Start(pc::Machine& machine);
  WebKeyboard& keyboard() { return *keyboard_; }

  void WaitForInput(pc::Machine& machine, WallTime until) override;
  void Present(pc::Machine& machine, std::uint64_t frame) override;
  void Finish(pc::Machine& machine) override;
  // The page learns how many keys the program had been given by then (so
  // that a test types its next key only when the program waits for one).
  void KeyboardWaits(pc::Machine& machine) override;

 private:
  std::unique_ptr<WebKeyboard> keyboard_;
  std::vector<std::uint8_t> rgba_;  // the picture the page draws from
};

}  // namespace host::web
