// DOS file services on real files in a temporary directory, standard output
// and the console read.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "../support/sanitizers.h"
#include "host/files/posix_file_system.h"
#include "pc_fixture.h"

namespace pc::test {
namespace {

MachineConfig WithPosixFiles() {
  static host::PosixFileSystem files;
  MachineConfig config;
  config.files = &files;
  return config;
}

// Runs the test in a fresh temporary directory as the current directory.
class DosTest : public MachineTest {
 protected:
  DosTest() : MachineTest(WithPosixFiles()) {
    char pattern[] = "/tmp/pc_dos_test.XXXXXX";
    directory_ = mkdtemp(pattern);
    EXPECT_EQ(getcwd(previous_, sizeof previous_), previous_);
    EXPECT_EQ(chdir(directory_.c_str()), 0);
  }
  ~DosTest() override {
    EXPECT_EQ(chdir(previous_), 0);
    const std::string remove = "chmod -R u+w " + directory_ + " && rm -rf " + directory_;
    EXPECT_EQ(std::system(remove.c_str()), 0);
  }
  static std::string Contents(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void MakeFile(const char* name, const std::string& text, mode_t mode = 0644) {
    std::ofstream(name, std::ios::binary) << text;
    chmod(name, mode);
  }
  std::uint16_t Write(std::uint16_t handle, const std::string& text, std::uint16_t& written) {
    return dos.Write(handle, reinterpret_cast<const std::uint8_t*>(text.data()),
                     static_cast<std::uint16_t>(text.size()), written);
  }

  Dos& dos = machine.dos();

 private:
  std::string directory_;
  char previous_[4096];
};

struct ErrnoCase {
  int hostErrno;
  std::uint16_t otherwise, writing;
};

TEST(DosErrors, OneTableFromHostErrors) {
  const ErrnoCase cases[] = {
      {ENOENT, 2, 2},       {ENOTDIR, 3, 3},      {EMFILE, 4, 4},     {ENFILE, 4, 4},     {EACCES, 5, 5},
      {EPERM, 5, 5},        {EISDIR, 5, 5},       {EBADF, 6, 6},      {EROFS, 150, 150},  {ENXIO, 152, 152},
      {ENODEV, 152, 152},   {ENOMEDIUM, 152, 152}, {EIO, 162, 160},   {EOVERFLOW, 162, 162},
  };
  for (const ErrnoCase& c : cases) {
    EXPECT_EQ(host::PosixFileSystem::ErrorFromErrno(c.hostErrno, false), c.otherwise) << c.hostErrno;
    EXPECT_EQ(host::PosixFileSystem::ErrorFromErrno(c.hostErrno, true), c.writing) << c.hostErrno;
  }
}

TEST_F(DosTest, CreateWriteCloseOpen) {
  const mode_t previousMask = umask(027);
  std::uint16_t handle = 0, written = 0;
  ASSERT_EQ(dos.Create("gfx.app", handle), 0);
  umask(previousMask);
  EXPECT_GE(handle, 5);
  EXPECT_EQ(Write(handle, "Real Name: Ann\r\n", written), 0);
  EXPECT_EQ(written, 16);
  EXPECT_EQ(dos.Close(handle), 0);
  EXPECT_EQ(Contents("gfx.app"), "Real Name: Ann\r\n");
  struct stat status;
  ASSERT_EQ(stat("gfx.app", &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u) << "0666 less the umask";

  std::uint16_t again = 0;
  ASSERT_EQ(dos.Create("gfx.app", again), 0);
  EXPECT_EQ(dos.Close(again), 0);
  EXPECT_EQ(Contents("gfx.app"), "") << "created empty over the old one";
  EXPECT_EQ(dos.Open("gfx.app", again), 0);
  EXPECT_EQ(dos.Close(again), 0);
  EXPECT_EQ(dos.Delete("gfx.app"), 0);
  EXPECT_NE(access("gfx.app", F_OK), 0);

  const std::vector<std::string> expected = {
      "0 dos create gfx.app -> 0", "0 dos write 16 -> 16", "0 dos close -> 0", "0 dos create gfx.app -> 0",
      "0 dos close -> 0",          "0 dos open gfx.app -> 0", "0 dos close -> 0", "0 dos delete gfx.app -> 0"};
  EXPECT_EQ(trace, expected);
}

struct RealError {
  const char* setup;
  const char* name;
  std::uint16_t open, create, remove;
};

TEST_F(DosTest, ErrorsCausedForReal) {
  ASSERT_EQ(mkdir("dir.app", 0755), 0);
  MakeFile("ro.app", "old answers\r\n", 0444);
  MakeFile("plain", "x");
  const RealError cases[] = {
      {"no such file", "none.app", 2, 0, 2},
      {"a directory of that name", "dir.app", 5, 5, 5},
      {"read-only (owner lacks write), refused even to root", "ro.app", 0, 5, 5},
      {"a path through a file", "plain/x.app", 3, 3, 3},
  };
  for (const RealError& c : cases) {
    SCOPED_TRACE(c.setup);
    std::uint16_t handle = 0;
    const std::uint16_t opened = dos.Open(c.name, handle);
    EXPECT_EQ(opened, c.open);
    if (opened == 0) dos.Close(handle);
    EXPECT_EQ(dos.Delete(c.name), c.remove);
    const std::uint16_t created = dos.Create(c.name, handle);
    EXPECT_EQ(created, c.create);
    if (created == 0) dos.Close(handle);
  }
  EXPECT_EQ(Contents("ro.app"), "old answers\r\n") << "a read-only file is left alone";
  struct stat status;
  EXPECT_EQ(stat("dir.app", &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
}

TEST_F(DosTest, HandlesThatAreNotOpen) {
  std::uint16_t written = 99;
  EXPECT_EQ(Write(9, "x", written), 6);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(dos.Close(9), 6);
  EXPECT_EQ(trace.back(), "0 dos close -> 6");
  EXPECT_EQ(trace[trace.size() - 2], "0 dos write 1 -> err 6");
}

// A file-size limit cuts the write short; with SIGXFSZ ignored the process
// lives and the count tells it.
TEST_F(DosTest, ShortWriteUnderAFileSizeLimit) {
  std::uint16_t handle = 0, written = 0;
  ASSERT_EQ(dos.Create("music.app", handle), 0);
  rlimit previous;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = previous;
  limited.rlim_cur = 200;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::string block(128, 'm');
  const std::uint16_t first = Write(handle, block, written);
  const std::uint16_t firstWritten = written;
  const std::uint16_t second = Write(handle, block, written);
  const std::uint16_t secondWritten = written;
  const std::uint16_t third = Write(handle, block, written);
  setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(firstWritten, 128);
  EXPECT_EQ(second, 0) << "a short write is no error";
  EXPECT_EQ(secondWritten, 72);
  EXPECT_EQ(third, 0);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(dos.Close(handle), 0);
  EXPECT_EQ(Contents("music.app").size(), 200u);
  EXPECT_EQ(trace[2], "0 dos write 128 -> 72");
}

TEST_F(DosTest, TooManyOpenFilesUnderALowDescriptorLimit) {
  ZENOBRA_SKIP_UNDER_SANITIZERS_FOR_DESCRIPTORS();
  const int next = dup(0);
  ASSERT_GE(next, 0);
  close(next);
  rlimit previous;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &previous), 0);
  rlimit limited = previous;
  limited.rlim_cur = static_cast<rlim_t>(next);  // no descriptor left
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limited), 0);
  std::uint16_t handle = 0;
  const std::uint16_t created = dos.Create("coder.app", handle);
  setrlimit(RLIMIT_NOFILE, &previous);
  EXPECT_EQ(created, 4);
}

TEST_F(DosTest, DosOwnHandleTableHoldsFifteenFiles) {
  std::vector<std::uint16_t> handles;
  for (int i = 0; i < 15; ++i) {
    std::uint16_t handle = 0;
    ASSERT_EQ(dos.Create("f" + std::to_string(i), handle), 0) << i;
    handles.push_back(handle);
  }
  std::uint16_t handle = 0;
  EXPECT_EQ(dos.Create("one.more", handle), 4);
  EXPECT_EQ(dos.Close(handles[3]), 0);
  EXPECT_EQ(dos.Create("one.more", handle), 0);
  EXPECT_EQ(handle, handles[3]) << "the lowest free handle";
}

TEST_F(DosTest, InjectedFailuresLeaveTheFileAlone) {
  MakeFile("coder.app", "kept");
  dos.InjectFailure(Dos::Service::Delete, 5);
  dos.InjectFailure(Dos::Service::Write, 150, 2);
  dos.InjectFailure(Dos::Service::Close, 162, 1);
  EXPECT_EQ(dos.Delete("coder.app"), 5);
  EXPECT_EQ(dos.Delete("coder.app"), 5) << "every call";
  EXPECT_EQ(Contents("coder.app"), "kept");

  std::uint16_t handle = 0, written = 0;
  ASSERT_EQ(dos.Create("music.app", handle), 0);
  EXPECT_EQ(Write(handle, "one", written), 0);
  EXPECT_EQ(Write(handle, "two", written), 150);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(Write(handle, "six", written), 0) << "only the second";
  EXPECT_EQ(dos.Close(handle), 162);
  EXPECT_EQ(dos.Close(handle), 0) << "the handle stayed open";
  EXPECT_EQ(Contents("music.app"), "onesix");

  dos.InjectFailure(Dos::Service::Create, 3, 2);  // counted over all creates
  EXPECT_EQ(dos.Create("dunno.app", handle), 3);
  EXPECT_NE(access("dunno.app", F_OK), 0);
  EXPECT_EQ(trace[4], "0 dos write 3 -> err 150");
  EXPECT_EQ(trace.back(), "0 dos create dunno.app -> 3");
}

TEST_F(DosTest, EachServiceHasItsOwnCallSite) {
  std::uint16_t segment = 1, offset = 1;
  dos.LastCallSite(segment, offset);
  EXPECT_EQ(segment, 0);
  std::uint16_t handle = 0, written = 0;
  std::map<std::uint32_t, int> sites;
  auto site = [&] {
    dos.LastCallSite(segment, offset);
    return static_cast<std::uint32_t>(segment << 16 | offset);
  };
  dos.Open("x", handle);
  ++sites[site()];
  dos.Delete("x");
  ++sites[site()];
  dos.Create("x", handle);
  ++sites[site()];
  Write(handle, "x", written);
  ++sites[site()];
  dos.Close(handle);
  ++sites[site()];
  EXPECT_EQ(sites.size(), 5u);
  dos.Delete("x");
  dos.Delete("y");
  EXPECT_EQ(sites[site()], 1) << "the same site for the same service";
}

TEST_F(DosTest, StandardOutputIsTracedPrintable) {
  std::string out;
  dos.SetStdoutSink([&](const char* text, std::size_t length) { out.append(text, length); });
  const std::string line = "Runtime error 005 at 0001:0041.\r\n\x7F\xE1";
  dos.WriteStdout(line.data(), line.size());
  EXPECT_EQ(out, line);
  EXPECT_EQ(trace.back(), "0 stdout Runtime error 005 at 0001:0041.\\x0D\\x0A\\x7F\\xE1");
}

struct KeyCase {
  std::uint16_t keyWord;
  std::vector<std::uint8_t> bytes;
};

TEST_F(DosTest, ConsoleReadGivesExtendedKeysInTwoBytes) {
  const KeyCase cases[] = {
      {0x1E61, {0x61}},        // a
      {0x4800, {0x00, 0x48}},  // Up
      {0x48E0, {0x00, 0x48}},  // grey Up of an enhanced keyboard
      {0x00E0, {0xE0}},        // character E0h typed with Alt and the keypad
      {0x0000, {0x00, 0x00}},  // Ctrl-Break's word, the break not armed
  };
  for (const KeyCase& c : cases) {
    trace.clear();
    machine.keyboard().Type(c.keyWord);
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> traced;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
      bytes.push_back(dos.ReadKeyByte());
      char line[16];
      std::snprintf(line, sizeof line, "0 key %02X", bytes.back());
      traced.push_back(line);
    }
    EXPECT_EQ(bytes, c.bytes) << std::hex << c.keyWord;
    EXPECT_EQ(trace, traced);
    EXPECT_TRUE(machine.keyboard().BufferEmpty());
  }
}

int ExitCodeOf(Dos& dos) {
  try {
    dos.ReadKeyByte();
  } catch (const ProgramEnded& ended) {
    return ended.exitCode;
  }
  return -1;
}

TEST_F(DosTest, CtrlBreakNotedBeforeTheReadEndsTheProgram) {
  machine.keyboard().ArmBreak();
  machine.bios().SetCursorPosition(3, 0);
  for (int i = 0; i < 20; ++i) machine.keyboard().Type('y');
  machine.keyboard().CtrlBreak();
  EXPECT_EQ(ExitCodeOf(dos), 255);
  EXPECT_EQ(trace, (std::vector<std::string>{"0 flush", "0 exit 255"}));
  EXPECT_EQ(machine.keyboard().waiting(), 0u) << "type-ahead emptied";
  EXPECT_EQ(vga.ReadMemory(Vga::kColourSegment, 3 * 160), '^');
  EXPECT_EQ(vga.ReadMemory(Vga::kColourSegment, 3 * 160 + 2), 'C');
  std::uint8_t start, end, row, column;
  machine.bios().ReadCursor(start, end, row, column);
  EXPECT_EQ(row, 4) << "CR LF after ^C";
  EXPECT_EQ(column, 0);
}

TEST(DosBreak, CtrlBreakWhileWaitingEndsTheProgramAfterTheRead) {
  BreakingHost host;
  TracedMachine traced{host};
  traced.machine.keyboard().ArmBreak();
  EXPECT_EQ(ExitCodeOf(traced.machine.dos()), 255);
  EXPECT_EQ(traced.trace, (std::vector<std::string>{"0 flush", "0 exit 255"})) << "the zero word is not handed over";
}

TEST_F(DosTest, FlushTypeAheadDropsAKeptScanCode) {
  machine.keyboard().Type(0x5000);
  EXPECT_EQ(dos.ReadKeyByte(), 0);
  dos.FlushTypeAhead();
  machine.keyboard().Type('q');
  EXPECT_EQ(dos.ReadKeyByte(), 'q');
  EXPECT_EQ(trace[1], "0 flush");
}

// A link is an entry of its own: the existence test sees it whatever it
// points to, the deletion removes the link, the creation makes a file in
// its place; nothing it points to is opened, made or changed.
TEST_F(DosTest, ALinkIsTheEntryItself) {
  ASSERT_EQ(mkdir("elsewhere", 0755), 0);
  MakeFile("elsewhere/secret", "theirs", 0200);
  const struct {
    const char* setup;
    const char* target;
  } cases[] = {
      {"dangling", "elsewhere/new.txt"},
      {"to a file that may be written but not read", "elsewhere/secret"},
      {"to a directory", "elsewhere"},
      {"to itself", "coder.app"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setup);
    ASSERT_EQ(symlink(c.target, "coder.app"), 0);
    std::uint16_t handle = 0, written = 0;
    ASSERT_EQ(dos.Open("coder.app", handle), 0);
    EXPECT_EQ(dos.Close(handle), 0);
    ASSERT_EQ(dos.Delete("coder.app"), 0);
    struct stat status;
    EXPECT_NE(lstat("coder.app", &status), 0) << "the link is gone";
    ASSERT_EQ(dos.Create("coder.app", handle), 0);
    EXPECT_EQ(Write(handle, "Real Name: Ann\r\n", written), 0);
    EXPECT_EQ(dos.Close(handle), 0);
    ASSERT_EQ(lstat("coder.app", &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(Contents("coder.app"), "Real Name: Ann\r\n");
    EXPECT_EQ(unlink("coder.app"), 0);
  }
  EXPECT_NE(access("elsewhere/new.txt", F_OK), 0);
  EXPECT_EQ(Contents("elsewhere/secret"), "theirs");
}

// The creation never goes through an entry it did not make itself: a link
// put there after the deletion, or a second name of a file elsewhere, fails
// it with 5 and is left as it was.
TEST_F(DosTest, CreationNeverWritesThroughAnotherEntry) {
  ASSERT_EQ(mkdir("elsewhere", 0755), 0);
  MakeFile("elsewhere/shared", "theirs");
  ASSERT_EQ(symlink("elsewhere/planted", "coder.app"), 0);
  ASSERT_EQ(link("elsewhere/shared", "music.app"), 0);
  std::uint16_t handle = 0;
  EXPECT_EQ(dos.Create("coder.app", handle), 5);
  EXPECT_EQ(dos.Create("music.app", handle), 5);
  EXPECT_NE(access("elsewhere/planted", F_OK), 0);
  EXPECT_EQ(Contents("elsewhere/shared"), "theirs");
  struct stat status;
  ASSERT_EQ(lstat("coder.app", &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
}

// A FIFO, a socket or a device is nothing DOS can open as a file: each
// service fails at once with 5 (a FIFO without a writer would block an
// open for reading) and the entry stays.
TEST_F(DosTest, EntriesThatAreNoFilesFailAtOnce) {
  ASSERT_EQ(mkfifo("fifo.app", 0666), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "socket.app");
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::vector<const char*> names = {"fifo.app", "socket.app"};
  if (mknod("device.app", S_IFCHR | 0666, makedev(1, 3)) == 0) names.push_back("device.app");  // needs CAP_MKNOD
  for (const char* name : names) {
    SCOPED_TRACE(name);
    struct stat before, after;
    ASSERT_EQ(lstat(name, &before), 0);
    std::uint16_t handle = 0;
    EXPECT_EQ(dos.Open(name, handle), 5);
    EXPECT_EQ(dos.Delete(name), 5);
    EXPECT_EQ(dos.Create(name, handle), 5);
    ASSERT_EQ(lstat(name, &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
  }
  close(sock);
}

// A file another program holds under the writer's lock (as a running
// zenobra holds the file it writes) is neither deleted nor emptied: 5, and
// its contents stay. Once it is let go, both work.
TEST_F(DosTest, AFileAnotherProgramWritesIsKept) {
  MakeFile("coder.app", "Real Name: Ann\r\n");
  const int theirs = open("coder.app", O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(theirs, 0);
  ASSERT_EQ(flock(theirs, LOCK_EX | LOCK_NB), 0);
  std::uint16_t handle = 0;
  EXPECT_EQ(dos.Open("coder.app", handle), 0) << "looking is allowed";
  EXPECT_EQ(dos.Close(handle), 0);
  EXPECT_EQ(dos.Delete("coder.app"), 5);
  EXPECT_EQ(dos.Create("coder.app", handle), 5);
  EXPECT_EQ(Contents("coder.app"), "Real Name: Ann\r\n");
  close(theirs);
  ASSERT_EQ(dos.Create("coder.app", handle), 0);
  const int other = open("coder.app", O_RDONLY | O_CLOEXEC);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "the created file is held until it is closed";
  EXPECT_EQ(dos.Close(handle), 0);
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
  EXPECT_EQ(dos.Delete("coder.app"), 0);
}

// The current directory removed while the program runs: the existence test
// finds nothing, the creation answers 3 (path not found) as DOS's does.
TEST_F(DosTest, CreateInARemovedCurrentDirectory) {
  ASSERT_EQ(mkdir("gone", 0755), 0);
  ASSERT_EQ(chdir("gone"), 0);
  ASSERT_EQ(rmdir("../gone"), 0);
  std::uint16_t handle = 0;
  EXPECT_EQ(dos.Open("coder.app", handle), 2);
  EXPECT_EQ(dos.Create("coder.app", handle), 3);
  EXPECT_EQ(dos.lastFailure().error, 3);
  EXPECT_EQ(dos.lastFailure().name, "coder.app");
}

// The failure a run reports at its end: the file's name and the host's
// words, its own or its usual ones for an error it did not give.
TEST_F(DosTest, TheLastFailureHasTheHostsReason) {
  ASSERT_EQ(mkdir("dir.app", 0755), 0);
  std::uint16_t handle = 0;
  EXPECT_EQ(dos.Create("nowhere/x.app", handle), 3);
  EXPECT_EQ(dos.lastFailure().reason, std::strerror(ENOENT));
  EXPECT_EQ(dos.Create("dir.app", handle), 5);
  EXPECT_EQ(dos.lastFailure().reason, std::strerror(EACCES));
  dos.InjectFailure(Dos::Service::Close, 152);
  ASSERT_EQ(dos.Create("music.app", handle), 0);
  EXPECT_EQ(dos.Close(handle), 152);
  EXPECT_EQ(dos.lastFailure().name, "music.app");
  EXPECT_EQ(dos.lastFailure().reason, std::strerror(ENXIO));
}

// A machine given no disk: every file service fails as for a drive that is
// not ready.
TEST(DosWithoutDisk, FileServicesFailAsDriveNotReady) {
  RecordingHost host;
  Machine machine{host};
  Dos& dos = machine.dos();
  std::uint16_t handle = 0;
  EXPECT_EQ(dos.Open("coder.app", handle), 152);
  EXPECT_EQ(dos.Delete("coder.app"), 152);
  EXPECT_EQ(dos.Create("coder.app", handle), 152);
  EXPECT_EQ(dos.lastFailure().error, 152);
}

}  // namespace
}  // namespace pc::test
