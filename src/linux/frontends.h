// The front ends that show the program to a person (terminal/, window/).
// Each returns the process's exit status.
#pragma once

#include "linux/session.h"

namespace zenobra {

// The program in the terminal zenobra runs in, on the real clock.
int RunTerminal(const SessionOptions& options);

// The program in an SDL window, on the real clock; `scale` enlarges the
// 720x400 picture by a whole factor, 0 choosing the largest that fits.
int RunWindow(const SessionOptions& options, int scale);

}  // namespace zenobra
