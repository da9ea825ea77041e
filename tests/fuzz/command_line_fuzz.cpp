// The command line from any arguments (the input cut at zero bytes): a
// CommandLine or a refusal (a UsageError, or a --keys-file that cannot be
// read) of one line with nothing a terminal would act on, never a crash.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "host/command_line.h"
#include "host/frontends.h"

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
    host::ParseCommandLine(arguments, host::kFrontEnds);
  } catch (const std::runtime_error& error) {
    const std::string message = error.what();
    FUZZ_CHECK(!message.empty());
    for (const char c : message) {
      const unsigned char byte = static_cast<unsigned char>(c);
      FUZZ_CHECK(byte >= 0x20 && byte != 0x7F);
    }
  }
  return 0;
}
