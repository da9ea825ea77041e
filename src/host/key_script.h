// What a headless run types: a script of keys, each typed either when the
// program looks for one and finds the keyboard empty, or at the start of a
// given frame (type-ahead), and the key that started the program, held down
// for a while.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pc {
class Machine;
}

namespace host {

// The longest script taken, from --keys or --keys-file: 1 MiB, some fifty
// times what filling in all five forms takes.
constexpr std::size_t kMaxKeyScriptBytes = 1 << 20;
// The most frames a <wait:N> or <held:N> may name: 100,000, about 24 minutes.
constexpr std::uint32_t kMaxScriptFrames = 100000;
// The most frames all of a script's <wait:N> may add up to: 1,000,000, about
// 4 hours, so that a script's length bounds its run (and its trace, which
// has a line for every frame).
constexpr std::uint64_t kMaxScriptWaitedFrames = 1000000;

// One key of a script, in 12 bytes.
struct ScriptKey {
  enum class Kind : std::uint8_t { Key, CtrlBreak };
  Kind kind = Kind::Key;
  // A BIOS key word: scan code in the high byte, character in the low byte
  // (0 for an extended key, which the program reads as 0 then the scan code).
  std::uint16_t keyWord = 0;
  // Typed this many frames after the key before it was typed (after frame 0
  // for the first key); unset: typed when the program finds nothing waiting.
  std::optional<std::uint32_t> waitFrames;
};

struct KeyScript {
  std::vector<ScriptKey> keys;
  // The frame at whose start the key that started the program is let go;
  // 0: it is up already.
  std::uint64_t heldUntil = 0;
};

// A malformed script; the message names the token.
struct KeyScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses the script language:
//   printable characters (UTF-8) type their code page 437 byte;
//   <enter> <esc> <bs> <tab> <up> <down> <left> <right> <home> <end> <pgup>
//   <pgdn> <ins> <del> <f1>..<f12>; <xHH> one byte; <ext:HH> 0 then HH;
//   <lt> a '<'; shift-, ctrl- and alt- in any order before a key's name or
//   one character (<ctrl-up>, <shift-f1>, <alt-x>, <ctrl-alt-f12>), the key
//   word the PC's keyboard gives for that combination; <ctrl-break>;
//   <wait:N> (the next key N frames after the one before it); <held:N>,
//   first only (the starting key held until frame N).
// Line breaks are ignored, so that a script file may span lines. A script
// longer than kMaxKeyScriptBytes, or whose waits add up to more than
// kMaxScriptWaitedFrames, is refused.
KeyScript ParseKeyScript(const std::string& text);

// Thrown out of a run by the host when the program waits for a key and the
// script is used up.
struct KeyScriptRanOut {
  std::uint64_t frame;
};

// The script run against the machine's keyboard, driven by the host's calls.
class KeyScriptPlayer {
 public:
  explicit KeyScriptPlayer(KeyScript script) : script_(std::move(script)) {}

  // Before the program runs: holds the starting key, types what is due at
  // frame 0.
  void Start(pc::Machine& machine);
  // At the start of frame `frame`: lets the starting key go, types what is due.
  void RetraceStarted(pc::Machine& machine, std::uint64_t frame);
  // The program wants a key and none is waiting: types the next key, or runs
  // emulated time on to the frame the next key is due in. Returns false when
  // the script is used up.
  bool KeyboardIdle(pc::Machine& machine);

  bool usedUp() const { return next_ >= script_.keys.size(); }
  // The first frame after `frame` at whose start a key is due or the
  // starting key is let go; all ones when none is.
  std::uint64_t NextBusyFrame(std::uint64_t frame) const;

 private:
  void TypeNext(pc::Machine& machine, std::uint64_t frame);
  void TypeDue(pc::Machine& machine, std::uint64_t frame);
  std::uint64_t DueFrame() const { return lastTyped_ + *script_.keys[next_].waitFrames; }

  KeyScript script_;
  std::size_t next_ = 0;
  std::uint64_t lastTyped_ = 0;  // the frame the previous key was typed in
  bool held_ = false;
};

}  // namespace host
