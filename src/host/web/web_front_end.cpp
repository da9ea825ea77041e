#include "host/web/web_front_end.h"

#include <emscripten.h>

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

EM_JS(void, web_picture, (const std::uint8_t* rgba, double frame, int snapshot), {
  Module.zenobraPage.picture(rgba, frame, snapshot !== 0);
});

EM_JS(void, web_keyboard_idle, (double typed, double frame), { Module.zenobraPage.keyboardIdle(typed, frame); });

EM_JS(void, web_draw_now, (), { Module.zenobraPage.drawNow(); });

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

void HandPictureToPage(pc::Machine& machine, std::uint64_t frame, std::vector<std::uint8_t>& rgba, bool snapshot) {
  static std::vector<std::uint32_t> pixels(static_cast<std::size_t>(pc::kPictureWidth) * pc::kPictureHeight);
  pc::RenderPicture(machine.vga(), frame, pixels.data());
  rgba.resize(pixels.size() * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint32_t pixel = pixels[i];  // 00RRGGBB
    rgba[i * 4 + 0] = static_cast<std::uint8_t>(pixel >> 16);
    rgba[i * 4 + 1] = static_cast<std::uint8_t>(pixel >> 8);
    rgba[i * 4 + 2] = static_cast<std::uint8_t>(pixel);
    rgba[i * 4 + 3] = 0xFF;
  }
  web_picture(rgba.data(), static_cast<double>(frame), snapshot ? 1 : 0);
}

void WebFrontEnd::KeyboardWaits(pc::Machine& machine) {
  web_keyboard_idle(static_cast<double>(keyboard_->typed()), static_cast<double>(machine.frame()));
}

void WebFrontEnd::Start(pc::Machine& machine) { keyboard_ = std::make_unique<WebKeyboard>(machine.keyboard()); }

void WebFrontEnd::WaitForInput(pc::Machine&, WallTime until) {
  if (TakePageInput(*keyboard_)) return;
  const auto left = until - WallClock::now();
  if (left <= WallClock::duration::zero()) return;
  web_wait(std::chrono::duration<double, std::milli>(left).count());
  TakePageInput(*keyboard_);
}

void WebFrontEnd::Present(pc::Machine& machine, std::uint64_t frame) {
  HandPictureToPage(machine, frame, rgba_, false);
}

void WebFrontEnd::Finish(pc::Machine&) { web_draw_now(); }

}  // namespace host::web
