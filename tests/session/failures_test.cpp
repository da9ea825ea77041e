// Failures of the application file, caused for real where a test can (a
// read-only file, a directory in the way, a file-size limit, an open-file
// limit, a removed current directory, another applicant writing the file)
// and injected where it cannot; and Ctrl-Break inside a form.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <thread>

#include "expected.h"
#include "files.h"
#include "process.h"
#include "sanitizers.h"
#include "screens.h"
#include "session_run.h"
#include "trace_checks.h"

namespace session {
namespace {

const std::string kOldFile = "Real Name: somebody before\r\n";

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Number(int number) {
  std::string digits = std::to_string(number);
  return std::string(3 - digits.size(), '0') + digits;
}

// The one error line, the exit code, and nothing of the shutdown: no
// colours changed, the cursor still hidden, the type-ahead not emptied.
void ExpectRuntimeError(const Result& run, int number) {
  EXPECT_EQ(run.status, number) << run.err;
  EXPECT_TRUE(std::regex_match(run.out, std::regex("Runtime error " + Number(number) + " at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n")))
      << "standard output: \"" << run.out << "\"";
  if (run.trace.events.empty()) return;  // a run without a trace
  const std::vector<Event>& events = run.trace.events;
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.back().text, "exit " + std::to_string(number));
  EXPECT_EQ(events[events.size() - 2].text.substr(0, 20), "stdout Runtime error");
  EXPECT_TRUE(run.trace.Find("flush").empty());
  EXPECT_EQ(run.trace.Find("int10 01").size(), 1u) << "the cursor was shown again";
}

// Stopped before the form image was copied: the title in view, the form
// region still zero.
void ExpectTitleStillShown(const Result& run) {
  ASSERT_EQ(run.dump.size(), 65536u);
  EXPECT_EQ(run.trace.ViewSteps().back().scanLine, 400u);
  EXPECT_TRUE(std::all_of(run.dump.begin() + 8000, run.dump.begin() + 11680, [](std::uint8_t b) { return b == 0; }))
      << "the form image was copied";
  ExpectTitle(run, 0, false);
  EXPECT_TRUE(run.trace.DacWrites().empty());
}

// The number of fields whose lines the file system had been handed when
// block `block` (1-based) filled, for `answers` of form `entry`.
std::size_t FieldsWhenBlockFilled(int entry, const std::vector<std::string>& answers, std::size_t block) {
  std::size_t total = 0;
  for (std::size_t k = 0; k < answers.size(); ++k) {
    total += expected::kForms[entry - 1].fields[k].label.size() + answers[k].size() + 2;
    if (total >= 128 * block) return k + 1;
  }
  return answers.size();
}

// A read-only coder.app (DOS's read-only attribute): the existence test
// opens it, the deletion fails with 5, nothing else happens to it.
TEST(Failures, ReadOnlyFileStopsBeforeTheForm) {
  SessionSetup setup;
  setup.keys = "<wait:90><enter>";
  setup.prepare = [](const std::string& dir) {
    WriteText(dir + "/coder.app", kOldFile);
    chmod((dir + "/coder.app").c_str(), 0444);
  };
  const Result run = RunSession(setup);
  ExpectRuntimeError(run, 5);
  EXPECT_EQ(run.File("coder.app"), kOldFile);
  struct stat info;
  ASSERT_EQ(stat(run.Path("coder.app").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0444u);
  const std::vector<std::size_t> dos = run.trace.Find("dos ");
  ASSERT_EQ(dos.size(), 3u);
  EXPECT_EQ(run.trace.events[dos[0]].text, "dos open coder.app -> 0");
  EXPECT_EQ(run.trace.events[dos[1]].text, "dos close -> 0");
  EXPECT_EQ(run.trace.events[dos[2]].text, "dos delete coder.app -> 5");
  ExpectTitleStillShown(run);
}

// A directory named coder.app cannot be opened as a file, so it counts as
// absent; creating the file over it fails.
TEST(Failures, DirectoryOfTheNameFailsTheCreation) {
  SessionSetup setup;
  setup.keys = "<wait:90><enter>";
  setup.prepare = [](const std::string& dir) { std::filesystem::create_directory(dir + "/coder.app"); };
  const Result run = RunSession(setup);
  ExpectRuntimeError(run, 5);
  EXPECT_TRUE(std::filesystem::is_directory(run.Path("coder.app")));
  const std::vector<std::size_t> dos = run.trace.Find("dos ");
  ASSERT_EQ(dos.size(), 2u);
  EXPECT_NE(run.trace.events[dos[0]].text, "dos open coder.app -> 0");
  EXPECT_EQ(run.trace.events[dos[1]].text, "dos create coder.app -> 5");
  ExpectTitleStillShown(run);
}

// A file-size limit of 300 bytes: the third block is taken only in part, the
// program reports 101, the file keeps the 300 bytes accepted.
TEST(Failures, ShortWriteUnderAFileSizeLimit) {
  const std::vector<std::string> answers = FullAnswers(1);
  SessionSetup setup;
  setup.keys = Choose(1) + Typed(answers);
  setup.fileSizeLimit = 300;
  setup.trace = false;  // the limit holds for every file the run writes
  setup.dump = false;
  const Result run = RunSession(setup);
  ExpectRuntimeError(run, 101);
  EXPECT_EQ(run.File("coder.app"), ExpectedFile(1, answers).substr(0, 300));
}

// No free file handle: the existence test counts as absence, the creation
// fails with 4. (Descriptors 0-2 and the trace leave none under a limit of 4.)
TEST(Failures, NoFreeHandleFailsTheCreation) {
  ZENOBRA_SKIP_UNDER_SANITIZERS_FOR_DESCRIPTORS();
  SessionSetup setup;
  setup.keys = "<enter>";
  setup.openFileLimit = 4;
  setup.dump = false;
  const Result run = RunSession(setup);
  ExpectRuntimeError(run, 4);
  EXPECT_FALSE(run.Exists("coder.app"));
  EXPECT_EQ(run.trace.events[run.trace.Find("dos create").at(0)].text, "dos create coder.app -> 4");
}

struct Injected {
  const char* fail;     // --fail value
  bool oldFile;         // a coder.app there before
  int error;            // the number reported
  int fileBytes;        // what the file holds after: -1 the old file, -2 none, -3 all of it
  std::size_t blocks;   // for a failed write: the block that failed
};

// Failures no test can cause for real, injected into the DOS services.
TEST(Failures, InjectedFailuresReportTheirNumber) {
  const std::vector<std::string> answers = FullAnswers(1);
  const std::string complete = ExpectedFile(1, answers);
  const Injected cases[] = {
      {"delete:2", true, 2, -1, 0},   {"delete:3@1", true, 3, -1, 0}, {"create:4", true, 4, -2, 0},
      {"create:3", false, 3, -2, 0},  {"write:5@1", false, 5, 0, 1},  {"write:150@2", false, 150, 128, 2},
      {"write:152", false, 152, 0, 1}, {"write:160@3", true, 160, 256, 3}, {"close:6", false, 6, -3, 0},
      {"close:162", true, 162, -3, 0},
  };
  for (const Injected& c : cases) {
    SCOPED_TRACE(std::string("--fail ") + c.fail);
    SessionSetup setup;
    setup.keys = Choose(1) + Typed(answers);
    setup.options = {"--fail", c.fail};
    if (c.oldFile) setup.prepare = [](const std::string& dir) { WriteText(dir + "/coder.app", kOldFile); };
    const Result run = RunSession(setup);
    ExpectRuntimeError(run, c.error);
    switch (c.fileBytes) {
      case -1:
        EXPECT_EQ(run.File("coder.app"), kOldFile);
        break;
      case -2:
        EXPECT_FALSE(run.Exists("coder.app"));
        break;
      case -3:
        EXPECT_EQ(run.File("coder.app"), complete);
        break;
      default:
        EXPECT_EQ(run.File("coder.app"), complete.substr(0, c.fileBytes));
    }
    if (c.fileBytes == -1 || c.fileBytes == -2) {
      ExpectTitleStillShown(run);
    } else {
      // The form in view with the answers typed so far, no prompt.
      const std::size_t typed = c.blocks ? FieldsWhenBlockFilled(1, answers, c.blocks) : answers.size();
      ExpectForm(run, 1, std::vector<std::string>(answers.begin(), answers.begin() + typed));
      EXPECT_EQ(run.trace.ViewSteps().back().scanLine, 800u);
      EXPECT_EQ(run.Text(61, 74, 19), std::string(19, '\0'));
    }
  }
}

// Ctrl-Break at a key read inside a form: exit code 255 with "^C", the file
// not closed and holding only the whole 128-byte blocks passed on.
TEST(Failures, CtrlBreakInAFormKeepsWhatWasPassedOn) {
  const std::vector<std::string> answers = FullAnswers(1);
  const std::string complete = ExpectedFile(1, answers);
  struct Case {
    std::string keys;
    std::size_t fileBytes;
    bool closed;
  };
  const Case cases[] = {
      {"<wait:90><enter><wait:10><ctrl-break>", 0, false},                         // during the slide
      {Choose(1) + answers[0] + "<enter>" + answers[1] + "<enter>12<ctrl-break>", 128, false},  // in field 3
      {Choose(1) + Typed(answers) + "<ctrl-break>", complete.size(), true},          // at the prompt
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.substr(0, 60));
    const Result run = RunSession(c.keys);
    ASSERT_EQ(run.status, 255) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.File("coder.app"), complete.substr(0, c.fileBytes));
    EXPECT_EQ(run.trace.Find("dos close").size(), c.closed ? 1u : 0u);
    EXPECT_NE(run.Text(1, 1, 25 * 80).find("^C"), std::string::npos) << "no ^C in rows 1-25";
    EXPECT_EQ(run.trace.ViewSteps().back().scanLine, 800u);
    EXPECT_TRUE(run.trace.DacWrites().empty());
    EXPECT_EQ(run.trace.Find("int10 01").size(), 1u);
  }
}

// The current directory removed under the running program (by the shell
// that then runs it): the existence test counts as absence, and the
// creation answers 3 (path not found), as DOS's does for a directory that
// is not there.
TEST(Failures, CreationInARemovedDirectoryIsPathNotFound) {
  TempDirectory parent("removed");
  std::filesystem::create_directory(parent.File("gone"));
  ProcessSetup process;
  process.directory = parent.path();
  const Output output = RunProcess(
      {"sh", "-c", "cd gone && rmdir ../gone && exec \"$0\" --headless --keys '<wait:90><enter>'", ZenobraBinary()},
      process, std::chrono::seconds(60));
  EXPECT_EQ(output.status, 3) << output.err;
  EXPECT_TRUE(std::regex_match(output.out, std::regex("Runtime error 003 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n")))
      << "standard output: \"" << output.out << "\"";
  EXPECT_FALSE(std::filesystem::exists(parent.File("gone")));
}

// Whether some open file of `path` holds the writer's lock.
bool Locked(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return locked;
}

// Two applicants in one directory at once: the first, on the real clock,
// is in its form (the file created and held); the second's replacement of
// that file fails with 5 (access denied, as DOS with SHARE answers a
// program for a file another one holds), and the first's file is finished
// whole. The first is stopped while the second runs, so that the second
// meets it holding the file however slow the machine is.
TEST(Failures, SecondApplicantMeetsTheFirstsFileHeld) {
  const std::vector<std::string> first = FullAnswers(1);
  const std::vector<std::string> rest(first.begin() + 1, first.end());
  std::optional<Process> applicant;
  SessionSetup setup;
  setup.keys = "<wait:90><enter>";
  setup.prepare = [&](const std::string& dir) {
    ProcessSetup process;
    process.directory = dir;
    // Three seconds in the second field: time enough to be seen holding it.
    const std::string keys = Choose(1) + Typed({first[0]}) + "<wait:210>" + Typed(rest) + "<enter><esc>";
    applicant.emplace(std::vector<std::string>{ZenobraBinary(), "--headless", "--clock", "real", "--keys", keys},
                      process);
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Locked(dir + "/coder.app") && applicant->Running() && std::chrono::steady_clock::now() < bound) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(kill(applicant->pid(), SIGSTOP), 0);
    ASSERT_TRUE(Locked(dir + "/coder.app")) << "the first applicant never held its file";
  };
  const Result run = RunSession(setup);
  ASSERT_TRUE(applicant.has_value());
  ASSERT_EQ(kill(applicant->pid(), SIGCONT), 0);
  ExpectRuntimeError(run, 5);
  EXPECT_EQ(run.trace.events[run.trace.Find("dos delete").at(0)].text, "dos delete coder.app -> 5");
  EXPECT_EQ(applicant->Wait(std::chrono::seconds(60)), std::optional<int>(0));
  EXPECT_EQ(run.File("coder.app"), ExpectedFile(1, first));
}

}  // namespace
}  // namespace session
