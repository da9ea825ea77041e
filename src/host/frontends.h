// The front ends: each is a folder of its own (terminal/, window/,
// headless/) whose CMakeLists.txt adds its library to ZENOBRA_FRONT_ENDS, its
// Run declared below and a row of kFrontEnds (frontends.cpp). The command
// line, --help and main read the table.
#pragma once

#include "host/command_line.h"

namespace host {

// Every front end, the default (the terminal) first.
extern const FrontEnds kFrontEnds;

// The program in the terminal zenobra runs in, on the real clock.
namespace terminal {
int Run(CommandLine& commandLine);
}

// The program in an SDL window, on the real clock, enlarged by --scale (by
// default the largest whole factor that fits).
namespace window {
int Run(CommandLine& commandLine);
}

// No display: the keys from a script, on the virtual clock unless --clock
// real; pictures of chosen frames as PNG files.
namespace headless {
int Run(CommandLine& commandLine);
}

}  // namespace host
