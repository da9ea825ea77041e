#include "host/key_script.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "host/escaped.h"
#include "pc/clock.h"
#include "pc/cp437.h"
#include "pc/key_words.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/scan_codes.h"

namespace host {
namespace {

using pc::KeyWord;
namespace scan = pc::scan;
namespace keys = pc::keys;

struct NamedKey {
  const char* name;
  pc::Key key;
};
constexpr NamedKey kNamedKeys[] = {
    {"enter", keys::kEnter}, {"esc", keys::kEsc},     {"bs", keys::kBackspace}, {"tab", keys::kTab},
    {"up", keys::kUp},       {"down", keys::kDown},   {"left", keys::kLeft},    {"right", keys::kRight},
    {"home", keys::kHome},   {"end", keys::kEnd},     {"pgup", keys::kPgUp},    {"pgdn", keys::kPgDn},
    {"ins", keys::kIns},     {"del", keys::kDel},     {"f1", keys::F(1)},       {"f2", keys::F(2)},
    {"f3", keys::F(3)},      {"f4", keys::F(4)},      {"f5", keys::F(5)},       {"f6", keys::F(6)},
    {"f7", keys::F(7)},      {"f8", keys::F(8)},      {"f9", keys::F(9)},       {"f10", keys::F(10)},
    {"f11", keys::F(11)},    {"f12", keys::F(12)},
};

struct ModifierPrefix {
  const char* text;
  unsigned modifier;
};
constexpr ModifierPrefix kModifierPrefixes[] = {{"shift-", pc::kShift}, {"ctrl-", pc::kCtrl}, {"alt-", pc::kAlt}};

// The message names what was wrong, cut short where a token runs long.
[[noreturn]] void Refuse(const std::string& what) {
  constexpr std::size_t kLongest = 200;
  throw KeyScriptError("key script: " + Escaped(what.size() > kLongest ? what.substr(0, kLongest) + "..." : what));
}

bool ParseHexByte(const std::string& digits, std::uint8_t& value) {
  if (digits.size() != 2 || !std::isxdigit(static_cast<unsigned char>(digits[0])) ||
      !std::isxdigit(static_cast<unsigned char>(digits[1]))) {
    return false;
  }
  value = static_cast<std::uint8_t>(std::stoul(digits, nullptr, 16));
  return true;
}

// A frame count of at most kMaxScriptFrames; false when `digits` is no
// decimal number, a refusal when it is too large.
bool ParseFrames(const std::string& digits, const std::string& token, std::uint32_t& value) {
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  const std::size_t significant = std::min(digits.find_first_not_of('0'), digits.size());
  if (digits.size() - significant > 6 || std::stoul(digits) > kMaxScriptFrames) {
    Refuse(token + ": at most " + std::to_string(kMaxScriptFrames) + " frames");
  }
  value = static_cast<std::uint32_t>(std::stoul(digits));
  return true;
}

std::string CodePointName(std::uint32_t codePoint) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
  return name;
}

// A key with modifier prefixes in any order before it: a key's name, or a
// single character (lt for '<') as the US layout types it. False when
// `name` is neither; a combination the PC gives no key word for is refused.
bool ParseKey(std::string name, const std::string& token, std::uint16_t& word) {
  unsigned modifiers = 0;
  for (bool more = true; more;) {
    more = false;
    for (const ModifierPrefix& prefix : kModifierPrefixes) {
      const std::size_t length = std::strlen(prefix.text);
      if (name.size() > length && name.compare(0, length, prefix.text) == 0) {
        if (modifiers & prefix.modifier) Refuse(token + " names " + prefix.text + " twice");
        modifiers |= prefix.modifier;
        name.erase(0, length);
        more = true;
      }
    }
  }
  std::optional<std::uint16_t> keyWord;
  const auto named = std::find_if(std::begin(kNamedKeys), std::end(kNamedKeys),
                                  [&](const NamedKey& key) { return name == key.name; });
  if (named != std::end(kNamedKeys)) {
    keyWord = pc::KeyWordOf(named->key, modifiers);
  } else if (name == "lt") {
    keyWord = pc::CharacterKeyWord('<', modifiers);
  } else if (modifiers != 0 && name.size() == 1 && name[0] >= 0x20 && name[0] < 0x7F) {
    keyWord = pc::CharacterKeyWord(static_cast<std::uint8_t>(name[0]), modifiers);
  } else {
    return false;
  }
  if (!keyWord) Refuse(token + ": the PC's keyboard gives no key word for it");
  word = *keyWord;
  return true;
}

// An upper bound for the keys of `text`, found in one quick look: each token
// and each character outside tokens, so that the keys are stored once, with
// no room to spare but one for each <wait:N>.
std::size_t KeysAtMost(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == '<') {
      ++count;
      at = std::min(text.find('>', at), text.size());
    } else if (c != '\n' && c != '\r' && (c & 0xC0) != 0x80) {
      ++count;
    }
  }
  return count;
}

}  // namespace

KeyScript ParseKeyScript(const std::string& text) {
  if (text.size() > kMaxKeyScriptBytes) {
    Refuse(std::to_string(text.size()) + " bytes, more than the " + std::to_string(kMaxKeyScriptBytes) +
           " a script may have");
  }
  KeyScript script;
  script.keys.reserve(KeysAtMost(text));
  std::optional<std::uint32_t> wait;
  std::string waitToken;
  std::uint64_t waited = 0;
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
      if (codePoint < 0x20 || codePoint == 0x7F) {
        Refuse("control character " + CodePointName(codePoint) + " (write it as <xHH> or by name)");
      }
      const std::optional<std::uint16_t> word = pc::TextKeyWord(codePoint);
      if (!word) {
        const int code = pc::UnicodeToCp437(codePoint);
        if (code >= 0) {
          char hex[9];
          std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(code));
          Refuse("'" + text.substr(at, used) + "' (" + CodePointName(codePoint) + ") shows control code " + hex +
                 "h, which text never types (write it as <x" + hex + ">)");
        }
        Refuse("'" + text.substr(at, used) + "' (" + CodePointName(codePoint) + ") has no code page 437 character");
      }
      at += used;
      add({ScriptKey::Kind::Key, *word, {}});
      continue;
    }
    const std::size_t tokenStart = at;
    const std::size_t close = text.find('>', at);
    if (close == std::string::npos) Refuse("'" + text.substr(at) + "' has no closing '>' (a literal '<' is <lt>)");
    const std::string token = text.substr(at, close + 1 - at);
    std::string name = text.substr(at + 1, close - at - 1);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
    at = close + 1;

    std::uint8_t byte;
    std::uint32_t frames;
    std::uint16_t word;
    if (name == "ctrl-break") {
      add({ScriptKey::Kind::CtrlBreak, 0, {}});
    } else if (ParseKey(name, token, word)) {
      add({ScriptKey::Kind::Key, word, {}});
    } else if (name.size() == 3 && name[0] == 'x' && ParseHexByte(name.substr(1), byte)) {
      if (byte == 0) Refuse(token + ": a zero byte starts an extended key; write <ext:HH>");
      add({ScriptKey::Kind::Key, *pc::CharacterKeyWord(byte), {}});
    } else if (name.rfind("ext:", 0) == 0 && ParseHexByte(name.substr(4), byte)) {
      add({ScriptKey::Kind::Key, KeyWord(byte, 0), {}});
    } else if (name.rfind("wait:", 0) == 0 && ParseFrames(name.substr(5), token, frames)) {
      if (wait) Refuse(token + " follows " + waitToken + " with no key between them");
      waited += frames;
      if (waited > kMaxScriptWaitedFrames) {
        Refuse(token + ": the waits add up to more than " + std::to_string(kMaxScriptWaitedFrames) +
               " frames (about 4 hours)");
      }
      wait = frames;
      waitToken = token;
    } else if (name.rfind("held:", 0) == 0 && ParseFrames(name.substr(5), token, frames)) {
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

std::uint64_t KeyScriptPlayer::NextBusyFrame(std::uint64_t frame) const {
  std::uint64_t busy = ~std::uint64_t{0};
  if (held_) busy = std::max(script_.heldUntil, frame + 1);
  if (!usedUp() && script_.keys[next_].waitFrames) busy = std::min(busy, std::max(DueFrame(), frame + 1));
  return busy;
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

}  // namespace host
