// BIOS key words as a test's failure message shows them: " 1C0D 011B", or
// " (none)".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline std::string KeyWordsText(const std::vector<std::uint16_t>& words) {
  std::string text;
  for (std::uint16_t word : words) {
    char hex[8];
    std::snprintf(hex, sizeof hex, " %04X", word);
    text += hex;
  }
  return text.empty() ? " (none)" : text;
}
