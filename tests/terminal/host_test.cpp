// The terminal front end on the real-time host, driving a machine over a
// pty: keys from the terminal in the machine's keyboard, signals as
// Ctrl-Break or the end of the run, frames on the terminal as they are shown.
#include "host/terminal/terminal_front_end.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include "pc/bios.h"
#include "pc/keyboard.h"
#include "pc/vga.h"
#include "pty_terminal.h"

namespace host::terminal {
namespace {

// The terminal, the front end and the machine on one pty.
struct Rig {
  explicit Rig(int fd) : tty(fd, fd), frontEnd(tty, signals, ColourMode::TrueColour), host(frontEnd), machine(host) {}

  // Puts `text` in cyan at the top left of the text screen.
  void Show(const char* text) {
    for (int i = 0; text[i] != '\0'; ++i) {
      machine.vga().WriteMemory(pc::Vga::kColourSegment, static_cast<std::uint16_t>(i * 2), static_cast<std::uint8_t>(text[i]));
      machine.vga().WriteMemory(pc::Vga::kColourSegment, static_cast<std::uint16_t>(i * 2 + 1), 0x0B);
    }
  }

  Tty tty;
  Signals signals;
  TerminalFrontEnd frontEnd;
  RealTimeHost host;
  pc::Machine machine;
};

struct HostRig : ::testing::Test {
  HostRig()
      : pty(80, 25), rig(pty.fd()), tty(rig.tty), signals(rig.signals), frontEnd(rig.frontEnd), host(rig.host),
        machine(rig.machine) {
    std::string error;
    EXPECT_TRUE(tty.Enter(error)) << error;
  }
  ~HostRig() override { tty.Leave(); }

  // Lets frames pass, as the BIOS does while it waits for a key, until
  // `done` holds; at most two seconds of them.
  bool IdleUntil(const std::function<bool()>& done) {
    for (int frame = 0; frame < 140; ++frame) {
      if (done()) return true;
      host.KeyboardIdle(machine);
    }
    return done();
  }

  // Lets frames pass as a slide or a fade does, taking no key, until `done`
  // holds; at most the terminal's patience.
  bool BusyUntil(const std::function<bool()>& done) {
    for (auto end = PtyTerminal::Clock::now() + kTerminalPatience; PtyTerminal::Clock::now() < end;) {
      if (done()) return true;
      machine.Spend(pc::kDotsPerFrame);
    }
    return done();
  }

  PtyTerminal pty;
  Rig rig;
  Tty& tty;
  Signals& signals;
  TerminalFrontEnd& frontEnd;
  RealTimeHost& host;
  pc::Machine& machine;
};

TEST_F(HostRig, TerminalKeysReachTheKeyboardAsKeyWords) {
  pty.Type("a\x1b[A\xc3\xa9\r");
  pty.Type("\x1b");  // a lone Esc, taken as the key once its timer ends
  pc::Keyboard& keyboard = machine.keyboard();
  ASSERT_TRUE(IdleUntil([&] { return keyboard.waiting() == 5; }));
  std::string got;
  const std::uint16_t expected[] = {0x1E61, 0x4800, 0x0082, 0x1C0D, 0x011B};
  for (std::uint16_t word : expected) {
    ASSERT_FALSE(keyboard.BufferEmpty());
    EXPECT_EQ(keyboard.TakeKeyWord(), word);
  }
  EXPECT_EQ(keyboard.dataPort(), 0x81) << "port 60h: Esc released";
}

TEST_F(HostRig, CtrlCAndSigintAreCtrlBreak) {
  pc::Keyboard& keyboard = machine.keyboard();
  keyboard.ArmBreak();
  pty.Type("\x03");
  ASSERT_TRUE(IdleUntil([&] { return keyboard.breakPending(); }));
  EXPECT_EQ(keyboard.TakeKeyWord(), 0x0000) << "the zero word of Ctrl-Break";

  keyboard.ClearBreak();
  raise(SIGINT);
  ASSERT_TRUE(IdleUntil([&] { return keyboard.breakPending(); }));
}

// Keys streaming in while the program takes none: the keyboard keeps at
// most its bound, and a Ctrl-C behind the flood still reaches it.
TEST_F(HostRig, FloodStopsAtTheQueuesBoundAndCtrlCGetsThrough) {
  constexpr std::size_t kBound = pc::Keyboard::kLongestQueue;
  pc::Keyboard& keyboard = machine.keyboard();
  keyboard.ArmBreak();
  std::thread typist([&] {
    pty.Type(std::string(kBound + kBound / 4, 'a'));
    pty.Type("\x03");
  });
  const bool broke = BusyUntil([&] { return keyboard.breakPending(); });
  typist.join();
  ASSERT_TRUE(broke);
  // Ctrl-Break emptied the BIOS's 15 keys and put its zero word first.
  EXPECT_LE(keyboard.waiting(), kBound);
  EXPECT_GE(keyboard.waiting(), kBound - 15) << "the flood did not fill the queue";
  EXPECT_EQ(keyboard.TakeKeyWord(), 0x0000);
}

// A program working through keys that are always waiting may let no
// emulated time pass (the menu ignoring them): a Ctrl-C still comes.
TEST_F(HostRig, CtrlCComesWhileTheProgramTakesKeysThatWait) {
  pc::Keyboard& keyboard = machine.keyboard();
  keyboard.ArmBreak();
  pty.Type("\x03");
  for (auto end = PtyTerminal::Clock::now() + kTerminalPatience;
       !keyboard.breakPending() && PtyTerminal::Clock::now() < end;) {
    keyboard.Type(0x2C7A);
    machine.bios().ReadKey();
  }
  EXPECT_TRUE(keyboard.breakPending());
}

TEST_F(HostRig, SigtermAndSighupEndTheRunWithExitCode255) {
  for (int signal : {SIGTERM, SIGHUP}) {
    raise(signal);
    int code = -1;
    try {
      IdleUntil([] { return false; });
    } catch (const pc::ProgramEnded& ended) {
      code = ended.exitCode;
    }
    EXPECT_EQ(code, 255) << "signal " << signal;
  }
}

TEST_F(HostRig, TerminalThatGoesAwayEndsTheRun) {
  pty.HangUp();
  int code = -1;
  try {
    IdleUntil([] { return false; });
  } catch (const pc::ProgramEnded& ended) {
    code = ended.exitCode;
  }
  EXPECT_EQ(code, 255);
}

TEST_F(HostRig, FramesAreDrawnAndFollowResizes) {
  rig.Show("ZENOBRA");
  auto firstRowStarts = [](const std::string& text) {
    return [text](const Screen& screen) { return screen.Row(0).rfind(text, 0) == 0; };
  };
  for (int i = 0; i < 3; ++i) host.KeyboardIdle(machine);
  EXPECT_TRUE(pty.WaitForScreen(firstRowStarts("ZENOBRA"))) << pty.LastFrame().Row(0);
  pty.Drain();
  for (int i = 0; i < 30; ++i) host.KeyboardIdle(machine);
  EXPECT_EQ(pty.Drain(), "") << "an unchanged screen sends nothing";

  pty.Resize(70, 20);
  raise(SIGWINCH);
  for (int i = 0; i < 10; ++i) host.KeyboardIdle(machine);
  EXPECT_TRUE(pty.WaitForScreen([](const Screen& screen) { return screen.Row(0).find("enlarge") != std::string::npos; }))
      << pty.LastFrame().Row(0);

  pty.Resize(80, 25);
  raise(SIGWINCH);
  for (int i = 0; i < 10; ++i) host.KeyboardIdle(machine);
  EXPECT_TRUE(pty.WaitForScreen(firstRowStarts("ZENOBRA"))) << pty.LastFrame().Row(0);
}

bool FirstRowStartsWith(const Screen& screen, const std::string& text) { return screen.Row(0).rfind(text, 0) == 0; }

// Stopped by SIGTSTP or by Ctrl-Z typed, the front end gives the terminal
// back; continued, it takes it again and draws everything anew. Run in a
// child of its own process group, which the stop can stop, and which ends
// when "q" is typed: exit status 0 when the terminal is in raw mode then.
class Suspend : public ::testing::TestWithParam<bool> {};

TEST_P(Suspend, GivesTheTerminalBackAndContinuedTakesItAgainAndRedraws) {
  const bool typed = GetParam();
  PtyTerminal pty(80, 25);
  termios before{};
  ASSERT_EQ(tcgetattr(pty.fd(), &before), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);
    Rig rig(pty.fd());
    std::string error;
    if (!rig.tty.Enter(error)) _exit(1);
    rig.Show("ZENOBRA");
    pc::Keyboard& keyboard = rig.machine.keyboard();
    while (keyboard.BufferEmpty() || keyboard.TakeKeyWord() != 0x1071) rig.host.KeyboardIdle(rig.machine);
    termios after{};
    tcgetattr(pty.fd(), &after);
    _exit((after.c_lflag & (ICANON | ECHO | ISIG)) == 0 && rig.tty.entered() ? 0 : 2);
  }
  ASSERT_TRUE(pty.WaitForScreen([](const Screen& screen) { return FirstRowStartsWith(screen, "ZENOBRA"); }));
  if (typed) {
    pty.Type("\x1a");
  } else {
    kill(child, SIGTSTP);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  termios stopped{};
  ASSERT_EQ(tcgetattr(pty.fd(), &stopped), 0);
  EXPECT_EQ(stopped.c_lflag, before.c_lflag);
  EXPECT_EQ(stopped.c_iflag, before.c_iflag);
  const std::string left = pty.Drain();
  EXPECT_NE(left.find("\x1b[?1049l"), std::string::npos);
  EXPECT_NE(left.find("\x1b[?25h"), std::string::npos);
  EXPECT_FALSE(FirstRowStartsWith(pty.Now(), "ZENOBRA")) << "the primary screen is back";

  kill(child, SIGCONT);
  const std::string redrawn = pty.TakeFrame();
  EXPECT_NE(redrawn.find("\x1b[?1049h"), std::string::npos);
  EXPECT_TRUE(FirstRowStartsWith(pty.LastFrame(), "ZENOBRA")) << pty.LastFrame().Row(0);
  pty.Type("q");
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "raw mode not taken again";
}

INSTANTIATE_TEST_SUITE_P(HostRig, Suspend, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "CtrlZ" : "Sigtstp"; });

}  // namespace
}  // namespace host::terminal
