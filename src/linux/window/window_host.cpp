#include "linux/window/window_host.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "linux/window/pc_keyboard.h"
#include "pc/bios.h"

namespace zenobra {

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kReleased = 0x80;
constexpr std::uint32_t kPitch = pc::kPictureWidth * sizeof(std::uint32_t);

// Emulated time may run this far ahead of the wall clock before the host
// sleeps: no sleep is shorter, so a busy program is not slowed by sleeping
// in steps of a microsecond.
constexpr auto kSlack = 1ms;
// Event taking at least this often while the program computes.
constexpr auto kPumpInterval = 4ms;
// Keys held at start are looked at this often until they are released.
constexpr auto kHeldPollInterval = 10ms;

}  // namespace

WindowHost::WindowHost(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture)
    : window_(window), renderer_(renderer), texture_(texture) {
  ReadRefreshRate();
}

WindowHost::~WindowHost() = default;

void WindowHost::Start(pc::Machine& machine) {
  keyboard_ = std::make_unique<PcKeyboard>(machine.keyboard());
  FindHeldKeys(machine);
  clock_.emplace();
  lastPump_ = Clock::now();
  nextPresent_ = lastPump_;
}

WindowHost::Clock::time_point WindowHost::WallOf(pc::Dots when) const {
  const timespec at = clock_->WallTimeOf(when);
  return Clock::time_point(std::chrono::seconds(at.tv_sec) + std::chrono::nanoseconds(at.tv_nsec));
}

pc::Dots WindowHost::DotsAt(Clock::time_point wall) const {
  const double seconds = std::chrono::duration<double>(wall - WallOf(0)).count();
  return seconds <= 0 ? 0 : static_cast<pc::Dots>(seconds * pc::kDotClockHz);
}

void WindowHost::Pace(pc::Machine& machine, pc::Dots when) {
  const Clock::time_point target = WallOf(when);
  const Clock::time_point now = Clock::now();
  if (target - now > kSlack) {
    WaitUntil(machine, target, false);
    return;
  }
  if (now - lastPump_ >= kPumpInterval) {
    Pump(machine);
    PresentIfDue(now);
  }
}

void WindowHost::FrameShown(pc::Machine& machine, std::uint64_t frame) {
  const pc::Vga& vga = machine.vga();
  if (!drawn_.Update(vga, frame)) return;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
  if (static_cast<std::uint32_t>(pitch) == kPitch) {
    pc::RenderPicture(vga, frame, static_cast<std::uint32_t*>(pixels));
  } else {
    picture_.resize(pc::kPictureWidth * pc::kPictureHeight);
    pc::RenderPicture(vga, frame, picture_.data());
    for (int y = 0; y < pc::kPictureHeight; ++y) {
      std::memcpy(static_cast<std::uint8_t*>(pixels) + y * pitch, &picture_[y * pc::kPictureWidth], kPitch);
    }
  }
  SDL_UnlockTexture(texture_);
  presentWanted_ = true;
  PresentIfDue(Clock::now());
}

void WindowHost::KeyboardIdle(pc::Machine& machine) {
  // Wait for a key until the next frame event (the retrace or the display
  // start), then let emulated time reach the moment the key came or that
  // event.
  const pc::Dots now = machine.now();
  const pc::Dots next = machine.nextEventTime();
  pc::Dots until = next;
  if (WaitUntil(machine, WallOf(next), true)) until = std::clamp(DotsAt(Clock::now()), now + 1, next);
  machine.AdvanceTo(until);
}

bool WindowHost::WaitUntil(pc::Machine& machine, Clock::time_point deadline, bool untilKey) {
  keyTyped_ = false;
  for (;;) {
    Pump(machine);
    Clock::time_point now = Clock::now();
    PresentIfDue(now);
    if (now >= deadline || (untilKey && keyTyped_)) return keyTyped_;
    Clock::time_point wake = deadline;
    if (presentWanted_) wake = std::min(wake, nextPresent_);
    if (!heldAtStart_.empty()) wake = std::min(wake, now + kHeldPollInterval);
    if (wake <= now) continue;
    // SDL waits in whole milliseconds; the rest of the wait is a plain sleep.
    const auto wholeMs = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
    SDL_Event event;
    if (wholeMs >= 2) {
      if (SDL_WaitEventTimeout(&event, static_cast<int>(wholeMs - 1)) != 0) Handle(machine, event);
    } else {
      std::this_thread::sleep_until(wake);
    }
  }
}

void WindowHost::Pump(pc::Machine& machine) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) Handle(machine, event);
  lastPump_ = Clock::now();
  PollHeldKeys(machine, lastPump_);
}

void WindowHost::Handle(pc::Machine& machine, const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // Closing the window ends the program at once, as Ctrl-Break would.
      machine.Exit(255);
    case SDL_KEYDOWN:
      // Once the window has seen a held key go down it also sees it go up.
      heldAtStart_.erase(std::remove_if(heldAtStart_.begin(), heldAtStart_.end(),
                                        [&](const HeldKey& held) {
                                          return held.scanCode == PcScanCode(event.key.keysym.scancode);
                                        }),
                         heldAtStart_.end());
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          machine.Exit(255);
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          ReadRefreshRate();
          presentWanted_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
          presentWanted_ = true;
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
  if (keyboard_ && keyboard_->Handle(event)) keyTyped_ = true;
}

void WindowHost::PresentIfDue(Clock::time_point now) {
  if (!presentWanted_ || now < nextPresent_) return;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  presentWanted_ = false;
  nextPresent_ = now + refreshInterval_;
}

void WindowHost::ReadRefreshRate() {
  SDL_DisplayMode mode;
  int hz = 60;  // when the display does not say
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) hz = mode.refresh_rate;
  refreshInterval_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
}

// SDL only learns of a key when it goes down in its window, so the key that
// started the program (still down in the terminal the window came from) is
// asked of the X server. Other windowing systems cannot be asked.
void WindowHost::FindHeldKeys(pc::Machine& machine) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  char keys[32];
  XQueryKeymap(info.info.x11.display, keys);
  for (unsigned keycode = 0; keycode < 256; ++keycode) {
    if ((keys[keycode / 8] >> (keycode % 8) & 1) == 0) continue;
    const std::uint8_t scanCode = PcScanCodeOfX11Key(keycode);
    if (scanCode == 0) continue;
    heldAtStart_.push_back({keycode, scanCode});
    machine.keyboard().SetDataPort(scanCode);
  }
  lastHeldPoll_ = Clock::now();
#else
  (void)machine;
#endif
}

void WindowHost::PollHeldKeys(pc::Machine& machine, Clock::time_point now) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (heldAtStart_.empty() || now - lastHeldPoll_ < kHeldPollInterval) return;
  lastHeldPoll_ = now;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  char keys[32];
  XQueryKeymap(info.info.x11.display, keys);
  auto released = [&](const HeldKey& held) {
    if (keys[held.keycode / 8] >> (held.keycode % 8) & 1) return false;
    machine.keyboard().SetDataPort(static_cast<std::uint8_t>(held.scanCode | kReleased));
    return true;
  };
  heldAtStart_.erase(std::remove_if(heldAtStart_.begin(), heldAtStart_.end(), released), heldAtStart_.end());
#else
  (void)machine;
  (void)now;
#endif
}

}  // namespace zenobra
