// DOS's file services, standard output and console input over the host.
//
// Files are real files in the host process's current directory, under the
// names the program gives. DOS's read-only attribute is a file whose owner
// has no write permission: DOS refuses to delete or re-create it (error 5)
// whoever runs the process, so the mode bits are checked here before the
// host is asked (root could unlink or truncate it).
//
// DOS knows only files and directories. What else a Linux directory may
// hold is mapped so that nothing outside the current directory is ever
// written and no call ever waits:
// - a symbolic link is a directory entry like a file's: opening it sees the
//   entry itself (it opens whether or not its target exists), deleting it
//   removes the link, and no service ever follows one (creation over a link
//   fails with 5 rather than write where it points);
// - a FIFO, a socket or a device is an entry DOS cannot open as a file:
//   every service on it fails at once with 5, without opening it;
// - a file with other hard links is not emptied in place (5): its data
//   belongs to another directory entry as well.
#include "pc/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "pc/bios.h"
#include "pc/machine.h"

namespace pc {
namespace {

// DOS error numbers (INT 21h, AX with carry set).
enum : std::uint16_t {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInsufficientMemory = 8,
  kFileExists = 80,
};
// Critical errors (INT 24h codes), failed rather than asked: 150 + code.
enum : std::uint16_t {
  kCriticalWriteProtected = 150 + 0x00,
  kCriticalNotReady = 150 + 0x02,
  kCriticalWriteFault = 150 + 0x0A,
  kCriticalGeneralFailure = 150 + 0x0C,
};

constexpr std::uint16_t kFirstFileHandle = 5;  // 0-4: the standard devices
constexpr std::size_t kMaxOpenFiles = 15;       // the PSP's 20 handles less the standard five
constexpr std::uint16_t kStdoutHandle = 1;

// Where each service is called from, for the run-time error line.
constexpr std::uint16_t kCodeSegment = 0x0001;
constexpr std::uint16_t kSiteOffset[] = {0x002E, 0x0041, 0x0056, 0x0075, 0x0092};

// Bytes outside the printable ASCII range as \xHH, so a trace line stays one line.
std::string Printable(const char* text, std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c > 126) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Printable(const std::string& text) { return Printable(text.data(), text.size()); }

bool ReadOnly(const struct stat& status) { return S_ISREG(status.st_mode) && !(status.st_mode & S_IWUSR); }

// What the entry `name` is, the entry itself and never what a link points
// to; 0 or the DOS error of looking.
std::uint16_t Entry(const std::string& name, struct stat& status) {
  return ::lstat(name.c_str(), &status) == 0 ? 0 : Dos::ErrorFromErrno(errno, false);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens an entry for looking at only: never follows a link, never opens a
// FIFO or a device (so never waits and has no effect on one).
int OpenEntry(const std::string& name) { return ::open(name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }

// Flags for opening a regular file: no link followed, no wait on a FIFO
// swapped in meanwhile, no terminal taken as the controlling one.
constexpr int kFileFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}  // namespace

Dos::Dos(Machine& machine) : machine_(machine) {}

Dos::~Dos() {
  for (const auto& file : files_) ::close(file.second);
}

// The host's errors in DOS's terms:
//   ENOENT                                2  file not found
//   ENOTDIR, ENAMETOOLONG, ELOOP, EINVAL  3  path not found (no such path,
//                                            or a name DOS could not hold)
//   EMFILE, ENFILE                        4  too many open files
//   EACCES, EPERM, EISDIR, ETXTBSY,       5  access denied (also a directory
//   EBUSY, ENOSPC, EDQUOT, EFBIG             in the way, or no room for a new
//                                            directory entry, as DOS reports
//                                            a full directory on create)
//   EBADF                                 6  invalid handle
//   ENOMEM                                8  insufficient memory
//   EEXIST                                80 file exists
//   EROFS                                 150 critical: write-protected disk
//   ENXIO, ENODEV, ENOMEDIUM              152 critical: drive not ready
//   EIO                                   160 critical: write fault (writing),
//                                         162 general failure (otherwise)
//   anything else                         162 critical: general failure
// A write that the disk cuts short (ENOSPC, EDQUOT, EFBIG) is not an error
// in DOS: Write reports the count taken instead.
std::uint16_t Dos::ErrorFromErrno(int hostErrno, bool writing) {
  switch (hostErrno) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: case EINVAL: return kPathNotFound;
    case EMFILE: case ENFILE: return kTooManyOpenFiles;
    case EACCES: case EPERM: case EISDIR: case ETXTBSY: case EBUSY:
    case ENOSPC: case EDQUOT: case EFBIG: return kAccessDenied;
    case EBADF: return kInvalidHandle;
    case ENOMEM: return kInsufficientMemory;
    case EEXIST: return kFileExists;
    case EROFS: return kCriticalWriteProtected;
    case ENXIO: case ENODEV: case ENOMEDIUM: return kCriticalNotReady;
    case EIO: return writing ? kCriticalWriteFault : kCriticalGeneralFailure;
    default: return kCriticalGeneralFailure;
  }
}

void Dos::InjectFailure(Service service, std::uint16_t error, unsigned nth) {
  injected_.push_back({service, error, nth});
}

std::uint16_t Dos::InjectedFor(Service service) {
  const unsigned call = ++calls_[service];
  for (const Injected& failure : injected_) {
    if (failure.service == service && (failure.nth == 0 || failure.nth == call)) return failure.error;
  }
  return 0;
}

// The lowest free handle, as DOS hands them out.
std::uint16_t Dos::AddFile(int fd) {
  std::uint16_t handle = kFirstFileHandle;
  while (files_.count(handle)) ++handle;
  files_[handle] = fd;
  return handle;
}

int Dos::HostFile(std::uint16_t handle) const {
  const auto found = files_.find(handle);
  return found == files_.end() ? -1 : found->second;
}

// The errno that stands for each DOS error where the host gave none (a
// read-only file, an injected failure, a short write).
static int UsualErrno(std::uint16_t error) {
  switch (error) {
    case kFileNotFound: return ENOENT;
    case kPathNotFound: return ENOTDIR;
    case kTooManyOpenFiles: return EMFILE;
    case kAccessDenied: return EACCES;
    case kInvalidHandle: return EBADF;
    case kInsufficientMemory: return ENOMEM;
    case kFileExists: return EEXIST;
    case 101: return ENOSPC;
    case kCriticalWriteProtected: return EROFS;
    case kCriticalNotReady: return ENXIO;
    default: return EIO;
  }
}

void Dos::NoteFailure(const std::string& name, std::uint16_t error) {
  if (error == 0) return;
  const int host = errno;
  const bool fromHost = host != 0 && (error == 101 ? host == ENOSPC || host == EDQUOT || host == EFBIG
                                                   : ErrorFromErrno(host, lastSite_ == Site::Write) == error);
  lastFailure_ = Failure{name, error, fromHost ? host : UsualErrno(error)};
}

std::string Dos::NameOf(std::uint16_t handle) const {
  const auto found = names_.find(handle);
  return found == names_.end() ? std::string() : found->second;
}

void Dos::LastCallSite(std::uint16_t& segment, std::uint16_t& offset) const {
  segment = called_ ? kCodeSegment : 0;
  offset = called_ ? kSiteOffset[static_cast<int>(lastSite_)] : 0;
}

std::uint16_t Dos::Open(const std::string& name, std::uint16_t& handle) {
  called_ = true;
  lastSite_ = Site::Open;
  errno = 0;
  std::uint16_t error = 0;
  if (files_.size() >= kMaxOpenFiles) {
    error = kTooManyOpenFiles;
  } else {
    error = OpenForReading(name, handle);
  }
  if (error == 0) names_[handle] = name;
  NoteFailure(name, error);
  if (machine_.tracing()) machine_.Trace("dos open " + Printable(name) + " -> " + std::to_string(error));
  return error;
}

// The entry is looked at before anything is opened: a link is the entry
// itself (its handle can only be closed, which is all the program does with
// it), a regular file is opened for reading, the rest fails.
std::uint16_t Dos::OpenForReading(const std::string& name, std::uint16_t& handle) {
  const int entry = OpenEntry(name);
  if (entry < 0) return ErrorFromErrno(errno, false);
  struct stat status;
  if (::fstat(entry, &status) != 0) {
    const int failure = errno;
    ::close(entry);
    return ErrorFromErrno(failure, false);
  }
  if (S_ISLNK(status.st_mode)) {
    handle = AddFile(entry);
    return 0;
  }
  ::close(entry);
  if (!S_ISREG(status.st_mode)) return kAccessDenied;  // a directory, FIFO, socket or device
  const int fd = ::open(name.c_str(), O_RDONLY | kFileFlags);
  if (fd < 0) return ErrorFromErrno(errno, false);
  struct stat opened;
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return kAccessDenied;  // swapped for something else meanwhile
  }
  handle = AddFile(fd);
  return 0;
}

std::uint16_t Dos::Delete(const std::string& name) {
  called_ = true;
  lastSite_ = Site::Delete;
  errno = 0;
  std::uint16_t error = InjectedFor(Service::Delete);
  struct stat status;
  if (error != 0) {
  } else if ((error = Entry(name, status)) != 0) {
  } else if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
    error = kAccessDenied;  // a directory, FIFO, socket or device
  } else if (ReadOnly(status)) {
    error = kAccessDenied;
  } else if (::unlink(name.c_str()) != 0) {  // a link: the link goes
    error = ErrorFromErrno(errno, false);
  }
  NoteFailure(name, error);
  if (machine_.tracing()) machine_.Trace("dos delete " + Printable(name) + " -> " + std::to_string(error));
  return error;
}

std::uint16_t Dos::Create(const std::string& name, std::uint16_t& handle) {
  called_ = true;
  lastSite_ = Site::Create;
  errno = 0;
  std::uint16_t error = InjectedFor(Service::Create);
  if (error != 0) {
  } else if (files_.size() >= kMaxOpenFiles) {
    error = kTooManyOpenFiles;
  } else {
    error = CreateFile(name, handle);
  }
  if (error == 0) names_[handle] = name;
  NoteFailure(name, error);
  if (machine_.tracing()) machine_.Trace("dos create " + Printable(name) + " -> " + std::to_string(error));
  return error;
}

// A new file is created exclusively, which no link (even one planted an
// instant before) can redirect. Only an entry that is there already, and is
// a regular file of its own, is opened again and emptied, and only when it
// is still the file that was looked at.
std::uint16_t Dos::CreateFile(const std::string& name, std::uint16_t& handle) {
  // Ordinary attributes: the host's 0666 less the umask.
  const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | kFileFlags, 0666);
  if (fd >= 0) {
    handle = AddFile(fd);
    return 0;
  }
  if (errno != EEXIST) return ErrorFromErrno(errno, false);
  struct stat status;
  if (const std::uint16_t error = Entry(name, status)) return error;
  if (!S_ISREG(status.st_mode) || ReadOnly(status) || status.st_nlink > 1) return kAccessDenied;
  const int existing = ::open(name.c_str(), O_WRONLY | kFileFlags);
  if (existing < 0) {
    // A link or a FIFO put there meanwhile.
    if (errno == ELOOP || errno == ENXIO) return kAccessDenied;
    return ErrorFromErrno(errno, false);
  }
  struct stat opened;
  std::uint16_t error = 0;
  if (::fstat(existing, &opened) != 0 || !S_ISREG(opened.st_mode) || !SameFile(opened, status) || opened.st_nlink > 1) {
    error = kAccessDenied;
  } else if (::ftruncate(existing, 0) != 0) {
    error = ErrorFromErrno(errno, false);
  }
  if (error != 0) {
    ::close(existing);
    return error;
  }
  handle = AddFile(existing);
  return 0;
}

std::uint16_t Dos::Write(std::uint16_t handle, const std::uint8_t* data, std::uint16_t count, std::uint16_t& written) {
  called_ = true;
  lastSite_ = Site::Write;
  errno = 0;
  written = 0;
  std::uint16_t error = InjectedFor(Service::Write);
  const int fd = HostFile(handle);
  if (error != 0) {
  } else if (handle == kStdoutHandle) {
    WriteStdout(reinterpret_cast<const char*>(data), count);
    written = count;
  } else if (fd < 0) {
    error = kInvalidHandle;
  } else if (count == 0) {
    // A write of nothing sets the file's end at the file pointer.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(fd, at) != 0) error = ErrorFromErrno(errno, true);
  } else {
    std::size_t taken = 0;
    while (taken < count) {
      const ssize_t n = ::write(fd, data + taken, count - taken);
      if (n > 0) {
        taken += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // A full disk or a file-size limit: the count taken tells it.
      if (n == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
      error = ErrorFromErrno(errno, true);
      break;
    }
    if (error == 0) written = static_cast<std::uint16_t>(taken);
  }
  NoteFailure(NameOf(handle), error != 0 ? error : written < count ? 101 : 0);
  if (machine_.tracing()) {
    machine_.Trace("dos write " + std::to_string(count) + " -> " +
                   (error ? "err " + std::to_string(error) : std::to_string(written)));
  }
  return error;
}

std::uint16_t Dos::Close(std::uint16_t handle) {
  called_ = true;
  lastSite_ = Site::Close;
  errno = 0;
  std::uint16_t error = InjectedFor(Service::Close);
  const int fd = HostFile(handle);
  if (error != 0) {
  } else if (fd < 0) {
    error = kInvalidHandle;
  } else {
    files_.erase(handle);
    if (::close(fd) != 0 && errno != EINTR) error = ErrorFromErrno(errno, false);
  }
  NoteFailure(NameOf(handle), error);
  names_.erase(handle);
  if (machine_.tracing()) machine_.Trace("dos close -> " + std::to_string(error));
  return error;
}

void Dos::SetStdoutSink(std::function<void(const char*, std::size_t)> sink) { stdoutSink_ = std::move(sink); }

void Dos::WriteStdout(const char* text, std::size_t length) {
  if (machine_.tracing()) machine_.Trace("stdout " + Printable(text, length));
  if (stdoutSink_) {
    stdoutSink_(text, length);
    return;
  }
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(STDOUT_FILENO, text + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

void Dos::FlushTypeAhead() {
  if (machine_.tracing()) machine_.Trace("flush");
  scanCodeKept_ = false;
  machine_.keyboard().FlushBuffer();
}

// DOS's answer to a Ctrl-Break at a console read: the type-ahead goes, "^C"
// and a line break are echoed through the BIOS, and the program ends.
void Dos::CheckBreak() {
  Keyboard& keyboard = machine_.keyboard();
  if (!keyboard.breakPending()) return;
  keyboard.ClearBreak();
  FlushTypeAhead();
  for (const char c : {'^', 'C', '\r', '\n'}) machine_.bios().Teletype(static_cast<std::uint8_t>(c));
  machine_.Exit(255);
}

std::uint8_t Dos::ReadKeyByte() {
  CheckBreak();
  std::uint8_t byte;
  if (scanCodeKept_) {
    scanCodeKept_ = false;
    byte = keptScanCode_;
  } else {
    const std::uint16_t keyWord = machine_.bios().ReadKey();
    CheckBreak();
    byte = static_cast<std::uint8_t>(keyWord);
    const std::uint8_t scanCode = static_cast<std::uint8_t>(keyWord >> 8);
    if (byte == 0x00 || (byte == 0xE0 && scanCode != 0)) {
      byte = 0;
      scanCodeKept_ = true;
      keptScanCode_ = scanCode;
    }
  }
  if (machine_.tracing()) {
    char text[8];
    std::snprintf(text, sizeof text, "key %02X", byte);
    machine_.Trace(text);
  }
  return byte;
}

}  // namespace pc
