#include "host/session.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "host/escaped.h"
#include "host/files/host_file_system.h"
#include "host/option_files.h"
#include "pc/vga.h"
#include "platform/emulated/run_program.h"
#include "platform/platform.h"

namespace host {
namespace {

std::string FileError(const std::string& what, const std::string& path, int error) {
  return what + " " + Escaped(path) + ": " + std::strerror(error);
}

pc::MachineConfig MachineConfigFor(const SessionOptions& options, pc::FileSystem& files) {
  pc::MachineConfig config;
  config.equipmentByte = options.equipmentByte;
  config.files = &files;
  return config;
}

}  // namespace

struct Session::Impl {
  Impl(const SessionOptions& options, pc::Host& host)
      : options(options), machine(host, MachineConfigFor(options, files)) {}
  ~Impl() {
    // Only when the session is given up before the run: Finish closes them.
    if (trace) std::fclose(trace);
    if (dump) std::fclose(dump);
  }

  SessionOptions options;
  HostFileSystem files;
  pc::Machine machine;
  FILE* trace = nullptr;
  std::vector<char> traceBuffer;
  int traceError = 0;  // errno of the trace's first failed write
  FILE* dump = nullptr;  // opened before the run, written at its end
  bool finished = false;
};

Session::Session(const SessionOptions& options, pc::Host& host) {
  // A file-size limit must give the program a short write, as a full disk
  // does, and a reader that has gone (a pipe closed) a failed write of the
  // trace or of standard output: neither ends the process.
#ifndef _WIN32  // Windows has neither: its writes fail with an error there
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
#endif

  std::string vram;
  if (options.vramFile) {
    vram = ReadRegularFile("--vram", *options.vramFile, pc::Vga::kSegmentBytes, "of segment B800h");
  }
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
  // Every output is opened now, so that one that cannot be written stops
  // the run before it starts.
  if (options.dumpFile) impl_->dump = OpenOutputFile("--dump", *options.dumpFile);
  if (options.traceFile) {
    impl_->trace = OpenOutputFile("--trace", *options.traceFile);
    impl_->traceBuffer.resize(1 << 16);
    std::setvbuf(impl_->trace, impl_->traceBuffer.data(), _IOFBF, impl_->traceBuffer.size());
    Impl& impl = *impl_;
    machine.SetTrace([&impl](const std::string& line) {
      const bool written = std::fwrite(line.data(), 1, line.size(), impl.trace) == line.size() &&
                           std::fputc('\n', impl.trace) != EOF;
      // errno says why only until the next call that sets it.
      if (!written && impl.traceError == 0) impl.traceError = errno;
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
  const int code = pc::RunProgram(impl_->machine, ProgramMain);
  Finish();
  return code;
}

void Session::Finish() {
  if (impl_->finished) return;
  impl_->finished = true;
  std::string problem;
  if (impl_->trace) {
    impl_->machine.SetTrace(nullptr);
    int error = impl_->traceError;
    if (std::fflush(impl_->trace) != 0 && error == 0) error = errno;
    if (std::ferror(impl_->trace) && error == 0) error = EIO;  // a write failed, and no one said why
    if (std::fclose(impl_->trace) != 0 && error == 0) error = errno;
    impl_->trace = nullptr;
    if (error != 0) problem = FileError("--trace", *impl_->options.traceFile, error);
  }
  if (impl_->dump) {
    FILE* dump = impl_->dump;
    impl_->dump = nullptr;
    const std::uint8_t* memory = impl_->machine.vga().segmentData(pc::Vga::kColourSegment);
    int error = 0;
    if (std::fwrite(memory, 1, pc::Vga::kSegmentBytes, dump) != pc::Vga::kSegmentBytes) error = errno;
    if (std::fclose(dump) != 0 && error == 0) error = errno;
    if (error != 0 && problem.empty()) problem = FileError("--dump", *impl_->options.dumpFile, error);
  }
  if (!problem.empty()) throw std::runtime_error(problem);
}

}  // namespace host
