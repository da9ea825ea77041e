// Bytes from a terminal in raw mode turned into the key words a PC keyboard
// would have given (scan code in the high byte, character in the low byte),
// through the PC's own keyboard translation (pc/key_words.h).
//
// Terminals send a key as a plain byte, a UTF-8 character or an escape
// sequence (CSI and SS3 forms of xterm, VT220, rxvt and the Linux console,
// optionally carrying a modifier parameter); Alt is an Esc in front of the
// key. A read may end inside a sequence, so the decoder keeps an unfinished
// tail until more bytes come or the caller's timer says none will.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host::terminal {

// The zero word the keyboard interrupt stores for Ctrl-Break. No key gives
// it, so the decoder uses it to report Ctrl-C (a terminal has no Break key).
constexpr std::uint16_t kCtrlBreakWord = 0x0000;

class KeyDecoder {
 public:
  // The keyboard sends a character set of one byte a character, not UTF-8:
  // byte b (80h and up) is the character typed[b] (0 for none).
  void UseSingleByteCharset(const std::array<std::uint32_t, 256>& typed) {
    utf8_ = false;
    typed_ = typed;
  }

  // Decodes `size` bytes, appending every finished key to `keys`. Bytes that
  // may still become a longer key are held back.
  void Feed(const std::uint8_t* data, std::size_t size, std::vector<std::uint16_t>& keys);
  void Feed(const std::string& bytes, std::vector<std::uint16_t>& keys) {
    Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), keys);
  }

  // True while bytes are held back waiting for the rest of a key. The caller
  // gives the rest a short while (kEscapeWaitMs) and then calls Expire.
  // Pasted text is never cut short: it waits for its end mark.
  bool pending() const { return !held_.empty() && !inPaste_; }
  static constexpr int kEscapeWaitMs = 30;

  // No more bytes came: a held Esc is the Esc key, Esc with one byte is that
  // key with Alt, a held unfinished sequence or character is dropped.
  void Expire(std::vector<std::uint16_t>& keys);

 private:
  enum class Step { Done, NeedMore };
  Step DecodeOne(const std::uint8_t* data, std::size_t size, bool final,
                 std::size_t& used, std::vector<std::uint16_t>& keys);
  Step DecodeEscape(const std::uint8_t* data, std::size_t size, bool final, unsigned extraMods,
                    std::size_t& used, std::vector<std::uint16_t>& keys);
  Step DecodePaste(const std::uint8_t* data, std::size_t size, bool final,
                   std::size_t& used, std::vector<std::uint16_t>& keys);
  Step DecodeCharacter(const std::uint8_t* data, std::size_t size, bool final,
                       std::size_t& used, std::vector<std::uint16_t>& keys) const;
  void Put(std::optional<std::uint16_t> word, std::vector<std::uint16_t>& keys) const {
    if (word) keys.push_back(*word);
  }
  void Run(bool final, std::vector<std::uint16_t>& keys);

  bool utf8_ = true;
  std::array<std::uint32_t, 256> typed_{};
  std::string held_;     // bytes not yet decoded
  bool inPaste_ = false;  // between the paste start and end marks
  bool pasteCr_ = false;  // the last pasted byte was CR (a following LF is the same line end)
};

}  // namespace host::terminal
