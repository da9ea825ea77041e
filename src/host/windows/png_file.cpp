// The headless runner's pictures on Windows (png_file.h), by the encoder
// that writes them as libpng does on Linux.
#include "host/headless/png_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "host/escaped.h"
#include "host/windows/png_encoder.h"

namespace host::headless {

void WritePng(const std::string& path, const std::uint32_t* pixels, int width, int height) {
  const std::string png = windows::EncodePng(pixels, width, height);
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) throw std::runtime_error(Escaped(path) + ": " + std::strerror(errno));
  if (std::fwrite(png.data(), 1, png.size(), file.get()) != png.size() || std::fflush(file.get()) != 0) {
    throw std::runtime_error(Escaped(path) + ": " + std::strerror(errno));
  }
}

}  // namespace host::headless
