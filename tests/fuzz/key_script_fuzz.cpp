// The key-script parser on any text: a script or a KeyScriptError, never a
// crash; what it accepts keeps the bounds, and its refusals are one line
// with nothing a terminal would act on.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "linux/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const zenobra::KeyScript script = zenobra::ParseKeyScript(text);
    FUZZ_CHECK(script.keys.size() <= text.size());
    FUZZ_CHECK(script.heldUntil <= zenobra::kMaxScriptFrames);
    std::uint64_t waited = 0;
    for (const zenobra::ScriptKey& key : script.keys) {
      FUZZ_CHECK(!key.waitFrames || *key.waitFrames <= zenobra::kMaxScriptFrames);
      waited += key.waitFrames.value_or(0);
    }
    FUZZ_CHECK(waited <= zenobra::kMaxScriptWaitedFrames);
  } catch (const zenobra::KeyScriptError& error) {
    for (const char* c = error.what(); *c; ++c) {
      const unsigned char byte = static_cast<unsigned char>(*c);
      FUZZ_CHECK(byte >= 0x20 && byte != 0x7F);
    }
  }
  return 0;
}
