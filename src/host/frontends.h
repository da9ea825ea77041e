// The front ends that show the program to a person (terminal/, window/).
// Each returns the process's exit status.
#pragma once

#include "host/session.h"

namespace host {

// The program in the terminal zenobra runs in, on the real clock.
namespace terminal {
int Run(const SessionOptions& options);
}

// The program in an SDL window, on the real clock; `scale` enlarges the
// 720x400 picture by a whole factor, 0 choosing the largest that fits.
namespace window {
int Run(const SessionOptions& options, int scale);
}

}  // namespace host
