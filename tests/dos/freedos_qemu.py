#!/usr/bin/env python3
"""ZENOBRA.COM on the FreeDOS kernel in qemu, against the headless runner.

Each case boots its own copy of the FreeDOS floppy (tests/dos/freedos/)
headless, with ZENOBRA.COM, TESTRUN.COM and an AUTOEXEC.BAT that runs the
program through TESTRUN from drive B: and then powers the machine off
(through qemu's isa-debug-exit port). Drive B: is a floppy of its own, made
with mkfs.fat and mtools, and read back with mtools afterwards. Keys go in
over qemu's QMP socket as key-down and key-up events; display memory is read
back with pmemsave and compared with the runner's dump at the same keys.
The cases run in parallel:

  esc          Esc in the menu: exit 0
  form         the coder form with every kind of key: the screens and the
               file equal the runner's
  read-only    a read-only CODER.APP: 005 from the delete, the file and its
               attribute kept
  directory    a directory CODER.APP: 005 from the create
  protected    a write-protected floppy: INT 24h for real, 150 from the create
  no-disk      the floppy taken out of the drive: INT 24h for real with the
               kernel's code for qemu's empty drive (0Ch), 162 from the create
  full         a full floppy: 101 from a write, only whole 128-byte blocks
  ctrl-break   Ctrl-Break in the menu (raised by TESTRUN): 255, "^C", INT 1Bh
               put back

After each failure the display memory the program left (TESTRUN /A) is the
runner's at the same failure: its own for real where Linux can make it,
--fail for the write-protected floppy and the full disk.

qemu's VGA does not time the retrace (bit 3 of port 3DAh toggles on every
read), so the slides and fades pass at once and nothing here is timed.

usage: freedos_qemu.py --runner PATH [--dos-dir build/dos] [--work DIR]
"""

import concurrent.futures
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import time

import dosbox_sessions as dos
from dosbox_sessions import Failure, K, T, answers, expect, script

HERE = os.path.dirname(os.path.abspath(__file__))
BOOT_FLOPPY = os.path.join(HERE, "freedos", "freedos-boot-1.44M.img")
BOOT_FLOPPY_SHA256 = "2546c15c6cba5814f7a318b1ef4e24158504d73dd24ba6eb6133ffe87686a056"

TOOLS = [("qemu-system-i386", "qemu-system-x86"), ("mkfs.fat", "dosfstools"), ("mcopy", "mtools"),
         ("mtype", "mtools"), ("mattrib", "mtools"), ("objdump", "binutils")]

WAIT_BOOT = 60      # seconds from qemu's start to the title on the screen
WAIT_SCREEN = 20    # for the screen to reach an expected state after keys
WAIT_END = 30       # for the machine to power off after the last key
# The BIOS keyboard buffer: its head and tail pointers at 0040:001Ah, a word
# a key in the 32 bytes from 0040:001Eh, of which it fills at most 15.
BIOS_KEY_POINTERS = 0x41A
BIOS_KEY_BUFFER_BYTES = 32
BIOS_KEY_BUFFER_KEYS = 15

# Display memory the program owns entirely: the title region (rows 26-46)
# and rows 51-75 (zero-filled at start-up; the form, the prompt row).
OWNED = [(25 * 160, 46 * 160), (50 * 160, 75 * 160)]

# isa-debug-exit: a write of 0 to port F4h ends qemu with status 1.
POWER_OFF_COM = bytes([0xB0, 0x00, 0xE6, 0xF4, 0xCD, 0x20])  # mov al,0; out F4h,al; int 20h
POWERED_OFF = 1

# US layout: character -> (qemu key, shift).
QCODES = {" ": ("spc", False)}
for c in "abcdefghijklmnopqrstuvwxyz":
    QCODES[c] = (c, False)
    QCODES[c.upper()] = (c, True)
for plain, shifted, code in [
        ("1", "!", "1"), ("2", "@", "2"), ("3", "#", "3"), ("4", "$", "4"), ("5", "%", "5"),
        ("6", "^", "6"), ("7", "&", "7"), ("8", "*", "8"), ("9", "(", "9"), ("0", ")", "0"),
        ("-", "_", "minus"), ("=", "+", "equal"), ("[", "{", "bracket_left"),
        ("]", "}", "bracket_right"), ("\\", "|", "backslash"), (";", ":", "semicolon"),
        ("'", '"', "apostrophe"), ("`", "~", "grave_accent"), (",", "<", "comma"),
        (".", ">", "dot"), ("/", "?", "slash")]:
    QCODES[plain] = (code, False)
    QCODES[shifted] = (code, True)

NAMED = {"enter": "ret", "esc": "esc", "bs": "backspace", "tab": "tab", "up": "up", "down": "down",
         "left": "left", "right": "right", "home": "home", "end": "end", "pgup": "pgup",
         "pgdn": "pgdn", "ins": "insert", "del": "delete"}
NAMED.update({f"f{n}": f"f{n}" for n in range(1, 11)})


def key_event(qcode, down):
    return {"type": "key", "data": {"down": down, "key": {"type": "qcode", "data": qcode}}}


def strokes(pieces):
    """Each key of the pieces as one list of events, typed together."""
    out = []
    for p in pieces:
        for name in p.names:
            out.append([key_event(NAMED[name], True), key_event(NAMED[name], False)])
        for ch in p.text:
            code, shift = QCODES[ch]
            press = [key_event(code, True), key_event(code, False)]
            out.append([key_event("shift", True)] + press + [key_event("shift", False)] if shift else press)
        expect(not p.codes, "qemu's BIOS types no byte from Alt and the keypad")
    return out


class Qemu:
    """One boot of the FreeDOS floppy; `batch` runs from drive B:."""

    def __init__(self, work, batch, drive_b, protected=False):
        self.work = work
        self.boot = os.path.join(work, "A.IMG")
        shutil.copy(BOOT_FLOPPY, self.boot)
        os.chmod(self.boot, 0o644)
        files = {"AUTOEXEC.BAT": "\r\n".join(["@ECHO OFF", "B:"] + batch + ["A:\\OFF.COM", ""]).encode(),
                 "OFF.COM": POWER_OFF_COM}
        for name, data in files.items():
            path = os.path.join(work, name)
            with open(path, "wb") as f:
                f.write(data)
        mtools("mcopy", "-o", "-i", self.boot, *[os.path.join(work, n) for n in files],
               *drive_b.programs, "::")
        # qemu makes its socket in the case's folder, both sides naming it from
        # there: a Unix socket's path holds at most 107 bytes, the folder's
        # may be longer.
        self.folder = os.open(work, os.O_PATH | os.O_DIRECTORY)
        self.socket_path = f"/proc/self/fd/{self.folder}/qmp.sock"
        readonly = ",readonly=on" if protected else ""
        self.log = open(os.path.join(work, "qemu.log"), "w")
        self.proc = subprocess.Popen(
            ["qemu-system-i386", "-machine", "pc", "-cpu", "486", "-m", "16", "-display", "none",
             "-vga", "std", "-boot", "a", "-no-reboot",
             "-drive", f"file={self.boot},if=floppy,index=0,format=raw",
             "-drive", f"file={drive_b.image},if=floppy,index=1,format=raw{readonly}",
             "-device", "isa-debug-exit,iobase=0xf4,iosize=1",
             "-qmp", "unix:qmp.sock,server=on,wait=off"],
            cwd=work, stdout=self.log, stderr=subprocess.STDOUT)
        try:
            self._connect()
        except BaseException:
            self.stop()
            raise

    def _connect(self):
        deadline = time.monotonic() + 10
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX)
                self.sock.connect(self.socket_path)
                break
            except OSError:
                self.sock.close()
                expect(self.proc.poll() is None and time.monotonic() < deadline,
                       f"qemu did not open its QMP socket (see {self.log.name})")
                time.sleep(0.05)
        self.stream = self.sock.makefile("rw")
        self.stream.readline()  # the greeting
        self.command("qmp_capabilities")

    def command(self, name, **arguments):
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        self.stream.write(json.dumps(message) + "\n")
        self.stream.flush()
        while True:
            line = self.stream.readline()
            expect(line, f"qemu closed its QMP socket during {name}")
            reply = json.loads(line)
            if "error" in reply:
                raise Failure(f"QMP {name}: {reply['error']}")
            if "return" in reply:
                return reply["return"]

    def bios_keys(self):
        """(tail pointer, keys waiting) of the BIOS keyboard buffer."""
        text = self.command("human-monitor-command", **{"command-line": f"xp /2hx {BIOS_KEY_POINTERS:#x}"})
        head, tail = (int(word, 16) for word in text.split(":", 1)[1].split())
        return tail, (tail - head) % BIOS_KEY_BUFFER_BYTES // 2

    def type(self, pieces):
        """Types each key once the one before is in the BIOS buffer and
        that has room: the keyboard controller's queue holds the scan codes
        of only a few keys, and a machine held back by a busy host takes
        them late."""
        sent = None  # the buffer's tail when the key before was sent
        for events in strokes(pieces):
            deadline = time.monotonic() + WAIT_SCREEN
            tail, waiting = self.bios_keys()
            while tail == sent or waiting >= BIOS_KEY_BUFFER_KEYS:
                expect(time.monotonic() < deadline,
                       "the key before did not reach the BIOS keyboard buffer" if tail == sent else
                       f"the BIOS keyboard buffer stays full ({waiting} keys)")
                time.sleep(0.01)
                tail, waiting = self.bios_keys()
            self.command("input-send-event", events=events)
            sent = tail

    def display_memory(self):
        path = os.path.join(self.work, "vram.bin")
        self.command("pmemsave", val=0xB8000, size=0x8000, filename=path)
        with open(path, "rb") as f:
            return f.read()

    def wait_for_screen(self, dump, what, timeout=WAIT_SCREEN):
        """Waits until the display memory the program owns is the dump's."""
        deadline = time.monotonic() + timeout
        while True:
            memory = self.display_memory()
            bad = [o for start, end in OWNED for o in range(start, end, 2)
                   if memory[o:o + 2] != dump[o:o + 2]]
            if not bad:
                return
            if time.monotonic() > deadline:
                o = bad[0]
                raise Failure(f"{what}: display memory differs from the emulated PC's in {len(bad)} "
                              f"cells, first at row {o // 160 + 1} column {o % 160 // 2 + 1}: "
                              f"{memory[o:o + 2].hex()} for {dump[o:o + 2].hex()}")
            time.sleep(0.1)

    def finish(self):
        try:
            status = self.proc.wait(WAIT_END)
        except subprocess.TimeoutExpired:
            raise Failure(f"the machine did not power off within {WAIT_END} s")
        finally:
            self.stop()
        expect(status == POWERED_OFF, f"qemu ended with status {status} (see {self.log.name})")

    def stop(self):
        dos.end_process(self.proc)
        self.log.close()
        if self.folder is not None:
            os.close(self.folder)
            self.folder = None


def mtools(*command):
    return subprocess.run(list(command), check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=30).stdout


class DriveB:
    """The case's floppy for drive B:, and the programs for drive A:."""

    def __init__(self, work, programs):
        self.image = os.path.join(work, "B.IMG")
        self.programs = programs
        subprocess.run(["mkfs.fat", "-C", "-s", "1", self.image, "1440"], check=True,
                       stdout=subprocess.DEVNULL, timeout=30)

    def put(self, name, data, work):
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        mtools("mcopy", "-i", self.image, path, f"::{name}")

    def read(self, name):
        return mtools("mtype", "-i", self.image, f"::{name}")

    def attributes(self, name):
        return mtools("mattrib", "-i", self.image, f"::{name}").decode().split(":")[0].split()


def read_from_boot(qemu, name):
    path = os.path.join(qemu.work, name)
    mtools("mcopy", "-o", "-i", qemu.boot, f"::{name}", path)
    with open(path, "rb") as f:
        return f.read()


def read_boot_report(qemu):
    """TESTRUN's report and the program's output, from A:\\OUT.TXT."""
    read_from_boot(qemu, "OUT.TXT")
    return dos.read_report(os.path.join(qemu.work, "OUT.TXT"), 0)


RUN = "A:\\TESTRUN.COM {options}A:\\ZENOBRA.COM > A:\\OUT.TXT"
AFTER = "/A A:\\AFTER.BIN "  # the display memory the program left

# The coder form typed with every kind of key the BIOS gives here: all
# printable ASCII, Backspace (on an empty and on a full field too), Esc and
# Tab (ignored), the grey keys and F1-F10 (their scan codes as characters),
# answers past the field's end, empty answers. Bytes 128-255 are left to the
# DOSBox sessions: qemu's BIOS (SeaBIOS) makes no character from Alt and the
# keypad digits.
FORM_FIELDS = dos.coder_fields()


class Suite:
    def __init__(self, args):
        self.args = args
        self.com = os.path.join(args.dos_dir, "ZENOBRA.COM")
        self.testrun = os.path.join(args.dos_dir, "TESTRUN.COM")
        for path in (self.com, self.testrun, args.runner, BOOT_FLOPPY):
            expect(os.path.exists(path), f"missing {path}")
        self.program = dos.Program(os.path.join(args.dos_dir, "ZENOBRA.elf"))
        self.runner = dos.Runner(args.runner, args.work, None)
        self.title = self.runner.screen_at("")

    def boot(self, name, setup=None, protected=False, options=""):
        work = os.path.join(self.args.work, name)
        os.makedirs(work)
        drive_b = DriveB(work, [self.com, self.testrun])
        if setup:
            setup(drive_b, work)
        qemu = Qemu(work, [RUN.format(options=options)], drive_b, protected)
        return qemu, drive_b

    def session(self, name, keys, setup=None, protected=False, options=""):
        """Boots, waits for the title, types the keys, waits for the power
        off; returns (program output, report, drive B:)."""
        qemu, drive_b = self.boot(name, setup, protected, options)
        try:
            qemu.wait_for_screen(self.title, f"{name}: title", WAIT_BOOT)
            qemu.type(keys)
            qemu.finish()
        finally:
            qemu.stop()
        output, report = read_boot_report(qemu)
        return output, report, drive_b, qemu

    def failure(self, name, number, operation, output, report, qemu, keys, setup=None, options=()):
        """The error line and exit code, and the screen left as the runner
        leaves it at the same failure (its own or one made with --fail)."""
        dos.check_exit(name, report, number)
        self.program.check_error_line(name, output, number, operation)
        status, _, want, _ = self.runner.run(script(keys), setup, options)
        expect(status == number, f"runner: {name} gives exit status {status}, not {number}")
        left = read_from_boot(qemu, "AFTER.BIN")
        bad = [o for start, end in OWNED for o in range(start, end, 2) if left[o:o + 2] != want[o:o + 2]]
        if bad:
            o = bad[0]
            raise Failure(f"{name}: the display memory left differs from the emulated PC's in {len(bad)} "
                          f"cells, first at row {o // 160 + 1} column {o % 160 // 2 + 1}")
        return f"{name}: {output[0]} exit {number}, the screen left as the emulated PC leaves it"

    # ------------------------------------------------------------- cases

    def case_esc(self):
        output, report, _, _ = self.session("esc", [K("esc")])
        dos.check_exit("esc", report, 0)
        expect(output == [], f"esc: unexpected output {output}")
        return "Esc: exit 0"

    def case_form(self):
        qemu, drive_b = self.boot("form")
        typed = []
        split = len(FORM_FIELDS) // 2
        steps = [([K("enter")], "the coder form"),
                 (answers(FORM_FIELDS[:split]), "the form being filled"),
                 (answers(FORM_FIELDS[split:]), "the continue prompt"),
                 ([K("enter")], "the title after the form")]
        try:
            qemu.wait_for_screen(self.title, "form: title", WAIT_BOOT)
            for keys, what in steps:
                qemu.type(keys)
                typed += keys
                qemu.wait_for_screen(self.runner.screen_at(script(typed)), f"form: {what}")
            qemu.type([K("esc")])
            qemu.finish()
        finally:
            qemu.stop()
        output, report = read_boot_report(qemu)
        dos.check_exit("form", report, 0)
        expect(output == [], f"form: unexpected output {output}")
        status, folder, _, _ = self.runner.run(script(typed + [K("esc")]))
        expect(status == 0, f"runner: the form session ended with {status}")
        want = dos.app_files(folder)["coder.app"]
        got = drive_b.read("CODER.APP")
        expect(got == want, f"form: CODER.APP ({len(got)} bytes) differs from the runner's "
                            f"({len(want)} bytes)")
        return f"form: screens and CODER.APP ({len(want)} bytes) equal the runner's"

    def case_read_only(self):
        old = b"Real Name: an earlier application\r\n"

        def setup(drive_b, work):
            drive_b.put("CODER.APP", old, work)
            mtools("mattrib", "-i", drive_b.image, "+r", "::CODER.APP")

        def runner_setup(folder):
            path = os.path.join(folder, "coder.app")
            with open(path, "wb") as f:
                f.write(old)
            os.chmod(path, 0o444)

        output, report, drive_b, qemu = self.session("read-only", [K("enter")], setup, options=AFTER)
        note = self.failure("read-only CODER.APP", 5, "DosDelete", output, report, qemu, [K("enter")],
                            runner_setup)
        expect(drive_b.read("CODER.APP") == old, "read-only: CODER.APP was changed")
        expect("R" in drive_b.attributes("CODER.APP"), "read-only: CODER.APP lost its attribute")
        return note + ", the file and its attribute kept"

    def case_directory(self):
        def setup(drive_b, work):
            mtools("mmd", "-i", drive_b.image, "::CODER.APP")

        output, report, drive_b, qemu = self.session("directory", [K("enter")], setup, options=AFTER)
        note = self.failure("directory CODER.APP", 5, "DosCreate", output, report, qemu, [K("enter")],
                            lambda folder: os.mkdir(os.path.join(folder, "coder.app")))
        listing = mtools("mdir", "-i", drive_b.image, "::").decode()
        expect(re.search(r"^CODER\s+APP\s+<DIR>", listing, re.M), "directory: CODER.APP is gone")
        return note

    def case_protected(self):
        output, report, drive_b, qemu = self.session("protected", [K("enter")], protected=True, options=AFTER)
        note = self.failure("write-protected floppy", 150, "DosCreate", output, report, qemu, [K("enter")],
                            options=["--fail", "create:150"])
        expect("CODER" not in mtools("mdir", "-i", drive_b.image, "::").decode(),
               "write-protected: a CODER.APP appeared")
        return note

    def case_no_disk(self):
        # The floppy is taken out of drive B: while the title waits. The
        # create meets a critical error with the code the kernel gives for
        # qemu's empty drive: 0Ch (general failure) -> 162.
        qemu, drive_b = self.boot("no-disk", options=AFTER)
        try:
            qemu.wait_for_screen(self.title, "no disk: title", WAIT_BOOT)
            qemu.command("eject", device="floppy1", force=True)
            qemu.type([K("enter")])
            qemu.finish()
        finally:
            qemu.stop()
        output, report = read_boot_report(qemu)
        return self.failure("floppy taken out", 162, "DosCreate", output, report, qemu, [K("enter")],
                            options=["--fail", "create:162"])

    def case_full(self):
        free = {}

        def setup(drive_b, work):
            free["bytes"] = dos.make_full_image(drive_b.image, work, 1440)

        # Ten full lines pass 640 bytes: a block of 128 finds the disk full.
        # The form is waited for first, so that the keys do not fill the
        # BIOS buffer during the slide.
        fields = answers([[T("w" * 56)]] * 10)
        qemu, drive_b = self.boot("full", setup, options=AFTER)
        try:
            qemu.wait_for_screen(self.title, "full: title", WAIT_BOOT)
            qemu.type([K("enter")])
            qemu.wait_for_screen(self.runner.screen_at("<enter>"), "full: the form")
            qemu.type(fields)
            qemu.finish()
        finally:
            qemu.stop()
        output, report = read_boot_report(qemu)
        blocks = free["bytes"] // 128
        note = self.failure("full floppy", 101, "DosWrite", output, report, qemu, [K("enter")] + fields,
                            options=["--fail", f"write:101@{blocks + 1}"])
        _, folder, _, _ = self.runner.run(script([K("enter")] + fields))
        whole = dos.app_files(folder)["coder.app"]
        kept = drive_b.read("CODER.APP")
        expect(len(kept) % 128 == 0 and kept == whole[:len(kept)] and len(kept) == free["bytes"],
               f"full: CODER.APP holds {len(kept)} bytes, not the first {free['bytes']} of the runner's")
        return note + f", the file keeps its first {len(kept)} bytes"

    def case_ctrl_break(self):
        output, report, _, _ = self.session("ctrl-break", [], options="/B 40 ")
        dos.check_exit("Ctrl-Break", report, 255)
        expect(report.get("caret") == "yes", "Ctrl-Break: no ^C above the cursor")
        return "Ctrl-Break in the menu: exit 255, ^C written, INT 1Bh put back"

    def cases(self):
        return [self.case_esc, self.case_form, self.case_read_only, self.case_directory,
                self.case_protected, self.case_no_disk, self.case_full, self.case_ctrl_break]


def check_boot_floppy():
    import hashlib
    with open(BOOT_FLOPPY, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    expect(digest == BOOT_FLOPPY_SHA256, f"{BOOT_FLOPPY}: sha256 {digest}, not the recorded one")


def main():
    args = dos.arguments(__doc__.splitlines()[0], "zenobra-freedos-")

    started = time.monotonic()
    try:
        missing = [f"{prog} (Debian package {pkg})" for prog, pkg in TOOLS if shutil.which(prog) is None]
        expect(not missing, "missing: " + ", ".join(missing))
        check_boot_floppy()
        suite = Suite(args)
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    failed = 0
    cases = suite.cases()
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(len(cases), max(2, len(os.sched_getaffinity(0))))) as pool:
        futures = [(case.__name__[5:], pool.submit(case)) for case in cases]
        for name, future in futures:
            try:
                print(f"ok   {future.result()}", flush=True)
            except Failure as failure:
                failed += 1
                print(f"FAIL {name}: {failure}", flush=True)
    if failed:
        print(f"FAILED: the FreeDOS cases above (files in {args.work})", file=sys.stderr)
        return 1
    print(f"all FreeDOS cases passed in {time.monotonic() - started:.0f} s")
    shutil.rmtree(args.work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
