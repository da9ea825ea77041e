// `zenobra --window` under Xvfb, typed at with xdotool: what the program
// reads, writes and shows must be what the headless runner gives for the
// same keys, pixel for pixel.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "session_run.h"
#include "trace.h"
#include "xvfb.h"

namespace host::testing {
namespace {

const std::string kZenobra = ZENOBRA_BINARY;
constexpr milliseconds kStartBound{15000};
constexpr milliseconds kSessionBound{60000};
constexpr milliseconds kPictureBound{15000};

std::string HexBytes(const std::vector<int>& bytes) {
  std::string text;
  char hex[4];
  for (int byte : bytes) {
    std::snprintf(hex, sizeof hex, " %02X", byte);
    text += hex;
  }
  return text;
}

long FileSize(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? static_cast<long>(status.st_size) : -1;
}

// The frame at which the headless runner found its keys used up.
unsigned long RanOutFrame(const session::Result& run) {
  EXPECT_EQ(run.status, 124) << run.err;
  const std::string mark = "ran out at frame ";
  const std::size_t at = run.err.find(mark);
  return at == std::string::npos ? 0 : std::stoul(run.err.substr(at + mark.size()));
}

// The headless runner's picture of `frame` for `keys`.
session::Picture Snap(const std::string& keys, unsigned long frame) {
  return session::RunSession(keys, {"--snap", std::to_string(frame) + ":snap.png"}).Snapshot("snap.png");
}

// One run of the window in an X server of its own.
class WindowSession : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<Xvfb>();
    ASSERT_TRUE(xvfb_->ok()) << xvfb_->error();
  }

  void TearDown() override {
    if (!HasFailure()) return;
    directory_.Keep();
    std::printf("The window's files are kept in %s\n", directory_.path().c_str());
  }

  std::string Path(const std::string& name) const { return directory_.path() + "/" + name; }

  // Starts the window and waits until it is mapped and has the keyboard.
  // `renderer` names the render driver that SDL draws the window's surface
  // with (none: the X server's shared memory).
  void StartWindow(const std::vector<std::string>& more = {"--scale", "1"}, const std::string& renderer = "") {
    std::vector<std::string> argv = {kZenobra, "--window", "--trace", "trace.txt"};
    argv.insert(argv.end(), more.begin(), more.end());
    session::ProcessSetup options = OnDisplay(directory_.path(), xvfb_->display());
    options.stdoutFile = Path("stdout.txt");
    options.stderrFile = Path("stderr.txt");
    if (!renderer.empty()) options.environment.emplace_back("SDL_FRAMEBUFFER_ACCELERATION", renderer);
    window_ = std::make_unique<Process>(argv, options);
    windowId_ = WaitForWindow(xvfb_->display(), "ZENOBRA - files go to " + directory_.path(), kStartBound);
    ASSERT_FALSE(windowId_.empty()) << "no window; its stderr: " << ReadFile(Path("stderr.txt"));
  }

  Output Xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    return RunProcess(arguments, OnDisplay(directory_.path(), xvfb_->display()), kStartBound);
  }

  void Keys(std::vector<std::string> names) {
    names.insert(names.begin(), "key");
    ASSERT_EQ(Xdotool(names).status, 0);
  }

  void Type(const std::string& text) { ASSERT_EQ(Xdotool({"type", "--delay", "8", "--", text}).status, 0); }

  // Waits until a screenshot of the window is `want`; returns the last
  // difference.
  std::string WaitForPicture(const session::Picture& want) {
    const std::string file = Path("shot.png");
    std::string difference = "no screenshot";
    WaitFor(
        [&] {
          const Output shot =
              RunProcess({"import", "-window", windowId_, file}, OnDisplay(directory_.path(), xvfb_->display()), kStartBound);
          difference = shot.status == 0 ? session::Difference(session::ReadPng(file), want) : "no screenshot";
          return difference.empty();
        },
        kPictureBound, milliseconds(10));
    return difference;
  }

  int WindowExit() { return window_->Wait(kSessionBound).value_or(-1); }
  session::Trace WindowTrace() const { return session::Trace::Read(Path("trace.txt")); }

  std::unique_ptr<Xvfb> xvfb_;
  TempDirectory directory_{"window"};
  std::unique_ptr<Process> window_;
  std::string windowId_;
};

// The graphics artist's sixteen answers.
const std::vector<std::string> kGfxAnswers = {
    "Ada Lovelace", "Countess", "36", "St James's Square 12", "London", "England", "555-0100", "555-0199",
    "none", "Analyst", "Analytical Engine", "Deluxe Paint", "Since 1843", "Pixels by hand,", "one at a time,",
    "no undo."};

std::string ScriptOf(const std::vector<std::string>& answers) {
  std::string script;
  for (const std::string& answer : answers) script += answer + "<enter>";
  return script;
}

TEST_F(WindowSession, TitleIsTheSnapPicture) {
  const session::Picture title = Snap("<wait:90><esc>", 80);
  StartWindow();
  EXPECT_EQ(WaitForPicture(title), "");
  Keys({"Escape"});
  EXPECT_EQ(WindowExit(), 0);
}

TEST_F(WindowSession, FilledFormAndFileAreTheHeadlessRunnersOwn) {
  // The headless run waits 20 frames at "<ENTER> To Continue"; its picture
  // is taken in the middle of them.
  const std::string form = "<down><down><enter>" + ScriptOf(kGfxAnswers);
  const unsigned long ranOut = RanOutFrame(session::RunSession(form));
  ASSERT_GT(ranOut, 0u);
  const session::Result headless = session::RunSession(
      form + "<wait:20><enter><esc>", {"--snap", std::to_string(ranOut + 10) + ":filled.png"});
  ASSERT_EQ(headless.status, 0) << headless.err;
  const std::string expectedFile = headless.File("gfx.app");
  ASSERT_FALSE(expectedFile.empty());

  StartWindow();
  Keys({"Down", "Down", "Return"});
  for (const std::string& answer : kGfxAnswers) {
    Type(answer);
    Keys({"Return"});
  }
  EXPECT_EQ(WaitForPicture(headless.Snapshot("filled.png")), "");
  Keys({"Return"});
  Keys({"Escape"});
  ASSERT_EQ(WindowExit(), 0) << ReadFile(Path("stderr.txt"));
  EXPECT_EQ(ReadFile(Path("gfx.app")), expectedFile);
  EXPECT_EQ(HexBytes(WindowTrace().KeyBytes()), HexBytes(headless.trace.KeyBytes()));
}

// Each key of the PC keyboard, pressed in the window, against the bytes the
// program reads. The keys go into the coder's first fields, which take
// anything; once the fields show what the headless runner shows for those
// bytes, Ctrl+Break ends the run.
TEST_F(WindowSession, KeysGiveThePcKeyboardsBytes) {
  const struct {
    std::vector<std::string> xdotool;  // one xdotool command line
    std::vector<int> bytes;
  } kKeys[] = {
      {{"key", "a"}, {0x61}},
      {{"key", "shift+a"}, {0x41}},
      {{"key", "space"}, {0x20}},
      {{"key", "asciitilde"}, {0x7E}},
      {{"key", "Return"}, {0x0D}},
      {{"key", "KP_Enter"}, {0x0D}},
      {{"key", "Escape"}, {0x1B}},
      {{"key", "BackSpace"}, {0x08}},
      {{"key", "Tab"}, {0x09}},
      {{"key", "ctrl+h"}, {0x08}},
      {{"key", "ctrl+m"}, {0x0D}},
      {{"key", "ctrl+a"}, {0x01}},
      {{"key", "Up"}, {0x00, 0x48}},
      {{"key", "Down"}, {0x00, 0x50}},
      {{"key", "Left"}, {0x00, 0x4B}},
      {{"key", "Right"}, {0x00, 0x4D}},
      {{"key", "Home"}, {0x00, 0x47}},
      {{"key", "End"}, {0x00, 0x4F}},
      {{"key", "Prior"}, {0x00, 0x49}},
      {{"key", "Next"}, {0x00, 0x51}},
      {{"key", "Insert"}, {0x00, 0x52}},
      {{"key", "Delete"}, {0x00, 0x53}},
      {{"key", "KP_Up"}, {0x00, 0x48}},
      {{"key", "KP_Down"}, {0x00, 0x50}},
      {{"key", "KP_Left"}, {0x00, 0x4B}},
      {{"key", "KP_Right"}, {0x00, 0x4D}},
      {{"key", "KP_Home"}, {0x00, 0x47}},
      {{"key", "KP_End"}, {0x00, 0x4F}},
      {{"key", "KP_Prior"}, {0x00, 0x49}},
      {{"key", "KP_Next"}, {0x00, 0x51}},
      {{"key", "KP_Insert"}, {0x00, 0x52}},
      {{"key", "KP_Delete"}, {0x00, 0x53}},
      {{"key", "F1"}, {0x00, 0x3B}},
      {{"key", "F2"}, {0x00, 0x3C}},
      {{"key", "F3"}, {0x00, 0x3D}},
      {{"key", "F4"}, {0x00, 0x3E}},
      {{"key", "F5"}, {0x00, 0x3F}},
      {{"key", "F6"}, {0x00, 0x40}},
      {{"key", "F7"}, {0x00, 0x41}},
      {{"key", "F8"}, {0x00, 0x42}},
      {{"key", "F9"}, {0x00, 0x43}},
      {{"key", "F10"}, {0x00, 0x44}},
      // Alt with 1, 2, 3 on the keypad (Num Lock off) gives byte 123.
      {{"keydown", "alt", "key", "KP_End", "KP_Down", "KP_Next", "keyup", "alt"}, {0x7B}},
      {{"key", "shift+KP_Up"}, {0x38}},
  };
  // The same bytes as a key script: <ext:HH> for 0 and a scan code.
  std::string script = "<enter>";
  for (const auto& key : kKeys) {
    char token[16];
    std::snprintf(token, sizeof token, key.bytes.size() == 2 ? "<ext:%02X>" : "<x%02X>", key.bytes.back());
    script += token;
  }
  const unsigned long ranOut = RanOutFrame(session::RunSession(script));
  ASSERT_GT(ranOut, 0u);
  const session::Picture typed = Snap(script + "<wait:100>x", ranOut + 10);

  StartWindow();
  Keys({"Return"});  // the coder's form
  for (const auto& key : kKeys) ASSERT_EQ(Xdotool(key.xdotool).status, 0);
  EXPECT_EQ(WaitForPicture(typed), "");
  Keys({"ctrl+Pause"});
  EXPECT_EQ(WindowExit(), 255);
  const session::Trace trace = WindowTrace();
  const std::vector<int> read = trace.KeyBytes();
  ASSERT_FALSE(read.empty());
  EXPECT_EQ(read[0], 0x0D) << "the menu's Enter";
  std::size_t at = 1;
  for (const auto& key : kKeys) {
    std::vector<int> got;
    for (std::size_t i = 0; i < key.bytes.size() && at < read.size(); ++i) got.push_back(read[at++]);
    EXPECT_EQ(HexBytes(got), HexBytes(key.bytes)) << "xdotool " << key.xdotool[0] << " " << key.xdotool[1];
  }
  EXPECT_EQ(at, read.size()) << "more bytes read:" << HexBytes(std::vector<int>(read.begin() + at, read.end()));
  ASSERT_FALSE(trace.events.empty());
  EXPECT_EQ(trace.events.back().text, "exit 255");
}

// The key that started the program is still down when the window opens: the
// start-up waits for it to come up before the title slides in.
TEST_F(WindowSession, HeldStartingKeyHoldsTheStartUp) {
  // What DOS left on the screen: blanks in grey, where the cursor blinks,
  // 8 frames lit and 8 dark, while the start-up waits.
  std::string dosScreen;
  while (dosScreen.size() < 65536) dosScreen += " \x07";
  session::WriteFile(Path("vram.bin"), dosScreen);
  auto snap = [&](const std::string& keys, unsigned long frame) {
    session::SessionSetup setup;
    setup.keys = keys;
    setup.options = {"--vram", "vram.bin", "--snap", std::to_string(frame) + ":snap.png"};
    setup.prepare = [&](const std::string& directory) { session::WriteFile(directory + "/vram.bin", dosScreen); };
    return session::RunSession(setup).Snapshot("snap.png");
  };
  const session::Picture title = snap("<wait:90><esc>", 80);
  const session::Picture cursor[2] = {snap("<held:100><esc>", 0), snap("<held:100><esc>", 8)};  // lit, dark
  ASSERT_EQ(Xdotool({"keydown", "Return"}).status, 0);
  StartWindow({"--scale", "1", "--vram", "vram.bin"});
  // Six blinks of the cursor seen: forty frames and more on the DOS screen.
  for (int change = 0; change <= 6; ++change) {
    ASSERT_EQ(WaitForPicture(cursor[change % 2]), "") << "the title came while the key was held";
  }
  ASSERT_EQ(Xdotool({"keyup", "Return"}).status, 0);
  EXPECT_EQ(WaitForPicture(title), "");
  Keys({"Escape"});
  ASSERT_EQ(WindowExit(), 0);
  // Nothing but retraces until the key came up.
  const session::Trace trace = WindowTrace();
  for (const session::Event& event : trace.events) {
    if (event.text == "retrace") continue;
    EXPECT_GE(event.frame, 35u) << "the start-up went on at \"" << event.frame << " " << event.text << "\"";
    break;
  }
  EXPECT_EQ(trace.KeyBytes(), std::vector<int>{0x1B}) << "the held Enter reached the program";
}

// Closed in the middle of a form, the window ends the program at once with
// Ctrl-Break's exit code; the file keeps the blocks already passed to DOS.
TEST_F(WindowSession, ClosedInMidFormKeepsTheBlocksWritten) {
  const std::vector<std::string> answers = {"Ada Lovelace", "Countess", "36", "St James's Square 12",
                                            "London", "England", "555-0100"};
  const std::string unfinished = "555-01";
  const session::Result headless = session::RunSession("<enter>" + ScriptOf(answers) + unfinished);
  RanOutFrame(headless);
  const std::string expected = headless.File("coder.app");
  ASSERT_EQ(expected.size(), 128u);

  StartWindow();
  Keys({"Return"});
  for (const std::string& answer : answers) {
    Type(answer);
    Keys({"Return"});
  }
  Type(unfinished);
  const std::string file = Path("coder.app");
  ASSERT_TRUE(WaitFor([&] { return FileSize(file) >= 128; }, kPictureBound)) << FileSize(file);
  ASSERT_TRUE(CloseWindow(xvfb_->display(), windowId_));
  EXPECT_EQ(WindowExit(), 255);
  EXPECT_EQ(ReadFile(file), expected);
  const session::Trace trace = WindowTrace();
  ASSERT_FALSE(trace.events.empty());
  EXPECT_EQ(trace.events.back().text, "exit 255");
}

// Pixels stay whole: doubled at scale 2 (the largest that fits Xvfb's
// 1920x1200 screen, or asked for), and a window resized past a whole scale
// shows the largest that fits in the middle, black around it: in the X
// server's shared memory, and through OpenGL (here on Mesa's llvmpipe), as
// SDL shows a window's surface where it has no shared memory (Wayland).
TEST_F(WindowSession, ScaledAndResizedWindowsKeepWholePixels) {
  const session::Picture title = Snap("<wait:90><esc>", 80);
  // The title enlarged `scale` times in the middle of a black picture.
  auto scaled = [&](int scale, int width, int height) {
    session::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.dots.assign(static_cast<std::size_t>(width) * height, 0);
    const int left = (width - title.width * scale) / 2;
    const int top = (height - title.height * scale) / 2;
    for (int y = 0; y < title.height * scale; ++y) {
      for (int x = 0; x < title.width * scale; ++x) {
        picture.dots[static_cast<std::size_t>(y + top) * width + x + left] = title.At(x / scale, y / scale);
      }
    }
    return picture;
  };
  const struct {
    std::vector<std::string> options;
    const char* renderer;
  } kWindows[] = {{{}, ""}, {{"--scale", "2"}, "opengl"}};
  for (const auto& window : kWindows) {
    SCOPED_TRACE(*window.renderer ? window.renderer : "shared memory");
    StartWindow(window.options, window.renderer);
    EXPECT_EQ(WaitForPicture(scaled(2, 1440, 800)), "");
    ASSERT_EQ(Xdotool({"windowsize", "--sync", windowId_, "1200", "700"}).status, 0);
    EXPECT_EQ(WaitForPicture(scaled(1, 1200, 700)), "");
    Keys({"Escape"});
    EXPECT_EQ(WindowExit(), 0);
  }
}

// Alt+Enter and F11 fill the screen and give the window back, and the
// program never sees them: the only key it reads is the Esc that ends it.
// Fullscreen is the window manager's to give: a small one (JWM, with no
// panel) runs on the display.
TEST_F(WindowSession, FullscreenKeysToggleTheWholeScreenAndTypeNothing) {
  session::WriteFile(Path("jwmrc"), "<?xml version=\"1.0\"?><JWM></JWM>\n");
  Process manager({"jwm", "-f", Path("jwmrc")}, OnDisplay(directory_.path(), xvfb_->display()));
  auto size = [&] {
    const std::string geometry = Xdotool({"getwindowgeometry", windowId_}).out;
    const std::size_t at = geometry.find("Geometry: ");
    return at == std::string::npos ? geometry : geometry.substr(at + 10, geometry.find('\n', at) - at - 10);
  };
  StartWindow();
  ASSERT_TRUE(WaitFor([&] { return size() == "720x400"; }, kStartBound)) << size();
  for (const char* key : {"alt+Return", "F11", "alt+KP_Enter"}) {
    Keys({key});
    EXPECT_TRUE(WaitFor([&] { return size() == "1920x1200"; }, kStartBound)) << key << ": " << size();
    Keys({key});
    EXPECT_TRUE(WaitFor([&] { return size() == "720x400"; }, kStartBound)) << key << ": " << size();
  }
  Keys({"Escape"});
  EXPECT_EQ(WindowExit(), 0);
  EXPECT_EQ(HexBytes(WindowTrace().KeyBytes()), " 1B");
}

// The window's icon is a picture (_NET_WM_ICON), set once the title waits.
TEST_F(WindowSession, WindowHasAnIcon) {
  StartWindow();
  std::string icon;
  EXPECT_TRUE(WaitFor(
      [&] {
        icon = RunProcess({"xprop", "-id", windowId_, "_NET_WM_ICON"}, OnDisplay(directory_.path(), xvfb_->display()),
                          kStartBound).out;
        return icon.find("Icon (48 x 48)") != std::string::npos;
      },
      kStartBound))
      << icon;
  Keys({"Escape"});
  EXPECT_EQ(WindowExit(), 0);
}

// A scale larger than the screen takes is cut to the largest that fits
// (2 on Xvfb's 1920x1200), with one line saying so.
TEST_F(WindowSession, ScaleTooLargeForTheScreenIsCutToFit) {
  StartWindow({"--scale", "4"});
  EXPECT_TRUE(WaitFor(
      [&] { return Xdotool({"getwindowgeometry", windowId_}).out.find("Geometry: 1440x800") != std::string::npos; },
      kStartBound))
      << Xdotool({"getwindowgeometry", windowId_}).out;
  Keys({"Escape"});
  EXPECT_EQ(WindowExit(), 0);
  EXPECT_EQ(ReadFile(Path("stderr.txt")), "zenobra: --scale 4 is too large for the screen (1920x1200): using 2\n");
}

TEST(WindowWithoutDisplay, SaysSoInOneLineAndExits2) {
  const TempDirectory directory{"window"};
  for (const char* display : {"", ":9999"}) {
    const Output result = RunProcess({kZenobra, "--window"}, OnDisplay(directory.path(), display), kStartBound);
    EXPECT_EQ(result.status, 2) << "DISPLAY=" << display;
    EXPECT_EQ(result.err.rfind("zenobra: ", 0), 0u) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    // The display named, and why it cannot be used (not SDL's "x11 not available").
    if (*display != '\0') {
      EXPECT_NE(result.err.find(std::string("DISPLAY=") + display + ": "), std::string::npos) << result.err;
    }
    EXPECT_EQ(result.err.find("not available"), std::string::npos) << result.err;
  }
}

// SDL2 and what it brings are the window's alone: the other front ends start
// without them (the dynamic loader names every library it loads), and
// zenobra without its window module says so when asked for a window.
TEST(WindowModule, LoadedForTheWindowAlone) {
  const TempDirectory directory{"window"};
  session::ProcessSetup setup = OnDisplay(directory.path(), ":9999");
  setup.environment.emplace_back("LD_DEBUG", "libs");
  const Output headless = RunProcess({kZenobra, "--headless", "--keys", "<esc>"}, setup, kStartBound);
  EXPECT_EQ(headless.status, 0);
  EXPECT_NE(headless.err.find("libpng"), std::string::npos) << "no loader's list: " << headless.err;
  for (const char* library : {"libSDL2", "libX11", "zenobra-window"}) {
    EXPECT_EQ(headless.err.find(library), std::string::npos) << library;
  }
  const Output window = RunProcess({kZenobra, "--window"}, setup, kStartBound);
  EXPECT_NE(window.err.find("zenobra-window.so"), std::string::npos);
  EXPECT_NE(window.err.find("libSDL2"), std::string::npos);

  // zenobra alone in a directory of its own.
  const std::string alone = directory.path() + "/zenobra";
  session::WriteFile(alone, ReadFile(kZenobra));
  ASSERT_EQ(chmod(alone.c_str(), 0755), 0);
  const Output missing = RunProcess({alone, "--window"}, OnDisplay(directory.path(), ":9999"), kStartBound);
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "zenobra: --window: the window front end is not installed (no " + directory.path() +
                             "/../lib/zenobra/zenobra-window.so)\n");
}

}  // namespace
}  // namespace host::testing
