// DOS's files on a POSIX file system.
//
// DOS's read-only attribute is a file whose owner has no write permission:
// DOS refuses to delete or re-create it (error 5) whoever runs the process,
// so the mode bits are checked before the host is asked (root could unlink
// or truncate it).
//
// DOS knows only files and directories. What else a directory may hold is
// mapped so that nothing outside the current directory is ever written and
// no call ever waits:
// - a symbolic link is a directory entry like a file's: opening it sees the
//   entry itself (it opens whether or not its target exists), deleting it
//   removes the link, and no service ever follows one (creation over a link
//   fails with 5 rather than write where it points);
// - a FIFO, a socket or a device is an entry DOS cannot open as a file:
//   every service on it fails at once with 5, without opening it;
// - a file with other hard links is not emptied in place (5): its data
//   belongs to another directory entry as well.
//
// On DOS one program runs at a time; here another process may be writing
// the same file. A created file is held under an advisory lock (flock, on
// the open file) until it is closed, and another process's deletion or
// re-creation of it fails with 5, as DOS with SHARE answers a program that
// asks for a file another one holds in a deny mode (3Ch and 41h return 5,
// access denied): the first file stays whole and the second program says so.
#include "host/files/posix_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {
namespace {

using pc::FileOutcome;

// The errno that stands for each DOS error where the host gave none.
int UsualErrno(std::uint16_t error) {
  switch (error) {
    case pc::kFileNotFound: return ENOENT;
    case pc::kPathNotFound: return ENOTDIR;
    case pc::kTooManyOpenFiles: return EMFILE;
    case pc::kAccessDenied: return EACCES;
    case pc::kInvalidHandle: return EBADF;
    case pc::kInsufficientMemory: return ENOMEM;
    case pc::kFileExists: return EEXIST;
    case pc::kDiskWriteError: return ENOSPC;
    case pc::kCriticalWriteProtected: return EROFS;
    case pc::kCriticalNotReady: return ENXIO;
    default: return EIO;
  }
}

// The outcome of a failed host call, from its errno.
FileOutcome Failed(int hostErrno, bool writing = false) {
  return {PosixFileSystem::ErrorFromErrno(hostErrno, writing), std::strerror(hostErrno)};
}

// A refusal of this file system's own, in the host's usual words for it.
FileOutcome Refused(std::uint16_t error) { return {error, std::strerror(UsualErrno(error))}; }

// Another process holds the file it is writing. (A function, not a constant:
// nothing is allocated before main, where a shortage could not be told.)
FileOutcome HeldElsewhere() { return {pc::kAccessDenied, "Another program is writing it"}; }

bool ReadOnly(const struct stat& status) { return S_ISREG(status.st_mode) && !(status.st_mode & S_IWUSR); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// What the entry `name` is, the entry itself and never what a link points to.
FileOutcome Entry(const std::string& name, struct stat& status) {
  return ::lstat(name.c_str(), &status) == 0 ? FileOutcome{} : Failed(errno);
}

// Opens an entry for looking at only: never follows a link, never opens a
// FIFO or a device (so never waits and has no effect on one).
int OpenEntry(const std::string& name) { return ::open(name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }

// Flags for opening a regular file: no link followed, no wait on a FIFO
// swapped in meanwhile, no terminal taken as the controlling one.
constexpr int kFileFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The lock a writer holds; false when another open file holds it.
bool TakeLock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

// An open host file by its descriptor.
class PosixFile final : public pc::HostFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  FileOutcome Write(const std::uint8_t* data, std::uint16_t count, std::uint16_t& written) override;
  FileOutcome Close() override {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return Failed(errno);
    return {};
  }

 private:
  int fd_;
};

FileOutcome PosixFile::Write(const std::uint8_t* data, std::uint16_t count, std::uint16_t& written) {
  written = 0;
  if (count == 0) {
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(fd_, at) != 0) return Failed(errno, true);
    return {};
  }
  std::size_t taken = 0;
  FileOutcome outcome;
  while (taken < count) {
    const ssize_t n = ::write(fd_, data + taken, count - taken);
    if (n > 0) {
      taken += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A full disk or a file-size limit: the count taken tells it.
    if (n == 0) {
      outcome.reason = std::strerror(ENOSPC);
    } else if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
      outcome.reason = std::strerror(errno);
    } else {
      return Failed(errno, true);
    }
    break;
  }
  written = static_cast<std::uint16_t>(taken);
  return outcome;
}

// The file `fd` as the program's, once it holds the writer's lock and is
// still the entry `name` (another process may have removed or replaced it
// since it was opened).
FileOutcome Held(const std::string& name, int fd, std::unique_ptr<pc::HostFile>& file) {
  std::unique_ptr<PosixFile> held = std::make_unique<PosixFile>(fd);
  if (!TakeLock(fd)) return HeldElsewhere();
  struct stat opened, entry;
  if (::fstat(fd, &opened) != 0 || ::lstat(name.c_str(), &entry) != 0 || !SameFile(opened, entry)) {
    return HeldElsewhere();
  }
  file = std::move(held);
  return {};
}

}  // namespace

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
std::uint16_t PosixFileSystem::ErrorFromErrno(int hostErrno, bool writing) {
  switch (hostErrno) {
    case ENOENT: return pc::kFileNotFound;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: case EINVAL: return pc::kPathNotFound;
    case EMFILE: case ENFILE: return pc::kTooManyOpenFiles;
    case EACCES: case EPERM: case EISDIR: case ETXTBSY: case EBUSY:
    case ENOSPC: case EDQUOT: case EFBIG: return pc::kAccessDenied;
    case EBADF: return pc::kInvalidHandle;
    case ENOMEM: return pc::kInsufficientMemory;
    case EEXIST: return pc::kFileExists;
    case EROFS: return pc::kCriticalWriteProtected;
    case ENXIO: case ENODEV: case ENOMEDIUM: return pc::kCriticalNotReady;
    case EIO: return writing ? pc::kCriticalWriteFault : pc::kCriticalGeneralFailure;
    default: return pc::kCriticalGeneralFailure;
  }
}

std::string PosixFileSystem::ReasonFor(std::uint16_t error) const { return std::strerror(UsualErrno(error)); }

// The entry is looked at before anything is opened: a link is the entry
// itself (its handle can only be closed, which is all the program does with
// it), a regular file is opened for reading, the rest fails.
FileOutcome PosixFileSystem::Open(const std::string& name, std::unique_ptr<pc::HostFile>& file) {
  const int entry = OpenEntry(name);
  if (entry < 0) return Failed(errno);
  std::unique_ptr<PosixFile> opened = std::make_unique<PosixFile>(entry);
  struct stat status;
  if (::fstat(entry, &status) != 0) return Failed(errno);
  if (S_ISLNK(status.st_mode)) {
    file = std::move(opened);
    return {};
  }
  opened.reset();
  if (!S_ISREG(status.st_mode)) return Refused(pc::kAccessDenied);  // a directory, FIFO, socket or device
  const int fd = ::open(name.c_str(), O_RDONLY | kFileFlags);
  if (fd < 0) return Failed(errno);
  opened = std::make_unique<PosixFile>(fd);
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    return Refused(pc::kAccessDenied);  // swapped for something else meanwhile
  }
  file = std::move(opened);
  return {};
}

// A file another process holds under the writer's lock stays; so does one
// this process cannot open at all to look (it cannot be one this program
// writes), which is removed as before.
FileOutcome PosixFileSystem::Delete(const std::string& name) {
  struct stat status;
  if (FileOutcome looked = Entry(name, status); looked.error != 0) return looked;
  if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
    return Refused(pc::kAccessDenied);  // a directory, FIFO, socket or device
  }
  if (ReadOnly(status)) return Refused(pc::kAccessDenied);
  int fd = -1;
  if (S_ISREG(status.st_mode)) {
    fd = ::open(name.c_str(), O_RDONLY | kFileFlags);
    if (fd < 0) fd = ::open(name.c_str(), O_WRONLY | kFileFlags);
  }
  const PosixFile looked(fd);
  struct stat opened;
  if (fd >= 0 && ::fstat(fd, &opened) == 0 && SameFile(opened, status) && !TakeLock(fd)) return HeldElsewhere();
  if (::unlink(name.c_str()) != 0) return Failed(errno);  // a link: the link goes
  return {};
}

// A new file is created exclusively, which no link (even one planted an
// instant before) can redirect. Only an entry that is there already, and is
// a regular file of its own, is opened again and emptied, and only when it
// is still the file that was looked at and no other process holds it.
FileOutcome PosixFileSystem::Create(const std::string& name, std::unique_ptr<pc::HostFile>& file) {
  // Ordinary attributes: the host's 0666 less the umask.
  const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | kFileFlags, 0666);
  if (fd >= 0) return Held(name, fd, file);
  // A missing directory on the way, the current one too (removed while the
  // program runs): DOS's create answers "path not found" there.
  if (errno == ENOENT) return {pc::kPathNotFound, std::strerror(ENOENT)};
  if (errno != EEXIST) return Failed(errno);
  struct stat status;
  if (FileOutcome looked = Entry(name, status); looked.error != 0) return looked;
  if (!S_ISREG(status.st_mode) || ReadOnly(status) || status.st_nlink > 1) return Refused(pc::kAccessDenied);
  const int existing = ::open(name.c_str(), O_WRONLY | kFileFlags);
  if (existing < 0) {
    // A link or a FIFO put there meanwhile.
    if (errno == ELOOP || errno == ENXIO) return Refused(pc::kAccessDenied);
    return Failed(errno);
  }
  std::unique_ptr<pc::HostFile> held;
  if (FileOutcome taken = Held(name, existing, held); taken.error != 0) return taken;
  struct stat opened;
  if (::fstat(existing, &opened) != 0 || !S_ISREG(opened.st_mode) || !SameFile(opened, status) ||
      opened.st_nlink > 1) {
    return Refused(pc::kAccessDenied);
  }
  if (::ftruncate(existing, 0) != 0) return Failed(errno);
  file = std::move(held);
  return {};
}

}  // namespace host
