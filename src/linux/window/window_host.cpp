#include "linux/window/window_host.h"

#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "linux/window/pc_keyboard.h"
#include "pc/bios.h"
#include "pc/scan_codes.h"
#include "pc/vga.h"

namespace zenobra {

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kPitch = pc::kPictureWidth * sizeof(std::uint32_t);

// Emulated time may run this far ahead of the wall clock before the host
// sleeps: no sleep is shorter, so a busy program is not slowed by sleeping
// in steps of a microsecond, and a program waiting for a key wakes once a
// frame (the display start comes 37 lines, 1.2 ms, after the retrace).
constexpr auto kSlack = 2ms;
// Events are taken at most this often while the program computes, and at
// least this often when the X server has sent nothing (SDL also turns
// signals such as SIGINT into events when it takes them).
constexpr auto kPumpInterval = 4ms;
constexpr auto kQuietPumpInterval = 50ms;
// Keys held at start are looked at this often until they are released.
constexpr auto kHeldPollInterval = 10ms;

}  // namespace

WindowHost::WindowHost() = default;

WindowHost::~WindowHost() = default;

void WindowHost::Start(pc::Machine& machine, SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture) {
  window_ = window;
  renderer_ = renderer;
  texture_ = texture;
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) x11_ = info.info.x11.display;
#endif
  ReadRefreshRate();
  keyboard_ = std::make_unique<PcKeyboard>(machine.keyboard());
  FindHeldKeys(machine);
  clock_.emplace();
  lastPump_ = lastLook_ = Clock::now();
  nextPresent_ = lastPump_;
}

WindowHost::Clock::time_point WindowHost::WallOf(pc::Dots when) const {
  const timespec at = clock_->WallTimeOf(when);
  return Clock::time_point(std::chrono::seconds(at.tv_sec) + std::chrono::nanoseconds(at.tv_nsec));
}

void WindowHost::Pace(pc::Machine& machine, pc::Dots when) {
  const Clock::time_point target = WallOf(when);
  const Clock::time_point now = Clock::now();
  if (target - now > kSlack) {
    SleepUntil(machine, target);
  } else {
    PumpIfDue(machine, now);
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

// Keys reach the keyboard whenever events are taken, at the latest once a
// frame; until one comes the program only lets time pass.
void WindowHost::KeyboardIdle(pc::Machine& machine) { machine.AdvanceToNextEvent(); }

void WindowHost::SleepUntil(pc::Machine& machine, Clock::time_point deadline) {
  for (;;) {
    const Clock::time_point now = Clock::now();
    PresentIfDue(now);
    PollHeldKeys(machine, now);
    if (now >= deadline) break;
    Clock::time_point wake = deadline;
    if (presentWanted_) wake = std::min(wake, nextPresent_);
    if (!heldAtStart_.empty()) wake = std::min(wake, lastHeldPoll_ + kHeldPollInterval);
    std::this_thread::sleep_until(wake);
  }
  PumpIfDue(machine, Clock::now());
}

void WindowHost::PumpIfDue(pc::Machine& machine, Clock::time_point now) {
  if (now - lastLook_ < kPumpInterval) return;
  lastLook_ = now;
  if (now - lastPump_ < kQuietPumpInterval && !EventsMayWait()) return;
  lastPump_ = now;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) Handle(machine, event);
  PresentIfDue(Clock::now());
}

// Asking SDL costs a dozen system calls; asking whether the X server has
// sent anything costs one.
bool WindowHost::EventsMayWait() const {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (x11_ != nullptr) {
    if (XEventsQueued(x11_, QueuedAlready) > 0) return true;
    pollfd connection{ConnectionNumber(x11_), POLLIN, 0};
    return poll(&connection, 1, 0) != 0;
  }
#endif
  return true;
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
  if (keyboard_) keyboard_->Handle(event);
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

void WindowHost::PollHeldKeys(pc::Machine& machine, Clock::time_point now) {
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

}  // namespace zenobra
