// The file system of the operating system zenobra is built for.
#pragma once

#ifdef _WIN32
#include "host/files/windows_file_system.h"
namespace host {
using HostFileSystem = WindowsFileSystem;
}
#else
#include "host/files/posix_file_system.h"
namespace host {
using HostFileSystem = PosixFileSystem;
}
#endif
