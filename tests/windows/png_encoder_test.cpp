// zenobra.exe's PNG encoder writes the files libpng writes on Linux, byte
// for byte, so that the two runners' pictures compare as files.
#include "host/windows/png_encoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "files.h"
#include "host/headless/png_file.h"

namespace host::windows {
namespace {

TEST(PngEncoder, WritesWhatLibpngWrites) {
  constexpr int kWidth = 720, kHeight = 400;
  std::mt19937 random(7);
  const struct {
    const char* name;
    std::uint32_t (*dot)(int x, int y, std::mt19937& random);
  } kPictures[] = {
      {"black", [](int, int, std::mt19937&) { return 0u; }},
      {"the VGA's 16 colours in cells",
       [](int x, int y, std::mt19937&) {
         static const std::uint32_t kColours[] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                                  0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                                  0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
         return kColours[(x / 9 + y / 16 * 3) % 16];
       }},
      {"gradients", [](int x, int y, std::mt19937&) { return std::uint32_t(x % 256 << 16 | y % 256 << 8 | (x + y) % 256); }},
      {"noise", [](int, int, std::mt19937& r) { return std::uint32_t(r() & 0xFFFFFF); }},
  };
  session::TempDirectory directory("png");
  for (const auto& picture : kPictures) {
    SCOPED_TRACE(picture.name);
    std::vector<std::uint32_t> dots(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) dots[y * kWidth + x] = picture.dot(x, y, random);
    }
    const std::string path = directory.File("libpng.png");
    headless::WritePng(path, dots.data(), kWidth, kHeight);
    const std::string encoded = EncodePng(dots.data(), kWidth, kHeight);
    const std::string written = session::ReadFile(path);
    EXPECT_EQ(encoded.size(), written.size());
    EXPECT_TRUE(encoded == written);
  }
}

}  // namespace
}  // namespace host::windows
