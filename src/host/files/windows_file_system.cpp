// DOS's files on a Windows file system.
//
// DOS's read-only attribute is Windows' own (FILE_ATTRIBUTE_READONLY): DOS
// refuses to delete or re-create such a file (error 5), and so does this,
// before Windows is asked; the file is kept as it was.
//
// DOS knows only files and directories. What else a folder may hold is
// mapped so that nothing outside the current folder is ever written:
// - a symbolic link or a junction (a reparse point) is a directory entry
//   like a file's: opening it sees the entry itself (FILE_FLAG_OPEN_REPARSE_POINT,
//   whether or not its target exists), deleting it removes the link, and no
//   service ever follows one (creation over a link fails with 5 rather than
//   write where it points);
// - a device (CON, NUL, a serial port) is an entry DOS cannot open as a
//   file: a service on it fails with 5;
// - a file with other hard links is not emptied in place (5): its data
//   belongs to another directory entry as well.
//
// A created file is held with sharing for reading only until it is closed:
// another program's deletion or re-creation of it fails with a sharing
// violation. So does the program's own when another program holds the file
// without FILE_SHARE_DELETE (or FILE_SHARE_WRITE). DOS's functions 3Ch and
// 41h answer a file held in a deny mode under SHARE with 05h, access denied
// (their only errors are 02h, 03h, 04h and 05h; the extended error 20h,
// sharing violation, is for function 59h to tell), so error 32 gives 5.
#include "host/files/windows_file_system.h"

#include <windows.h>

#include "pc/cp437.h"

namespace host {
namespace {

using pc::FileOutcome;

// The Windows error that stands for each DOS error where Windows gave none.
DWORD UsualWin32Error(std::uint16_t error) {
  switch (error) {
    case pc::kFileNotFound: return ERROR_FILE_NOT_FOUND;
    case pc::kPathNotFound: return ERROR_PATH_NOT_FOUND;
    case pc::kTooManyOpenFiles: return ERROR_TOO_MANY_OPEN_FILES;
    case pc::kAccessDenied: return ERROR_ACCESS_DENIED;
    case pc::kInvalidHandle: return ERROR_INVALID_HANDLE;
    case pc::kInsufficientMemory: return ERROR_NOT_ENOUGH_MEMORY;
    case pc::kFileExists: return ERROR_FILE_EXISTS;
    case pc::kDiskWriteError: return ERROR_DISK_FULL;
    case pc::kCriticalWriteProtected: return ERROR_WRITE_PROTECT;
    case pc::kCriticalNotReady: return ERROR_NOT_READY;
    case pc::kCriticalWriteFault: return ERROR_WRITE_FAULT;
    default: return ERROR_GEN_FAILURE;
  }
}

FileOutcome Failed(DWORD win32Error, bool writing = false) {
  return {WindowsFileSystem::ErrorFromWin32(win32Error, writing), WindowsFileSystem::Win32Reason(win32Error)};
}

FileOutcome Refused(std::uint16_t error) { return {error, WindowsFileSystem::Win32Reason(UsualWin32Error(error))}; }

// The program's names are DOS's, in code page 437.
std::wstring WideName(const std::string& name) {
  std::wstring wide;
  for (const char byte : name) {
    const auto code = static_cast<std::uint8_t>(byte);
    wide += static_cast<wchar_t>(code < 0x80 ? code : pc::Cp437ToUnicode(code));
  }
  return wide;
}

constexpr DWORD kNoAttributes = INVALID_FILE_ATTRIBUTES;

bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
bool IsDirectory(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
bool IsReadOnly(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_READONLY) != 0; }

// Opens the entry `name` itself (never what a link points to).
HANDLE OpenEntry(const std::wstring& name, DWORD access, DWORD sharing, DWORD disposition) {
  return ::CreateFileW(name.c_str(), access, sharing, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// An open file by its handle.
class WindowsFile final : public pc::HostFile {
 public:
  explicit WindowsFile(HANDLE handle) : handle_(handle) {}
  ~WindowsFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  HANDLE handle() const { return handle_; }
  FileOutcome Write(const std::uint8_t* data, std::uint16_t count, std::uint16_t& written) override;
  FileOutcome Close() override {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(handle)) return Failed(::GetLastError());
    return {};
  }

 private:
  HANDLE handle_;
};

FileOutcome WindowsFile::Write(const std::uint8_t* data, std::uint16_t count, std::uint16_t& written) {
  written = 0;
  if (count == 0) {
    if (!::SetEndOfFile(handle_)) return Failed(::GetLastError(), true);
    return {};
  }
  DWORD taken = 0;
  if (!::WriteFile(handle_, data, count, &taken, nullptr)) {
    const DWORD error = ::GetLastError();
    // A full disk: the count taken tells it.
    if (error != ERROR_DISK_FULL && error != ERROR_HANDLE_DISK_FULL) {
      return Failed(error, true);
    }
    written = static_cast<std::uint16_t>(taken);
    return {0, WindowsFileSystem::Win32Reason(error)};
  }
  written = static_cast<std::uint16_t>(taken);
  if (taken < count) return {0, WindowsFileSystem::Win32Reason(ERROR_DISK_FULL)};
  return {};
}

// What an open handle is: a regular file of one directory entry, or not.
bool PlainFile(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information;
  return ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &information) &&
         !IsDirectory(information.dwFileAttributes) && !IsLink(information.dwFileAttributes) &&
         information.nNumberOfLinks == 1;
}

}  // namespace

// Windows' errors in DOS's terms (Windows' codes up to 88 are DOS's own):
//   2 file not found                       2
//   3 path not found, 15 invalid drive,    3  (no such path, or a name DOS
//     123 invalid name, 161 bad path,         could not hold)
//     206 name too long, 267 not a folder
//   4 too many open files                  4
//   5 access denied, 32 sharing violation, 5  (also no room for a new
//     33 lock violation, 39 and 112 disk      directory entry, as DOS
//     full, 1920 cannot access the file       reports a full directory)
//   6 invalid handle                       6
//   8 and 14 not enough memory             8
//   80 and 183 file exists                 80
//   19 write-protected                     150 critical: write-protected
//   21 not ready, 1112 no media            152 critical: drive not ready
//   29 write fault                         160 critical: write fault
//   30 read fault, 31 general failure      160 writing, 162 otherwise
//   anything else                          162 critical: general failure
// A write that the disk cuts short (39, 112) is not an error in
// DOS: Write reports the count taken instead.
std::uint16_t WindowsFileSystem::ErrorFromWin32(unsigned long win32Error, bool writing) {
  switch (win32Error) {
    case ERROR_FILE_NOT_FOUND: return pc::kFileNotFound;
    case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_DRIVE: case ERROR_INVALID_NAME: case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE: case ERROR_DIRECTORY: return pc::kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return pc::kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED: case ERROR_SHARING_VIOLATION: case ERROR_LOCK_VIOLATION: case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: case ERROR_CANT_ACCESS_FILE: return pc::kAccessDenied;
    case ERROR_INVALID_HANDLE: return pc::kInvalidHandle;
    case ERROR_NOT_ENOUGH_MEMORY: case ERROR_OUTOFMEMORY: return pc::kInsufficientMemory;
    case ERROR_FILE_EXISTS: case ERROR_ALREADY_EXISTS: return pc::kFileExists;
    case ERROR_WRITE_PROTECT: return pc::kCriticalWriteProtected;
    case ERROR_NOT_READY: case ERROR_NO_MEDIA_IN_DRIVE: return pc::kCriticalNotReady;
    case ERROR_WRITE_FAULT: return pc::kCriticalWriteFault;
    case ERROR_READ_FAULT: case ERROR_GEN_FAILURE:
      return writing ? pc::kCriticalWriteFault : pc::kCriticalGeneralFailure;
    default: return pc::kCriticalGeneralFailure;
  }
}

std::string WindowsFileSystem::Win32Reason(unsigned long win32Error) {
  char text[512];
  const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        win32Error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text,
                                        sizeof text, nullptr);
  std::string reason(text, length);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' ||
                             reason.back() == '.')) {
    reason.pop_back();
  }
  return reason.empty() ? "Windows error " + std::to_string(win32Error) : reason;
}

std::string WindowsFileSystem::ReasonFor(std::uint16_t error) const { return Win32Reason(UsualWin32Error(error)); }

// A link is the entry itself (its handle can only be closed, which is all
// the program does with it); a regular file is opened for reading; a folder
// or a device fails.
FileOutcome WindowsFileSystem::Open(const std::string& name, std::unique_ptr<pc::HostFile>& file) {
  const std::wstring wide = WideName(name);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == kNoAttributes) return Failed(::GetLastError());
  if (IsDirectory(attributes) && !IsLink(attributes)) return Refused(pc::kAccessDenied);
  const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const DWORD access = IsLink(attributes) ? FILE_READ_ATTRIBUTES : GENERIC_READ;
  const HANDLE handle = ::CreateFileW(wide.c_str(), access, sharing, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Failed(::GetLastError());
  auto opened = std::make_unique<WindowsFile>(handle);
  if (::GetFileType(handle) != FILE_TYPE_DISK) return Refused(pc::kAccessDenied);
  if (!IsLink(attributes)) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!::GetFileInformationByHandle(handle, &information) || IsDirectory(information.dwFileAttributes)) {
      return Refused(pc::kAccessDenied);  // swapped for a folder meanwhile
    }
  }
  file = std::move(opened);
  return {};
}

// A link (to a file or a folder, a junction too) goes itself; a folder or
// a read-only file stays.
FileOutcome WindowsFileSystem::Delete(const std::string& name) {
  const std::wstring wide = WideName(name);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == kNoAttributes) return Failed(::GetLastError());
  if (IsLink(attributes)) {
    const BOOL removed = IsDirectory(attributes) ? ::RemoveDirectoryW(wide.c_str()) : ::DeleteFileW(wide.c_str());
    return removed ? FileOutcome{} : Failed(::GetLastError());
  }
  if (IsDirectory(attributes) || IsReadOnly(attributes)) return Refused(pc::kAccessDenied);
  if (!::DeleteFileW(wide.c_str())) return Failed(::GetLastError());
  return {};
}

// A new file is created exclusively (CREATE_NEW), which no link can
// redirect. Only an entry that is there already, and is a regular file of
// its own, is opened again and emptied, once it is open and held.
FileOutcome WindowsFileSystem::Create(const std::string& name, std::unique_ptr<pc::HostFile>& file) {
  const std::wstring wide = WideName(name);
  const DWORD access = GENERIC_READ | GENERIC_WRITE;
  HANDLE handle = OpenEntry(wide, access, FILE_SHARE_READ, CREATE_NEW);
  if (handle != INVALID_HANDLE_VALUE) {
    file = std::make_unique<WindowsFile>(handle);
    return {};
  }
  DWORD error = ::GetLastError();
  // A missing folder on the way: DOS's create answers "path not found".
  if (error == ERROR_FILE_NOT_FOUND) return Failed(ERROR_PATH_NOT_FOUND);
  if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) {
    return Failed(error);
  }
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == kNoAttributes) return Failed(error);
  if (IsDirectory(attributes) || IsLink(attributes) || IsReadOnly(attributes)) return Refused(pc::kAccessDenied);
  if (error == ERROR_ACCESS_DENIED) return Failed(error);
  handle = OpenEntry(wide, access, FILE_SHARE_READ, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) return Failed(::GetLastError());
  auto held = std::make_unique<WindowsFile>(handle);
  if (!PlainFile(handle)) return Refused(pc::kAccessDenied);  // a link or a device put there meanwhile
  if (!::SetEndOfFile(handle)) return Failed(::GetLastError());
  file = std::move(held);
  return {};
}

}  // namespace host
