#include "host/escaped.h"

#include <cstdint>
#include <cstdio>

#include "pc/cp437.h"

namespace host {

std::string Escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t used = 1;
    std::uint32_t codePoint = bytes[at];
    const bool character = pc::DecodeUtf8(bytes + at, text.size() - at, used, codePoint) == pc::Utf8::Character;
    if (!character) used = 1;
    if (character && codePoint >= 0x20 && codePoint != 0x7F && !(codePoint >= 0x80 && codePoint < 0xA0)) {
      out.append(text, at, used);
    } else if (character && codePoint == '\n') {
      out += "\\n";
    } else if (character && codePoint == '\r') {
      out += "\\r";
    } else if (character && codePoint == '\t') {
      out += "\\t";
    } else {
      for (std::size_t i = 0; i < used; ++i) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02x", bytes[at + i]);
        out += hex;
      }
    }
    at += used;
  }
  return out;
}

}  // namespace host
