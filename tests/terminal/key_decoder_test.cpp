// The terminal key decoder: bytes as terminals send them, and the BIOS key
// words they must become.
#include "host/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "terminal_replies.h"
#include "key_words_text.h"

namespace host::terminal {
namespace {

using Words = std::vector<std::uint16_t>;

std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      out += "\\e";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

using Clock = KeyDecoder::Clock;
using std::chrono::milliseconds;
const Clock::time_point kStart{};
// A gap longer than the Esc timer, as a slow link leaves between reads.
constexpr milliseconds kGap = KeyDecoder::kEscapeWait + milliseconds(5);

// Feeds `bytes` in the given pieces at once, then, with `expire`, lets all
// the time run out.
Words Decode(const std::vector<std::string>& pieces, bool expire) {
  KeyDecoder decoder;
  Words keys;
  for (const std::string& piece : pieces) decoder.Feed(piece, kStart, keys);
  if (expire) decoder.Expire(kStart + KeyDecoder::kSequenceWait, keys);
  return keys;
}

// Feeds each piece `gap` after the one before, the decoder's timer
// expiring in between as the terminal front end lets it; then all the time
// runs out.
Words DecodeWithGaps(const std::vector<std::string>& pieces, milliseconds gap) {
  KeyDecoder decoder;
  Words keys;
  Clock::time_point now = kStart;
  for (const std::string& piece : pieces) {
    decoder.Feed(piece, now, keys);
    now += gap;
    decoder.Expire(now, keys);
  }
  decoder.Expire(now + KeyDecoder::kSequenceWait, keys);
  return keys;
}

struct Case {
  std::string bytes;
  Words keys;
  bool expire = false;  // the last read ends in something the timer decides
};

const Case kCases[] = {
    // Plain bytes.
    {"a", {0x1E61}},
    {"A", {0x1E41}},
    {"1", {0x0231}},
    {" ", {0x3920}},
    {"~", {0x297E}},
    {"\r", {0x1C0D}},
    {"\x7f", {0x0E08}},
    {"\x08", {0x0E08}},
    {"\t", {0x0F09}},
    {std::string("\0", 1), {0x0300}},
    {"\x01", {0x1E01}},
    {"\x1a", {kSuspendWord}},
    {"\x03", {kCtrlBreakWord}},
    {"Hi!", {0x2348, 0x1769, 0x0221}},
    // Esc alone, Esc twice, and the Alt keys that start like sequences.
    {"\x1b", {0x011B}, true},
    {"\x1b\x1b", {0x011B, 0x011B}, true},
    {"\x1b[", {0x1A00}, true},
    {"\x1bO", {0x1800}, true},
    // Cursor keys: CSI and SS3, with xterm's modifier parameter.
    {"\x1b[A", {0x4800}},
    {"\x1b[B", {0x5000}},
    {"\x1b[C", {0x4D00}},
    {"\x1b[D", {0x4B00}},
    {"\x1bOA", {0x4800}},
    {"\x1bOB", {0x5000}},
    {"\x1bOC", {0x4D00}},
    {"\x1bOD", {0x4B00}},
    {"\x1b[1;2A", {0x4800}},
    {"\x1b[1;5A", {0x8D00}},
    {"\x1b[1;3B", {0xA000}},
    {"\x1b[1;6D", {0x7300}},
    {"\x1b[1;9C", {0x9D00}},
    {"\x1bO5A", {0x8D00}},
    // rxvt: Shift with small letters after CSI, Ctrl after SS3.
    {"\x1b[a", {0x4800}},
    {"\x1bOa", {0x8D00}},
    {"\x1bOd", {0x7300}},
    // Home and End in every form.
    {"\x1b[H", {0x4700}},
    {"\x1b[F", {0x4F00}},
    {"\x1bOH", {0x4700}},
    {"\x1bOF", {0x4F00}},
    {"\x1b[1~", {0x4700}},
    {"\x1b[4~", {0x4F00}},
    {"\x1b[7~", {0x4700}},
    {"\x1b[8~", {0x4F00}},
    {"\x1b[1;5H", {0x7700}},
    // Ins, Del, PgUp, PgDn, with modifiers and rxvt's final bytes.
    {"\x1b[2~", {0x5200}},
    {"\x1b[3~", {0x5300}},
    {"\x1b[5~", {0x4900}},
    {"\x1b[6~", {0x5100}},
    {"\x1b[3;5~", {0x9300}},
    {"\x1b[6;3~", {0xA100}},
    {"\x1b[2$", {0x5200}},
    {"\x1b[5^", {0x8400}},
    {"\x1b[6@", {0x7600}},
    // F1-F10: SS3 (xterm), CSI n~ (VT220, rxvt), CSI [A-E (Linux console).
    {"\x1bOP", {0x3B00}},
    {"\x1bOQ", {0x3C00}},
    {"\x1bOR", {0x3D00}},
    {"\x1bOS", {0x3E00}},
    {"\x1b[11~", {0x3B00}},
    {"\x1b[12~", {0x3C00}},
    {"\x1b[13~", {0x3D00}},
    {"\x1b[14~", {0x3E00}},
    {"\x1b[[A", {0x3B00}},
    {"\x1b[[B", {0x3C00}},
    {"\x1b[[C", {0x3D00}},
    {"\x1b[[D", {0x3E00}},
    {"\x1b[[E", {0x3F00}},
    {"\x1b[15~", {0x3F00}},
    {"\x1b[17~", {0x4000}},
    {"\x1b[18~", {0x4100}},
    {"\x1b[19~", {0x4200}},
    {"\x1b[20~", {0x4300}},
    {"\x1b[21~", {0x4400}},
    {"\x1b[1;2P", {0x5400}},
    {"\x1b[1;5S", {0x6100}},
    {"\x1b[15;5~", {0x6200}},
    {"\x1b[21;3~", {0x7100}},
    {"\x1b[25~", {0x5600}},
    {"\x1b[34~", {0x5D00}},
    {"\x1b[Z", {0x0F00}},
    // Alt as an Esc in front: letters, the top row, Enter, Backspace, and
    // rxvt's Esc before a whole sequence.
    {"\x1b" "a", {0x1E00}},
    {"\x1bX", {0x2D00}, true},
    {"\x1b]", {0x1B00}, true},
    {"\x1b" "1", {0x7800}},
    {"\x1b" "0", {0x8100}},
    {"\x1b=", {0x8300}},
    {"\x1b\r", {0x1C00}},
    {"\x1b\x7f", {0x0E00}},
    {"\x1b\x1b[A", {0x9800}},
    {"\x1b\x1bOB", {0xA000}},
    {"\x1b\x03", {kCtrlBreakWord}},
    {"\x1b\xc3\xa9", {0x0082}},
    // Keys sent as a character with modifiers (modifyOtherKeys, CSI u).
    {"\x1b[27;5;97~", {0x1E01}},
    {"\x1b[97;5u", {0x1E01}},
    {"\x1b[97;3u", {0x1E00}},
    {"\x1b[122;5u", {kSuspendWord}},
    {"\x1b[27;5;122~", {kSuspendWord}},
    {"\x1bOM", {0x1C0D}},
    // Sequences that are no key are dropped whole, never typed as letters.
    {"\x1b[99~x", {0x2D78}},
    {"\x1b[<0;10;5Mx", {0x2D78}},
    {"\x1b[?1;2cx", {0x2D78}},
    {"\x1b[1;2;3;4;5Ax", {0x2D78}},
    {"\x1b[12:3Ax", {0x2D78}},
    {"\x1b[201~x", {0x2D78}},
    {"\x1b[1 q" "x", {0x2D78}},
    {"\x1b[I\x1b[Ox", {0x2D78}},
    // A cursor position report that is byte for byte a key is the key
    // (xterm's Ctrl-F3); other replies follow below.
    {"\x1b[1;5R", {0x6000}},
    // A control string ends at the first byte no string holds.
    {"\x1b]11;\x03", {kCtrlBreakWord}},
    {"\x1bP1$r\x1b[A", {0x4800}},
    {"\x1b_abc\x1b", {0x011B}, true},
    // Broken sequences: the byte that breaks one off starts anew.
    {"\x1b[1\x01", {0x1E01}},
    {"\x1b[1\x1b[B", {0x5000}},
    {"\x1b[" + std::string(40, '1') + "ab", {0x3062}},
    {"\x1b[12", {}, true},
    // UTF-8 as code page 437; what it lacks, or is no UTF-8, is dropped.
    {"\xc3\xa9", {0x0082}},
    {"\xc3\xbc", {0x0081}},
    {"\xc3\x9f", {0x00E1}},
    {"\xe2\x96\x91", {0x00B0}},
    {"\xe2\x95\x94", {0x00C9}},
    {"\xe2\x98\xba" "a", {0x1E61}},  // the picture of 01h is text, never Ctrl-A
    {"\xe2\x82\xac" "a", {0x1E61}},
    {"\xf0\x9f\x98\x80" "a", {0x1E61}},
    {"\xff" "a", {0x1E61}},
    {"\xc3\x28", {0x0A28}},
    {"\xc0\xaf" "a", {0x1E61}},
    {"\xed\xa0\x80" "a", {0x1E61}},
    {"\xc3", {}, true},
    // Bracketed paste: the text typed as its characters.
    {"\x1b[200~Hi \xc3\xa9!\x1b[201~", {0x2348, 0x1769, 0x3920, 0x0082, 0x0221}},
    {"\x1b[200~a\r\nb\nc\rd\x1b[201~", {0x1E61, 0x1C0D, 0x3062, 0x1C0D, 0x2E63, 0x1C0D, 0x2064}},
    {"\x1b[200~a\tb\x1b[201~", {0x1E61, 0x0F09, 0x3062}},
    {"\x1b[200~a\x03\x7f\x1b" "b\x1b[201~", {0x1E61, 0x3062}},
    {"\x1b[200~\x1b[A\x1b[201~\x1b[A", {0x1A5B, 0x1E41, 0x4800}},
};

TEST(KeyDecoder, EveryEncodingGivesItsKeyWords) {
  for (const Case& c : kCases) {
    EXPECT_EQ(KeyWordsText(Decode({c.bytes}, c.expire)), KeyWordsText(c.keys)) << "input: " << Printable(c.bytes);
  }
}

// However a read cuts the bytes, the keys are the same.
TEST(KeyDecoder, SplitReadsGiveTheSameKeys) {
  for (const Case& c : kCases) {
    const std::size_t n = c.bytes.size();
    for (std::size_t i = 0; i <= n; ++i) {
      for (std::size_t j = i; j <= n; ++j) {
        const Words keys = Decode({c.bytes.substr(0, i), c.bytes.substr(i, j - i), c.bytes.substr(j)}, c.expire);
        ASSERT_EQ(KeyWordsText(keys), KeyWordsText(c.keys)) << "input: " << Printable(c.bytes) << " cut at " << i << " and " << j;
      }
    }
  }
}

// A gap longer than the Esc timer changes no key, unless a lone Esc (or Esc
// with the start of a character) waited at it, which the timer decides.
TEST(KeyDecoder, GapsAfterASequenceHasBegunGiveTheSameKeys) {
  for (const Case& c : kCases) {
    for (std::size_t i = 1; i < c.bytes.size(); ++i) {
      KeyDecoder probe;
      Words ignored;
      probe.Feed(c.bytes.substr(0, i), kStart, ignored);
      if (probe.pending() && probe.deadline() == kStart + KeyDecoder::kEscapeWait) continue;
      for (milliseconds gap : {kGap, KeyDecoder::kSequenceWait - milliseconds(1)}) {
        ASSERT_EQ(KeyWordsText(DecodeWithGaps({c.bytes.substr(0, i), c.bytes.substr(i)}, gap)), KeyWordsText(c.keys))
            << "input: " << Printable(c.bytes) << " cut at " << i << " for " << gap.count() << " ms";
      }
    }
  }
}

// Each terminal reply is dropped whole, and the key after it comes, however
// the link splits the reply after its introducer.
TEST(KeyDecoder, TerminalRepliesTypeNothingHoweverSplit) {
  const Words x = {0x2D78};
  for (const std::string& reply : TerminalReplies()) {
    const std::string name = Printable(reply.substr(0, 40));
    EXPECT_EQ(KeyWordsText(Decode({reply + "x"}, false)), KeyWordsText(x)) << "reply: " << name;
    std::vector<std::string> bytes;
    for (std::size_t i = 2; i < reply.size(); ++i) {
      ASSERT_EQ(KeyWordsText(DecodeWithGaps({reply.substr(0, i), reply.substr(i), "x"}, kGap)), KeyWordsText(x))
          << "reply: " << name << " cut at " << i;
      if (reply.size() < 100) bytes.push_back(reply.substr(i, 1));
    }
    if (bytes.empty()) continue;
    bytes.insert(bytes.begin(), reply.substr(0, 2));
    bytes.push_back("x");
    EXPECT_EQ(KeyWordsText(DecodeWithGaps(bytes, kGap)), KeyWordsText(x)) << "reply: " << name << " a byte at a time";
  }
}

// A lone Esc is decided by the short timer; a begun sequence or string
// waits the long one after its last byte, then is decided too.
TEST(KeyDecoder, EscWaitsShortlyABegunSequenceLonger) {
  KeyDecoder decoder;
  Words keys;
  decoder.Feed("\x1b", kStart, keys);
  EXPECT_TRUE(decoder.pending());
  EXPECT_EQ(decoder.deadline(), kStart + KeyDecoder::kEscapeWait);
  decoder.Feed("[1;5", kStart + milliseconds(10), keys);
  EXPECT_EQ(decoder.deadline(), kStart + milliseconds(10) + KeyDecoder::kSequenceWait);
  decoder.Expire(kStart + milliseconds(500), keys);
  EXPECT_TRUE(keys.empty());
  decoder.Feed("A", kStart + milliseconds(900), keys);
  EXPECT_FALSE(decoder.pending());
  EXPECT_EQ(KeyWordsText(keys), KeyWordsText({0x8D00}));

  // Once the Esc timer has ended, what follows an Esc is keys of its own.
  keys.clear();
  decoder.Feed("\x1b", kStart, keys);
  decoder.Expire(kStart + KeyDecoder::kEscapeWait, keys);
  decoder.Feed("[A", kStart + kGap, keys);
  EXPECT_EQ(KeyWordsText(keys), KeyWordsText({0x011B, 0x1A5B, 0x1E41}));
  EXPECT_FALSE(decoder.pending());

  // Esc and [ with nothing after them: Alt-[ once the long wait is over.
  keys.clear();
  decoder.Feed("\x1b[", kStart, keys);
  decoder.Expire(kStart + KeyDecoder::kSequenceWait - milliseconds(1), keys);
  EXPECT_TRUE(keys.empty());
  decoder.Expire(kStart + KeyDecoder::kSequenceWait, keys);
  EXPECT_EQ(KeyWordsText(keys), KeyWordsText({0x1A00}));
  EXPECT_FALSE(decoder.pending());
}

TEST(KeyDecoder, NothingPastedIsLostHoweverLong) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += static_cast<char>('a' + i % 26);
  const std::string pasted = "\x1b[200~" + text + "\x1b[201~";
  KeyDecoder decoder;
  Words keys;
  // In reads of an odd size, so that the end mark is cut too, each coming
  // just before the long wait is over.
  Clock::time_point now = kStart;
  for (std::size_t at = 0; at < pasted.size(); at += 4093) {
    decoder.Feed(pasted.substr(at, 4093), now, keys);
    now += KeyDecoder::kSequenceWait - milliseconds(1);
    decoder.Expire(now, keys);
  }
  ASSERT_EQ(keys.size(), text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    ASSERT_EQ(keys[i] & 0xFF, static_cast<unsigned char>(text[i])) << "at " << i;
  }
  decoder.Feed("\x1b[B", now, keys);
  EXPECT_EQ(keys.back(), 0x5000);
}

// A paste start mark whose end never comes: once nothing has come for the
// long wait, Ctrl-C, Esc and the cursor keys are keys again.
TEST(KeyDecoder, PasteWithoutItsEndMarkIsOverAfterTheLongWait) {
  KeyDecoder decoder;
  Words keys;
  decoder.Feed("\x1b[200~ab", kStart, keys);
  decoder.Feed("\x03\x1b[A", kStart + milliseconds(500), keys);
  EXPECT_EQ(KeyWordsText(keys), KeyWordsText({0x1E61, 0x3062, 0x1A5B, 0x1E41})) << "inside a paste, Ctrl-C and Esc are no keys";
  EXPECT_TRUE(decoder.pending());
  const Clock::time_point over = kStart + milliseconds(500) + KeyDecoder::kSequenceWait;
  decoder.Expire(over - milliseconds(1), keys);
  EXPECT_TRUE(decoder.pending());
  decoder.Expire(over, keys);
  EXPECT_FALSE(decoder.pending());
  keys.clear();
  decoder.Feed("\x03\x1b[A\x1b", over, keys);
  decoder.Expire(over + KeyDecoder::kEscapeWait, keys);
  EXPECT_EQ(KeyWordsText(keys), KeyWordsText({kCtrlBreakWord, 0x4800, 0x011B}));
}

}  // namespace
}  // namespace host::terminal
