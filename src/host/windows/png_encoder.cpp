#include "host/windows/png_encoder.h"

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace host::windows {
namespace {

constexpr std::size_t kIdatBytes = 8192;  // libpng's PNG_ZBUF_SIZE
constexpr int kBytesPerDot = 3;

void PutBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

void PutChunk(std::string& out, const char (&type)[5], const std::uint8_t* data, std::size_t size) {
  PutBigEndian(out, static_cast<std::uint32_t>(size));
  const std::size_t start = out.size();
  out.append(type, 4);
  out.append(reinterpret_cast<const char*>(data), size);
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(size + 4));
  PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

// A filtered byte's weight in libpng's choice: its distance from zero as a
// signed byte.
std::size_t Weight(std::uint8_t value) { return value < 128 ? value : 256 - value; }

std::uint8_t Paeth(int left, int up, int upLeft) {
  const int estimate = left + up - upLeft;
  const int toLeft = std::abs(estimate - left), toUp = std::abs(estimate - up), toUpLeft = std::abs(estimate - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<std::uint8_t>(left);
  return static_cast<std::uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// The row filtered each of the five ways (the filter's number first), and
// the one libpng would choose.
const std::vector<std::uint8_t>& BestFiltered(const std::vector<std::uint8_t>& row,
                                              const std::vector<std::uint8_t>& previous,
                                              std::array<std::vector<std::uint8_t>, 5>& tried) {
  const std::size_t size = row.size();
  std::size_t best = 0, bestWeight = 0;
  for (std::size_t filter = 0; filter < tried.size(); ++filter) {
    std::vector<std::uint8_t>& out = tried[filter];
    out.resize(size + 1);
    out[0] = static_cast<std::uint8_t>(filter);
    std::size_t weight = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const int left = i >= kBytesPerDot ? row[i - kBytesPerDot] : 0;
      const int up = previous[i];
      const int upLeft = i >= kBytesPerDot ? previous[i - kBytesPerDot] : 0;
      int predicted = 0;
      switch (filter) {
        case 1: predicted = left; break;
        case 2: predicted = up; break;
        case 3: predicted = (left + up) >> 1; break;
        case 4: predicted = Paeth(left, up, upLeft); break;
      }
      out[i + 1] = static_cast<std::uint8_t>(row[i] - predicted);
      weight += Weight(out[i + 1]);
    }
    if (filter == 0 || weight < bestWeight) {
      best = filter;
      bestWeight = weight;
    }
  }
  return tried[best];
}

}  // namespace

std::string EncodePng(const std::uint32_t* pixels, int width, int height) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  PutBigEndian(header, static_cast<std::uint32_t>(width));
  PutBigEndian(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, adaptive filters, not interlaced
  PutChunk(png, "IHDR", reinterpret_cast<const std::uint8_t*>(header.data()), header.size());

  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_FILTERED) != Z_OK) {
    throw std::runtime_error("out of memory for the PNG writer");
  }
  std::vector<std::uint8_t> idat(kIdatBytes);
  stream.next_out = idat.data();
  stream.avail_out = static_cast<uInt>(idat.size());
  // Deflates `data` (all of it, or to the end with Z_FINISH), writing a
  // chunk each time the buffer is full.
  auto deflateInto = [&](const std::uint8_t* data, std::size_t size, int flush) {
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    for (;;) {
      const int result = deflate(&stream, flush);
      if (stream.avail_out == 0) {
        PutChunk(png, "IDAT", idat.data(), idat.size());
        stream.next_out = idat.data();
        stream.avail_out = static_cast<uInt>(idat.size());
        continue;
      }
      if (flush == Z_FINISH ? result == Z_STREAM_END : stream.avail_in == 0) break;
    }
  };
  const std::size_t rowBytes = static_cast<std::size_t>(width) * kBytesPerDot;
  std::vector<std::uint8_t> row(rowBytes), previous(rowBytes, 0);
  std::array<std::vector<std::uint8_t>, 5> tried;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* dot = pixels + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      row[x * 3] = static_cast<std::uint8_t>(dot[x] >> 16);
      row[x * 3 + 1] = static_cast<std::uint8_t>(dot[x] >> 8);
      row[x * 3 + 2] = static_cast<std::uint8_t>(dot[x]);
    }
    const std::vector<std::uint8_t>& filtered = BestFiltered(row, previous, tried);
    deflateInto(filtered.data(), filtered.size(), Z_NO_FLUSH);
    previous.swap(row);
  }
  deflateInto(nullptr, 0, Z_FINISH);
  if (stream.avail_out < idat.size()) PutChunk(png, "IDAT", idat.data(), idat.size() - stream.avail_out);
  deflateEnd(&stream);
  PutChunk(png, "IEND", nullptr, 0);
  return png;
}

}  // namespace host::windows
