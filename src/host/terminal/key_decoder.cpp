#include "host/terminal/key_decoder.h"

#include <cstring>

#include "pc/key_words.h"
#include "pc/cp437.h"
#include "pc/scan_codes.h"

namespace host::terminal {
namespace {

namespace keys = pc::keys;

// A key named by the final byte of a CSI or SS3 sequence, with the
// modifiers the final byte itself implies (rxvt's small letters, Shift-Tab).
struct FinalKey {
  char final;
  pc::Key key;
  unsigned mods;
};
constexpr FinalKey kCsiFinals[] = {
    {'A', keys::kUp, 0},   {'B', keys::kDown, 0},     {'C', keys::kRight, 0},       {'D', keys::kLeft, 0},
    {'H', keys::kHome, 0}, {'F', keys::kEnd, 0},      {'P', keys::F(1), 0},         {'Q', keys::F(2), 0},
    {'R', keys::F(3), 0},  {'S', keys::F(4), 0},      {'Z', keys::kTab, pc::kShift}, {'a', keys::kUp, pc::kShift},
    {'b', keys::kDown, pc::kShift}, {'c', keys::kRight, pc::kShift}, {'d', keys::kLeft, pc::kShift},
};
constexpr FinalKey kSs3Finals[] = {
    {'A', keys::kUp, 0},   {'B', keys::kDown, 0},    {'C', keys::kRight, 0},      {'D', keys::kLeft, 0},
    {'H', keys::kHome, 0}, {'F', keys::kEnd, 0},     {'P', keys::F(1), 0},        {'Q', keys::F(2), 0},
    {'R', keys::F(3), 0},  {'S', keys::F(4), 0},     {'M', keys::kEnter, 0},      {'a', keys::kUp, pc::kCtrl},
    {'b', keys::kDown, pc::kCtrl}, {'c', keys::kRight, pc::kCtrl}, {'d', keys::kLeft, pc::kCtrl},
};

// A key named by the number before '~' (VT220, xterm, rxvt, Linux console,
// screen). 25-34 are what rxvt and the Linux console send for Shift-F3 to
// Shift-F10 (VT220's F13-F20).
struct TildeKey {
  int number;
  pc::Key key;
  unsigned mods;
};
constexpr TildeKey kTildeKeys[] = {
    {1, keys::kHome, 0},  {2, keys::kIns, 0},   {3, keys::kDel, 0},   {4, keys::kEnd, 0},
    {5, keys::kPgUp, 0},  {6, keys::kPgDn, 0},  {7, keys::kHome, 0},  {8, keys::kEnd, 0},
    {11, keys::F(1), 0},  {12, keys::F(2), 0},  {13, keys::F(3), 0},  {14, keys::F(4), 0},
    {15, keys::F(5), 0},  {17, keys::F(6), 0},  {18, keys::F(7), 0},  {19, keys::F(8), 0},
    {20, keys::F(9), 0},  {21, keys::F(10), 0}, {23, keys::F(11), 0}, {24, keys::F(12), 0},
    {25, keys::F(3), pc::kShift}, {26, keys::F(4), pc::kShift}, {28, keys::F(5), pc::kShift},
    {29, keys::F(6), pc::kShift}, {31, keys::F(7), pc::kShift}, {32, keys::F(8), pc::kShift},
    {33, keys::F(9), pc::kShift}, {34, keys::F(10), pc::kShift},
};

// Application keypad keys (SS3 j to y, SS3 X) as the characters of the
// numeric keypad.
constexpr char kKeypadFinals[] = "jklmnopqrstuvwxyX";
constexpr char kKeypadChars[] = "*+,-./0123456789=";

// The word of a key sent as a character: a byte, UTF-8, or CSI u and
// xterm's CSI 27;m;c~ with modifiers. Ctrl-C is Ctrl-Break, Ctrl-Z the
// suspend key, and DEL is what the Backspace key sends.
std::optional<std::uint16_t> CharacterWord(std::uint32_t codePoint, unsigned mods) {
  if (codePoint == 0x03 || ((mods & pc::kCtrl) && (codePoint | 0x20) == 'c')) return kCtrlBreakWord;
  if (codePoint == 0x1A || ((mods & pc::kCtrl) && (codePoint | 0x20) == 'z')) return kSuspendWord;
  if (codePoint == 0x7F) return pc::KeyWordOf(keys::kBackspace, mods);
  return pc::TextKeyWord(codePoint, mods);
}

std::uint16_t PlainWord(pc::Key key) { return *pc::KeyWordOf(key, 0); }

// xterm's modifier parameter is 1 + Shift 1, Alt 2, Ctrl 4, Meta 8; Meta is
// taken as Alt.
unsigned ModsFromParameter(int m) {
  if (m < 2) return 0;
  const unsigned bits = static_cast<unsigned>(m - 1);
  return ((bits & 1) ? pc::kShift : 0u) | ((bits & 4) ? pc::kCtrl : 0u) | ((bits & (2 | 8)) ? pc::kAlt : 0u);
}
struct Parameters {
  int values[4] = {-1, -1, -1, -1};  // -1: not given
  int count = 0;
  bool privateMarker = false;  // '<', '=', '>' or '?' first: not a key
  bool malformed = false;      // sub-parameters, too many, too long
  int Value(int i, int absent) const { return (i < count && values[i] >= 0) ? values[i] : absent; }
};

Parameters ParseParameters(const std::uint8_t* data, std::size_t size) {
  Parameters p;
  if (size > 0 && data[0] >= '<' && data[0] <= '?') {
    p.privateMarker = true;
    return p;
  }
  p.count = size > 0 ? 1 : 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = data[i];
    if (byte >= '0' && byte <= '9') {
      int& v = p.values[p.count - 1];
      v = (v < 0 ? 0 : v) * 10 + (byte - '0');
      if (v > 0x10FFFF) p.malformed = true;
    } else if (byte == ';') {
      if (p.count == 4) {
        p.malformed = true;
        break;
      }
      ++p.count;
    } else {
      p.malformed = true;  // ':' sub-parameters or a late private marker
    }
    if (p.malformed) break;
  }
  return p;
}

// The key of a complete CSI sequence, or false for one that is no key.
bool CsiKey(const Parameters& p, std::uint8_t final, unsigned extraMods, std::optional<std::uint16_t>& word) {
  if (p.privateMarker || p.malformed) return false;
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    const int number = p.Value(0, -1);
    if (final == '~' && number == 27 && p.count == 3) {  // xterm modifyOtherKeys
      word = CharacterWord(static_cast<std::uint32_t>(p.Value(2, 0)), ModsFromParameter(p.Value(1, 1)) | extraMods);
      return true;
    }
    // rxvt marks Shift, Ctrl and both with the final byte instead of a parameter.
    unsigned mods = ModsFromParameter(p.Value(1, 1)) | extraMods;
    if (final == '$') mods |= pc::kShift;
    if (final == '^') mods |= pc::kCtrl;
    if (final == '@') mods |= pc::kShift | pc::kCtrl;
    for (const TildeKey& k : kTildeKeys) {
      if (k.number == number) {
        word = pc::KeyWordOf(k.key, mods | k.mods);
        return true;
      }
    }
    return false;
  }
  if (final == 'u') {
    word = CharacterWord(static_cast<std::uint32_t>(p.Value(0, 0)), ModsFromParameter(p.Value(1, 1)) | extraMods);
    return true;
  }
  for (const FinalKey& k : kCsiFinals) {
    if (k.final == final) {
      // CSI 1;m A is the modified form; a lone parameter is no modifier.
      if (p.count > 2 || (p.count == 2 && p.Value(0, 1) != 1)) return false;
      word = pc::KeyWordOf(k.key, ModsFromParameter(p.Value(1, 1)) | k.mods | extraMods);
      return true;
    }
  }
  return false;
}

bool Ss3Key(int modifierParameter, std::uint8_t final, unsigned extraMods, std::optional<std::uint16_t>& word) {
  const unsigned mods = ModsFromParameter(modifierParameter) | extraMods;
  for (const FinalKey& k : kSs3Finals) {
    if (k.final == final) {
      word = pc::KeyWordOf(k.key, mods | k.mods);
      return true;
    }
  }
  if (const char* at = std::strchr(kKeypadFinals, final); at != nullptr && final != 0) {
    word = CharacterWord(static_cast<std::uint8_t>(kKeypadChars[at - kKeypadFinals]), mods);
    return true;
  }
  return false;
}

// A sequence is dropped whole however long it is; past this length an
// unfinished one is no key, and its rest is skipped without holding it.
constexpr std::size_t kLongestSequence = 4096;
// What follows Esc to open a control string: DCS, OSC, SOS, PM, APC.
constexpr char kStringIntroducers[] = "P]X^_";
bool OpensString(std::uint8_t byte) { return byte != 0 && std::strchr(kStringIntroducers, byte) != nullptr; }
bool OpensSequence(std::uint8_t byte) { return byte == '[' || byte == 'O'; }
constexpr char kPasteEnd[] = "\x1b[201~";
constexpr std::size_t kPasteMarkLength = 6;

}  // namespace

void KeyDecoder::Feed(const std::uint8_t* data, std::size_t size, Clock::time_point now,
                      std::vector<std::uint16_t>& keys) {
  lastInput_ = now;
  held_.append(reinterpret_cast<const char*>(data), size);
  Run(false, keys);
}

bool KeyDecoder::SequenceBegun() const {
  if (inPaste_ || inString_ || skippingSequence_) return true;
  if (held_.size() < 2 || held_[0] != '\x1b') return false;
  const auto second = static_cast<std::uint8_t>(held_[1]);
  if (OpensSequence(second) || OpensString(second)) return true;
  // rxvt's Alt: Esc before a whole sequence.
  return second == 0x1B && held_.size() >= 3 && OpensSequence(static_cast<std::uint8_t>(held_[2]));
}

KeyDecoder::Clock::time_point KeyDecoder::deadline() const {
  return lastInput_ + (SequenceBegun() ? kSequenceWait : kEscapeWait);
}

void KeyDecoder::Expire(Clock::time_point now, std::vector<std::uint16_t>& keys) {
  if (!pending() || now < deadline()) return;
  // A paste without its end mark, or a string without its end, is over:
  // what comes next is keys again.
  inPaste_ = false;
  inString_ = false;
  skippingSequence_ = false;
  Run(true, keys);
}

void KeyDecoder::Run(bool final, std::vector<std::uint16_t>& keys) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(held_.data());
  std::size_t at = 0;
  while (at < held_.size()) {
    std::size_t used = 0;
    const std::size_t size = held_.size() - at;
    Step step;
    if (inPaste_) {
      step = DecodePaste(data + at, size, final, used, keys);
    } else if (inString_) {
      step = SkipString(data + at, size, final, used);
    } else if (skippingSequence_) {
      step = SkipSequence(data + at, size, used);
    } else {
      step = DecodeOne(data + at, size, final, used, keys);
    }
    if (step == Step::NeedMore) break;
    at += used;
  }
  held_.erase(0, at);
}

// One key (or one sequence that is no key, dropped whole) from `data`.
// With `final` set no more bytes will come: an unfinished tail is decided.
KeyDecoder::Step KeyDecoder::DecodeOne(const std::uint8_t* data, std::size_t size, bool final,
                                       std::size_t& used, std::vector<std::uint16_t>& keys) {
  const std::uint8_t first = data[0];
  if (first == 0x1B) return DecodeEscape(data, size, final, 0, used, keys);
  if (first < 0x80) {
    Put(CharacterWord(first, 0), keys);
    used = 1;
    return Step::Done;
  }
  return DecodeCharacter(data, size, final, used, keys);
}

// What starts with Esc: the Esc key, Alt with the key that follows, or a
// CSI or SS3 sequence. `extraMods` carries an Alt given by an Esc before.
KeyDecoder::Step KeyDecoder::DecodeEscape(const std::uint8_t* data, std::size_t size, bool final,
                                          unsigned extraMods, std::size_t& used,
                                          std::vector<std::uint16_t>& keys) {
  if (size == 1) {
    if (!final) return Step::NeedMore;
    Put(PlainWord(keys::kEsc), keys);
    used = 1;
    return Step::Done;
  }
  const std::uint8_t second = data[1];
  std::optional<std::uint16_t> word;

  if (second == '[' || second == 'O') {
    const bool csi = second == '[';
    std::size_t i = 2;
    if (csi && i < size && data[i] == '[') {  // the Linux console's F1-F5
      if (size < 4) {
        if (!final) return Step::NeedMore;
        used = size;
        return Step::Done;
      }
      if (data[3] < 0x40 || data[3] > 0x7E) {
        used = 3;
        return Step::Done;
      }
      used = 4;
      if (data[3] >= 'A' && data[3] <= 'E') Put(pc::KeyWordOf(keys::F(data[3] - 'A' + 1), extraMods), keys);
      return Step::Done;
    }
    const std::size_t parametersStart = i;
    while (i < size && data[i] >= 0x30 && data[i] <= 0x3F) ++i;
    const std::size_t parametersEnd = i;
    // rxvt ends a Shift-modified key with '$' after its number, which is
    // otherwise an intermediate byte (as in DECRPM's CSI ? 2026;2 $ y); no
    // key sequence has intermediates.
    bool plainNumber = parametersEnd > parametersStart;
    for (std::size_t k = parametersStart; k < parametersEnd; ++k) plainNumber = plainNumber && data[k] >= '0' && data[k] <= '9';
    const bool rxvtShift = csi && i < size && data[i] == '$' && plainNumber;
    if (!rxvtShift) {
      while (i < size && data[i] >= 0x20 && data[i] <= 0x2F) ++i;
    }
    if (i == size) {
      if (!final) {
        if (i < kLongestSequence) return Step::NeedMore;
        skippingSequence_ = true;
        used = size;
        return Step::Done;
      }
      used = size;
      if (size == 2) Put(CharacterWord(second, pc::kAlt), keys);  // Alt-[ or Alt-O alone
      return Step::Done;
    }
    const std::uint8_t last = data[i];
    if (!rxvtShift && (last < 0x40 || last > 0x7E)) {
      used = i;  // broken off by a byte that cannot be in a sequence: that byte starts anew
      return Step::Done;
    }
    used = i + 1;
    const bool intermediates = !rxvtShift && i > parametersEnd;
    if (intermediates) return Step::Done;
    if (csi && last == 'M' && parametersEnd == parametersStart) {
      // An X10 mouse report: CSI M, then the button and the position as
      // three bytes from 20h up.
      std::size_t end = used;
      while (end < size && end < used + 3 && data[end] >= 0x20) ++end;
      if (end == size && end < used + 3 && !final) return Step::NeedMore;
      used = end;
      return Step::Done;
    }
    const Parameters p = ParseParameters(data + parametersStart, parametersEnd - parametersStart);
    if (csi) {
      if (!p.privateMarker && !p.malformed && last == '~' && p.count == 1 && p.Value(0, -1) == 200) {
        inPaste_ = true;
        pasteCr_ = false;
        return Step::Done;
      }
      if (CsiKey(p, last, extraMods, word)) Put(word, keys);
    } else if (!p.privateMarker && !p.malformed && p.count <= 1) {
      if (Ss3Key(p.Value(0, 1), last, extraMods, word)) Put(word, keys);
    }
    return Step::Done;
  }

  if (OpensString(second)) {
    // Alt with P, ], X, ^ or _ typed alone; otherwise a string follows.
    if (size == 2) {
      if (!final) return Step::NeedMore;
      Put(CharacterWord(second, pc::kAlt), keys);
    } else {
      inString_ = true;
    }
    used = 2;
    return Step::Done;
  }

  if (second == 0x1B) {
    // rxvt sends Alt with a cursor or function key as Esc before its sequence;
    // otherwise the first Esc is a key of its own.
    if (extraMods == 0) {
      if (size == 2 && !final) return Step::NeedMore;
      if (size > 2 && (data[2] == '[' || data[2] == 'O')) {
        const Step step = DecodeEscape(data + 1, size - 1, final, pc::kAlt, used, keys);
        if (step == Step::Done) ++used;
        return step;
      }
    }
    Put(PlainWord(keys::kEsc), keys);
    used = 1;
    return Step::Done;
  }

  // Alt with a byte or a character.
  if (second < 0x80) {
    word = CharacterWord(second, pc::kAlt);
    used = 2;
  } else {
    std::uint32_t codePoint = 0;
    switch (pc::DecodeUtf8(data + 1, size - 1, used, codePoint)) {
      case pc::Utf8::Character:
        ++used;
        word = CharacterWord(codePoint, pc::kAlt);
        break;
      case pc::Utf8::Invalid:
        Put(PlainWord(keys::kEsc), keys);  // Esc, then the stray byte is dropped
        used = 1;
        return Step::Done;
      case pc::Utf8::Short:
        if (!final) return Step::NeedMore;
        used = size;
        return Step::Done;
    }
  }
  Put(word, keys);
  return Step::Done;
}

// Pasted text: its characters as keys, line ends as Enter, until the end mark.
KeyDecoder::Step KeyDecoder::DecodePaste(const std::uint8_t* data, std::size_t size, bool final,
                                         std::size_t& used, std::vector<std::uint16_t>& keys) {
  const std::uint8_t first = data[0];
  used = 1;
  if (first == 0x1B) {
    const std::size_t n = size < kPasteMarkLength ? size : kPasteMarkLength;
    if (std::memcmp(data, kPasteEnd, n) == 0) {
      if (n < kPasteMarkLength) return final ? Step::Done : Step::NeedMore;
      inPaste_ = false;
      used = kPasteMarkLength;
    }
    return Step::Done;  // an Esc inside pasted text is no key
  }
  const bool lineFeedAfterCr = first == '\n' && pasteCr_;
  pasteCr_ = first == '\r';
  if (first == '\r' || first == '\n') {
    if (!lineFeedAfterCr) Put(PlainWord(keys::kEnter), keys);
    return Step::Done;
  }
  if (first == '\t') {
    Put(PlainWord(keys::kTab), keys);
    return Step::Done;
  }
  if (first < 0x20 || first == 0x7F) return Step::Done;  // no control keys in text
  if (first < 0x80) {
    Put(CharacterWord(first, 0), keys);
    return Step::Done;
  }
  return DecodeCharacter(data, size, final, used, keys);
}

// The inside of a control string, up to ST (Esc and a backslash) or BEL.
// Any other Esc ends it and starts anew, as does a control no string holds
// (any but BS to CR), so that Ctrl-C and Esc always come through.
KeyDecoder::Step KeyDecoder::SkipString(const std::uint8_t* data, std::size_t size, bool final, std::size_t& used) {
  const std::uint8_t first = data[0];
  used = 1;
  if (first == 0x1B) {
    if (size == 1 && !final) return Step::NeedMore;
    inString_ = false;
    used = size > 1 && data[1] == '\\' ? 2 : 0;
    return Step::Done;
  }
  if (first == 0x07) {
    inString_ = false;
  } else if (first < 0x20 && (first < 0x08 || first > 0x0D)) {
    inString_ = false;
    used = 0;
  }
  return Step::Done;
}

// The rest of a control sequence too long to be a key, up to its final byte;
// a byte that cannot be in a sequence ends it and starts anew.
KeyDecoder::Step KeyDecoder::SkipSequence(const std::uint8_t* data, std::size_t, std::size_t& used) {
  const std::uint8_t first = data[0];
  used = 1;
  if (first >= 0x20 && first <= 0x3F) return Step::Done;
  skippingSequence_ = false;
  if (first < 0x40 || first > 0x7E) used = 0;
  return Step::Done;
}

// A UTF-8 character as its key; an invalid byte is dropped, and so is the
// start of a character whose rest never came. In a locale of one byte a
// character, the byte is the locale's character.
KeyDecoder::Step KeyDecoder::DecodeCharacter(const std::uint8_t* data, std::size_t size, bool final,
                                             std::size_t& used, std::vector<std::uint16_t>& keys) const {
  if (!utf8_) {
    used = 1;
    if (typed_[data[0]] != 0) Put(CharacterWord(typed_[data[0]], 0), keys);
    return Step::Done;
  }
  std::uint32_t codePoint = 0;
  switch (pc::DecodeUtf8(data, size, used, codePoint)) {
    case pc::Utf8::Character:
      Put(CharacterWord(codePoint, 0), keys);
      return Step::Done;
    case pc::Utf8::Invalid:
      return Step::Done;
    case pc::Utf8::Short:
      break;
  }
  if (!final) return Step::NeedMore;
  used = size;  // the rest of a character that never came
  return Step::Done;
}

}  // namespace host::terminal
