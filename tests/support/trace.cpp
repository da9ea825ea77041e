#include "trace.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace session {
namespace {

struct PortAccess {
  bool out;
  unsigned port;
  unsigned value;
};

bool ParsePortAccess(const std::string& text, PortAccess& access) {
  char direction[4];
  if (std::sscanf(text.c_str(), "%3s %4X %2X", direction, &access.port, &access.value) != 3) return false;
  access.out = std::string(direction) == "out";
  return access.out || std::string(direction) == "in";
}

// DAC accesses of one direction: an index port, then data port 3C9h.
std::vector<DacAccess> DacAccesses(const std::vector<Event>& events, unsigned indexPort, bool out) {
  std::vector<DacAccess> accesses;
  int index = -1;
  int step = 0;
  int levels[3] = {};
  for (std::size_t i = 0; i < events.size(); ++i) {
    PortAccess access;
    if (!ParsePortAccess(events[i].text, access)) continue;
    if (access.out && (access.port == 0x3C7 || access.port == 0x3C8)) {
      index = access.port == indexPort ? static_cast<int>(access.value) : -1;
      step = 0;
    } else if (access.port == 0x3C9 && access.out == out && index >= 0) {
      levels[step++] = static_cast<int>(access.value);
      if (step == 3) {
        accesses.push_back({events[i].frame, index, levels[0], levels[1], levels[2], i});
        index = (index + 1) & 0xFF;
        step = 0;
      }
    }
  }
  return accesses;
}

}  // namespace

Trace Trace::Parse(const std::string& text) {
  Trace trace;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) throw std::runtime_error("trace line without event: " + line);
    trace.events.push_back({std::stoull(line.substr(0, space)), line.substr(space + 1)});
  }
  return trace;
}

Trace Trace::Read(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("no trace " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return Parse(text.str());
}

std::vector<ViewStep> Trace::ViewSteps() const {
  std::vector<ViewStep> steps;
  unsigned crtcIndex = 0;
  unsigned address = 0;
  std::uint64_t addressFrame = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    PortAccess access;
    if (!ParsePortAccess(events[i].text, access) || !access.out) continue;
    if (access.port == 0x3D4) {
      crtcIndex = access.value;
    } else if (access.port == 0x3D5) {
      if (crtcIndex == 0x0C) {
        address = access.value << 8 | (address & 0xFF);
        addressFrame = events[i].frame;
      } else if (crtcIndex == 0x0D) {
        address = (address & 0xFF00) | access.value;
      } else if (crtcIndex == 0x08) {
        steps.push_back({addressFrame, events[i].frame, address / 80 * 16 + (access.value & 0x0F), i});
      }
    }
  }
  return steps;
}

std::vector<DacAccess> Trace::DacWrites() const { return DacAccesses(events, 0x3C8, true); }

std::vector<DacAccess> Trace::DacReads() const { return DacAccesses(events, 0x3C7, false); }

std::vector<std::size_t> Trace::Find(const std::string& prefix) const {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].text.compare(0, prefix.size(), prefix) == 0) found.push_back(i);
  }
  return found;
}

std::vector<int> Trace::KeyBytes() const {
  std::vector<int> bytes;
  for (std::size_t i : Find("key ")) bytes.push_back(std::stoi(events[i].text.substr(4), nullptr, 16));
  return bytes;
}

}  // namespace session
