#include "linux/terminal/key_decoder.h"

#include <cstring>

#include "linux/key_script.h"
#include "pc/cp437.h"
#include "pc/scan_codes.h"

namespace zenobra::terminal {
namespace {

using pc::KeyWord;
namespace scan = pc::scan;

// Modifier bits as xterm's parameter m encodes them (m = 1 + bits).
enum : unsigned { kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8 };

enum KeyId : std::uint8_t {
  kUp, kDown, kRight, kLeft, kHome, kEnd, kPgUp, kPgDn, kIns, kDel,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12, kBackTab,
};

// Scan codes the BIOS of an enhanced keyboard gives for a key alone and with
// Shift, Ctrl or Alt (the character byte is 0 for all of them).
struct ScanCodes {
  std::uint8_t plain, shift, ctrl, alt;
};
constexpr ScanCodes kScanCodes[] = {
    {scan::kUp, scan::kUp, 0x8D, 0x98},
    {scan::kDown, scan::kDown, 0x91, 0xA0},
    {scan::kRight, scan::kRight, 0x74, 0x9D},
    {scan::kLeft, scan::kLeft, 0x73, 0x9B},
    {scan::kHome, scan::kHome, 0x77, 0x97},
    {scan::kEnd, scan::kEnd, 0x75, 0x9F},
    {scan::kPgUp, scan::kPgUp, 0x84, 0x99},
    {scan::kPgDn, scan::kPgDn, 0x76, 0xA1},
    {scan::kIns, scan::kIns, 0x92, 0xA2},
    {scan::kDel, scan::kDel, 0x93, 0xA3},
    {scan::F(1), 0x54, 0x5E, 0x68},
    {scan::F(2), 0x55, 0x5F, 0x69},
    {scan::F(3), 0x56, 0x60, 0x6A},
    {scan::F(4), 0x57, 0x61, 0x6B},
    {scan::F(5), 0x58, 0x62, 0x6C},
    {scan::F(6), 0x59, 0x63, 0x6D},
    {scan::F(7), 0x5A, 0x64, 0x6E},
    {scan::F(8), 0x5B, 0x65, 0x6F},
    {scan::F(9), 0x5C, 0x66, 0x70},
    {scan::F(10), 0x5D, 0x67, 0x71},
    {0x85, 0x87, 0x89, 0x8B},  // F11
    {0x86, 0x88, 0x8A, 0x8C},  // F12
    {scan::kTab, scan::kTab, 0x94, 0xA5},  // Shift-Tab
};

std::uint16_t ExtendedWord(KeyId key, unsigned mods) {
  const ScanCodes& codes = kScanCodes[key];
  // The BIOS looks at Alt first, then Ctrl, then Shift.
  const std::uint8_t scanCode = (mods & (kAlt | kMeta)) ? codes.alt
                                : (mods & kCtrl)        ? codes.ctrl
                                : (mods & kShift)       ? codes.shift
                                                        : codes.plain;
  return KeyWord(scanCode, 0);
}

// A key named by the final byte of a CSI or SS3 sequence, with the
// modifiers the final byte itself implies (rxvt's small letters).
struct FinalKey {
  char final;
  KeyId key;
  unsigned mods;
};
constexpr FinalKey kCsiFinals[] = {
    {'A', kUp, 0},   {'B', kDown, 0},      {'C', kRight, 0},     {'D', kLeft, 0},
    {'H', kHome, 0}, {'F', kEnd, 0},       {'P', kF1, 0},        {'Q', kF2, 0},
    {'R', kF3, 0},   {'S', kF4, 0},        {'Z', kBackTab, 0},   {'a', kUp, kShift},
    {'b', kDown, kShift}, {'c', kRight, kShift}, {'d', kLeft, kShift},
};
constexpr FinalKey kSs3Finals[] = {
    {'A', kUp, 0},   {'B', kDown, 0},     {'C', kRight, 0},     {'D', kLeft, 0},
    {'H', kHome, 0}, {'F', kEnd, 0},      {'P', kF1, 0},        {'Q', kF2, 0},
    {'R', kF3, 0},   {'S', kF4, 0},       {'a', kUp, kCtrl},    {'b', kDown, kCtrl},
    {'c', kRight, kCtrl}, {'d', kLeft, kCtrl},
};
// The Linux console's F1-F5: CSI [ A to CSI [ E.
constexpr KeyId kLinuxConsoleF[] = {kF1, kF2, kF3, kF4, kF5};

// A key named by the number before '~' (VT220, xterm, rxvt, Linux console,
// screen). 25-34 are what rxvt and the Linux console send for Shift-F3 to
// Shift-F10 (VT220's F13-F20).
struct TildeKey {
  int number;
  KeyId key;
  unsigned mods;
};
constexpr TildeKey kTildeKeys[] = {
    {1, kHome, 0},       {2, kIns, 0},        {3, kDel, 0},        {4, kEnd, 0},
    {5, kPgUp, 0},       {6, kPgDn, 0},       {7, kHome, 0},       {8, kEnd, 0},
    {11, kF1, 0},        {12, kF2, 0},        {13, kF3, 0},        {14, kF4, 0},
    {15, kF5, 0},        {17, kF6, 0},        {18, kF7, 0},        {19, kF8, 0},
    {20, kF9, 0},        {21, kF10, 0},       {23, kF11, 0},       {24, kF12, 0},
    {25, kF3, kShift},   {26, kF4, kShift},   {28, kF5, kShift},   {29, kF6, kShift},
    {31, kF7, kShift},   {32, kF8, kShift},   {33, kF9, kShift},   {34, kF10, kShift},
};

// Application keypad keys (SS3 M and SS3 j to y, SS3 X) as the characters of
// the numeric keypad.
constexpr char kKeypadFinals[] = "jklmnopqrstuvwxyX";
constexpr char kKeypadChars[] = "*+,-./0123456789=";

constexpr std::uint16_t kEnterWord = KeyWord(scan::kEnter, 0x0D);
constexpr std::uint16_t kBackspaceWord = KeyWord(scan::kBackspace, 0x08);
constexpr std::uint16_t kTabWord = KeyWord(scan::kTab, 0x09);
constexpr std::uint16_t kEscWord = KeyWord(scan::kEsc, 0x1B);

// The key word of one byte below 80h that is not Esc. Where a terminal's
// byte means a key other than the character's own, the key wins.
std::uint16_t ByteWord(std::uint8_t byte) {
  switch (byte) {
    case 0x00: return 0x0300;  // Ctrl-@ (Ctrl-2 on a PC)
    case 0x03: return kCtrlBreakWord;
    case 0x7F: return kBackspaceWord;  // what the Backspace key sends
    default: return KeyWordOfByte(byte);
  }
}

// The word of a character that came as a code point (UTF-8, CSI u); false
// when code page 437 has no such character. Characters without a key of
// their own come with scan code 0, as the PC's Alt+numpad entry gives them.
bool CharacterWord(std::uint32_t codePoint, std::uint16_t& word) {
  if (codePoint < 0x80) {
    if (codePoint == 0x1B) {
      word = kEscWord;
      return true;
    }
    word = ByteWord(static_cast<std::uint8_t>(codePoint));
    return true;
  }
  const int code = pc::UnicodeToCp437(codePoint);
  if (code < 0) return false;
  // A glyph of a control code (U+263A for 01h) is that character, not Ctrl
  // with a letter.
  word = (code >= 0x20 && code < 0x7F) ? KeyWordOfByte(static_cast<std::uint8_t>(code))
                                       : static_cast<std::uint16_t>(code);
  return true;
}

// The key word with Alt held, where the PC has one; other keys keep their
// word (Alt with a control code or a character without a key adds nothing).
std::uint16_t WithAlt(std::uint16_t word) {
  const std::uint8_t character = word & 0xFF;
  const std::uint8_t scanCode = word >> 8;
  switch (word) {
    case kEnterWord: return KeyWord(scan::kEnter, 0);
    case kBackspaceWord: return KeyWord(scan::kBackspace, 0);
    case kTabWord: return 0xA500;  // the enhanced keyboard's Alt-Tab
    case kEscWord: return KeyWord(scan::kEsc, 0);
    default: break;
  }
  if (character == ' ') return word;  // Alt-Space keeps its character
  if (character > 0x20 && character < 0x7F) {
    // The top row's keys have Alt codes of their own (Alt-1 is 78h).
    const std::uint8_t altScan = (scanCode >= 0x02 && scanCode <= 0x0D) ? scanCode + 0x76 : scanCode;
    return KeyWord(altScan, 0);
  }
  return word;
}

// The word of a key sent as a character with modifiers (xterm's
// CSI 27;m;c~ and the CSI c;m u form).
bool ModifiedCharacterWord(std::uint32_t codePoint, unsigned mods, std::uint16_t& word) {
  if ((mods & kCtrl) && codePoint < 0x80) {
    const char c = static_cast<char>(codePoint);
    if (c >= 'a' && c <= 'z') codePoint = c - 'a' + 1;
    else if (c >= 'A' && c <= 'Z') codePoint = c - 'A' + 1;
    else if (c >= '@' && c <= '_') codePoint = c - '@';
  }
  if (!CharacterWord(codePoint, word)) return false;
  if (mods & (kAlt | kMeta)) word = WithAlt(word);
  return true;
}

unsigned ModsFromParameter(int m) { return m >= 2 ? static_cast<unsigned>(m - 1) : 0; }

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
bool CsiKey(const Parameters& p, std::uint8_t final, unsigned extraMods, std::uint16_t& word) {
  if (p.privateMarker || p.malformed) return false;
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    const int number = p.Value(0, -1);
    if (final == '~' && number == 27 && p.count == 3) {  // xterm modifyOtherKeys
      return ModifiedCharacterWord(static_cast<std::uint32_t>(p.Value(2, 0)),
                                   ModsFromParameter(p.Value(1, 1)) | extraMods, word);
    }
    // rxvt marks Shift, Ctrl and both with the final byte instead of a parameter.
    unsigned mods = ModsFromParameter(p.Value(1, 1)) | extraMods;
    if (final == '$') mods |= kShift;
    if (final == '^') mods |= kCtrl;
    if (final == '@') mods |= kShift | kCtrl;
    for (const TildeKey& k : kTildeKeys) {
      if (k.number == number) {
        word = ExtendedWord(k.key, mods | k.mods);
        return true;
      }
    }
    return false;
  }
  if (final == 'u') {
    return ModifiedCharacterWord(static_cast<std::uint32_t>(p.Value(0, 0)),
                                 ModsFromParameter(p.Value(1, 1)) | extraMods, word);
  }
  for (const FinalKey& k : kCsiFinals) {
    if (k.final == final) {
      // CSI 1;m A is the modified form; a lone parameter is no modifier.
      if (p.count > 2 || (p.count == 2 && p.Value(0, 1) != 1)) return false;
      word = ExtendedWord(k.key, ModsFromParameter(p.Value(1, 1)) | k.mods | extraMods);
      return true;
    }
  }
  return false;
}

bool Ss3Key(int modifierParameter, std::uint8_t final, unsigned extraMods, std::uint16_t& word) {
  const unsigned mods = ModsFromParameter(modifierParameter) | extraMods;
  for (const FinalKey& k : kSs3Finals) {
    if (k.final == final) {
      word = ExtendedWord(k.key, mods | k.mods);
      return true;
    }
  }
  if (final == 'M') {
    word = kEnterWord;
    return true;
  }
  if (const char* at = std::strchr(kKeypadFinals, final); at != nullptr && final != 0) {
    word = KeyWordOfByte(static_cast<std::uint8_t>(kKeypadChars[at - kKeypadFinals]));
    return true;
  }
  return false;
}

// A sequence is dropped whole however long it is; past this length an
// unfinished one is garbage that is not worth holding.
constexpr std::size_t kLongestSequence = 4096;
constexpr char kPasteEnd[] = "\x1b[201~";
constexpr std::size_t kPasteMarkLength = 6;

}  // namespace

void KeyDecoder::Feed(const std::uint8_t* data, std::size_t size, std::vector<std::uint16_t>& keys) {
  held_.append(reinterpret_cast<const char*>(data), size);
  Run(false, keys);
}

void KeyDecoder::Expire(std::vector<std::uint16_t>& keys) {
  // A paste always ends with its mark; its bytes wait for it however slow.
  if (!inPaste_) Run(true, keys);
}

void KeyDecoder::Run(bool final, std::vector<std::uint16_t>& keys) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(held_.data());
  std::size_t at = 0;
  while (at < held_.size()) {
    std::size_t used = 0;
    const Step step = inPaste_ ? DecodePaste(data + at, held_.size() - at, final, used, keys)
                               : DecodeOne(data + at, held_.size() - at, final, used, keys);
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
    keys.push_back(ByteWord(first));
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
    keys.push_back(kEscWord);
    used = 1;
    return Step::Done;
  }
  const std::uint8_t second = data[1];
  std::uint16_t word = 0;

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
      if (data[3] >= 'A' && data[3] <= 'E') keys.push_back(ExtendedWord(kLinuxConsoleF[data[3] - 'A'], extraMods));
      return Step::Done;
    }
    const std::size_t parametersStart = i;
    while (i < size && data[i] >= 0x30 && data[i] <= 0x3F) ++i;
    const std::size_t parametersEnd = i;
    // rxvt ends a Shift-modified key with '$', which is otherwise an
    // intermediate byte; no key sequence has intermediates.
    const bool rxvtShift = csi && i < size && data[i] == '$' && parametersEnd > parametersStart;
    if (!rxvtShift) {
      while (i < size && data[i] >= 0x20 && data[i] <= 0x2F) ++i;
    }
    if (i == size) {
      if (!final && i < kLongestSequence) return Step::NeedMore;
      used = size;
      if (size == 2 && final) keys.push_back(WithAlt(ByteWord(second)));  // Alt-[ or Alt-O alone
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
    const Parameters p = ParseParameters(data + parametersStart, parametersEnd - parametersStart);
    if (csi) {
      if (!p.privateMarker && !p.malformed && last == '~' && p.count == 1 && p.Value(0, -1) == 200) {
        inPaste_ = true;
        pasteCr_ = false;
        return Step::Done;
      }
      if (CsiKey(p, last, extraMods, word)) keys.push_back(word);
    } else if (!p.privateMarker && !p.malformed && p.count <= 1) {
      if (Ss3Key(p.Value(0, 1), last, extraMods, word)) keys.push_back(word);
    }
    return Step::Done;
  }

  if (second == 0x1B) {
    // rxvt sends Alt with a cursor or function key as Esc before its sequence;
    // otherwise the first Esc is a key of its own.
    if (extraMods == 0) {
      if (size == 2 && !final) return Step::NeedMore;
      if (size > 2 && (data[2] == '[' || data[2] == 'O')) {
        const Step step = DecodeEscape(data + 1, size - 1, final, kAlt, used, keys);
        if (step == Step::Done) ++used;
        return step;
      }
    }
    keys.push_back(kEscWord);
    used = 1;
    return Step::Done;
  }

  // Alt with a byte or a character.
  if (second < 0x80) {
    word = ByteWord(second);
    used = 2;
  } else {
    std::uint32_t codePoint = 0;
    switch (pc::DecodeUtf8(data + 1, size - 1, used, codePoint)) {
      case pc::Utf8::Character:
        ++used;
        if (!CharacterWord(codePoint, word)) return Step::Done;
        break;
      case pc::Utf8::Invalid:
        keys.push_back(kEscWord);  // Esc, then the stray byte is dropped
        used = 1;
        return Step::Done;
      case pc::Utf8::Short:
        if (!final) return Step::NeedMore;
        used = size;
        return Step::Done;
    }
  }
  keys.push_back(word == kCtrlBreakWord ? word : WithAlt(word));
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
    if (!lineFeedAfterCr) keys.push_back(kEnterWord);
    return Step::Done;
  }
  if (first == '\t') {
    keys.push_back(kTabWord);
    return Step::Done;
  }
  if (first < 0x20 || first == 0x7F) return Step::Done;  // no control keys in text
  if (first < 0x80) {
    keys.push_back(KeyWordOfByte(first));
    return Step::Done;
  }
  return DecodeCharacter(data, size, final, used, keys);
}

// A UTF-8 character as its key; an invalid byte is dropped, and so is the
// start of a character whose rest never came.
KeyDecoder::Step KeyDecoder::DecodeCharacter(const std::uint8_t* data, std::size_t size, bool final,
                                             std::size_t& used, std::vector<std::uint16_t>& keys) {
  std::uint32_t codePoint = 0;
  std::uint16_t word = 0;
  switch (pc::DecodeUtf8(data, size, used, codePoint)) {
    case pc::Utf8::Character:
      if (CharacterWord(codePoint, word)) keys.push_back(word);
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

}  // namespace zenobra::terminal
