// DOS's files on a POSIX file system: entries of the current directory
// under the names the program gives (Linux, and the web page's virtual file
// system under Emscripten).
#pragma once

#include <memory>
#include <string>

#include "pc/file_system.h"

namespace host {

class PosixFileSystem final : public pc::FileSystem {
 public:
  pc::FileOutcome Open(const std::string& name, std::unique_ptr<pc::HostFile>& file) override;
  pc::FileOutcome Create(const std::string& name, std::unique_ptr<pc::HostFile>& file) override;
  pc::FileOutcome Delete(const std::string& name) override;
  std::string ReasonFor(std::uint16_t error) const override;

  // The one table from the host's errno values to DOS error numbers;
  // `writing` tells a write fault (160) from a general failure (162) for EIO.
  static std::uint16_t ErrorFromErrno(int hostErrno, bool writing);
};

}  // namespace host
