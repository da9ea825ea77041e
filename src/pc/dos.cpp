// DOS's file services, standard output and console input.
//
// Files are the host's, through the FileSystem the machine is given: it
// decides what the host's entries are to DOS and answers in DOS's error
// numbers. Here is DOS's part: the process's handles (the lowest free one,
// fifteen at most), the call sites, the failure the run reports at its end
// and the trace.
#include "pc/dos.h"

#include <cstdio>

#include "pc/bios.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace pc {
namespace {

constexpr std::uint16_t kFirstFileHandle = 5;  // 0-4: the standard devices
constexpr std::size_t kMaxOpenFiles = 15;       // the PSP's 20 handles less the standard five
constexpr std::uint16_t kStdoutHandle = 1;

// Where each service is called from, for the run-time error line (by
// Dos::Service: open, delete, create, write, close).
constexpr std::uint16_t kCodeSegment = 0x0001;
constexpr std::uint16_t kSiteOffset[] = {0x002E, 0x0041, 0x0056, 0x0075, 0x0092};

// Bytes outside the printable ASCII range as \xHH, so a trace line stays one line.
std::string Printable(const char* text, std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c > 126) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Printable(const std::string& text) { return Printable(text.data(), text.size()); }

const FileOutcome kNoDisk{kCriticalNotReady, "no disk"};

}  // namespace

Dos::Dos(Machine& machine, FileSystem* files) : machine_(machine), files_(files) {}

void Dos::InjectFailure(Service service, std::uint16_t error, unsigned nth) {
  injected_.push_back({service, error, nth});
}

std::uint16_t Dos::InjectedFor(Service service) {
  const unsigned call = ++calls_[service];
  for (const Injected& failure : injected_) {
    if (failure.service == service && (failure.nth == 0 || failure.nth == call)) return failure.error;
  }
  return 0;
}

HostFile* Dos::FileOf(std::uint16_t handle) const {
  const auto found = open_.find(handle);
  return found == open_.end() ? nullptr : found->second.file.get();
}

std::string Dos::NameOf(std::uint16_t handle) const {
  const auto found = open_.find(handle);
  return found == open_.end() ? std::string() : found->second.name;
}

std::string Dos::ReasonFor(std::uint16_t error) const { return files_ ? files_->ReasonFor(error) : kNoDisk.reason; }

void Dos::LastCallSite(std::uint16_t& segment, std::uint16_t& offset) const {
  segment = called_ ? kCodeSegment : 0;
  offset = called_ ? kSiteOffset[static_cast<int>(lastService_)] : 0;
}

std::uint16_t Dos::Serve(Service service, const std::string& name, const std::string& what,
                         const std::function<FileOutcome()>& work, const std::uint16_t* written, std::uint16_t count) {
  called_ = true;
  lastService_ = service;
  FileOutcome outcome;
  if (const std::uint16_t injected = InjectedFor(service)) {
    outcome.error = injected;
  } else {
    outcome = work();
  }
  const bool cutShort = outcome.error == 0 && written && *written < count;
  const std::uint16_t failed = cutShort ? std::uint16_t{kDiskWriteError} : outcome.error;
  if (failed != 0) lastFailure_ = Failure{name, failed, outcome.reason.empty() ? ReasonFor(failed) : outcome.reason};
  if (machine_.tracing()) {
    const bool counted = written && outcome.error == 0;
    machine_.Trace("dos " + what + " -> " +
                   (counted ? std::to_string(*written)
                            : (written ? "err " : "") + std::to_string(outcome.error)));
  }
  return outcome.error;
}

// The lowest free handle, as DOS hands them out.
FileOutcome Dos::OpenInto(const std::string& name, std::uint16_t& handle,
                          FileOutcome (FileSystem::*open)(const std::string&, std::unique_ptr<HostFile>&)) {
  if (open_.size() >= kMaxOpenFiles) return {kTooManyOpenFiles, ""};
  if (!files_) return kNoDisk;
  std::unique_ptr<HostFile> file;
  FileOutcome outcome = (files_->*open)(name, file);
  if (outcome.error != 0) return outcome;
  handle = kFirstFileHandle;
  while (open_.count(handle)) ++handle;
  open_[handle] = OpenFile{std::move(file), name};
  return outcome;
}

std::uint16_t Dos::Open(const std::string& name, std::uint16_t& handle) {
  return Serve(Service::Open, name, "open " + Printable(name),
               [&] { return OpenInto(name, handle, &FileSystem::Open); });
}

std::uint16_t Dos::Delete(const std::string& name) {
  return Serve(Service::Delete, name, "delete " + Printable(name),
               [&] { return files_ ? files_->Delete(name) : kNoDisk; });
}

std::uint16_t Dos::Create(const std::string& name, std::uint16_t& handle) {
  return Serve(Service::Create, name, "create " + Printable(name),
               [&] { return OpenInto(name, handle, &FileSystem::Create); });
}

std::uint16_t Dos::Write(std::uint16_t handle, const std::uint8_t* data, std::uint16_t count, std::uint16_t& written) {
  written = 0;
  return Serve(
      Service::Write, NameOf(handle), "write " + std::to_string(count),
      [&]() -> FileOutcome {
        if (handle == kStdoutHandle) {
          WriteStdout(reinterpret_cast<const char*>(data), count);
          written = count;
          return {};
        }
        HostFile* file = FileOf(handle);
        if (!file) return {kInvalidHandle, ""};
        return file->Write(data, count, written);
      },
      &written, count);
}

std::uint16_t Dos::Close(std::uint16_t handle) {
  const std::string name = NameOf(handle);
  return Serve(Service::Close, name, "close", [&]() -> FileOutcome {
    const auto found = open_.find(handle);
    if (found == open_.end()) return {kInvalidHandle, ""};
    const std::unique_ptr<HostFile> file = std::move(found->second.file);
    open_.erase(found);
    return file->Close();
  });
}

void Dos::SetStdoutSink(std::function<void(const char*, std::size_t)> sink) { stdoutSink_ = std::move(sink); }

void Dos::WriteStdout(const char* text, std::size_t length) {
  if (machine_.tracing()) machine_.Trace("stdout " + Printable(text, length));
  if (stdoutSink_) stdoutSink_(text, length);
}

void Dos::FlushTypeAhead() {
  if (machine_.tracing()) machine_.Trace("flush");
  scanCodeKept_ = false;
  machine_.keyboard().FlushBuffer();
}

// DOS's answer to a Ctrl-Break at a console read: the type-ahead goes, "^C"
// and a line break are echoed through the BIOS, and the program ends.
void Dos::CheckBreak() {
  Keyboard& keyboard = machine_.keyboard();
  if (!keyboard.breakPending()) return;
  keyboard.ClearBreak();
  FlushTypeAhead();
  for (const char c : {'^', 'C', '\r', '\n'}) machine_.bios().Teletype(static_cast<std::uint8_t>(c));
  machine_.Exit(255);
}

std::uint8_t Dos::ReadKeyByte() {
  CheckBreak();
  std::uint8_t byte;
  if (scanCodeKept_) {
    scanCodeKept_ = false;
    byte = keptScanCode_;
  } else {
    const std::uint16_t keyWord = machine_.bios().ReadKey();
    CheckBreak();
    byte = static_cast<std::uint8_t>(keyWord);
    const std::uint8_t scanCode = static_cast<std::uint8_t>(keyWord >> 8);
    if (byte == 0x00 || (byte == 0xE0 && scanCode != 0)) {
      byte = 0;
      scanCodeKept_ = true;
      keptScanCode_ = scanCode;
    }
  }
  if (machine_.tracing()) {
    char text[8];
    std::snprintf(text, sizeof text, "key %02X", byte);
    machine_.Trace(text);
  }
  return byte;
}

}  // namespace pc
