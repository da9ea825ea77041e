#include "host/option_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "host/escaped.h"

namespace host {

std::string ReadRegularFile(const std::string& option, const std::string& path, std::size_t limit,
                            const std::string& limitText) {
  auto refuse = [&](const std::string& why) { throw std::runtime_error(option + " " + Escaped(path) + ": " + why); };
  // Not blocking: a FIFO must not hold the open up before it is refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) refuse(std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat status;
  if (::fstat(fd, &status) != 0) refuse(std::strerror(errno));
  if (S_ISDIR(status.st_mode)) refuse("is a directory");
  if (!S_ISREG(status.st_mode)) refuse("is not a regular file");
  const std::string tooLong = "longer than the " + std::to_string(limit) + " bytes " + limitText;
  if (static_cast<std::uint64_t>(status.st_size) > limit) refuse(tooLong);
  // Room for one byte more than the file had, to see that it ends there
  // (or has grown meanwhile: at most to one byte past the limit).
  std::string bytes(static_cast<std::size_t>(status.st_size) + 1, '\0');
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (got > limit) break;
      bytes.resize(std::min(limit + 1, 2 * got));
    }
    const ssize_t n = ::read(fd, &bytes[got], bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) refuse(std::strerror(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > limit) refuse(tooLong);
  bytes.resize(got);
  return bytes;
}

// Opened without waiting: a FIFO that nothing reads yet is refused rather
// than waited on (one with a reader, such as a shell's >(...), is taken).
FILE* OpenOutputFile(const std::string& option, const std::string& path) {
  auto refuse = [&](const std::string& why) { throw std::runtime_error(option + " " + Escaped(path) + ": " + why); };
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) refuse(errno == ENXIO ? "a FIFO that nothing reads" : std::strerror(errno));
  const int flags = ::fcntl(fd, F_GETFL);
  FILE* file = flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ? nullptr : ::fdopen(fd, "wb");
  if (!file) {
    const int error = errno;
    ::close(fd);
    refuse(std::strerror(error));
  }
  return file;
}

}  // namespace host
