// The window front end is a module of its own, loaded by zenobra only for
// --window: the other front ends start without SDL2 and the libraries it
// brings. zenobra finds it beside itself in the build directory, and in
// ZENOBRA_WINDOW_MODULE_DIR (relative to zenobra's directory) installed.
#pragma once

#include "host/command_line.h"

namespace host::window {

constexpr char kModuleFile[] = "zenobra-window.so";
constexpr char kModuleEntry[] = "zenobra_window_run";

// The window's run, as host::window::Run (frontends.h) describes it.
int RunInWindow(CommandLine& commandLine);

}  // namespace host::window

// The module's entry, named kModuleEntry: RunInWindow.
extern "C" int zenobra_window_run(host::CommandLine& commandLine);
