// DOS's files on a Windows file system (NTFS, FAT): entries of the current
// folder under the names the program gives.
#pragma once

#include <memory>
#include <string>

#include "pc/file_system.h"

namespace host {

class WindowsFileSystem final : public pc::FileSystem {
 public:
  pc::FileOutcome Open(const std::string& name, std::unique_ptr<pc::HostFile>& file) override;
  pc::FileOutcome Create(const std::string& name, std::unique_ptr<pc::HostFile>& file) override;
  pc::FileOutcome Delete(const std::string& name) override;
  std::string ReasonFor(std::uint16_t error) const override;

  // The one table from Windows' error codes (GetLastError) to DOS error
  // numbers; `writing` tells a write fault (160) from a general failure (162).
  static std::uint16_t ErrorFromWin32(unsigned long win32Error, bool writing);
  // Windows' own words for `win32Error`, without the line end.
  static std::string Win32Reason(unsigned long win32Error);
};

}  // namespace host
