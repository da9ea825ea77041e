#include "host/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "host/escaped.h"
#include "host/option_files.h"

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

// An output the program's own file would overwrite, or be overwritten by:
// the program's application files are NAME.APP, so an output with that
// extension is refused, in any case (as DOS sees names) and in any folder.
void RefuseApplicationFile(const std::string& option, const std::string& path) {
  const std::string extension = ".app";
  const std::string name = path.substr(path.find_last_of('/') + 1);
  if (name.size() <= extension.size()) return;
  const std::string end = name.substr(name.size() - extension.size());
  if (std::equal(end.begin(), end.end(), extension.begin(),
                 [](unsigned char a, unsigned char b) { return std::tolower(a) == b; })) {
    Refuse(option + " " + path + ": named as an application file (NAME.app), which the program replaces");
  }
}

// Options that take a value; the rest are switches, as the front ends are.
// (Arrays of constants: nothing allocated before main.)
constexpr const char* kValued[] = {"--keys", "--keys-file", "--trace", "--dump", "--snap",  "--equipment",
                                   "--vram", "--dac",       "--fail",  "--clock", "--scale"};
constexpr const char* kSwitches[] = {"--help", "--version"};
// Options that may be given more than once.
constexpr const char* kRepeatable[] = {"--snap", "--dac", "--fail"};

template <std::size_t N>
bool Among(const char* const (&options)[N], const std::string& option) {
  return std::find(std::begin(options), std::end(options), option) != std::end(options);
}

const FrontEnd* Named(const FrontEnds& frontEnds, const std::string& option) {
  for (const FrontEnd& frontEnd : frontEnds) {
    if (option == frontEnd.option) return &frontEnd;
  }
  return nullptr;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments, const FrontEnds& frontEnds) {
  CommandLine line;
  std::set<std::string> seen;
  std::optional<std::string> keysText;
  std::vector<std::string> headlessOnly;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string option = arguments[i] == "-h" && !optionsEnded ? "--help" : arguments[i];
    std::optional<std::string> value;
    if (option == "--" && !optionsEnded) {
      optionsEnded = true;
      continue;
    }
    // The program takes no operands: whatever is not an option is a mistake.
    if (optionsEnded || option.rfind("--", 0) != 0) Refuse("unexpected argument '" + option + "'");
    const std::size_t equals = option.find('=');
    if (equals != std::string::npos) {
      value = option.substr(equals + 1);
      option.resize(equals);
    }
    const FrontEnd* frontEnd = Named(frontEnds, option);
    if (Among(kSwitches, option) || frontEnd != nullptr) {
      if (value) Refuse(option + " takes no value");
    } else if (Among(kValued, option)) {
      if (!value) {
        if (i + 1 == arguments.size()) Refuse(option + " needs a value");
        value = arguments[++i];
      }
    } else {
      Refuse("unknown option " + option);
    }
    const std::string keyName = option == "--keys-file" ? "--keys" : option;
    if (!Among(kRepeatable, option) && !seen.insert(keyName).second) {
      Refuse(option == keyName ? option + " given twice" : "--keys and --keys-file together");
    }

    if (option == "--help") {
      line.help = true;
    } else if (option == "--version") {
      line.version = true;
    } else if (frontEnd != nullptr) {
      if (line.frontEnd != nullptr) Refuse(std::string(line.frontEnd->option) + " and " + option + " together");
      line.frontEnd = frontEnd;
    } else if (option == "--keys") {
      keysText = *value;
      headlessOnly.push_back(option);
    } else if (option == "--keys-file") {
      keysText = ReadRegularFile(option, *value, kMaxKeyScriptBytes, "a key script may have");
      headlessOnly.push_back(option);
    } else if (option == "--snap") {
      line.snapshots.push_back(ParseSnapshot(*value));
      RefuseApplicationFile(option, line.snapshots.back().file);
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
      RefuseApplicationFile(option, *value);
      line.session.traceFile = *value;
    } else if (option == "--dump") {
      RefuseApplicationFile(option, *value);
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
  auto chosen = [&](const char* option) { return line.frontEnd != nullptr && line.frontEnd->option == std::string(option); };
  if (!chosen("--headless") && !headlessOnly.empty()) Refuse(headlessOnly.front() + " needs --headless");
  if (!chosen("--window") && line.scale) Refuse("--scale needs --window");
  if (keysText) {
    try {
      line.keys = ParseKeyScript(*keysText);
    } catch (const KeyScriptError& error) {
      Refuse(error.what());
    }
  }
  return line;
}

std::string HelpText(const FrontEnds& frontEnds) {
  std::string frontEndLines;
  for (const FrontEnd& frontEnd : frontEnds) {
    std::string line = std::string("  ") + frontEnd.option;
    line.resize(22, ' ');
    frontEndLines += line + frontEnd.help + "\n";
  }
  return R"(Usage: zenobra [FRONT END [ITS OPTIONS]] [SETUP]
       zenobra --help | --version

ZENOBRA apply on an emulated VGA PC. The program reads no options itself:
these only set up the machine around it.

  -h, --help          this text
  --version           the version, the copyright and the licences
  --                  the end of the options (none may follow)

Front ends:
)" + frontEndLines + R"(
Headless options:
  --clock virtual|real  virtual (the default): emulated time runs as fast as
                      it can and every run is the same; real: 70 frames a
                      second
  --keys SCRIPT       what is typed (below); --keys-file FILE reads it from
                      FILE (a regular file); a script has at most 1 MiB
                      (1048576 bytes)
  --snap F:FILE       the picture of frame F as a 720x400 PNG (repeatable)

Setup of the machine (every front end):
  --trace FILE        one line per event: port accesses, keys read, BIOS and
                      DOS calls, standard output, the exit; each line starts
                      with the frame number (one more at each vertical
                      retrace)
  --dump FILE         the 65,536 bytes of display segment B800h at the end
  --equipment HH      the BIOS equipment byte, hex (default 2D: 80x25 colour;
                      bits 4-5 set, as in 30, mean monochrome)
  --vram FILE         initial contents of segment B800h (what DOS left on the
                      screen); at most 65,536 bytes, from offset 0
  --dac I=R,G,B       initial DAC register I (0-255), levels 0-63 (repeatable)
  --fail OP:N[@K]     DOS file service OP (delete, create, write, close) fails
                      with error N (1-255; 150 and up: critical errors), on
                      its K-th call or on every call (repeatable)
  An output (--trace, --dump, --snap) may not be named as an application
  file (coder.app, music.app, gfx.app, distro.app, dunno.app).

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

Exit status:
  0    Esc in the menu (closing or Ctrl-Break during the fade after it too);
       --help, --version
  255  Ctrl-Break (Ctrl-C; Ctrl+Pause or closing the window), SIGTERM,
       SIGHUP, or the terminal or the display gone
  N    the DOS error number the program stopped with (see man zenobra)
  1    --help or --version could not be written
  2    nothing ran: a bad option or value, a file named by one that cannot
       be read or written, no terminal or display, too little memory
  124  (--headless) the program waits for a key and the script is used up;
       the outputs are written
  125  an output file could not be written, or a --snap frame never came
)";
}

std::string VersionText() {
  return "zenobra " ZENOBRA_VERSION R"(
Copyright (C) 2026 The ZENOBRA apply developers.
License MIT: <https://opensource.org/licenses/MIT>.
The VGA font built in is console-data's default8x16, under the GNU GPL
version 2: <https://www.gnu.org/licenses/old-licenses/gpl-2.0.html>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
)";
}

}  // namespace host
