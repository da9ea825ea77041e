// The command line from any arguments (the input cut at zero bytes): a
// CommandLine or a UsageError of one line with nothing a terminal would act
// on, never a crash.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "host/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back() += static_cast<char>(data[i]);
    }
  }
  if (size == 0) arguments.clear();
  try {
    host::ParseCommandLine(arguments);
  } catch (const host::UsageError& error) {
    const std::string message = error.what();
    FUZZ_CHECK(!message.empty());
    for (const char c : message) {
      const unsigned char byte = static_cast<unsigned char>(c);
      FUZZ_CHECK(byte >= 0x20 && byte != 0x7F);
    }
  }
  return 0;
}
