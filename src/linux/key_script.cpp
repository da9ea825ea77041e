#include "linux/key_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "pc/bios.h"
#include "pc/clock.h"
#include "pc/cp437.h"
#include "pc/machine.h"
#include "pc/scan_codes.h"

namespace zenobra {
namespace {

using pc::KeyWord;
namespace scan = pc::scan;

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
  auto put = [&](std::uint8_t character, std::uint8_t scanCode) {
    words[character] = KeyWord(scanCode, character);
  };
  for (const KeyRow& row : kKeyRows) {
    for (int i = 0; row.plain[i] != '\0'; ++i) {
      const auto scanCode = static_cast<std::uint8_t>(row.firstScan + i);
      put(static_cast<std::uint8_t>(row.plain[i]), scanCode);
      put(static_cast<std::uint8_t>(row.shifted[i]), scanCode);
      if (row.plain[i] >= 'a' && row.plain[i] <= 'z') put(static_cast<std::uint8_t>(row.plain[i] - 'a' + 1), scanCode);
    }
  }
  put(' ', 0x39);
  put(0x08, scan::kBackspace);
  put(0x7F, scan::kBackspace);  // Ctrl-Backspace
  put(0x09, scan::kTab);
  put(0x0D, scan::kEnter);
  put(0x0A, scan::kEnter);  // Ctrl-Enter
  put(0x1B, scan::kEsc);
  return words;
}

const std::array<std::uint16_t, 256> kKeyWords = BuildKeyWords();

struct NamedKey {
  const char* name;
  std::uint16_t keyWord;
};
constexpr NamedKey kNamedKeys[] = {
    {"enter", KeyWord(scan::kEnter, 0x0D)},
    {"esc", KeyWord(scan::kEsc, 0x1B)},
    {"bs", KeyWord(scan::kBackspace, 0x08)},
    {"tab", KeyWord(scan::kTab, 0x09)},
    {"lt", 0x333C},  // '<' is Shift with the comma key
    {"up", KeyWord(scan::kUp, 0)},
    {"down", KeyWord(scan::kDown, 0)},
    {"left", KeyWord(scan::kLeft, 0)},
    {"right", KeyWord(scan::kRight, 0)},
    {"home", KeyWord(scan::kHome, 0)},
    {"end", KeyWord(scan::kEnd, 0)},
    {"pgup", KeyWord(scan::kPgUp, 0)},
    {"pgdn", KeyWord(scan::kPgDn, 0)},
    {"ins", KeyWord(scan::kIns, 0)},
    {"del", KeyWord(scan::kDel, 0)},
    {"f1", KeyWord(scan::F(1), 0)},
    {"f2", KeyWord(scan::F(2), 0)},
    {"f3", KeyWord(scan::F(3), 0)},
    {"f4", KeyWord(scan::F(4), 0)},
    {"f5", KeyWord(scan::F(5), 0)},
    {"f6", KeyWord(scan::F(6), 0)},
    {"f7", KeyWord(scan::F(7), 0)},
    {"f8", KeyWord(scan::F(8), 0)},
    {"f9", KeyWord(scan::F(9), 0)},
    {"f10", KeyWord(scan::F(10), 0)},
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

std::string CodePointName(std::uint32_t codePoint) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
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
      std::size_t used;
      std::uint32_t codePoint;
      if (pc::DecodeUtf8(reinterpret_cast<const std::uint8_t*>(text.data()) + at, text.size() - at, used, codePoint) !=
          pc::Utf8::Character) {
        Refuse("malformed UTF-8 at byte " + std::to_string(at));
      }
      const std::string character = text.substr(at, used);
      at += used;
      if (codePoint < 0x20 || codePoint == 0x7F) {
        Refuse("control character " + CodePointName(codePoint) + " (write it as <xHH> or by name)");
      }
      const int byte = pc::UnicodeToCp437(codePoint);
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
      add({ScriptKey::Kind::Key, KeyWord(byte, 0), {}});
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
    machine.keyboard().SetDataPort(scan::kEnter);
    held_ = true;
  }
  TypeDue(machine, 0);
}

void KeyScriptPlayer::RetraceStarted(pc::Machine& machine, std::uint64_t frame) {
  if (held_ && frame >= script_.heldUntil) {
    machine.keyboard().SetDataPort(scan::kEnter | scan::kReleased);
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
