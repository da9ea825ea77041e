#include "host/window/window_front_end.h"

#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <time.h>

#include "host/window/sdl_keyboard.h"
#include "pc/keyboard.h"
#include "pc/scan_codes.h"
#include "pc/vga.h"

namespace host::window {

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kPitch = pc::kPictureWidth * sizeof(std::uint32_t);

// SDL is asked for events when the X server has sent something, and at least
// this often otherwise (SDL also turns signals such as SIGINT into events);
// windowing systems that cannot be watched are asked this often.
constexpr auto kQuietPumpInterval = 50ms;
constexpr auto kPumpInterval = 4ms;
// Keys held at start are looked at this often until they are released.
constexpr auto kHeldPollInterval = 10ms;

// The icon: the square of the picture around the first letter of the
// title's logo, halved.
constexpr int kIconLeft = 177;
constexpr int kIconTop = 24;
constexpr int kIconSide = 96;

}  // namespace

WindowFrontEnd::WindowFrontEnd() = default;

WindowFrontEnd::~WindowFrontEnd() = default;

void WindowFrontEnd::Start(pc::Machine& machine, SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture) {
  window_ = window;
  renderer_ = renderer;
  texture_ = texture;
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) x11_ = info.info.x11.display;
#endif
  ReadRefreshRate();
  keyboard_ = std::make_unique<SdlKeyboard>(machine.keyboard());
  FindHeldKeys(machine);
  lastPump_ = Clock::now();
  nextPresent_ = lastPump_;
}

void WindowFrontEnd::WaitForInput(pc::Machine& machine, WallTime until) {
  for (;;) {
    Clock::time_point now = Clock::now();
    PresentIfDue(now);
    PollHeldKeys(machine, now);
    if ((now - lastPump_ >= kQuietPumpInterval || EventsMayWait()) && TakeEvents(machine)) return;
    now = Clock::now();
    if (now >= until) return;
    Clock::time_point wake = std::min(until, lastPump_ + kQuietPumpInterval);
    if (presentWanted_) wake = std::min(wake, nextPresent_);
    if (!heldAtStart_.empty()) wake = std::min(wake, lastHeldPoll_ + kHeldPollInterval);
    SleepUntil(wake);
  }
}

void WindowFrontEnd::Present(pc::Machine& machine, std::uint64_t frame) {
  const pc::Vga& vga = machine.vga();
  lastFrame_ = frame;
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

void WindowFrontEnd::Finish(pc::Machine&) {
  nextPresent_ = Clock::now();
  PresentIfDue(nextPresent_);
}

void WindowFrontEnd::KeyboardWaits(pc::Machine& machine) {
  if (!iconSet_) SetIcon(machine);
}

void WindowFrontEnd::SetIcon(pc::Machine& machine) {
  iconSet_ = true;
  std::vector<std::uint32_t> picture(pc::kPictureWidth * pc::kPictureHeight);
  pc::RenderPicture(machine.vga(), lastFrame_, picture.data());
  constexpr int kSide = kIconSide / 2;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;
  SDL_LockSurface(icon);
  for (int y = 0; y < kSide; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(icon->pixels) + y * icon->pitch);
    for (int x = 0; x < kSide; ++x) {
      // Each pixel the mean of the four it stands for, opaque.
      unsigned sum[3] = {0, 0, 0};
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const std::uint32_t p = picture[(kIconTop + 2 * y + dy) * pc::kPictureWidth + kIconLeft + 2 * x + dx];
          for (int c = 0; c < 3; ++c) sum[c] += p >> (16 - 8 * c) & 0xFF;
        }
      }
      row[x] = 0xFF000000u | (sum[0] / 4) << 16 | (sum[1] / 4) << 8 | sum[2] / 4;
    }
  }
  SDL_UnlockSurface(icon);
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
}

bool WindowFrontEnd::TogglesFullscreen(const SDL_Keysym& key) {
  const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
  return (enter && (key.mod & KMOD_ALT) != 0 && (key.mod & (KMOD_CTRL | KMOD_SHIFT)) == 0) ||
         (key.scancode == SDL_SCANCODE_F11 && (key.mod & (KMOD_ALT | KMOD_CTRL | KMOD_SHIFT)) == 0);
}

void WindowFrontEnd::ToggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  presentWanted_ = true;
}

bool WindowFrontEnd::TakeEvents(pc::Machine& machine) {
  lastPump_ = Clock::now();
  bool typed = false;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) typed = Handle(machine, event) || typed;
  return typed;
}

void WindowFrontEnd::SleepUntil(Clock::time_point until) const {
  const Clock::time_point now = Clock::now();
  if (until <= now) return;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (x11_ != nullptr) {
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(until - now);
    const timespec timeout{static_cast<time_t>(wait.count() / 1000000000), static_cast<long>(wait.count() % 1000000000)};
    pollfd connection{ConnectionNumber(x11_), POLLIN, 0};
    ppoll(&connection, 1, &timeout, nullptr);
    return;
  }
#endif
  std::this_thread::sleep_until(std::min(until, now + kPumpInterval));
}

// Asking SDL costs a dozen system calls; asking whether the X server has
// sent anything costs one.
bool WindowFrontEnd::EventsMayWait() const {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (x11_ != nullptr) {
    if (XEventsQueued(x11_, QueuedAlready) > 0) return true;
    pollfd connection{ConnectionNumber(x11_), POLLIN, 0};
    return poll(&connection, 1, 0) != 0;
  }
#endif
  return true;
}

bool WindowFrontEnd::Handle(pc::Machine& machine, const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // Closing the window is Ctrl-Break, as Ctrl+Pause is (during the
      // closing fade the program reads no key, and still ends with 0).
      machine.keyboard().CtrlBreak();
      return true;
    case SDL_KEYDOWN:
      if (TogglesFullscreen(event.key.keysym)) {
        if (event.key.repeat == 0) ToggleFullscreen();
        return false;
      }
      // Once the window has seen a held key go down it also sees it go up.
      heldAtStart_.erase(std::remove_if(heldAtStart_.begin(), heldAtStart_.end(),
                                        [&](const HeldKey& held) {
                                          return held.scanCode == PortCode(PcKeyOf(event.key.keysym.scancode));
                                        }),
                         heldAtStart_.end());
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          machine.keyboard().CtrlBreak();
          return true;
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
  return keyboard_ && keyboard_->Handle(event);
}

void WindowFrontEnd::PresentIfDue(Clock::time_point now) {
  if (!presentWanted_ || now < nextPresent_) return;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  presentWanted_ = false;
  nextPresent_ = now + refreshInterval_;
}

void WindowFrontEnd::ReadRefreshRate() {
  SDL_DisplayMode mode;
  int hz = 60;  // when the display does not say
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) hz = mode.refresh_rate;
  refreshInterval_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
}

// SDL only learns of a key when it goes down in its window, so the key that
// started the program (still down in the terminal the window came from) is
// asked of the X server. Other windowing systems cannot be asked.
void WindowFrontEnd::FindHeldKeys(pc::Machine& machine) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (x11_ == nullptr) return;
  char keys[32];
  XQueryKeymap(x11_, keys);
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

void WindowFrontEnd::PollHeldKeys(pc::Machine& machine, Clock::time_point now) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (heldAtStart_.empty() || now - lastHeldPoll_ < kHeldPollInterval) return;
  lastHeldPoll_ = now;
  char keys[32];
  XQueryKeymap(x11_, keys);
  auto released = [&](const HeldKey& held) {
    if (keys[held.keycode / 8] >> (held.keycode % 8) & 1) return false;
    machine.keyboard().SetDataPort(static_cast<std::uint8_t>(held.scanCode | pc::scan::kReleased));
    return true;
  };
  heldAtStart_.erase(std::remove_if(heldAtStart_.begin(), heldAtStart_.end(), released), heldAtStart_.end());
#else
  (void)machine;
  (void)now;
#endif
}

}  // namespace host::window
