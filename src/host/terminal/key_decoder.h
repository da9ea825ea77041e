// Bytes from a terminal in raw mode turned into the key words a PC keyboard
// would have given (scan code in the high byte, character in the low byte),
// through the PC's own keyboard translation (pc/key_words.h).
//
// Terminals send a key as a plain byte, a UTF-8 character or an escape
// sequence (CSI and SS3 forms of xterm, VT220, rxvt and the Linux console,
// optionally carrying a modifier parameter); Alt is an Esc in front of the
// key. What else a terminal sends is its replies (reports, mouse events,
// DCS, OSC, APC, PM and SOS strings): every ECMA-48 control sequence and
// control string that is no key is read whole and dropped.
//
// A read may end inside a key, so the decoder keeps an unfinished tail
// until more bytes come or its time is up. A lone Esc (or Esc with the
// start of a character) is decided after a short wait, as the Esc key;
// once Esc and a sequence's introducer have come, the rest waits up to a
// second after the last byte, however the link splits it.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host::terminal {

// The zero word the keyboard interrupt stores for Ctrl-Break. No key gives
// it, so the decoder uses it to report Ctrl-C (a terminal has no Break key).
constexpr std::uint16_t kCtrlBreakWord = 0x0000;
// Ctrl-Z: the terminal's suspend key (the program has no use for 1Ah). No
// key gives this word either: there is no scan code FFh.
constexpr std::uint16_t kSuspendWord = 0xFFFF;

class KeyDecoder {
 public:
  // The keyboard sends a character set of one byte a character, not UTF-8:
  // byte b (80h and up) is the character typed[b] (0 for none).
  void UseSingleByteCharset(const std::array<std::uint32_t, 256>& typed) {
    utf8_ = false;
    typed_ = typed;
  }

  using Clock = std::chrono::steady_clock;
  // How long a lone Esc waits for the rest of a key.
  static constexpr std::chrono::milliseconds kEscapeWait{30};
  // How long a begun sequence, a control string or a paste waits for its
  // next byte: longer than any link splits one, short enough that Alt-[
  // typed alone (which starts like a sequence) still comes.
  static constexpr std::chrono::milliseconds kSequenceWait{1000};

  // Decodes `size` bytes that came at `now`, appending every finished key
  // to `keys`. Bytes that may still become a longer key are held back.
  void Feed(const std::uint8_t* data, std::size_t size, Clock::time_point now, std::vector<std::uint16_t>& keys);
  void Feed(const std::string& bytes, Clock::time_point now, std::vector<std::uint16_t>& keys) {
    Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), now, keys);
  }

  // True while bytes are held back or a control string or paste is open:
  // then Expire is due at `deadline()`.
  bool pending() const { return !held_.empty() || inPaste_ || inString_ || skippingSequence_; }
  Clock::time_point deadline() const;

  // No more bytes came by `now`: once the deadline has passed, a held Esc is
  // the Esc key, Esc with one byte is that key with Alt, an unfinished
  // sequence or character is dropped, and an open string or paste is over.
  void Expire(Clock::time_point now, std::vector<std::uint16_t>& keys);

 private:
  enum class Step { Done, NeedMore };
  Step DecodeOne(const std::uint8_t* data, std::size_t size, bool final,
                 std::size_t& used, std::vector<std::uint16_t>& keys);
  Step DecodeEscape(const std::uint8_t* data, std::size_t size, bool final, unsigned extraMods,
                    std::size_t& used, std::vector<std::uint16_t>& keys);
  Step DecodePaste(const std::uint8_t* data, std::size_t size, bool final,
                   std::size_t& used, std::vector<std::uint16_t>& keys);
  Step SkipString(const std::uint8_t* data, std::size_t size, bool final, std::size_t& used);
  Step SkipSequence(const std::uint8_t* data, std::size_t size, std::size_t& used);
  // The held bytes have begun a sequence (Esc and its introducer), or a
  // string or paste is open: the long wait applies, not the Esc key's.
  bool SequenceBegun() const;
  Step DecodeCharacter(const std::uint8_t* data, std::size_t size, bool final,
                       std::size_t& used, std::vector<std::uint16_t>& keys) const;
  void Put(std::optional<std::uint16_t> word, std::vector<std::uint16_t>& keys) const {
    if (word) keys.push_back(*word);
  }
  void Run(bool final, std::vector<std::uint16_t>& keys);

  bool utf8_ = true;
  std::array<std::uint32_t, 256> typed_{};
  std::string held_;     // bytes not yet decoded
  Clock::time_point lastInput_{};  // when bytes last came
  bool inPaste_ = false;  // between the paste start and end marks
  bool inString_ = false;  // inside a control string, skipped to its end
  bool skippingSequence_ = false;  // inside a control sequence too long to be a key
  bool pasteCr_ = false;  // the last pasted byte was CR (a following LF is the same line end)
};

}  // namespace host::terminal
