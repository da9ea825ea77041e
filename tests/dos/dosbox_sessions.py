#!/usr/bin/env python3
"""ZENOBRA.COM in DOSBox, end to end, against the headless runner.

Two DOSBox runs under a private Xvfb display, keys typed into the window
with xdotool, every program run through TESTRUN.COM (which reports the exit
code, the INT 1Bh vector, the "^C" and the shutdown time):

  1. default cycles: the five forms filled with every kind of key, the
     screens compared cell by cell with the emulated PC's display memory at
     the same point of the same keys, the files compared byte for byte with
     the runner's; Ctrl-Break while the menu waits and during the opening
     slide; a full disk on a small FAT image; a directory named CODER.APP;
     a critical error (raised by TESTRUN, as DOS would); the shutdown time;
  2. cycles=fixed 3000: the shutdown time on a slow machine.

What DOSBox 0.74 cannot show is left to the headless tests: it deletes a
read-only file on a host folder and on a FAT image alike. It never raises
INT 24h, nor INT 1Bh for Ctrl+Break typed on the keyboard: TESTRUN raises
both itself (from the create and from the timer tick).

usage: dosbox_sessions.py --runner PATH [--dos-dir build/dos] [--work DIR]
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PIT_HZ = 1193182
TICK_COUNTS = 65536
# Mode 3: 28.322 MHz, 900 dots by 449 lines.
FRAME_SECONDS = 900 * 449 / 28.322e6
SHUTDOWN_FRAMES = 234  # fade to black (183) and closing slide (51)
SHUTDOWN_TOLERANCE_FRAMES = 3
SCREEN_W, SCREEN_H = 640, 400  # DOSBox draws 8x16 cells
CELL_W, CELL_H = 8, 16
TITLE_VIEW_ROW = 26  # first display row in view at ScanPos 400
FORM_VIEW_ROW = 51   # ... at ScanPos 800

# Text colour -> the colour DOSBox shows after a mode 3 set (the default
# attribute palette and the EGA colours of the DAC).
TEXT_COLOURS = [
    (0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170),
    (170, 0, 0), (170, 0, 170), (170, 85, 0), (170, 170, 170),
    (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255),
    (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255),
]

# Runner key names and the X keysyms that type them into DOSBox.
KEYSYMS = {
    "enter": "Return", "esc": "Escape", "bs": "BackSpace", "tab": "Tab",
    "up": "Up", "down": "Down", "left": "Left", "right": "Right",
    "home": "Home", "end": "End", "pgup": "Prior", "pgdn": "Next",
    "ins": "Insert", "del": "Delete",
}
KEYSYMS.update({f"f{n}": f"F{n}" for n in range(1, 11)})

TOOLS = [  # program, Debian package
    ("Xvfb", "xvfb"), ("xdotool", "xdotool"), ("import", "imagemagick"),
    ("dosbox", "dosbox"), ("mkfs.fat", "dosfstools"), ("mcopy", "mtools"),
    ("mdir", "mtools"), ("mtype", "mtools"), ("objdump", "binutils"),
]

WAIT_WINDOW = 20      # seconds for DOSBox's window to appear
WAIT_SCREEN = 20      # for the screen to reach an expected state
WAIT_RESULT = 30      # for a program run to end after its last key
TYPE_DELAY_MS = 30    # between two key presses (each pressed and let go)


class Failure(Exception):
    pass


# ---------------------------------------------------------------- key scripts

class Keys:
    """A piece of key script: text typed as it is, named keys, or bytes
    typed as Alt and their decimal code on the keypad."""

    def __init__(self, text="", names=(), codes=()):
        self.text = text
        self.names = list(names)
        self.codes = list(codes)

    def runner(self):
        if self.names:
            return "".join(f"<{n}>" for n in self.names)
        if self.codes:
            return "".join(f"<x{c:02X}>" for c in self.codes)
        return self.text.replace("<", "<lt>")


def T(text):
    return Keys(text=text)


def K(*names):
    return Keys(names=names)


def A(*codes):
    return Keys(codes=codes)


def script(pieces):
    return "".join(p.runner() for p in pieces)


# ------------------------------------------------------------------- displays

def need_tools():
    missing = [f"{prog} (Debian package {pkg})" for prog, pkg in TOOLS if shutil.which(prog) is None]
    if missing:
        raise Failure("missing: " + ", ".join(missing))


class Xvfb:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
             "-screen", "0", "1024x768x24"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 10
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline or self.proc.poll() is not None:
                raise Failure("Xvfb did not start (no display number within 10 s)")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise Failure("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()

    def stop(self):
        end_process(self.proc)


def end_process(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


# --------------------------------------------------------------------- DOSBox

DOSBOX_CONF = """\
[sdl]
fullscreen=false
output=surface
usescancodes=false
[render]
frameskip=0
aspect=false
scaler=none
[cpu]
core=normal
cycles={cycles}
[mixer]
nosound=true
[speaker]
pcspeaker=false
[dos]
keyboardlayout=none
[autoexec]
"""


class DosBox:
    """One DOSBox run: drive C: is `folder`, `batch` its [autoexec]."""

    def __init__(self, xvfb, work, name, cycles, batch):
        self.env = dict(os.environ, DISPLAY=xvfb.display, SDL_AUDIODRIVER="dummy")
        self.conf = os.path.join(work, f"{name}.conf")
        with open(self.conf, "w") as f:
            f.write(DOSBOX_CONF.format(cycles=cycles))
            f.write("\n".join(batch) + "\n")
        self.log = open(os.path.join(work, f"{name}.log"), "w")
        self.proc = subprocess.Popen(["dosbox", "-conf", self.conf, "-noconsole"],
                                     env=self.env, stdout=self.log, stderr=subprocess.STDOUT)
        try:
            self.window = self._find_window()
            self.run(["xdotool", "windowfocus", "--sync", self.window])
        except BaseException:
            end_process(self.proc)
            raise

    def run(self, command, **kwargs):
        return subprocess.run(command, env=self.env, check=True, timeout=30,
                              stdout=subprocess.PIPE, **kwargs).stdout

    def _find_window(self):
        deadline = time.monotonic() + WAIT_WINDOW
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise Failure(f"DOSBox ended before its window opened (see {self.log.name})")
            # Only a window that is mapped can take the focus: one found
            # before SDL maps it makes windowfocus fail with BadMatch.
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "dosbox"], env=self.env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=10)
            ids = found.stdout.split()
            if ids:
                return ids[-1].decode()
            time.sleep(0.2)
        raise Failure(f"no DOSBox window within {WAIT_WINDOW} s")

    def type(self, pieces):
        delay = str(TYPE_DELAY_MS)
        for p in pieces:
            if p.names:
                self.run(["xdotool", "key", "--delay", delay] + [KEYSYMS[n] for n in p.names])
            if p.text:
                self.run(["xdotool", "type", "--delay", delay, p.text])
            for code in p.codes:
                # The BIOS makes the byte when Alt is let go.
                self.run(["xdotool", "keydown", "Alt_L"])
                self.run(["xdotool", "key", "--delay", delay] + [f"KP_{d}" for d in str(code)])
                self.run(["xdotool", "keyup", "Alt_L"])

    def screenshot(self):
        pixels = self.run(["import", "-window", self.window, "-depth", "8", "rgb:-"],
                          stderr=subprocess.DEVNULL)
        if len(pixels) != SCREEN_W * SCREEN_H * 3:
            raise Failure(f"DOSBox window is not {SCREEN_W}x{SCREEN_H} ({len(pixels)} bytes of RGB)")
        return pixels

    def save_screenshot(self, path):
        self.run(["import", "-window", self.window, path], stderr=subprocess.DEVNULL)

    def finish(self, timeout):
        try:
            self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            end_process(self.proc)
            raise Failure(f"DOSBox did not end within {timeout} s")
        finally:
            self.log.close()


# -------------------------------------------------------------------- screens

def cell_colours(pixels, column, row):
    seen = set()
    x = column * CELL_W * 3
    for y in range(row * CELL_H, (row + 1) * CELL_H):
        start = y * SCREEN_W * 3 + x
        line = pixels[start:start + CELL_W * 3]
        seen.update(zip(line[0::3], line[1::3], line[2::3]))
    return seen


def screen_mismatches(pixels, dump, first_row):
    """Cells whose colours differ from what the display memory dump shows
    from display row first_row: the foreground and background colour of
    every cell (fonts differ, so glyph shapes are not compared)."""
    bad = []
    for r in range(25):
        for c in range(80):
            offset = ((first_row - 1 + r) * 160 + c * 2) & 0xFFFF
            char, attr = dump[offset], dump[offset + 1]
            fg = TEXT_COLOURS[attr & 0x0F]
            bg = TEXT_COLOURS[(attr >> 4) & 0x07]  # bit 7 blinks
            blinking = attr & 0x80
            seen = cell_colours(pixels, c, r)
            if char in (0x00, 0x20, 0xFF) or fg == bg:
                want = [{bg}]
            elif char == 0xDB:
                want = [{fg}]
            else:
                want = [{fg, bg}]
            if blinking:
                want.append({bg})
            if seen not in want:
                bad.append(f"column {c + 1} row {first_row + r}: char {char:02X} attr {attr:02X} "
                           f"wants {sorted(want[0])}, DOSBox shows {sorted(seen)}")
    return bad


def wait_for_screen(dosbox, dump, first_row, what, work, nudge=False):
    """Polls the DOSBox window until it shows what the dump holds. With
    nudge, a Shift is typed before each look: port 60h reads 0 until the
    first key after DOSBox starts, and the program waits for a key-release
    code there; a Shift gives one and types nothing."""
    deadline = time.monotonic() + WAIT_SCREEN
    while True:
        if nudge:
            dosbox.run(["xdotool", "key", "shift"])
        bad = screen_mismatches(dosbox.screenshot(), dump, first_row)
        if not bad:
            return
        if time.monotonic() > deadline:
            shot = os.path.join(work, re.sub(r"\W+", "-", what) + ".png")
            dosbox.save_screenshot(shot)
            raise Failure(f"{what}: the DOSBox screen (saved as {shot}) differs from the emulated PC's "
                          f"in {len(bad)} cells, first: " + "; ".join(bad[:3]))
        time.sleep(0.2)


# --------------------------------------------------------------------- runner

class Runner:
    def __init__(self, path, work, vram):
        self.path = path
        self.work = work
        self.vram = vram

    def run(self, keys, setup=None, options=()):
        """Runs the keys headless in a fresh directory, with more options
        for the runner if given; returns (exit status, directory, display
        memory at the end, standard output)."""
        folder = tempfile.mkdtemp(prefix="runner-", dir=self.work)
        if setup:
            setup(folder)
        dump = folder + ".dump"
        command = [self.path, "--headless", "--keys", keys, "--dump", dump, *options]
        if self.vram:
            command += ["--vram", self.vram]
        done = subprocess.run(command, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=60)
        if done.returncode not in (0, 124) and not 1 <= done.returncode <= 255:
            raise Failure(f"runner failed on {keys!r}: {done.stderr.decode().strip()}")
        with open(dump, "rb") as f:
            memory = f.read()
        return done.returncode, folder, memory, done.stdout

    def screen_at(self, keys):
        status, _, memory, _ = self.run(keys)
        if status != 124:
            raise Failure(f"runner: {keys!r} should leave the program waiting for a key, "
                          f"exit status {status}")
        return memory


# ------------------------------------------------------------- TESTRUN output

def read_report(path, timeout):
    """Waits until TESTRUN has written its report, the last line whole;
    returns (program output lines, report fields)."""
    deadline = time.monotonic() + timeout
    while True:
        if os.path.exists(path):
            with open(path, "rb") as f:
                text = f.read().decode("latin-1")
            if re.search(r"^end \d+ \d+\r\n", text, re.M):
                break
        if time.monotonic() > deadline:
            raise Failure(f"{os.path.basename(path)}: no report within {timeout} s")
        time.sleep(0.2)
    lines = text.splitlines()
    report, output = {}, []
    for line in lines:
        m = re.match(r"(exit|termination|int1b|caret|esc|end|testrun:) ?(.*)$", line)
        if m and m.group(1) != "testrun:":
            report[m.group(1)] = m.group(2)
        elif line.startswith("testrun:"):
            raise Failure(f"{os.path.basename(path)}: {line}")
        else:
            output.append(line)
    return output, report


def shutdown_seconds(report):
    if report.get("esc", "none") == "none":
        raise Failure("no Esc was read")
    t0, c0 = map(int, report["esc"].split())
    t1, c1 = map(int, report["end"].split())
    counts = ((t1 - t0) & 0xFFFF) * TICK_COUNTS + (c0 - c1)
    return counts / PIT_HZ


def expect(condition, message):
    if not condition:
        raise Failure(message)


def arguments(description, work_prefix):
    """The command line every DOS test driver takes, with the work folder
    made new (emptied, or a temporary one) and the paths absolute."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--runner", required=True, help="the zenobra program (for --headless)")
    parser.add_argument("--dos-dir", default="build/dos", help="where ZENOBRA.COM, .elf and TESTRUN.COM are")
    parser.add_argument("--work", help="folder for the sessions' files (default: a new temporary one)")
    args = parser.parse_args()
    args.runner = os.path.abspath(args.runner)
    args.dos_dir = os.path.abspath(args.dos_dir)
    if args.work:
        shutil.rmtree(args.work, ignore_errors=True)
        os.makedirs(args.work)
    else:
        args.work = tempfile.mkdtemp(prefix=work_prefix)
    args.work = os.path.abspath(args.work)
    return args


def check_exit(name, report, code):
    expect(report.get("exit") == str(code), f"{name}: exit code {report.get('exit')}, expected {code}")
    expect(report.get("termination") == "0", f"{name}: ended by DOS (type {report.get('termination')})")
    expect(report.get("int1b") == "kept", f"{name}: INT 1Bh was not put back")


class Program:
    """Where the functions of ZENOBRA.COM lie, to check the error line's
    code location against the real code."""

    def __init__(self, elf):
        out = subprocess.run(["objdump", "-d", "--no-show-raw-insn", "-M", "i8086", elf],
                             stdout=subprocess.PIPE, check=True, timeout=60).stdout.decode()
        # The address after every call instruction, with its target.
        self.calls = {}
        previous = None
        for line in out.splitlines():
            m = re.match(r"\s*([0-9a-f]+):\s+(.*)", line)
            if not m:
                continue
            address = int(m.group(1), 16)
            if previous:
                self.calls[address] = previous
            call = re.search(r"call\w*\s+[0-9a-f]+ <([^>]+)>", m.group(2))
            previous = call.group(1) if call else None

    def check_error_line(self, name, output, number, operation):
        lines = [l for l in output if l.startswith("Runtime error")]
        expect(len(lines) == 1, f"{name}: expected one error line, got {output}")
        m = re.fullmatch(r"Runtime error (\d{3}) at ([0-9A-F]{4}):([0-9A-F]{4})\.", lines[0])
        expect(m, f"{name}: malformed error line {lines[0]!r}")
        expect(int(m.group(1)) == number, f"{name}: {lines[0]!r}, expected error {number}")
        target = self.calls.get(int(m.group(3), 16))
        expect(target is not None and operation in target,
               f"{name}: {lines[0]!r} does not point behind a call of {operation} (finds {target})")


# ------------------------------------------------------------------- sessions

# Every kind of key in the forms: all printable ASCII, bytes 127-255 (Alt and
# the keypad; 224 is also the mark of an enhanced keyboard's grey keys),
# Backspace (also on an empty and on a full field), arrows, Home/End/PgUp/
# PgDn/Ins/Del and function keys typed into a field (as the characters of
# their scan codes), Esc and Tab (ignored), answers longer than the field,
# empty answers.
PRINTABLE = "".join(chr(c) for c in range(32, 127))


def personal(first, second):
    return [first, second, [T("42")], [T("Baker St 221b")], [T("Lund")], [T("Sweden")],
            [T("+46-46-123456")], [T("+46-46-654321")], [], [T("Student")], [T("A1200/030")]]


def coder_fields():
    return personal([T(PRINTABLE[:56])],
                    [T(PRINTABLE[56:]), K("bs", "bs", "bs"), T("~|}")]) + [
        [T("asm"), K("esc", "tab"), T(" C++")],
        [T("x"), K("up", "down", "left", "right", "home", "end", "pgup", "pgdn", "ins", "del")],
        [K("f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10")],
        [K("bs"), T("bs on empty")],
        [T("y" * 52), K("bs"), T("z")],   # 49 taken, then one back and one more
    ]


def music_fields():
    return personal([T("Jeroen")], [T("JT")]) + [
        [T("SID, chip & trance")], [T("FT2 / IT")], [T("nights")], [], [T("done.")], [T("!")]]


def gfx_fields():
    return personal([T("Anna  Pixel")], [T("Ann")]) + [
        [T("DPaint ][")], [T("10 y.")], [A(127, 128, 130, 176, 219, 224, 255)], [T("b")], [T("c")]]


def distro_fields():
    return personal([], []) + [
        [T("The Board")], [T("+1-555")], [T("33600")], [T("24h")], [T("SysOp")], [T("1 GB")],
        [T("x" * 60)]]


def dunno_fields():
    return personal([T("?")], [T("q")]) + [[T("1")], [T("2")], [T("3")], [], [], [T("end")]]


def answers(fields):
    pieces = []
    for field in fields:
        pieces += field + [K("enter")]
    return pieces


def forms_plan():
    """(keys, sync) steps of the forms session: after the keys of a step
    the screen must come to what the runner shows after the same keys;
    sync is (what, first display row in view), or None."""
    title = ("title", TITLE_VIEW_ROW)
    steps = [([], ("title at start", TITLE_VIEW_ROW))]
    prompt_keys = [K("esc", "tab", "up"), T("a "), K("bs", "enter")]

    def form(name, menu_keys, fields):
        split = len(fields) // 2
        steps.append((menu_keys + [K("enter")], (f"{name} form", FORM_VIEW_ROW)))
        steps.append((answers(fields[:split]), (f"{name} form being filled", FORM_VIEW_ROW)))
        steps.append((answers(fields[split:]), (f"{name} prompt", FORM_VIEW_ROW)))
        steps.append((prompt_keys, (f"title after {name}", TITLE_VIEW_ROW)))

    form("coder", [T("x"), K("left", "right", "f1", "tab")], coder_fields())
    form("music", [K("down")], music_fields())
    form("gfx", [T("P")], gfx_fields())
    form("dunno", [K("up", "up", "up")], dunno_fields())   # 3 -> 2 -> 1 -> 5
    form("distro", [T("H")], distro_fields())
    steps.append(([K("esc")], None))
    return steps


def wait_for_vram(path):
    """The display memory that TESTRUN /V found before the program ran."""
    deadline = time.monotonic() + WAIT_SCREEN
    while not (os.path.exists(path) and os.path.getsize(path) == 32768):
        expect(time.monotonic() < deadline, f"TESTRUN /V wrote no {os.path.basename(path)}")
        time.sleep(0.1)
    return path


def app_files(folder):
    return {name.lower(): open(os.path.join(folder, name), "rb").read()
            for name in os.listdir(folder) if name.lower().endswith(".app")}


def make_full_image(path, work, kib=160):
    """A FAT image of `kib` KiB with one 512-byte cluster left free."""
    if os.path.exists(path):
        os.remove(path)
    subprocess.run(["mkfs.fat", "-C", "-s", "1", path, str(kib)], check=True,
                   stdout=subprocess.DEVNULL, timeout=30)
    listing = subprocess.run(["mdir", "-i", path, "::"], check=True, stdout=subprocess.PIPE,
                             timeout=30).stdout.decode()
    free = int(re.search(r"([\d ]+) bytes free", listing).group(1).replace(" ", ""))
    filler = os.path.join(work, "filler.bin")
    with open(filler, "wb") as f:
        f.write(b"\0" * (free - 512))
    subprocess.run(["mcopy", "-i", path, filler, "::FILLER.BIN"], check=True, timeout=30)
    return 512


class Suite:
    def __init__(self, args):
        self.args = args
        self.work = args.work
        self.com = os.path.join(args.dos_dir, "ZENOBRA.COM")
        self.testrun = os.path.join(args.dos_dir, "TESTRUN.COM")
        for path in (self.com, self.testrun, args.runner):
            expect(os.path.exists(path), f"missing {path}")
        self.program = Program(os.path.join(args.dos_dir, "ZENOBRA.elf"))
        self.results = []

    def note(self, text):
        print(text, flush=True)
        self.results.append(text)

    def drive_c(self, name):
        folder = os.path.join(self.work, name)
        os.makedirs(folder)
        shutil.copy(self.com, folder)
        shutil.copy(self.testrun, folder)
        return folder

    def session_default_cycles(self, xvfb):
        c = self.drive_c("c")
        os.makedirs(os.path.join(c, "DIRCASE", "CODER.APP"))
        os.makedirs(os.path.join(c, "CRITCASE"))
        full_img = os.path.join(self.work, "full.img")
        free = make_full_image(full_img, self.work)
        batch = [
            "@echo off",
            f"mount c {c}",
            f"imgmount e {full_img} -t floppy",
            "c:",
            "C:\\TESTRUN.COM /V VRAM.BIN C:\\ZENOBRA.COM > C:\\FORMS.TXT",
            "C:\\TESTRUN.COM /B 60 C:\\ZENOBRA.COM > C:\\BREAKW.TXT",
            "C:\\TESTRUN.COM /Q 5 C:\\ZENOBRA.COM > C:\\BREAKS.TXT",
            "e:",
            "C:\\TESTRUN.COM C:\\ZENOBRA.COM > C:\\FULL.TXT",
            "c:",
            "cd DIRCASE",
            "C:\\TESTRUN.COM /V C:\\VDIR.BIN /A C:\\ADIR.BIN C:\\ZENOBRA.COM > C:\\DIR.TXT",
            "cd \\CRITCASE",
            "C:\\TESTRUN.COM /C 2 C:\\ZENOBRA.COM > C:\\CRIT.TXT",
            "cd \\",
            "exit",
        ]
        dosbox = DosBox(xvfb, self.work, "default-cycles", "auto", batch)
        try:
            vram = wait_for_vram(os.path.join(c, "VRAM.BIN"))
            runner = Runner(self.args.runner, self.work, vram)
            title_dump = runner.screen_at("")

            # The five forms.
            typed = []
            for keys, sync in forms_plan():
                dosbox.type(keys)
                typed += keys
                if sync:
                    what, row = sync
                    wait_for_screen(dosbox, runner.screen_at(script(typed)), row, what, self.work,
                                    nudge=not typed)
                    self.note(f"screen matches: {what}")
            output, report = read_report(os.path.join(c, "FORMS.TXT"), WAIT_RESULT)
            check_exit("forms", report, 0)
            expect(output == [], f"forms: unexpected output {output}")
            status, folder, _, _ = runner.run(script(typed))
            expect(status == 0, f"runner: the forms session ended with {status}")
            want, got = app_files(folder), app_files(c)
            expect(sorted(want) == sorted(got), f"files: DOSBox wrote {sorted(got)}, runner {sorted(want)}")
            for name in sorted(want):
                expect(got[name] == want[name], f"{name}: DOSBox's file differs from the runner's")
            self.note("files equal the runner's: " + ", ".join(
                f"{n} ({len(want[n])} bytes)" for n in sorted(want)))
            self.shutdown("default cycles", report)

            # Ctrl-Break while the menu waits (the zero word wakes the read),
            # and during the opening slide (only the flag: the next read).
            for name, file in (("Ctrl-Break in the menu", "BREAKW.TXT"),
                               ("Ctrl-Break during the opening slide", "BREAKS.TXT")):
                output, report = read_report(os.path.join(c, file), WAIT_RESULT)
                check_exit(name, report, 255)
                expect(report.get("caret") == "yes", f"{name}: no ^C above the cursor")
                self.note(f"{name}: exit 255, ^C written, INT 1Bh put back")

            # A full disk: the file keeps the 512 bytes that fitted.
            wait_for_screen(dosbox, title_dump, TITLE_VIEW_ROW, "title before the full disk", self.work)
            # Ten full lines pass 640 bytes: the fifth 128-byte block finds
            # the disk full.
            # Keys typed during the form slide would fill the 15 places of
            # the BIOS buffer: wait for the form first.
            dosbox.type([K("enter")])
            wait_for_screen(dosbox, runner.screen_at("<enter>"), FORM_VIEW_ROW, "form on the full disk",
                            self.work)
            fields = answers([[T("w" * 56)]] * 10)
            dosbox.type(fields)
            full_keys = [K("enter")] + fields
            output, report = read_report(os.path.join(c, "FULL.TXT"), WAIT_RESULT)
            check_exit("full disk", report, 101)
            self.program.check_error_line("full disk", output, 101, "DosWrite")
            full_line = output[0]
            status, folder, _, _ = runner.run(script(full_keys))
            whole = app_files(folder)["coder.app"]

            # A directory in the way of coder.app: DOSBox's local drive answers
            # the create with 2 where DOS would say 5.
            # The display memory it leaves is the emulated PC's at the same
            # failure, byte for byte over rows 1-75.
            dir_runner = Runner(self.args.runner, self.work, wait_for_vram(os.path.join(c, "VDIR.BIN")))
            wait_for_screen(dosbox, title_dump, TITLE_VIEW_ROW, "title before the directory case", self.work)
            dosbox.type([K("enter")])
            output, report = read_report(os.path.join(c, "DIR.TXT"), WAIT_RESULT)
            number = int(report.get("exit", "-1"))
            expect(number in (2, 3, 5), f"directory: exit code {number}")
            check_exit("directory", report, number)
            self.program.check_error_line("directory", output, number, "DosCreate")
            expect(os.path.isdir(os.path.join(c, "DIRCASE", "CODER.APP")), "directory: CODER.APP is gone")
            status, _, left, _ = dir_runner.run("<enter>", setup=lambda f: os.mkdir(os.path.join(f, "coder.app")))
            expect(status == 5, f"runner: a directory coder.app gives exit status {status}, not 5")
            with open(os.path.join(c, "ADIR.BIN"), "rb") as f:
                expect(f.read()[:12000] == left[:12000],
                       "directory: the display memory left differs from the emulated PC's")
            self.note(f"directory CODER.APP: {output[0]} exit {number}")

            # A critical error on the create ("drive not ready", code 2),
            # raised by TESTRUN as DOS raises it: the program's INT 24h
            # handler fails the call, and the program reports 150 + 2.
            wait_for_screen(dosbox, title_dump, TITLE_VIEW_ROW, "title before the critical error", self.work)
            dosbox.type([K("enter")])
            output, report = read_report(os.path.join(c, "CRIT.TXT"), WAIT_RESULT)
            check_exit("critical error", report, 152)
            self.program.check_error_line("critical error", output, 152, "DosCreate")
            self.note(f"critical error 2 on the create: {output[0]} exit 152")

            dosbox.finish(WAIT_RESULT)
            kept = subprocess.run(["mtype", "-i", full_img, "::CODER.APP"], stdout=subprocess.PIPE,
                                  check=True, timeout=30).stdout
            expect(kept == whole[:free], f"full disk: CODER.APP holds {len(kept)} bytes, "
                                         f"not the first {free} of the runner's")
            self.note(f"full disk: {full_line} exit 101, the file keeps its first {free} bytes")
        finally:
            end_process(dosbox.proc)

    def session_slow(self, xvfb):
        c = self.drive_c("slow")
        batch = ["@echo off", f"mount c {c}", "c:",
                 "C:\\TESTRUN.COM /V VRAM.BIN C:\\ZENOBRA.COM > C:\\SLOW.TXT", "exit"]
        dosbox = DosBox(xvfb, self.work, "fixed-3000", "fixed 3000", batch)
        try:
            vram = wait_for_vram(os.path.join(c, "VRAM.BIN"))
            runner = Runner(self.args.runner, self.work, vram)
            wait_for_screen(dosbox, runner.screen_at(""), TITLE_VIEW_ROW, "title at 3000 cycles", self.work,
                            nudge=True)
            dosbox.type([K("esc")])
            output, report = read_report(os.path.join(c, "SLOW.TXT"), WAIT_RESULT)
            check_exit("3000 cycles", report, 0)
            self.shutdown("cycles=fixed 3000", report)
            dosbox.finish(WAIT_RESULT)
        finally:
            end_process(dosbox.proc)

    def shutdown(self, name, report):
        seconds = shutdown_seconds(report)
        frames = seconds / FRAME_SECONDS
        self.note(f"shutdown at {name}: {seconds:.3f} s, {frames:.1f} frames "
                  f"(expected {SHUTDOWN_FRAMES}, {SHUTDOWN_FRAMES * FRAME_SECONDS:.3f} s)")
        expect(abs(frames - SHUTDOWN_FRAMES) <= SHUTDOWN_TOLERANCE_FRAMES,
               f"shutdown at {name}: {frames:.1f} frames")


def main():
    args = arguments(__doc__.splitlines()[0], "zenobra-dosbox-")

    started = time.monotonic()
    xvfb = None
    try:
        need_tools()
        suite = Suite(args)
        xvfb = Xvfb()
        suite.session_default_cycles(xvfb)
        suite.session_slow(xvfb)
    except Failure as failure:
        print(f"FAILED: {failure}\n(files in {args.work})", file=sys.stderr)
        return 1
    finally:
        if xvfb:
            xvfb.stop()
    print(f"all DOSBox sessions passed in {time.monotonic() - started:.0f} s")
    shutil.rmtree(args.work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
