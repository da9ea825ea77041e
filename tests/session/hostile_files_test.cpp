// Whole sessions against what a Linux directory may hold where the program
// expects its file: a link (to a place outside the directory, or to
// nothing), a FIFO, a socket. The file is always written in the directory,
// nothing outside it is touched, and no run waits on an entry; nor does the
// runner on the files it is given.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <regex>

#include "files.h"
#include "screens.h"
#include "session_run.h"

namespace session {
namespace {

// A link coder.app to somewhere else: the form replaces the link with a
// file of its own; what it pointed to is neither made nor changed.
TEST(HostileFiles, ALinkIsReplacedNotFollowed) {
  TempDirectory outside("outside");
  WriteFile(outside.File("theirs.txt"), "theirs");
  chmod(outside.File("theirs.txt").c_str(), 0200);  // may be written, not read
  const std::vector<std::string> answers = FullAnswers(1);
  for (const std::string& target : {outside.File("new.txt"), outside.File("theirs.txt")}) {
    SCOPED_TRACE(target);
    SessionSetup setup;
    setup.keys = Choose(1) + Typed(answers) + "<enter><esc>";
    setup.prepare = [&](const std::string& dir) { ASSERT_EQ(symlink(target.c_str(), (dir + "/coder.app").c_str()), 0); };
    const Result run = RunSession(setup);
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat status;
    ASSERT_EQ(lstat(run.Path("coder.app").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(run.File("coder.app"), ExpectedFile(1, answers));
  }
  EXPECT_NE(access(outside.File("new.txt").c_str(), F_OK), 0);
  EXPECT_EQ(ReadFile(outside.File("theirs.txt")), "theirs");
}

// A FIFO or a socket of the file's name: error 5 at once, the entry stays.
TEST(HostileFiles, NoFileOfTheNameFailsAtOnce) {
  const std::function<void(const std::string&)> makers[] = {
      [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); },
      [](const std::string& path) {
        // Bound through the directory's descriptor: a socket's address holds
        // at most 107 bytes of path, and the directory's may be longer.
        const std::size_t slash = path.rfind('/');
        const int directory = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY);
        ASSERT_GE(directory, 0);
        const std::string name = "/proc/self/fd/" + std::to_string(directory) + path.substr(slash);
        const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        name.copy(address.sun_path, name.size());
        const int bound = bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
        close(sock);
        close(directory);
        ASSERT_EQ(bound, 0);
      },
  };
  for (const auto& make : makers) {
    SessionSetup setup;
    setup.keys = "<wait:90><enter>";
    setup.prepare = [&](const std::string& dir) { make(dir + "/coder.app"); };
    const Result run = RunSession(setup);
    EXPECT_EQ(run.status, 5) << run.err;
    EXPECT_TRUE(std::regex_match(run.out, std::regex("Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n"))) << run.out;
    struct stat status;
    ASSERT_EQ(lstat(run.Path("coder.app").c_str(), &status), 0);
    EXPECT_FALSE(S_ISREG(status.st_mode));
  }
}

// The runner's own files: a FIFO that nothing reads, given for an output or
// for the keys, is refused at once, before anything runs.
TEST(HostileFiles, TheRunnersFilesNeverWaitOnAFifo) {
  for (const char* option : {"--dump", "--keys-file", "--vram"}) {
    SCOPED_TRACE(option);
    SessionSetup setup;
    setup.keysOption = std::string(option) != "--keys-file";
    setup.keys = "<esc>";
    setup.dump = false;
    setup.options = {option, "pipe"};
    setup.prepare = [](const std::string& dir) { ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0666), 0); };
    const Result run = RunSession(setup);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err.find("zenobra: "), 0u) << run.err;
    EXPECT_FALSE(run.Exists("trace.txt"));
  }
}

}  // namespace
}  // namespace session
