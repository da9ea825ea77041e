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
#include "pc/picture_inputs.h"

namespace host::web {

// What the page has queued since it was last asked, into the PC keyboard:
// keys, pasted text, the Ctrl-Break button. True when a key word (or the
// zero word of a Ctrl-Break) went into the BIOS buffer.
bool TakePageInput(WebKeyboard& keyboard);

// The picture as the page has it: what changed of a frame is drawn and
// handed to the page, which copies that rectangle into its canvas.
class PagePicture {
 public:
  // The picture of `frame` handed to the page (`snapshot`: kept whole as
  // that frame's picture for the page's tests, not shown).
  void Hand(pc::Machine& machine, std::uint64_t frame, bool snapshot);

 private:
  pc::PictureInputs drawn_;
  std::vector<std::uint32_t> pixels_ = std::vector<std::uint32_t>(pc::kPictureWidth * pc::kPictureHeight);
  std::vector<std::uint8_t> rgba_ = std::vector<std::uint8_t>(pixels_.size() * 4);
};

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
  PagePicture picture_;
};

}  // namespace host::web
