#include "session_run.h"

#include <png.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "files.h"
#include "process.h"

namespace session {

// A run's own directory, removed with the last Result that refers to it
// (kept when ZENOBRA_KEEP_SESSIONS is set, to look at after a failure).
struct Directory : TempDirectory {
  Directory() : TempDirectory("session") {
    if (std::getenv("ZENOBRA_KEEP_SESSIONS") != nullptr) Keep();
  }
};

namespace {

constexpr std::chrono::milliseconds kRunBound = std::chrono::seconds(60);

// Runs `arguments` in `dir` and collects its output, killing it at the bound.
void Execute(const std::vector<std::string>& arguments, const std::string& dir, const SessionSetup& setup, Result& result) {
  ProcessSetup process;
  process.directory = dir;
  process.fileSizeLimit = setup.fileSizeLimit;
  process.openFileLimit = setup.openFileLimit;
  Output output = RunProcess(arguments, process, kRunBound);
  result.status = output.status;
  result.out = std::move(output.out);
  result.err = std::move(output.err);
  if (result.status == -1) {
    result.err += "(killed after " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kRunBound).count()) + " s)";
  }
}

}  // namespace

std::uint8_t Result::Char(int column, int row) const {
  return dump.at(static_cast<std::uint16_t>((row - 1) * 160 + (column - 1) * 2));
}

std::uint8_t Result::Attr(int column, int row) const {
  return dump.at(static_cast<std::uint16_t>((row - 1) * 160 + (column - 1) * 2 + 1));
}

std::string Result::Text(int column, int row, int length) const {
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>(Char(column + i, row));
  return text;
}

std::string Result::Path(const std::string& name) const { return directory->File(name); }

bool Result::Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

std::string Result::File(const std::string& name) const { return ReadFile(Path(name)); }

Picture Result::Snapshot(const std::string& name) const { return ReadPng(Path(name)); }

Result RunSession(const SessionSetup& setup) {
  Result result;
  result.directory = std::make_shared<Directory>();
  if (setup.prepare) setup.prepare(result.directory->path());
  std::vector<std::string> arguments = {ZENOBRA_BINARY, "--headless"};
  if (setup.keysOption) arguments.insert(arguments.end(), {"--keys", setup.keys});
  if (setup.trace) arguments.insert(arguments.end(), {"--trace", "trace.txt"});
  if (setup.dump) arguments.insert(arguments.end(), {"--dump", "dump.bin"});
  arguments.insert(arguments.end(), setup.options.begin(), setup.options.end());
  Execute(arguments, result.directory->path(), setup, result);
  if (setup.trace && result.Exists("trace.txt")) result.trace = Trace::Read(result.Path("trace.txt"));
  if (setup.dump && result.Exists("dump.bin")) {
    const std::string bytes = result.File("dump.bin");
    result.dump.assign(bytes.begin(), bytes.end());
  }
  return result;
}

Result RunArguments(const std::vector<std::string>& arguments) {
  Result result;
  result.directory = std::make_shared<Directory>();
  std::vector<std::string> all = {ZENOBRA_BINARY};
  all.insert(all.end(), arguments.begin(), arguments.end());
  Execute(all, result.directory->path(), SessionSetup{}, result);
  return result;
}

std::string ZenobraBinary() { return ZENOBRA_BINARY; }

Picture ReadPng(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error("cannot read PNG " + path);
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    png_image_free(&image);
    throw std::runtime_error("cannot decode PNG " + path);
  }
  Picture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.dots.resize(static_cast<std::size_t>(picture.width) * picture.height);
  for (std::size_t i = 0; i < picture.dots.size(); ++i) {
    picture.dots[i] = static_cast<std::uint32_t>(bytes[i * 3] << 16 | bytes[i * 3 + 1] << 8 | bytes[i * 3 + 2]);
  }
  return picture;
}

std::string Cp437(const std::string& utf8) {
  // The characters outside ASCII that the program's screens use.
  static const std::map<std::string, char> kGlyphs = {
      {"░", '\xB0'}, {"▒", '\xB1'}, {"▓", '\xB2'}, {"│", '\xB3'}, {"┤", '\xB4'}, {"║", '\xBA'}, {"╗", '\xBB'},
      {"╝", '\xBC'}, {"┐", '\xBF'}, {"└", '\xC0'}, {"┴", '\xC1'}, {"┬", '\xC2'}, {"├", '\xC3'}, {"─", '\xC4'},
      {"╚", '\xC8'}, {"╔", '\xC9'}, {"═", '\xCD'}, {"┘", '\xD9'}, {"┌", '\xDA'}, {"█", '\xDB'}, {"▄", '\xDC'},
      {"▀", '\xDF'}, {"∞", '\xEC'}, {"∙", '\xF9'}, {"·", '\xFA'}};
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      bytes += utf8[i++];
      continue;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const auto glyph = kGlyphs.find(utf8.substr(i, length));
    if (glyph == kGlyphs.end()) throw std::runtime_error("no code page 437 byte for " + utf8.substr(i, length));
    bytes += glyph->second;
    i += length;
  }
  return bytes;
}

std::string Difference(const Picture& got, const Picture& want) {
  std::ostringstream text;
  if (got.width != want.width || got.height != want.height) {
    text << got.width << "x" << got.height << " instead of " << want.width << "x" << want.height;
    return text.str();
  }
  std::size_t differing = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < got.dots.size(); ++i) {
    if (got.dots[i] != want.dots[i] && differing++ == 0) first = i;
  }
  if (differing == 0) return "";
  char colours[40];
  std::snprintf(colours, sizeof colours, "%06X instead of %06X", got.dots[first], want.dots[first]);
  text << differing << " dots differ, the first at (" << first % static_cast<std::size_t>(got.width) << ", "
       << first / static_cast<std::size_t>(got.width) << "): " << colours;
  return text.str();
}

}  // namespace session
