// The key-script parser on any text: a script or a KeyScriptError, never a
// crash; what it accepts keeps the bounds, and its refusals are one line
// with nothing a terminal would act on.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "host/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const host::KeyScript script = host::ParseKeyScript(text);
    FUZZ_CHECK(script.keys.size() <= text.size());
    FUZZ_CHECK(script.heldUntil <= host::kMaxScriptFrames);
    std::uint64_t waited = 0;
    for (const host::ScriptKey& key : script.keys) {
      FUZZ_CHECK(!key.waitFrames || *key.waitFrames <= host::kMaxScriptFrames);
      waited += key.waitFrames.value_or(0);
    }
    FUZZ_CHECK(waited <= host::kMaxScriptWaitedFrames);
  } catch (const host::KeyScriptError& error) {
    for (const char* c = error.what(); *c; ++c) {
      const unsigned char byte = static_cast<unsigned char>(*c);
      FUZZ_CHECK(byte >= 0x20 && byte != 0x7F);
    }
  }
  return 0;
}
