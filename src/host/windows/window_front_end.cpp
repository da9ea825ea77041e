#include "host/windows/window_front_end.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "host/windows/wide.h"
#include "pc/cp437.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace host::windows {
namespace {

constexpr wchar_t kClassName[] = L"ZENOBRA";

bool Down(int virtualKey) { return (::GetKeyState(virtualKey) & 0x8000) != 0; }

// What is held. AltGr comes as left Ctrl with right Alt.
unsigned Modifiers() {
  const bool altGr = Down(VK_RMENU) && Down(VK_LCONTROL);
  const bool ctrl = altGr ? Down(VK_RCONTROL) : Down(VK_CONTROL);
  return (Down(VK_SHIFT) ? pc::kShift : 0u) | (ctrl ? pc::kCtrl : 0u) | (Down(VK_LMENU) ? pc::kAlt : 0u) |
         (altGr ? kAltGr : Down(VK_RMENU) ? pc::kAlt : 0u) |
         ((::GetKeyState(VK_NUMLOCK) & 1) ? pc::kNumLock : 0u);
}

// The key of a WM_KEYDOWN: its set 1 code in bits 16-23, E0h in bit 24.
// Pause is named by its code with Ctrl held (E0h 46h), which Windows gives
// as VK_CANCEL and Wine as VK_PAUSE with 45h.
pc::Key KeyOf(WPARAM virtualKey, LPARAM lParam) {
  if (virtualKey == VK_PAUSE || virtualKey == VK_CANCEL) return pc::keys::kPause;
  const auto code = static_cast<std::uint8_t>((lParam >> 16) & 0xFF);
  return {static_cast<std::uint8_t>(code < 0x80 ? code : 0), ((lParam >> 24) & 1) != 0};
}

// The character the key shows on the layout, lower case for a letter.
std::uint32_t Shows(WPARAM virtualKey) {
  const UINT shown = ::MapVirtualKeyW(static_cast<UINT>(virtualKey), MAPVK_VK_TO_CHAR) & 0x7FFF;
  if (shown >= 'A' && shown <= 'Z') return shown - 'A' + 'a';
  return shown > 0x20 && shown < 0x7F ? shown : 0;
}

}  // namespace

bool WindowFrontEnd::TogglesFullscreen(WPARAM virtualKey, bool altHeld) {
  return virtualKey == VK_F11 || (virtualKey == VK_RETURN && altHeld);
}

WindowFrontEnd::WindowFrontEnd(ControlEvents& controls, int scale)
    : controls_(controls), scale_(scale), picture_(static_cast<std::size_t>(pc::kPictureWidth) * pc::kPictureHeight) {}

WindowFrontEnd::~WindowFrontEnd() {
  if (window_ != nullptr) ::DestroyWindow(window_);
}

bool WindowFrontEnd::Open(std::string& error) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kClassName;
  ::RegisterClassExW(&windowClass);
  if (scale_ == 0) {
    RECT work{0, 0, pc::kPictureWidth, pc::kPictureHeight};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    scale_ = std::max(1L, std::min((work.right - work.left) / pc::kPictureWidth,
                                   (work.bottom - work.top - 40) / pc::kPictureHeight));
  }
  const DWORD style = WS_OVERLAPPEDWINDOW & ~(WS_MAXIMIZEBOX | WS_THICKFRAME);
  RECT frame{0, 0, pc::kPictureWidth * scale_, pc::kPictureHeight * scale_};
  ::AdjustWindowRect(&frame, style, FALSE);
  window_ = ::CreateWindowExW(0, kClassName, L"ZENOBRA", style, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                              frame.bottom - frame.top, nullptr, nullptr, instance, this);
  if (window_ == nullptr) {
    error = "--window: no window: " + std::to_string(::GetLastError());
    return false;
  }
  ::ShowWindow(window_, SW_SHOW);
  ::UpdateWindow(window_);
  return true;
}

void WindowFrontEnd::Start(pc::Machine& machine) { keyboard_ = std::make_unique<EventKeyboard>(machine.keyboard()); }

LRESULT CALLBACK WindowFrontEnd::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<WindowFrontEnd*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr || self->window_ == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT WindowFrontEnd::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const bool alt = Down(VK_MENU) && !(Down(VK_RMENU) && Down(VK_LCONTROL));
      if (TogglesFullscreen(wParam, alt)) {
        if (!(lParam & (1 << 30))) ToggleFullscreen();  // not again while it repeats
        return 0;
      }
      if (message == WM_SYSKEYDOWN && wParam == VK_F4) break;  // Alt+F4 closes the window
      if (keyboard_) typed_ = keyboard_->KeyDown(KeyOf(wParam, lParam), Modifiers(), Shows(wParam)) || typed_;
      return 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (keyboard_) typed_ = keyboard_->KeyUp(KeyOf(wParam, lParam)) || typed_;
      return 0;
    case WM_CHAR: {
      const auto unit = static_cast<std::uint32_t>(wParam);
      if (unit >= 0xD800 && unit < 0xE000) return 0;  // no code page 437 form
      std::string utf8;
      pc::AppendUtf8(unit, utf8);
      if (keyboard_) typed_ = keyboard_->KeyText(utf8) || typed_;
      return 0;
    }
    case WM_SYSCHAR:
      return 0;  // Alt's keys gave their words with the key; no menu beep
    case WM_CLOSE:
      closed_ = true;
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = ::BeginPaint(window_, &paint);
      Paint(dc);
      ::EndPaint(window_, &paint);
      return 0;
    }
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wParam, lParam);
}

// The picture at the whole factor that fits the client area (the chosen
// one in a window), centred, the rest black.
void WindowFrontEnd::Paint(HDC dc) {
  RECT client;
  ::GetClientRect(window_, &client);
  const int width = client.right, height = client.bottom;
  const int scale = std::max(1, std::min(width / pc::kPictureWidth, height / pc::kPictureHeight));
  const int shownWidth = pc::kPictureWidth * scale, shownHeight = pc::kPictureHeight * scale;
  const int left = (width - shownWidth) / 2, top = (height - shownHeight) / 2;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = pc::kPictureWidth;
  info.bmiHeader.biHeight = -pc::kPictureHeight;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;  // 0xRRGGBB as a DWORD is a BI_RGB dot
  info.bmiHeader.biCompression = BI_RGB;
  ::SetStretchBltMode(dc, COLORONCOLOR);
  ::StretchDIBits(dc, left, top, shownWidth, shownHeight, 0, 0, pc::kPictureWidth, pc::kPictureHeight,
                  picture_.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  const HBRUSH black = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
  const RECT borders[] = {{0, 0, width, top},
                          {0, top + shownHeight, width, height},
                          {0, top, left, top + shownHeight},
                          {left + shownWidth, top, width, top + shownHeight}};
  for (const RECT& border : borders) {
    if (border.right > border.left && border.bottom > border.top) ::FillRect(dc, &border, black);
  }
}

void WindowFrontEnd::ToggleFullscreen() {
  if (!fullscreen_) {
    placement_.length = sizeof placement_;
    ::GetWindowPlacement(window_, &placement_);
    windowStyle_ = ::GetWindowLongPtrW(window_, GWL_STYLE);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
    ::SetWindowLongPtrW(window_, GWL_STYLE, (windowStyle_ & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
    const RECT& area = monitor.rcMonitor;
    ::SetWindowPos(window_, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
  } else {
    ::SetWindowLongPtrW(window_, GWL_STYLE, windowStyle_);
    ::SetWindowPlacement(window_, &placement_);
    ::SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  }
  fullscreen_ = !fullscreen_;
  ::InvalidateRect(window_, nullptr, FALSE);
}

bool WindowFrontEnd::TakeMessages() {
  typed_ = false;
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return typed_;
}

void WindowFrontEnd::WaitForInput(pc::Machine& machine, WallTime until) {
  for (;;) {
    const bool typed = TakeMessages();
    const ControlEvents::Noted noted = controls_.Take();
    if (noted.close) machine.Exit(255);
    if (closed_ || noted.ctrlBreak) {
      closed_ = false;
      keyboard_->CtrlBreak();
      return;
    }
    if (typed) return;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - WallClock::now()).count();
    if (left <= 0) return;
    const HANDLE wake = controls_.wake();
    ::MsgWaitForMultipleObjects(1, &wake, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
  }
}

void WindowFrontEnd::Present(pc::Machine& machine, std::uint64_t frame) {
  pc::RenderPicture(machine.vga(), frame, picture_.data());
  const HDC dc = ::GetDC(window_);
  Paint(dc);
  ::ReleaseDC(window_, dc);
}

}  // namespace host::windows
