#include "xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace host::testing {

session::ProcessSetup OnDisplay(const std::string& directory, const std::string& display) {
  session::ProcessSetup setup;
  setup.directory = directory;
  setup.unset = {"WAYLAND_DISPLAY"};
  if (display.empty()) {
    setup.unset.push_back("DISPLAY");
  } else {
    setup.environment.emplace_back("DISPLAY", display);
  }
  return setup;
}

Xvfb::Xvfb() {
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "pipe failed";
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    const std::string fd = std::to_string(fds[1]);
    // -noreset: the server stays as it is when the last client goes; no key
    // held by a test repeats (a repeat would be typed, as on a PC).
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-ardelay", "60000", "-noreset", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  // Xvfb writes the display number once it accepts clients.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + milliseconds(15000);
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd wait{fds[0], POLLIN, 0};
    if (poll(&wait, 1, 100) <= 0) continue;
    char buffer[16];
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    number.append(buffer, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    error_ = "Xvfb did not start (is the xvfb package installed?)";
    return;
  }
  display_ = ":" + number.substr(0, number.find('\n'));
}

Xvfb::~Xvfb() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int raw;
    if (!WaitFor([&] { return waitpid(pid_, &raw, WNOHANG) == pid_; }, milliseconds(5000))) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &raw, 0);
    }
  }
}

void Xvfb::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int raw;
  waitpid(pid_, &raw, 0);
  pid_ = -1;
}

std::string WaitForWindow(const std::string& display, const std::string& name, milliseconds bound) {
  const session::ProcessSetup setup = OnDisplay("/", display);
  std::string id;
  const bool found = WaitFor(
      [&] {
        const Output search = RunProcess({"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"}, setup, bound);
        id = search.out.substr(0, search.out.find('\n'));
        return search.status == 0 && !id.empty();
      },
      bound, milliseconds(50));
  if (!found || RunProcess({"xdotool", "windowfocus", "--sync", id}, setup, bound).status != 0) return "";
  return id;
}

bool CloseWindow(const std::string& display, const std::string& windowId) {
  Display* connection = XOpenDisplay(display.c_str());
  if (connection == nullptr) return false;
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(std::stoul(windowId));
  event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(connection, event.xclient.window, False, NoEventMask, &event);
  XSync(connection, False);
  XCloseDisplay(connection);
  return sent != 0;
}

}  // namespace host::testing
