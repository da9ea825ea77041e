// The terminal's key decoder on any bytes, cut into reads anywhere: the keys
// are those of one read of them all, and once no byte has come for the
// longest wait, nothing is held. The first byte chooses the cuts.
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "host/terminal/key_decoder.h"

namespace {

std::vector<std::uint16_t> Decode(const std::uint8_t* data, std::size_t size, std::uint32_t cuts) {
  using host::terminal::KeyDecoder;
  KeyDecoder decoder;
  const KeyDecoder::Clock::time_point now{};
  std::vector<std::uint16_t> keys;
  std::size_t at = 0;
  while (at < size) {
    // A small xorshift generator gives the read lengths, 1 to 8 bytes, or
    // the whole rest when `cuts` is 0.
    std::size_t length = size - at;
    if (cuts != 0) {
      cuts ^= cuts << 13;
      cuts ^= cuts >> 17;
      cuts ^= cuts << 5;
      length = std::min<std::size_t>(length, 1 + cuts % 8);
    }
    decoder.Feed(data + at, length, now, keys);
    at += length;
  }
  decoder.Expire(now + KeyDecoder::kSequenceWait, keys);
  FUZZ_CHECK(!decoder.pending());
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint32_t seed = data[0] | 0x100u;
  const std::vector<std::uint16_t> whole = Decode(data + 1, size - 1, 0);
  FUZZ_CHECK(Decode(data + 1, size - 1, seed) == whole);
  FUZZ_CHECK(whole.size() <= size - 1);
  return 0;
}
