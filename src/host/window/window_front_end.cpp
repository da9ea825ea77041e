#include "host/window/window_front_end.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>

#include "host/window/sdl_keyboard.h"
#include "pc/keyboard.h"
#include "pc/scan_codes.h"
#include "pc/vga.h"

namespace host::window {

namespace {

using namespace std::chrono_literals;

// SDL is asked for events when the X server has sent something. Where an input
// method may be in use, for a short while after the last event it is also
// asked this often: the input method's answer to a key comes over a
// connection of its own, within milliseconds. Windowing systems that cannot
// be watched are asked this often always.
constexpr auto kPumpInterval = 10ms;
constexpr auto kAnswerTime = 30ms;
// Keys held at start are looked at this often until they are released.
constexpr auto kHeldPollInterval = 10ms;

// The icon: the square of the picture around the first letter of the
// title's logo, halved.
constexpr int kIconLeft = 177;
constexpr int kIconTop = 24;
constexpr int kIconSide = 96;

// Whether SDL may talk to an input method: Fcitx or IBus named in the
// environment, or an IBus daemon's address left for this user (as SDL looks
// for them).
bool InputMethodMayAnswer() {
  for (const char* name : {"SDL_IM_MODULE", "XMODIFIERS", "IBUS_ADDRESS"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  const std::string bus = config != nullptr && *config != '\0' ? std::string(config) + "/ibus/bus"
                          : home != nullptr                    ? std::string(home) + "/.config/ibus/bus"
                                                               : "";
  struct stat status;
  return !bus.empty() && stat(bus.c_str(), &status) == 0;
}

SDL_Rect Rect(const pc::PictureRect& rect, int left, int top) {
  return SDL_Rect{rect.x + left, rect.y + top, rect.width, rect.height};
}

}  // namespace

WindowFrontEnd::WindowFrontEnd() = default;

WindowFrontEnd::~WindowFrontEnd() {
  if (offscreen_ != nullptr) SDL_FreeSurface(offscreen_);
  if (window_ != nullptr) pthread_sigmask(SIG_SETMASK, &waitMask_, nullptr);
}

void WindowFrontEnd::Start(pc::Machine& machine, SDL_Window* window) {
  window_ = window;
  // The signals that end or break the run reach their handlers only inside
  // the waits, so that none can come between looking for input and going
  // to sleep; one that comes ends the wait.
  sigset_t handled;
  sigemptyset(&handled);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&handled, signal);
  pthread_sigmask(SIG_BLOCK, &handled, &waitMask_);
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) x11_ = info.info.x11.display;
#endif
  inputMethod_ = InputMethodMayAnswer();
  ReadRefreshRate();
  keyboard_ = std::make_unique<SdlKeyboard>(machine.keyboard());
  FindHeldKeys(machine);
  lastPump_ = Clock::now();
  lastEvent_ = lastPump_;
  nextPresent_ = lastPump_;
}

void WindowFrontEnd::WaitForInput(pc::Machine& machine, WallTime until) {
  Clock::time_point wake = Clock::now();  // the first look does not wait
  for (;;) {
    bool interrupted = false;
    const bool sent = Wait(wake, interrupted);
    if (interrupted) return;
    Clock::time_point now = Clock::now();
    if ((sent || PumpDue(now)) && TakeEvents(machine)) return;
    if (!laidOut_) Draw(machine, lastFrame_);
    now = Clock::now();
    PresentIfDue(now);
    PollHeldKeys(machine, now);
    if (now >= until) return;
    wake = until;
    if (x11_ == nullptr || (inputMethod_ && now - lastEvent_ < kAnswerTime)) {
      wake = std::min(wake, lastPump_ + kPumpInterval);
    }
    if (!SDL_RectEmpty(&changed_)) wake = std::min(wake, nextPresent_);
    if (!heldAtStart_.empty()) wake = std::min(wake, lastHeldPoll_ + kHeldPollInterval);
  }
}

void WindowFrontEnd::Present(pc::Machine& machine, std::uint64_t frame) {
  Draw(machine, frame);
  PresentIfDue(Clock::now());
}

void WindowFrontEnd::Draw(pc::Machine& machine, std::uint64_t frame) {
  lastFrame_ = frame;
  if (!laidOut_) Layout();
  if (surface_ == nullptr || !drawn_.Update(machine.vga(), frame)) return;
  SDL_Surface* target = offscreen_ != nullptr ? offscreen_ : surface_;
  const int left = offscreen_ != nullptr ? 0 : picture_.x;
  const int top = offscreen_ != nullptr ? 0 : picture_.y;
  const std::size_t pitch = static_cast<std::size_t>(target->pitch) / sizeof(std::uint32_t);
  auto* pixels = static_cast<std::uint32_t*>(target->pixels) + top * pitch + left;
  const pc::PictureRect drawn = pc::RenderChanges(machine.vga(), frame, drawn_, pixels, pitch, scale_);
  SDL_Rect changed = Rect(drawn, picture_.x, picture_.y);
  if (offscreen_ != nullptr) {
    SDL_Rect source = Rect(drawn, 0, 0);
    SDL_BlitSurface(offscreen_, &source, surface_, &changed);  // `changed` clipped to the window
  }
  SDL_UnionRect(&changed_, &changed, &changed_);
}

void WindowFrontEnd::Layout() {
  laidOut_ = true;
  drawn_.Invalidate();
  if (offscreen_ != nullptr) SDL_FreeSurface(offscreen_);
  offscreen_ = nullptr;
  surface_ = SDL_GetWindowSurface(window_);
  if (surface_ == nullptr) return;
  const int width = surface_->w;
  const int height = surface_->h;
  scale_ = std::max(1, std::min(width / pc::kPictureWidth, height / pc::kPictureHeight));
  picture_ = SDL_Rect{(width - pc::kPictureWidth * scale_) / 2, (height - pc::kPictureHeight * scale_) / 2,
                      pc::kPictureWidth * scale_, pc::kPictureHeight * scale_};
  SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
  if (surface_->format->format != SDL_PIXELFORMAT_XRGB8888 || picture_.x < 0 || picture_.y < 0) {
    offscreen_ = SDL_CreateRGBSurfaceWithFormat(0, picture_.w, picture_.h, 32, SDL_PIXELFORMAT_XRGB8888);
    if (offscreen_ == nullptr) surface_ = nullptr;
  }
  changed_ = SDL_Rect{0, 0, width, height};
}

void WindowFrontEnd::Finish(pc::Machine& machine) {
  if (!laidOut_) Draw(machine, lastFrame_);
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
}

bool WindowFrontEnd::TakeEvents(pc::Machine& machine) {
  lastPump_ = Clock::now();
  bool typed = false;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    lastEvent_ = lastPump_;
    typed = Handle(machine, event) || typed;
  }
  return typed;
}

bool WindowFrontEnd::PumpDue(Clock::time_point now) const {
  if (x11_ == nullptr) return true;
  return inputMethod_ && now - lastEvent_ < kAnswerTime && now - lastPump_ >= kPumpInterval;
}

bool WindowFrontEnd::Wait(Clock::time_point until, bool& interrupted) const {
  const Clock::time_point now = Clock::now();
#if defined(SDL_VIDEO_DRIVER_X11)
  if (x11_ != nullptr) {
    // Events Xlib has read already wake no poll.
    if (XEventsQueued(x11_, QueuedAlready) > 0) return true;
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(until - now, Clock::duration(0)));
    const timespec timeout{static_cast<time_t>(wait.count() / 1000000000), static_cast<long>(wait.count() % 1000000000)};
    pollfd connection{ConnectionNumber(x11_), POLLIN, 0};
    const int ready = ppoll(&connection, 1, &timeout, &waitMask_);
    // A lost connection is the caller's to see, as a signal is.
    interrupted = (ready < 0 && errno == EINTR) || (connection.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    return ready > 0;
  }
#endif
  if (until > now) {
    timespec timeout{0, static_cast<long>(std::chrono::nanoseconds(std::min(until - now, Clock::duration(kPumpInterval))).count())};
    interrupted = ppoll(nullptr, 0, &timeout, &waitMask_) < 0 && errno == EINTR;
  }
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
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // The window's surface is a new one, to be laid out and drawn whole.
          laidOut_ = false;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
          if (surface_ != nullptr) changed_ = SDL_Rect{0, 0, surface_->w, surface_->h};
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
  if (SDL_RectEmpty(&changed_) || now < nextPresent_ || !laidOut_) return;
  SDL_UpdateWindowSurfaceRects(window_, &changed_, 1);
  changed_ = SDL_Rect{};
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
