// The colour and attribute sequences (SGR, CSI ... m) a terminal was sent,
// for the tests of what each kind of terminal may be given.
#pragma once

#include <cstddef>
#include <set>
#include <string>

namespace host::terminal {

// Every parameter of every SGR sequence in `bytes`; an SGR without
// parameters (CSI m) counts as 0.
inline std::set<int> SgrParameters(const std::string& bytes) {
  std::set<int> parameters;
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] != '\x1b' || bytes[i + 1] != '[') continue;
    std::size_t end = i + 2;
    while (end < bytes.size() && (bytes[end] >= '0' && bytes[end] <= ';')) ++end;
    if (end >= bytes.size() || bytes[end] != 'm') continue;
    int value = 0;
    for (std::size_t at = i + 2; at <= end; ++at) {
      if (at == end || bytes[at] == ';') {
        parameters.insert(value);
        value = 0;
      } else {
        value = value * 10 + (bytes[at] - '0');
      }
    }
    i = end;
  }
  return parameters;
}

// The parameters of `used` that `allowed` lacks, as text ("" when none).
inline std::string NotAllowed(const std::set<int>& used, const std::set<int>& allowed) {
  std::string out;
  for (const int p : used) {
    if (allowed.count(p) == 0) out += std::to_string(p) + " ";
  }
  return out;
}

// The SGR parameters of the ANSI colours: 8 foregrounds and backgrounds,
// and the 8 bright ones of each.
inline std::set<int> AnsiColours(bool bright) {
  std::set<int> colours;
  for (int i = 0; i < 8; ++i) {
    colours.insert(30 + i);
    colours.insert(40 + i);
    if (bright) {
      colours.insert(90 + i);
      colours.insert(100 + i);
    }
  }
  return colours;
}

}  // namespace host::terminal
