// The emulated PC in a window of the Windows API: the window's key messages
// go to the PC keyboard (WM_KEYDOWN's lParam holds the key's set 1 code,
// WM_CHAR its text), and the frames the adapter shows are drawn with
// StretchDIBits at a whole factor of 720x400, centred on black.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "host/event_keyboard.h"
#include "host/real_time_host.h"
#include "host/windows/console_front_end.h"

namespace host::windows {

class WindowFrontEnd final : public RealTimeFrontEnd {
 public:
  // `scale` 0: the largest whole factor that fits the work area.
  WindowFrontEnd(ControlEvents& controls, int scale);
  ~WindowFrontEnd() override;

  // False, with `error` one line for the user, when no window can be had.
  bool Open(std::string& error);
  void Start(pc::Machine& machine);

  // Takes the window's messages until `until` or the first key. Closing
  // the window, Ctrl-C in the console it was started from and Ctrl+Pause
  // type Ctrl-Break.
  void WaitForInput(pc::Machine& machine, WallTime until) override;
  void Present(pc::Machine& machine, std::uint64_t frame) override;

  // Alt+Enter and F11 switch between the window and the whole screen; the
  // program never sees them.
  static bool TogglesFullscreen(WPARAM virtualKey, bool altHeld);

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  bool TakeMessages();
  void Paint(HDC dc);
  void ToggleFullscreen();

  ControlEvents& controls_;
  int scale_;
  HWND window_ = nullptr;
  std::unique_ptr<EventKeyboard> keyboard_;
  std::vector<std::uint32_t> picture_;
  bool typed_ = false;
  bool closed_ = false;
  bool fullscreen_ = false;
  WINDOWPLACEMENT placement_{};  // of the window before fullscreen
  LONG_PTR windowStyle_ = 0;
};

}  // namespace host::windows
