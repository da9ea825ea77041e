// The runner's files for its options (option_files.h) on Windows.
#include "host/option_files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "host/escaped.h"
#include "host/files/windows_file_system.h"
#include "host/windows/wide.h"

namespace host {

std::string ReadRegularFile(const std::string& option, const std::string& path, std::size_t limit,
                            const std::string& limitText) {
  auto refuse = [&](const std::string& why) { throw std::runtime_error(option + " " + Escaped(path) + ": " + why); };
  auto refuseWithError = [&] { refuse(WindowsFileSystem::Win32Reason(::GetLastError())); };
  const std::wstring wide = windows::Wide(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) refuse("is a directory");
  const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) refuseWithError();
  struct Closer {
    HANDLE handle;
    ~Closer() { ::CloseHandle(handle); }
  } closer{handle};
  // A device (CON, NUL, a pipe) is refused without reading from it.
  if (::GetFileType(handle) != FILE_TYPE_DISK) refuse("is not a regular file");
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(handle, &size)) refuseWithError();
  const std::string tooLong = "longer than the " + std::to_string(limit) + " bytes " + limitText;
  if (static_cast<std::uint64_t>(size.QuadPart) > limit) refuse(tooLong);
  std::string bytes(static_cast<std::size_t>(size.QuadPart) + 1, '\0');
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (got > limit) break;
      bytes.resize(std::min(limit + 1, 2 * got));
    }
    DWORD n = 0;
    if (!::ReadFile(handle, &bytes[got], static_cast<DWORD>(bytes.size() - got), &n, nullptr)) refuseWithError();
    if (n == 0) break;
    got += n;
  }
  if (got > limit) refuse(tooLong);
  bytes.resize(got);
  return bytes;
}

FILE* OpenOutputFile(const std::string& option, const std::string& path) {
  auto refuse = [&](const std::string& why) { throw std::runtime_error(option + " " + Escaped(path) + ": " + why); };
  const std::wstring wide = windows::Wide(path);
  const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) refuse("is a directory");
    refuse(WindowsFileSystem::Win32Reason(error));
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  FILE* file = fd < 0 ? nullptr : ::_fdopen(fd, "wb");
  if (!file) {
    if (fd >= 0) ::_close(fd); else ::CloseHandle(handle);
    refuse("cannot be written");
  }
  return file;
}

}  // namespace host
