#include "host/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "host/escaped.h"
#include "host/host_files.h"

namespace host {
namespace {

[[noreturn]] void Refuse(const std::string& message) { throw UsageError(Escaped(message)); }

bool AllOf(const std::string& text, int (*test)(int)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

// A decimal number within [low, high], or a refusal naming the option.
unsigned long Decimal(const std::string& option, const std::string& what, const std::string& text, unsigned long low,
                      unsigned long high) {
  if (!AllOf(text, isdigit) || text.size() > 9) Refuse(option + ": " + what + " '" + text + "' is not a decimal number");
  const unsigned long value = std::stoul(text);
  if (value < low || value > high) {
    Refuse(option + ": " + what + " " + text + " is outside " + std::to_string(low) + "-" + std::to_string(high));
  }
  return value;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

DacSetting ParseDac(const std::string& value) {
  const std::size_t equals = value.find('=');
  if (equals == std::string::npos) Refuse("--dac: '" + value + "' is not I=R,G,B");
  const std::vector<std::string> levels = Split(value.substr(equals + 1), ',');
  if (levels.size() != 3) Refuse("--dac: '" + value + "' is not I=R,G,B");
  DacSetting dac;
  dac.index = static_cast<int>(Decimal("--dac", "register", value.substr(0, equals), 0, 255));
  dac.red = static_cast<std::uint8_t>(Decimal("--dac", "level", levels[0], 0, 63));
  dac.green = static_cast<std::uint8_t>(Decimal("--dac", "level", levels[1], 0, 63));
  dac.blue = static_cast<std::uint8_t>(Decimal("--dac", "level", levels[2], 0, 63));
  return dac;
}

FailureSetting ParseFailure(const std::string& value) {
  const std::size_t colon = value.find(':');
  if (colon == std::string::npos) Refuse("--fail: '" + value + "' is not OPERATION:N[@K]");
  const std::string operation = value.substr(0, colon);
  FailureSetting failure;
  if (operation == "delete") {
    failure.service = pc::Dos::Service::Delete;
  } else if (operation == "create") {
    failure.service = pc::Dos::Service::Create;
  } else if (operation == "write") {
    failure.service = pc::Dos::Service::Write;
  } else if (operation == "close") {
    failure.service = pc::Dos::Service::Close;
  } else {
    Refuse("--fail: unknown operation '" + operation + "' (delete, create, write or close)");
  }
  const std::string rest = value.substr(colon + 1);
  const std::size_t at = rest.find('@');
  failure.error = static_cast<std::uint16_t>(Decimal("--fail", "error number", rest.substr(0, at), 1, 255));
  failure.nth = at == std::string::npos ? 0 : static_cast<unsigned>(Decimal("--fail", "call", rest.substr(at + 1), 1, 999999999));
  return failure;
}

Snapshot ParseSnapshot(const std::string& value) {
  const std::size_t colon = value.find(':');
  if (colon == std::string::npos || colon + 1 == value.size()) Refuse("--snap: '" + value + "' is not FRAME:FILE");
  return {Decimal("--snap", "frame", value.substr(0, colon), 0, 999999999), value.substr(colon + 1)};
}

// Options that take a value; the rest are switches.
const std::set<std::string> kValued = {"--keys",  "--keys-file", "--trace", "--dump", "--snap",  "--equipment",
                                       "--vram",  "--dac",       "--fail",  "--clock", "--scale"};
const std::set<std::string> kSwitches = {"--help", "--version", "--headless", "--terminal", "--window"};
// Options that may be given more than once.
const std::set<std::string> kRepeatable = {"--snap", "--dac", "--fail"};

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  std::set<std::string> seen;
  std::optional<std::string> keysText;
  std::string frontEndOption;
  std::vector<std::string> headlessOnly;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string option = arguments[i] == "-h" ? "--help" : arguments[i];
    std::optional<std::string> value;
    if (option.rfind("--", 0) != 0 || option.size() == 2) Refuse("unexpected argument '" + option + "' (see --help)");
    const std::size_t equals = option.find('=');
    if (equals != std::string::npos) {
      value = option.substr(equals + 1);
      option.resize(equals);
    }
    if (kSwitches.count(option)) {
      if (value) Refuse(option + " takes no value");
    } else if (kValued.count(option)) {
      if (!value) {
        if (i + 1 == arguments.size()) Refuse(option + " needs a value");
        value = arguments[++i];
      }
    } else {
      Refuse("unknown option " + option + " (see --help)");
    }
    const std::string keyName = option == "--keys-file" ? "--keys" : option;
    if (!kRepeatable.count(option) && !seen.insert(keyName).second) {
      Refuse(option == keyName ? option + " given twice" : "--keys and --keys-file together");
    }

    if (option == "--help") {
      line.help = true;
    } else if (option == "--version") {
      line.version = true;
    } else if (option == "--headless" || option == "--terminal" || option == "--window") {
      if (!frontEndOption.empty()) Refuse(frontEndOption + " and " + option + " together");
      frontEndOption = option;
      line.frontEnd = option == "--headless" ? FrontEnd::Headless : option == "--terminal" ? FrontEnd::Terminal : FrontEnd::Window;
    } else if (option == "--keys") {
      keysText = *value;
      headlessOnly.push_back(option);
    } else if (option == "--keys-file") {
      try {
        keysText = ReadRegularFile(option, *value, kMaxKeyScriptBytes, "a key script may have");
      } catch (const std::runtime_error& error) {
        Refuse(error.what());
      }
      headlessOnly.push_back(option);
    } else if (option == "--snap") {
      line.snapshots.push_back(ParseSnapshot(*value));
      headlessOnly.push_back(option);
    } else if (option == "--clock") {
      if (*value == "virtual") {
        line.clock = ClockKind::Virtual;
      } else if (*value == "real") {
        line.clock = ClockKind::Real;
      } else {
        Refuse("--clock: '" + *value + "' is neither virtual nor real");
      }
      headlessOnly.push_back(option);
    } else if (option == "--scale") {
      line.scale = static_cast<int>(Decimal("--scale", "factor", *value, 1, 16));
    } else if (option == "--trace") {
      line.session.traceFile = *value;
    } else if (option == "--dump") {
      line.session.dumpFile = *value;
    } else if (option == "--vram") {
      line.session.vramFile = *value;
    } else if (option == "--equipment") {
      if (!AllOf(*value, isxdigit) || value->size() > 2) Refuse("--equipment: '" + *value + "' is not a hex byte");
      line.session.equipmentByte = static_cast<std::uint8_t>(std::stoul(*value, nullptr, 16));
    } else if (option == "--dac") {
      line.session.dac.push_back(ParseDac(*value));
    } else if (option == "--fail") {
      line.session.failures.push_back(ParseFailure(*value));
    }
  }
  if (line.help || line.version) return line;
  if (line.frontEnd != FrontEnd::Headless && !headlessOnly.empty()) Refuse(headlessOnly.front() + " needs --headless");
  if (line.frontEnd != FrontEnd::Window && line.scale) Refuse("--scale needs --window");
  if (keysText) {
    try {
      line.keys = ParseKeyScript(*keysText);
    } catch (const KeyScriptError& error) {
      Refuse(error.what());
    }
  }
  return line;
}

std::string HelpText() {
  return R"(Usage: zenobra [--terminal | --window [--scale N] | --headless [OPTIONS]] [SETUP]
       zenobra --help | --version

ZENOBRA apply on an emulated VGA PC. The program reads no options itself:
these only set up the machine around it.

  -h, --help          this text
  --version           the version

Front ends:
  --terminal          the program in this terminal (the default)
  --window            the program in a window; --scale N enlarges it N times
  --headless          no display; keys come from a script (for tests)

Headless options:
  --clock virtual|real  virtual (the default): emulated time runs as fast as
                      it can and every run is the same; real: 70 frames a second
  --keys SCRIPT       what is typed (below); --keys-file FILE reads it from FILE
                      (a regular file); a script has at most 1 MiB (1048576 bytes)
  --snap F:FILE       the picture of frame F as a 720x400 PNG (repeatable)

Setup of the machine (every front end):
  --trace FILE        one line per event: port accesses, keys read, BIOS and
                      DOS calls, standard output, the exit; each line starts
                      with the frame number (one more at each vertical retrace)
  --dump FILE         the 65,536 bytes of display segment B800h at the end
  --equipment HH      the BIOS equipment byte, hex (default 2D: 80x25 colour;
                      bits 4-5 set, as in 30, mean monochrome)
  --vram FILE         initial contents of segment B800h (what DOS left on the
                      screen); at most 65,536 bytes, from offset 0
  --dac I=R,G,B       initial DAC register I (0-255), levels 0-63 (repeatable)
  --fail OP:N[@K]     DOS file service OP (delete, create, write, close) fails
                      with error N (1-255; 150 and up: critical errors), on its
                      K-th call or on every call (repeatable)

Key scripts:
  printable characters (UTF-8) type their code page 437 character
  <enter> <esc> <bs> <tab> <up> <down> <left> <right> <home> <end>
  <pgup> <pgdn> <ins> <del> <f1> ... <f12>   those keys
  <shift-K> <ctrl-K> <alt-K>   key K (a name above, or one character) with
               Shift, Ctrl or Alt held, in any combination (<ctrl-up>,
               <shift-f1>, <alt-x>): the word an enhanced PC keyboard gives;
               a combination it gives none for (<ctrl-1>) is refused
  <xHH>        the character with code HH (hex, 01-FF)
  <ext:HH>     an extended key: 0, then the scan code HH
  <lt>         a literal <
  <ctrl-break> Ctrl-Break
  <wait:N>     the next key is typed N frames after the one before it (after
               frame 0 for the first), whether or not the program reads;
               N is at most 100000 (about 24 minutes), all the waits of a
               script together at most 1000000 (about 4 hours)
  <held:N>     first only: the key that started the program is held down
               until frame N (at most 100000)
  Without <wait:N> a key is typed when the program looks for one and finds
  none waiting. Line breaks in a script are ignored.

Exit status: the program's exit code; 2 for a bad option or value, or a
file named by one that cannot be read or written (nothing runs); 124 when
the program waits for a key and the script is used up (the trace and dump
are written); 125 when an output file could not be written.
)";
}

std::string VersionText() { return "zenobra " ZENOBRA_VERSION "\n"; }

}  // namespace host
