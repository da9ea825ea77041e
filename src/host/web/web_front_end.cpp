#include "host/web/web_front_end.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "pc/keyboard.h"
#include "pc/vga.h"

namespace host::web {
namespace {

// Sleeps until `ms` have passed or the page queues input, whichever comes
// first; the page runs meanwhile.
EM_ASYNC_JS(void, web_wait, (double ms), {
  await new Promise((resolve) => Module.zenobraPage.waitForInput(ms, resolve));
});

// The oldest queued input: 0 none, 1 a key down, 2 a key up, 3 text,
// 4 Ctrl-Break. Strings go into the buffers given.
EM_JS(int, web_take_input, (char* code, int codeSize, char* key, int keySize, int* modifiers), {
  const input = Module.zenobraPage.takeInput();
  if (!input) return 0;
  stringToUTF8(input.code || "", code, codeSize);
  stringToUTF8(input.key || input.text || "", key, keySize);
  HEAP32[modifiers >> 2] = input.modifiers || 0;
  return input.kind;
});

EM_JS(void, web_picture, (const std::uint8_t* rgba, double frame, int snapshot, int x, int y, int width, int height), {
  Module.zenobraPage.picture(rgba, frame, snapshot !== 0, {x : x, y : y, width : width, height : height});
});

EM_JS(void, web_keyboard_idle, (double typed, double frame), { Module.zenobraPage.keyboardIdle(typed, frame); });

EM_JS(void, web_draw_now, (), { Module.zenobraPage.drawNow(); });

// A browser's timer takes at most 2^31 - 1 ms: a longer wait (one that lasts
// until input) is taken in steps of a day.
constexpr std::chrono::hours kLongestTimer(24);

constexpr int kCodeSize = 32;
constexpr int kTextSize = 1024;  // the page hands pasted text over in pieces smaller than this

}  // namespace

bool TakePageInput(WebKeyboard& keyboard) {
  char code[kCodeSize];
  char text[kTextSize];
  int modifiers;
  bool typed = false;
  for (;;) {
    switch (web_take_input(code, kCodeSize, text, kTextSize, &modifiers)) {
      case 0: return typed;
      case 1: typed |= keyboard.KeyDown(code, text, static_cast<unsigned>(modifiers)); break;
      case 2: typed |= keyboard.KeyUp(code); break;
      case 3: typed |= keyboard.Text(text); break;
      case 4: keyboard.CtrlBreak(); typed = true; break;
      default: break;
    }
  }
}

void PagePicture::Hand(pc::Machine& machine, std::uint64_t frame, bool snapshot) {
  if (snapshot) drawn_.Invalidate();
  if (!drawn_.Update(machine.vga(), frame)) return;
  const pc::PictureRect rect =
      pc::RenderChanges(machine.vga(), frame, drawn_, pixels_.data(), pc::kPictureWidth, /*scale=*/1);
  // The canvas's bytes: red, green, blue, opaque.
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    for (int x = rect.x; x < rect.x + rect.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * pc::kPictureWidth + x;
      const std::uint32_t pixel = pixels_[i];  // 00RRGGBB
      rgba_[i * 4 + 0] = static_cast<std::uint8_t>(pixel >> 16);
      rgba_[i * 4 + 1] = static_cast<std::uint8_t>(pixel >> 8);
      rgba_[i * 4 + 2] = static_cast<std::uint8_t>(pixel);
      rgba_[i * 4 + 3] = 0xFF;
    }
  }
  web_picture(rgba_.data(), static_cast<double>(frame), snapshot ? 1 : 0, rect.x, rect.y, rect.width, rect.height);
  if (snapshot) drawn_.Invalidate();
}

void WebFrontEnd::KeyboardWaits(pc::Machine& machine) {
  web_keyboard_idle(static_cast<double>(keyboard_->typed()), static_cast<double>(machine.frame()));
}

void WebFrontEnd::Start(pc::Machine& machine) { keyboard_ = std::make_unique<WebKeyboard>(machine.keyboard()); }

void WebFrontEnd::WaitForInput(pc::Machine&, WallTime until) {
  if (TakePageInput(*keyboard_)) return;
  const auto left = until - WallClock::now();
  if (left <= WallClock::duration::zero()) return;
  web_wait(std::chrono::duration<double, std::milli>(std::min<WallClock::duration>(left, kLongestTimer)).count());
  TakePageInput(*keyboard_);
}

void WebFrontEnd::Present(pc::Machine& machine, std::uint64_t frame) {
  picture_.Hand(machine, frame, false);
}

void WebFrontEnd::Finish(pc::Machine&) { web_draw_now(); }

}  // namespace host::web
