#include "linux/session.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "pc/vga.h"
#include "platform/emulated/run_program.h"

namespace zenobra {
namespace {

std::runtime_error FileError(const std::string& what, const std::string& path) {
  return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// The file given to --vram: at most one segment, laid in from offset 0.
std::vector<std::uint8_t> ReadVram(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw FileError("--vram", path);
  std::vector<std::uint8_t> bytes(pc::Vga::kSegmentBytes + 1);
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) throw FileError("--vram", path);
  if (got > pc::Vga::kSegmentBytes) {
    throw std::runtime_error("--vram " + path + ": longer than the 65,536 bytes of segment B800h");
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

struct Session::Impl {
  Impl(const SessionOptions& options, pc::Host& host)
      : options(options), machine(host, pc::MachineConfig{options.equipmentByte}) {}

  SessionOptions options;
  pc::Machine machine;
  FILE* trace = nullptr;
  std::vector<char> traceBuffer;
  bool finished = false;
};

Session::Session(const SessionOptions& options, pc::Host& host) {
  // A file-size limit must give the program a short write, as a full disk
  // does, and not end the process.
  std::signal(SIGXFSZ, SIG_IGN);

  std::vector<std::uint8_t> vram;
  if (options.vramFile) vram = ReadVram(*options.vramFile);
  impl_ = std::make_unique<Impl>(options, host);
  pc::Machine& machine = impl_->machine;
  if (!vram.empty()) std::memcpy(machine.vga().segmentData(pc::Vga::kColourSegment), vram.data(), vram.size());
  for (const DacSetting& dac : options.dac) machine.vga().SetDac(dac.index, dac.red, dac.green, dac.blue);
  for (const FailureSetting& failure : options.failures) {
    machine.dos().InjectFailure(failure.service, failure.error, failure.nth);
  }
  machine.dos().SetStdoutSink([](const char* text, std::size_t length) {
    std::fwrite(text, 1, length, stdout);
    std::fflush(stdout);
  });
  if (options.traceFile) {
    impl_->trace = std::fopen(options.traceFile->c_str(), "w");
    if (!impl_->trace) throw FileError("--trace", *options.traceFile);
    impl_->traceBuffer.resize(1 << 16);
    std::setvbuf(impl_->trace, impl_->traceBuffer.data(), _IOFBF, impl_->traceBuffer.size());
    FILE* trace = impl_->trace;
    machine.SetTrace([trace](const std::string& line) {
      std::fwrite(line.data(), 1, line.size(), trace);
      std::fputc('\n', trace);
    });
  }
}

Session::~Session() {
  if (!impl_) return;
  try {
    Finish();
  } catch (const std::exception&) {
    // Already reported, or the run is being abandoned.
  }
}

pc::Machine& Session::machine() { return impl_->machine; }

int Session::Run() {
  const int code = pc::RunProgram(impl_->machine);
  Finish();
  return code;
}

void Session::Finish() {
  if (impl_->finished) return;
  impl_->finished = true;
  std::string problem;
  if (impl_->trace) {
    impl_->machine.SetTrace(nullptr);
    const bool failed = std::ferror(impl_->trace) != 0 || std::fflush(impl_->trace) != 0;
    const int error = errno;
    const bool closeFailed = std::fclose(impl_->trace) != 0;
    impl_->trace = nullptr;
    if (failed || closeFailed) {
      errno = failed ? error : errno;
      problem = FileError("--trace", *impl_->options.traceFile).what();
    }
  }
  if (impl_->options.dumpFile) {
    const std::string& path = *impl_->options.dumpFile;
    FILE* dump = std::fopen(path.c_str(), "wb");
    const std::uint8_t* memory = impl_->machine.vga().segmentData(pc::Vga::kColourSegment);
    bool ok = dump && std::fwrite(memory, 1, pc::Vga::kSegmentBytes, dump) == pc::Vga::kSegmentBytes;
    if (dump && std::fclose(dump) != 0) ok = false;
    if (!ok && problem.empty()) problem = FileError("--dump", path).what();
  }
  if (!problem.empty()) throw std::runtime_error(problem);
}

}  // namespace zenobra
