#include "linux/key_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/cp437.h"
#include "pc/machine.h"

namespace zenobra {
namespace {

constexpr std::uint8_t kEnterMake = 0x1C;
constexpr std::uint8_t kEnterBreak = 0x9C;

// Scan codes of set 1 for the characters of a US keyboard, unshifted and
// shifted, by the key's position.
struct KeyRow {
  std::uint8_t firstScan;
  const char* plain;
  const char* shifted;
};
constexpr KeyRow kKeyRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

std::array<std::uint16_t, 256> BuildKeyWords() {
  std::array<std::uint16_t, 256> words{};
  for (int byte = 0; byte < 256; ++byte) words[byte] = static_cast<std::uint16_t>(byte);
  auto put = [&](std::uint8_t character, std::uint8_t scan) {
    words[character] = static_cast<std::uint16_t>(scan << 8 | character);
  };
  for (const KeyRow& row : kKeyRows) {
    for (int i = 0; row.plain[i] != '\0'; ++i) {
      const auto scan = static_cast<std::uint8_t>(row.firstScan + i);
      put(static_cast<std::uint8_t>(row.plain[i]), scan);
      put(static_cast<std::uint8_t>(row.shifted[i]), scan);
      if (row.plain[i] >= 'a' && row.plain[i] <= 'z') put(static_cast<std::uint8_t>(row.plain[i] - 'a' + 1), scan);
    }
  }
  put(' ', 0x39);
  put(0x08, 0x0E);  // Backspace
  put(0x7F, 0x0E);  // Ctrl-Backspace
  put(0x09, 0x0F);  // Tab
  put(0x0D, 0x1C);  // Enter
  put(0x0A, 0x1C);  // Ctrl-Enter
  put(0x1B, 0x01);  // Esc
  return words;
}

const std::array<std::uint16_t, 256> kKeyWords = BuildKeyWords();

struct NamedKey {
  const char* name;
  std::uint16_t keyWord;
};
constexpr NamedKey kNamedKeys[] = {
    {"enter", 0x1C0D}, {"esc", 0x011B},  {"bs", 0x0E08},   {"tab", 0x0F09},  {"lt", 0x333C},
    {"up", 0x4800},    {"down", 0x5000}, {"left", 0x4B00}, {"right", 0x4D00}, {"home", 0x4700},
    {"end", 0x4F00},   {"pgup", 0x4900}, {"pgdn", 0x5100}, {"ins", 0x5200},  {"del", 0x5300},
    {"f1", 0x3B00},    {"f2", 0x3C00},   {"f3", 0x3D00},   {"f4", 0x3E00},   {"f5", 0x3F00},
    {"f6", 0x4000},    {"f7", 0x4100},   {"f8", 0x4200},   {"f9", 0x4300},   {"f10", 0x4400},
};

[[noreturn]] void Refuse(const std::string& what) { throw KeyScriptError("key script: " + what); }

bool ParseHexByte(const std::string& digits, std::uint8_t& value) {
  if (digits.size() != 2 || !std::isxdigit(static_cast<unsigned char>(digits[0])) ||
      !std::isxdigit(static_cast<unsigned char>(digits[1]))) {
    return false;
  }
  value = static_cast<std::uint8_t>(std::stoul(digits, nullptr, 16));
  return true;
}

bool ParseFrames(const std::string& digits, std::uint64_t& value) {
  if (digits.empty() || digits.size() > 9 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  value = std::stoull(digits);
  return true;
}

// Decodes one UTF-8 character at text[at], advancing `at`; -1 when malformed.
long DecodeUtf8(const std::string& text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  int extra;
  long codePoint;
  if (lead < 0x80) {
    extra = 0, codePoint = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, codePoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, codePoint = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, codePoint = lead & 0x07;
  } else {
    return -1;
  }
  if (at + extra >= text.size()) return -1;
  for (int i = 1; i <= extra; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return -1;
    codePoint = codePoint << 6 | (next & 0x3F);
  }
  static constexpr long kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (codePoint < kSmallest[extra] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return -1;
  at += 1 + extra;
  return codePoint;
}

std::string CodePointName(long codePoint) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04lX", codePoint);
  return name;
}

}  // namespace

std::uint16_t KeyWordOfByte(std::uint8_t byte) { return kKeyWords[byte]; }

KeyScript ParseKeyScript(const std::string& text) {
  KeyScript script;
  std::optional<std::uint64_t> wait;
  std::string waitToken;
  auto add = [&](ScriptKey key) {
    key.waitFrames = wait;
    wait.reset();
    script.keys.push_back(key);
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '\n' || c == '\r') {
      ++at;
      continue;
    }
    if (c != '<') {
      const std::size_t start = at;
      const long codePoint = DecodeUtf8(text, at);
      if (codePoint < 0) Refuse("malformed UTF-8 at byte " + std::to_string(start));
      const std::string character = text.substr(start, at - start);
      if (codePoint < 0x20 || codePoint == 0x7F) {
        Refuse("control character " + CodePointName(codePoint) + " (write it as <xHH> or by name)");
      }
      const int byte = pc::UnicodeToCp437(static_cast<std::uint32_t>(codePoint));
      if (byte < 0) Refuse("'" + character + "' (" + CodePointName(codePoint) + ") has no code page 437 character");
      add({ScriptKey::Kind::Key, KeyWordOfByte(static_cast<std::uint8_t>(byte)), {}});
      continue;
    }
    const std::size_t tokenStart = at;
    const std::size_t close = text.find('>', at);
    if (close == std::string::npos) Refuse("'" + text.substr(at) + "' has no closing '>' (a literal '<' is <lt>)");
    const std::string token = text.substr(at, close + 1 - at);
    std::string name = text.substr(at + 1, close - at - 1);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
    at = close + 1;

    const auto named = std::find_if(std::begin(kNamedKeys), std::end(kNamedKeys),
                                     [&](const NamedKey& key) { return name == key.name; });
    std::uint8_t byte;
    std::uint64_t frames;
    if (named != std::end(kNamedKeys)) {
      add({ScriptKey::Kind::Key, named->keyWord, {}});
    } else if (name == "ctrl-break") {
      add({ScriptKey::Kind::CtrlBreak, 0, {}});
    } else if (name.size() == 3 && name[0] == 'x' && ParseHexByte(name.substr(1), byte)) {
      if (byte == 0) Refuse(token + ": a zero byte starts an extended key; write <ext:HH>");
      add({ScriptKey::Kind::Key, KeyWordOfByte(byte), {}});
    } else if (name.rfind("ext:", 0) == 0 && ParseHexByte(name.substr(4), byte)) {
      add({ScriptKey::Kind::Key, static_cast<std::uint16_t>(byte << 8), {}});
    } else if (name.rfind("wait:", 0) == 0 && ParseFrames(name.substr(5), frames)) {
      if (wait) Refuse(token + " follows " + waitToken + " with no key between them");
      wait = frames;
      waitToken = token;
    } else if (name.rfind("held:", 0) == 0 && ParseFrames(name.substr(5), frames)) {
      if (text.find_first_not_of("\r\n") != tokenStart) {
        Refuse(token + " is only allowed first in the script");
      }
      script.heldUntil = frames;
    } else {
      Refuse("unknown token " + token);
    }
  }
  if (wait) Refuse(waitToken + " at the end is not followed by a key");
  return script;
}

void KeyScriptPlayer::Start(pc::Machine& machine) {
  if (script_.heldUntil > 0) {
    machine.keyboard().SetDataPort(kEnterMake);
    held_ = true;
  }
  TypeDue(machine, 0);
}

void KeyScriptPlayer::RetraceStarted(pc::Machine& machine, std::uint64_t frame) {
  if (held_ && frame >= script_.heldUntil) {
    machine.keyboard().SetDataPort(kEnterBreak);
    held_ = false;
  }
  TypeDue(machine, frame);
}

bool KeyScriptPlayer::KeyboardIdle(pc::Machine& machine) {
  if (usedUp()) return false;
  if (!script_.keys[next_].waitFrames) {
    TypeNext(machine, machine.frame());
    TypeDue(machine, machine.frame());
    return true;
  }
  const std::uint64_t due = DueFrame();
  if (due <= machine.frame()) {
    TypeDue(machine, machine.frame());
  } else {
    // Type-ahead scheduled for a later frame: let time run on to it. The
    // retrace that starts that frame types it.
    machine.AdvanceTo(pc::RetraceStart(due));
    if (machine.frame() < due) machine.AdvanceTo(pc::RetraceStart(due) + 1);
  }
  return true;
}

void KeyScriptPlayer::TypeNext(pc::Machine& machine, std::uint64_t frame) {
  const ScriptKey& key = script_.keys[next_++];
  if (key.kind == ScriptKey::Kind::CtrlBreak) {
    machine.keyboard().CtrlBreak();
  } else {
    machine.keyboard().Type(key.keyWord);
  }
  lastTyped_ = frame;
}

// Types every scheduled key whose frame has come, in order; a key typed on
// demand ends the run of scheduled ones.
void KeyScriptPlayer::TypeDue(pc::Machine& machine, std::uint64_t frame) {
  while (!usedUp() && script_.keys[next_].waitFrames && DueFrame() <= frame) TypeNext(machine, frame);
}

}  // namespace zenobra
