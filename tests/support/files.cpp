/*
 * Gives a test a scratch directory tied to the life of an object, and moves whole files to and
 * from strings in binary mode.
 */
#include "files.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace session {

TempDirectory::TempDirectory(const std::string& name) {
  std::string pattern = (std::filesystem::temp_directory_path() / ("zenobra-" + name + "-XXXXXX")).string();
  // mkdtemp replaces the XXXXXX in place, so `pattern` holds the real name only after the call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make the directory " + pattern);
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  if (keep_) return;
  // With an error_code a failed removal does not throw out of the destructor.
  std::error_code ignored;
  // A test may have made files read-only; the directory itself stays writable.
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream file(path, std::ios::binary);
  file << contents;
}

}  // namespace session
