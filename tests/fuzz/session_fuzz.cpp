// Whole sessions on the virtual clock from fuzzed keys and a fuzzed --fail,
// in a directory of their own: each ends with the program's exit code (0,
// 255, the injected error) or with the script used up (124), never a crash
// or a hang. The first three bytes choose the failure, each further byte a
// key.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "host/command_line.h"
#include "host/frontends.h"
#include "host/headless/headless.h"
#include "host/session.h"

namespace {

// The directory the sessions' files go to, made once and removed at exit.
struct Directory {
  Directory() {
    char pattern[] = "/tmp/zenobra-session-fuzz.XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) std::abort();
    path = pattern;
  }
  ~Directory() {
    for (const char* name : {"coder.app", "music.app", "gfx.app", "distro.app", "dunno.app"}) unlink(name);
    if (chdir("/") == 0) rmdir(path.c_str());
  }
  std::string path;
};

const char* const kTokens[] = {"<enter>", "<enter>", "<enter>", "<down>", "<up>", "<bs>", "<tab>",
                               "<left>",  "<f1>",    "<ext:48>", "<esc>", "<ctrl-break>", "a", "Z",
                               "<xE1>",   "<x7F>",   " ",        "<x0D>"};
const char* const kServices[] = {"delete", "create", "write", "close"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Directory directory;
  if (size < 3) return 0;
  for (const char* name : {"coder.app", "music.app", "gfx.app", "distro.app", "dunno.app"}) unlink(name);
  std::vector<std::string> arguments = {"--headless"};
  const unsigned error = 1 + data[1] % 255;
  if (data[0] % 5 != 0) {
    arguments.push_back("--fail");
    arguments.push_back(std::string(kServices[data[0] % 5 - 1]) + ":" + std::to_string(error) +
                        (data[2] % 4 ? "@" + std::to_string(data[2] % 4) : ""));
  }
  // A byte's low five bits choose the key; its top bit types it after a
  // wait of 0 to 120 frames (bits 5-6).
  std::string keys;
  for (std::size_t i = 3; i < size; ++i) {
    const std::uint8_t byte = data[i];
    if (byte & 0x80) keys += "<wait:" + std::to_string((byte >> 5 & 3) * 40) + ">";
    keys += kTokens[(byte & 0x1F) % (sizeof kTokens / sizeof kTokens[0])];
  }
  arguments.push_back("--keys");
  arguments.push_back(keys);
  host::CommandLine line;
  line = host::ParseCommandLine(arguments, host::kFrontEnds);
  host::headless::HeadlessHost host(std::move(line.keys), {}, host::ClockKind::Virtual);
  host::Session session(line.session, host);
  host.Start(session.machine());
  int status;
  try {
    status = session.Run();
  } catch (const host::KeyScriptRanOut&) {
    status = 124;
  }
  FUZZ_CHECK(status == 0 || status == 255 || status == 124 || (data[0] % 5 != 0 && status == static_cast<int>(error)));
  return 0;
}
