// Files for the tests: a directory of their own, and whole files read and
// written.
#pragma once

#include <string>

namespace session {

// A fresh directory zenobra-NAME-XXXXXX under the system's temporary
// directory ($TMPDIR, else /tmp), removed with what it holds when the object
// goes unless kept.
class TempDirectory {
 public:
  explicit TempDirectory(const std::string& name = "test");
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Keep() { keep_ = true; }

 private:
  std::string path_;
  bool keep_ = false;
};

// The file's bytes; empty when it is missing.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents);

}  // namespace session
