// The page's entry points: one run of the program on the emulated PC, on the
// real clock for a person or on the virtual clock with a key script (as
// the headless runner's, for the page's tests); and the keyboard alone, for
// the page's key tests.
#include <emscripten.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/key_script.h"
#include "host/real_time_host.h"
#include "host/run_end.h"
#include "host/session.h"
#include "host/web/web_front_end.h"
#include "host/web/web_keyboard.h"
#include "pc/cp437.h"
#include "pc/dos.h"
#include "pc/key_words.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace host::web {
namespace {

// The file system the page keeps in the browser, where the program's files go.
constexpr char kFilesDirectory[] = "/apps";
constexpr char kTraceFile[] = "/tmp/trace.txt";

EM_JS(void, web_stdout, (const char* text, int length), {
  Module.zenobraPage.stdout(HEAPU8.slice(text, text + length));
});

EM_JS(void, web_problem, (const char* text), { Module.zenobraPage.problem(UTF8ToString(text)); });

// The program's run is over: the files DOS still holds open are closed by
// the machine's end, not by the program.
EM_JS(void, web_run_over, (), { Module.zenobraFiles.runOver(); });

// The machine whose screen the page reads back, while a run is on.
pc::Machine* shownMachine = nullptr;
constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
std::uint8_t screenAttributes[kScreenColumns * kScreenRows];

// The virtual clock: time jumps, keys come from the script, and the frames
// the page's tests name are kept as pictures.
class PageScriptHost final : public pc::Host {
 public:
  PageScriptHost(KeyScript keys, std::set<std::uint64_t> snapshots)
      : keys_(std::move(keys)), snapshots_(std::move(snapshots)) {}

  void Start(pc::Machine& machine) {
    keys_.Start(machine);
    FrameShown(machine, 0);
  }
  void RetraceStarted(pc::Machine& machine, std::uint64_t frame) override { keys_.RetraceStarted(machine, frame); }
  void FrameShown(pc::Machine& machine, std::uint64_t frame) override {
    if (snapshots_.count(frame)) picture_.Hand(machine, frame, true);
  }
  void KeyboardIdle(pc::Machine& machine) override {
    if (!keys_.KeyboardIdle(machine)) throw KeyScriptRanOut{machine.frame()};
  }

 private:
  KeyScriptPlayer keys_;
  std::set<std::uint64_t> snapshots_;
  PagePicture picture_;
};

std::set<std::uint64_t> Frames(const std::string& list) {
  std::set<std::uint64_t> frames;
  for (std::size_t at = 0; at < list.size();) {
    std::size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    if (end > at) frames.insert(std::strtoull(list.substr(at, end - at).c_str(), nullptr, 10));
    at = end + 1;
  }
  return frames;
}

// Runs the session to its end as every front end does; why it did not end
// as the program ended it goes to the page (which shows the program's own
// run-time error line itself).
int Run(Session& session) {
  shownMachine = &session.machine();
  struct Over {
    ~Over() {
      shownMachine = nullptr;
      web_run_over();
    }
  } over;
  session.machine().dos().SetStdoutSink(
      [](const char* text, std::size_t length) { web_stdout(text, static_cast<int>(length)); });
  const RunEnd end = RunToEnd(session);
  for (const std::string& line : end.lines) web_problem(line.c_str());
  return end.status;
}

SessionOptions Options(bool trace) {
  SessionOptions options;
  if (trace) options.traceFile = kTraceFile;
  return options;
}

std::unique_ptr<pc::Keyboard> testKeyboard;
std::unique_ptr<WebKeyboard> testKeys;

}  // namespace
}  // namespace host::web

extern "C" {

// A run on the real clock, the page's input as the keyboard. `heldCode`
// names the key that started it (KeyboardEvent.code; empty for a click).
EMSCRIPTEN_KEEPALIVE int zenobra_run(const char* heldCode, int trace) {
  using namespace host;
  using namespace host::web;
  if (chdir(kFilesDirectory) != 0) return kOutputFailedStatus;
  WebFrontEnd frontEnd;
  RealTimeHost host(frontEnd);
  Session session(Options(trace != 0), host);
  frontEnd.Start(session.machine());
  frontEnd.keyboard().Held(heldCode);
  host.Start(session.machine());
  const int status = Run(session);
  host.Finish(session.machine());
  return status;
}

// A run on the virtual clock with the key script `keys`; the pictures of the
// frames in `snapshots` (numbers, separated by commas) are handed over.
EMSCRIPTEN_KEEPALIVE int zenobra_run_script(const char* keys, const char* snapshots, int trace) {
  using namespace host;
  using namespace host::web;
  if (chdir(kFilesDirectory) != 0) return kOutputFailedStatus;
  KeyScript script;
  try {
    script = ParseKeyScript(keys);
  } catch (const KeyScriptError& error) {
    web_problem(error.what());
    return kRefusedStatus;
  }
  PageScriptHost host(std::move(script), Frames(snapshots));
  Session session(Options(trace != 0), host);
  host.Start(session.machine());
  const int status = Run(session);
  PagePicture().Hand(session.machine(), session.machine().frame(), false);
  return status;
}

// The emulated PC's screen before the program starts, as DOS leaves it.
EMSCRIPTEN_KEEPALIVE void zenobra_show_start() {
  struct Idle final : pc::Host {
    void KeyboardIdle(pc::Machine&) override {}
  } idle;
  pc::Machine machine(idle);
  host::web::PagePicture().Hand(machine, 0, false);
}

// The keyboard alone: the page's key events go into a PC keyboard of their
// own, whose key words and port 60h the page reads back.
EMSCRIPTEN_KEEPALIVE void zenobra_key_test() {
  using namespace host;
  using namespace host::web;
  testKeyboard = std::make_unique<pc::Keyboard>();
  testKeyboard->ArmBreak();
  testKeys = std::make_unique<WebKeyboard>(*testKeyboard);
}

EMSCRIPTEN_KEEPALIVE void zenobra_key_test_input() { host::web::TakePageInput(*host::web::testKeys); }

// The next key word in the test keyboard's buffer, or -1.
EMSCRIPTEN_KEEPALIVE int zenobra_key_test_word() {
  if (host::web::testKeyboard->BufferEmpty()) return -1;
  return host::web::testKeyboard->TakeKeyWord();
}

EMSCRIPTEN_KEEPALIVE int zenobra_key_test_port() { return host::web::testKeyboard->dataPort(); }

// The text the adapter shows, for the page's accessible copy of it: the 25
// rows of 80 cells from the latched start address, each row's characters
// as UTF-8 and a line break, and their 2000 attribute bytes
// (zenobra_screen_attributes). Empty when no run is on.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* zenobra_screen_attributes() { return host::web::screenAttributes; }

EMSCRIPTEN_KEEPALIVE const char* zenobra_screen_text() {
  static std::string text;
  text.clear();
  pc::Machine* machine = host::web::shownMachine;
  if (machine == nullptr) return text.c_str();
  const pc::Vga& vga = machine->vga();
  using host::web::kScreenColumns;
  for (int cell = 0; cell < kScreenColumns * host::web::kScreenRows; ++cell) {
    const auto offset = static_cast<std::uint16_t>((vga.latchedStartAddress() + cell) * 2);
    pc::AppendUtf8(pc::Cp437ToUnicode(vga.ReadMemory(pc::Vga::kColourSegment, offset)), text);
    host::web::screenAttributes[cell] = vga.ReadMemory(pc::Vga::kColourSegment, static_cast<std::uint16_t>(offset + 1));
    if (cell % kScreenColumns == kScreenColumns - 1) text += '\n';
  }
  return text.c_str();
}

// Whether text showing `codePoint` types a character (the page's text
// input keeps to what the program was given).
EMSCRIPTEN_KEEPALIVE int zenobra_text_types(int codePoint) {
  return pc::TextCharacter(static_cast<std::uint32_t>(codePoint)).has_value() ? 1 : 0;
}

}  // extern "C"
