// Every way of showing the program, side by side in one run, phase by phase:
// the CPU of the terminal front end (80x25 pty), of the window at scale 1
// and at its default scale (Xvfb 1920x1200, where SDL has no GPU), and of
// DOSBox running ZENOBRA.COM (its own Xvfb), with DOSBox's CPU over each;
// wake-ups a second while the menu waits for a key; peak memory; the start
// to the first frame; the five-form headless session as a whole process
// beside an empty C++ program (and an empty C one).
//
//   side_by_side ZENOBRA ZENOBRA.COM EMPTY_PROGRAM EMPTY_C_PROGRAM [runs]
//
// CPU is the kernel's per-thread accounting (/proc/PID/task/*/schedstat),
// summed over a subject's threads; a wake-up is a context switch of one of
// them. All subjects get each phase's keys at once.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_run.h"
#include "pty_terminal.h"
#include "xvfb.h"

namespace {

using namespace host::testing;
using host::terminal::PtyTerminal;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kTypedKeys = 30;

// CPU seconds and context switches of all of a process's threads so far.
struct Usage {
  double cpu = 0;
  double switches = 0;
};

Usage UsageOf(pid_t pid) {
  Usage usage;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream schedstat(task.path() / "schedstat");
    double nanoseconds = 0;
    if (schedstat >> nanoseconds) usage.cpu += nanoseconds / 1e9;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.find("ctxt_switches:") != std::string::npos) usage.switches += std::stod(line.substr(line.find(':') + 1));
    }
  }
  return usage;
}

// The peak resident set so far, in MiB.
double PeakMiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}

struct Subject {
  Subject(std::string name, std::string display = "") : name(std::move(name)), display(std::move(display)) {}
  std::string name;
  std::string display;                 // an X subject's
  std::unique_ptr<PtyTerminal> pty;    // the terminal's
  std::unique_ptr<Process> process;
  double startMs = 0;
  double peakMiB = 0;
  std::vector<Usage> phases;  // per phase: CPU share and switches a second

  // One key: an X keysym name, or a character.
  void Key(const std::string& key) {
    if (pty) {
      pty->Type(key == "Return" ? "\r" : key == "Escape" ? "\x1b" : key);
      return;
    }
    RunProcess({"xdotool", "key", key}, OnDisplay("/", display), milliseconds(5000));
  }
};

// Starts `argv` on `display` and waits for its first window to be mapped:
// the milliseconds from the start.
double StartOnDisplay(Subject& subject, const std::vector<std::string>& argv, const std::string& directory) {
  Display* x = XOpenDisplay(subject.display.c_str());
  XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
  XSync(x, False);
  const Clock::time_point start = Clock::now();
  session::ProcessSetup setup = OnDisplay(directory, subject.display);
  setup.environment.emplace_back("SDL_AUDIODRIVER", "dummy");
  subject.process = std::make_unique<Process>(argv, setup);
  double mapped = -1;
  for (const Clock::time_point end = start + milliseconds(20000); mapped < 0 && Clock::now() < end;) {
    while (XPending(x) > 0) {
      XEvent event;
      XNextEvent(x, &event);
      if (event.type == MapNotify) mapped = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    pollfd connection{ConnectionNumber(x), POLLIN, 0};
    poll(&connection, 1, 100);
  }
  XCloseDisplay(x);
  return mapped;
}

// A phase: keys that lead up to it (not measured), then the keys that make
// it, typed in it, and the wall time it lasts from their start (at least
// as long as they take).
struct Phase {
  const char* name;
  std::function<void(std::vector<Subject*>&)> prepare;
  std::function<void(std::vector<Subject*>&)> keys;
  milliseconds length;
};

void TypeAll(std::vector<Subject*>& subjects, const std::string& key) {
  std::vector<std::thread> typing;
  for (Subject* subject : subjects) typing.emplace_back([subject, key] { subject->Key(key); });
  for (std::thread& thread : typing) thread.join();
}

// A process run to its end: its wall time and its CPU time (user and
// system, which a loaded machine does not stretch), in ms, each the median
// of `runs`.
struct ProcessCost {
  double wallMs = 0;
  double cpuMs = 0;
};

ProcessCost CostOf(const std::vector<std::string>& argv, int runs, const std::string& directory) {
  std::vector<double> walls, cpus;
  std::vector<char*> arguments;
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  for (int i = 0; i < runs; ++i) {
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(directory.c_str()) != 0) _exit(126);
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, 1);
      dup2(quiet, 2);
      execv(arguments[0], arguments.data());
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    walls.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    cpus.push_back((usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                   (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
  }
  return {bench::Median(walls), bench::Median(cpus)};
}

void Run(const std::string& zenobra, const std::string& dosProgram, const std::string& empty,
         const std::string& emptyCProgram) {
  const TempDirectory temporary{"side-by-side"};
  const std::string& top = temporary.path();
  Xvfb windowOne, windowTwo, dosboxServer;
  if (!windowOne.ok() || !windowTwo.ok() || !dosboxServer.ok()) {
    std::fprintf(stderr, "no Xvfb: %s\n", windowOne.error().c_str());
    return;
  }
  Subject terminal{"terminal"}, scaleOne{"window, scale 1", windowOne.display()},
      scaleDefault{"window, default scale", windowTwo.display()}, dosbox{"DOSBox 0.74", dosboxServer.display()};
  std::vector<Subject*> subjects = {&terminal, &scaleOne, &scaleDefault, &dosbox};
  for (Subject* subject : subjects) std::filesystem::create_directories(top + "/" + subject->name);

  // DOSBox first: it takes longest to come up.
  const std::string dosDirectory = top + "/" + dosbox.name;
  std::filesystem::copy_file(dosProgram, dosDirectory + "/ZENOBRA.COM");
  std::ofstream(dosDirectory + "/dosbox.conf")
      << "[sdl]\nfullscreen=false\noutput=surface\n[render]\nframeskip=0\naspect=false\nscaler=none\n"
         "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n[autoexec]\nmount c \""
      << dosDirectory << "\"\nc:\nZENOBRA.COM\nexit\n";
  dosbox.startMs = StartOnDisplay(dosbox, {"dosbox", "-conf", "dosbox.conf", "-noconsole"}, dosDirectory);
  std::this_thread::sleep_for(milliseconds(2000));  // DOSBox's start and ZENOBRA.COM's

  scaleOne.startMs = StartOnDisplay(scaleOne, {zenobra, "--window", "--scale", "1"}, top + "/" + scaleOne.name);
  scaleDefault.startMs = StartOnDisplay(scaleDefault, {zenobra, "--window"}, top + "/" + scaleDefault.name);
  terminal.pty = std::make_unique<PtyTerminal>(80, 25);
  {
    session::ProcessSetup setup;
    setup.directory = top + "/" + terminal.name;
    setup.terminal = terminal.pty->fd();
    setup.environment = {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}};
    const Clock::time_point start = Clock::now();
    terminal.process = std::make_unique<Process>(std::vector<std::string>{zenobra, "--terminal"}, setup);
    const auto first = terminal.pty->FrameBegunAfter(start);
    terminal.startMs = first ? std::chrono::duration<double, std::milli>(*first - start).count() : -1;
  }
  for (Subject* subject : {&scaleOne, &scaleDefault, &dosbox}) {
    WaitForWindow(subject->display, subject == &dosbox ? ".*DOSBox.*" : "ZENOBRA", milliseconds(10000));
  }
  std::this_thread::sleep_for(milliseconds(3000));  // the opening slides, then the menus at rest

  auto nothing = [](std::vector<Subject*>&) {};
  auto rest = [](milliseconds length) { return [length](std::vector<Subject*>&) { std::this_thread::sleep_for(length); }; };
  auto press = [](const char* key) { return [key](std::vector<Subject*>& all) { TypeAll(all, key); }; };
  const Phase phases[] = {
      {"menu at rest", nothing, nothing, milliseconds(10000)},
      {"form slide", nothing, press("Return"), milliseconds(800)},
      {"form at rest", rest(milliseconds(1000)), nothing, milliseconds(3000)},
      {"typing, 10 keys a second", nothing,
       [](std::vector<Subject*>& all) {
         for (int i = 0; i < kTypedKeys; ++i) {
           const Clock::time_point next = Clock::now() + milliseconds(100);
           TypeAll(all, std::string(1, static_cast<char>('a' + i % 26)));
           std::this_thread::sleep_until(next);
         }
       },
       milliseconds(0)},
      {"white flash and fade",
       [](std::vector<Subject*>& all) {
         // The other fields, then the prompt at rest.
         TypeAll(all, "Return");
         for (int field = 1; field < 16; ++field) {
           TypeAll(all, "x");
           TypeAll(all, "Return");
         }
         std::this_thread::sleep_for(milliseconds(1500));
       },
       press("Return"), milliseconds(2700)},
      {"fade out after Esc", rest(milliseconds(1000)), press("Escape"), milliseconds(2700)},
  };
  std::vector<double> seconds;
  for (const Phase& phase : phases) {
    phase.prepare(subjects);
    std::vector<Usage> before;
    for (Subject* subject : subjects) {
      subject->peakMiB = std::max(subject->peakMiB, PeakMiB(subject->process->pid()));
      before.push_back(UsageOf(subject->process->pid()));
    }
    const Clock::time_point start = Clock::now();
    phase.keys(subjects);
    std::this_thread::sleep_until(start + phase.length);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    seconds.push_back(wall);
    for (std::size_t i = 0; i < subjects.size(); ++i) {
      const Usage after = UsageOf(subjects[i]->process->pid());
      subjects[i]->phases.push_back({(after.cpu - before[i].cpu) / wall, (after.switches - before[i].switches) / wall});
    }
  }

  std::printf("\n%-26s", "CPU, % of a core");
  for (Subject* subject : subjects) std::printf(" %22s", subject->name.c_str());
  std::printf("  %16s %16s\n", "DOSBox/window 1", "DOSBox/window");
  for (std::size_t p = 0; p < seconds.size(); ++p) {
    std::printf("%-26s", phases[p].name);
    for (Subject* subject : subjects) std::printf(" %21.3f%%", 100 * subject->phases[p].cpu);
    for (const Subject* window : {&scaleOne, &scaleDefault}) {
      if (window->phases[p].cpu > 0) {
        std::printf(" %16.1f", dosbox.phases[p].cpu / window->phases[p].cpu);
      } else {
        std::printf(" %16s", "(none used)");
      }
    }
    std::printf("\n");
  }
  std::printf("%-26s", "wake-ups/s, menu at rest");
  for (Subject* subject : subjects) std::printf(" %22.1f", subject->phases[0].switches);
  std::printf("\n%-26s", "one typed key, us of CPU");
  for (Subject* subject : subjects) {
    // The typing phase's CPU beyond the form's at rest, per key.
    const double typing = (subject->phases[3].cpu - subject->phases[2].cpu) * seconds[3];
    std::printf(" %22.0f", typing / kTypedKeys * 1e6);
  }
  std::printf("\n%-26s", "wake-ups per typed key");
  for (Subject* subject : subjects) {
    std::printf(" %22.1f", (subject->phases[3].switches - subject->phases[2].switches) * seconds[3] / kTypedKeys);
  }
  std::printf("\n%-26s", "peak memory, MiB");
  for (Subject* subject : subjects) std::printf(" %22.1f", subject->peakMiB);
  std::printf("\n%-26s", "start to first frame, ms");
  for (Subject* subject : subjects) std::printf(" %22.1f", subject->startMs);
  std::printf("\n  (the terminal: its first frame in the pty; the others: their window mapped)\n");
  for (Subject* subject : subjects) subject->process->Wait(milliseconds(5000));

  // The whole headless session as a process, beside an empty program.
  constexpr int kRuns = 101;
  const std::string directory = top + "/headless";
  std::filesystem::create_directories(directory);
  const ProcessCost session = CostOf({zenobra, "--headless", "--keys", bench::FiveForms()}, kRuns, directory);
  const ProcessCost emptyCpp = CostOf({empty}, kRuns, directory);
  const ProcessCost emptyC = CostOf({emptyCProgram}, kRuns, directory);
  std::printf("five forms, --headless, whole process: wall %.2f ms, CPU %.2f ms\n", session.wallMs, session.cpuMs);
  for (const auto& [name, cost] : {std::pair<const char*, ProcessCost>{"an empty C++ program", emptyCpp},
                                   std::pair<const char*, ProcessCost>{"an empty C program", emptyC}}) {
    std::printf("%s: wall %.2f ms, CPU %.2f ms; the session %.2fx its wall time, %.2fx its CPU\n", name, cost.wallMs,
                cost.cpuMs, session.wallMs / cost.wallMs, session.cpuMs / cost.cpuMs);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s ZENOBRA ZENOBRA.COM EMPTY_PROGRAM EMPTY_C_PROGRAM [runs]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 5 ? std::atoi(argv[5]) : 1;
  const std::string zenobra = std::filesystem::canonical(argv[1]);
  const std::string dosProgram = std::filesystem::canonical(argv[2]);
  const std::string empty = std::filesystem::canonical(argv[3]);
  const std::string emptyC = std::filesystem::canonical(argv[4]);
  for (int run = 0; run < runs; ++run) Run(zenobra, dosProgram, empty, emptyC);
  return 0;
}
