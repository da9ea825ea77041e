// pc::DecodeUtf8 against a strict reference written from the table of
// well-formed byte sequences (Unicode 15, table 3-7), and the encoder back.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "pc/cp437.h"

namespace {

struct Form {
  std::uint8_t low[4], high[4];
  int length;
};
// Each well-formed sequence: the range of every byte.
constexpr Form kForms[] = {
    {{0x00}, {0x7F}, 1},
    {{0xC2, 0x80}, {0xDF, 0xBF}, 2},
    {{0xE0, 0xA0, 0x80}, {0xE0, 0xBF, 0xBF}, 3},
    {{0xE1, 0x80, 0x80}, {0xEC, 0xBF, 0xBF}, 3},
    {{0xED, 0x80, 0x80}, {0xED, 0x9F, 0xBF}, 3},
    {{0xEE, 0x80, 0x80}, {0xEF, 0xBF, 0xBF}, 3},
    {{0xF0, 0x90, 0x80, 0x80}, {0xF0, 0xBF, 0xBF, 0xBF}, 4},
    {{0xF1, 0x80, 0x80, 0x80}, {0xF3, 0xBF, 0xBF, 0xBF}, 4},
    {{0xF4, 0x80, 0x80, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF}, 4},
};

// The reference: Character with its length, Short when the bytes there are
// a proper beginning of a well-formed sequence, else Invalid.
pc::Utf8 Reference(const std::uint8_t* data, std::size_t size, std::size_t& used) {
  for (const Form& form : kForms) {
    if (data[0] < form.low[0] || data[0] > form.high[0]) continue;
    for (int i = 1; i < form.length; ++i) {
      if (static_cast<std::size_t>(i) >= size) return pc::Utf8::Short;
      if (data[i] < form.low[i] || data[i] > form.high[i]) return pc::Utf8::Invalid;
    }
    used = static_cast<std::size_t>(form.length);
    return pc::Utf8::Character;
  }
  return pc::Utf8::Invalid;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (std::size_t at = 0; at < size; ++at) {
    std::size_t used = 0, expectedUsed = 0;
    std::uint32_t codePoint = 0;
    const pc::Utf8 got = pc::DecodeUtf8(data + at, size - at, used, codePoint);
    const pc::Utf8 expected = Reference(data + at, size - at, expectedUsed);
    FUZZ_CHECK(got == expected);
    if (got == pc::Utf8::Character) {
      FUZZ_CHECK(used == expectedUsed);
      std::string encoded;
      pc::AppendUtf8(codePoint, encoded);
      FUZZ_CHECK(encoded == std::string(reinterpret_cast<const char*>(data + at), used));
    } else {
      FUZZ_CHECK(used == 1);
    }
  }
  return 0;
}
