#!/usr/bin/env python3
"""ZENOBRA.COM in DOSBox-X, against the headless runner's pictures and files.

DOSBox-X is the WebAssembly build in npm's `emulators` package (pinned in
tests/dos/dosbox-x/package.json), run headless under node by
tests/dos/dosbox-x/driver.js. It draws mode 3 as 720x400 with 9-dot cells,
as the emulated PC's --snap does, so the pictures are compared pixel for
pixel:

  - the title at rest, the coder form at rest, the filled form with the
    continue prompt, the title after the white flash: equal to the runner's
    --snap of the same moment;
  - every picture DOSBox-X shows during the form's slide: equal to the
    runner's picture at the same scan position;
  - the coder form typed with every kind of key (bytes 127-255 too, as Alt
    and keypad digits): CODER.APP equal to the runner's byte for byte.

The one difference allowed is the font: DOSBox-X's 8x16 glyphs are not the
emulated PC's in every character. TESTRUN /F hands over DOSBox-X's own
font (the VGA BIOS's, INT 10h AX=1130h), and every pixel that is not the
runner's must be what that font draws there, in the cell's colours, with
the ninth column by the VGA's rule: the glyphs account for the difference
to the pixel, and nothing else (colours, the ninth column, the scan
position) may differ.

usage: dosboxx_sessions.py --runner PATH [--dos-dir build/dos] [--work DIR]
"""

import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import dosbox_sessions as dos
from dosbox_sessions import A, Failure, K, T, answers, expect, script

HERE = os.path.dirname(os.path.abspath(__file__))
DRIVER_DIR = os.path.join(HERE, "dosbox-x")
WIDTH, HEIGHT = 720, 400
CELL_W, CELL_H = 9, 16
LINE = WIDTH * 3
TITLE_ROW, FORM_ROW = 26, 51   # first display row in view at rest

WAIT_SCREEN = 30   # seconds for the screen to come to an expected state
WAIT_RESULT = 30   # for TESTRUN's report after the last key
KEY_GAP_MS = 25    # between two key events
SLIDE_PICTURES = 30  # pictures recorded from the start of the form slide
SLIDE_MS = 5000

# Text colours after a mode 3 set, the DAC's levels scaled by 255/63.
COLOURS = [bytes(c) for c in dos.TEXT_COLOURS]

# js-dos key codes (GLFW's numbering).
CODES = {"enter": 257, "esc": 256, "bs": 259, "tab": 258, "ins": 260, "del": 261, "right": 262,
         "left": 263, "down": 264, "up": 265, "pgup": 266, "pgdn": 267, "home": 268, "end": 269}
CODES.update({f"f{n}": 289 + n for n in range(1, 11)})
SHIFT, ALT, KEYPAD_0 = 340, 342, 320
CHARS = {" ": (32, False)}
for c in "abcdefghijklmnopqrstuvwxyz":
    CHARS[c] = (ord(c.upper()), False)
    CHARS[c.upper()] = (ord(c.upper()), True)
for plain, shifted in zip("1234567890-=[]\\;',./`", "!@#$%^&*()_+{}|:\"<>?~"):
    code = {"-": 45, "=": 61, "[": 91, "]": 93, "\\": 92, ";": 59, "'": 39, ",": 44, ".": 46,
            "/": 47, "`": 96}.get(plain, ord(plain))
    CHARS[plain] = (code, False)
    CHARS[shifted] = (code, True)


def key_events(pieces):
    """[code, down, gap in ms] for every key of the pieces."""
    out = []

    def tap(code):
        out.extend([[code, True, KEY_GAP_MS], [code, False, KEY_GAP_MS]])

    for p in pieces:
        for name in p.names:
            tap(CODES[name])
        for ch in p.text:
            code, shift = CHARS[ch]
            if shift:
                out.append([SHIFT, True, KEY_GAP_MS])
            tap(code)
            if shift:
                out.append([SHIFT, False, KEY_GAP_MS])
        for value in p.codes:
            # The BIOS makes the byte from the keypad digits when Alt is let go.
            out.append([ALT, True, KEY_GAP_MS])
            for d in str(value):
                tap(KEYPAD_0 + int(d))
            out.append([ALT, False, KEY_GAP_MS])
    return out


class DosBoxX:
    """One DOSBox-X, through the node driver."""

    def __init__(self, work, conf, files):
        self.work = work
        self.log = open(os.path.join(work, "driver.log"), "w")
        self.proc = subprocess.Popen(["node", os.path.join(DRIVER_DIR, "driver.js")], cwd=DRIVER_DIR,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.log,
                                     text=True)
        self.console = ""
        self.font = None
        self.command(cmd="start", conf=conf, files=files)

    def command(self, **message):
        self.proc.stdin.write(json.dumps(message) + "\n")
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        expect(line, f"the DOSBox-X driver ended (see {self.log.name})")
        reply = json.loads(line)
        self.console += reply.get("stdout", "")
        expect("error" not in reply, f"DOSBox-X driver, {message['cmd']}: {reply.get('error')}")
        return reply

    def type(self, pieces):
        self.command(cmd="keys", events=key_events(pieces))

    def picture(self):
        path = os.path.join(self.work, "shot.rgb")
        reply = self.command(cmd="shot", path=path)
        expect((reply["width"], reply["height"]) == (WIDTH, HEIGHT),
               f"DOSBox-X shows {reply['width']}x{reply['height']}, not {WIDTH}x{HEIGHT}")
        with open(path, "rb") as f:
            return f.read()

    def glyphs(self):
        """DOSBox-X's 8x16 font, as TESTRUN /F wrote it."""
        if self.font is None:
            self.font = self.read("FONT.BIN", WAIT_SCREEN, size=4096)
            expect(self.font is not None, "TESTRUN /F wrote no whole FONT.BIN (4096 bytes)")
        return self.font

    def record(self, frames):
        path = os.path.join(self.work, "record.rgb")
        self.command(cmd="record", path=path, frames=frames, ms=SLIDE_MS)
        with open(path, "rb") as f:
            data = f.read()
        size = WIDTH * HEIGHT * 3
        return [data[i:i + size] for i in range(0, len(data), size)]

    def read(self, name, timeout=0, size=None):
        """The file `name` once it is there (and, given `size`, once it has
        that many bytes: TESTRUN writes its dumps a block at a time, and a
        file is read only once it is whole); None when `timeout` seconds
        pass first."""
        deadline = time.monotonic() + timeout
        request = {"name": name} if size is None else {"name": name, "size": size}
        while True:
            data = self.command(cmd="read", **request)["data"]
            if data is not None or time.monotonic() > deadline:
                return None if data is None else base64.b64decode(data)
            time.sleep(0.2)

    def stop(self):
        if self.proc.poll() is None:
            try:
                self.command(cmd="exit")
            except (Failure, OSError, ValueError):
                pass
        dos.end_process(self.proc)
        self.log.close()


# -------------------------------------------------------------- pictures

class Picture:
    """The runner's picture of a moment and what lies under each pixel."""

    def __init__(self, pixels, memory, first_line):
        self.pixels = pixels
        self.memory = memory
        self.first_line = first_line  # display line at the top (ScanPos)

    def cell(self, x, y):
        """(character, attribute) of the cell under pixel (x, y)."""
        row = (self.first_line + y) // CELL_H
        offset = (row * 160 + x // CELL_W * 2) & 0xFFFF
        return self.memory[offset], self.memory[offset + 1]


def drawn(font, picture, x, y):
    """The colour DOSBox-X's font gives pixel (x, y) of the picture's
    display memory: the glyph's dot in the foreground or background colour;
    the ninth column repeats the eighth for C0h-DFh and is background for
    every other character."""
    char, attr = picture.cell(x, y)
    bits = font[char * CELL_H + (picture.first_line + y) % CELL_H]
    dot = x % CELL_W
    on = bits >> (7 - dot) & 1 if dot < 8 else (0xC0 <= char <= 0xDF and bits & 1)
    return COLOURS[attr & 0x0F] if on else COLOURS[attr >> 4 & 0x07]


def differences(pixels, picture, font):
    """Pixels of `pixels` other than the picture's: (glyphs, other), where
    glyphs maps each character to how many of its pixels differ as DOSBox-X's
    font draws them, and other lists the pixels that the font does not
    explain."""
    glyphs, other = {}, []
    want = picture.pixels
    for y in range(HEIGHT):
        start = y * LINE
        if pixels[start:start + LINE] == want[start:start + LINE]:
            continue
        for x in range(WIDTH):
            i = start + 3 * x
            if pixels[i:i + 3] == want[i:i + 3]:
                continue
            char, attr = picture.cell(x, y)
            if pixels[i:i + 3] == drawn(font, picture, x, y):
                glyphs[char] = glyphs.get(char, 0) + 1
            else:
                other.append((x, y, pixels[i:i + 3].hex(), want[i:i + 3].hex(), char, attr))
    return glyphs, other


def glyph_note(glyphs):
    names = " ".join(bytes([c]).decode("cp437") if c > 32 else f"{c:02X}h" for c in sorted(glyphs))
    return f"{sum(glyphs.values())} pixels of DOSBox-X's own glyphs ({names})"


def lines_of(pixels):
    return [pixels[y * LINE:(y + 1) * LINE] for y in range(HEIGHT)]


def describe(other):
    x, y, got, want, char, attr = other[0]
    return (f"{len(other)} pixels differ, first at ({x}, {y}) in a cell of character {char:02X} "
            f"attribute {attr:02X}: {got} for {want}")


class Runner:
    """The headless runner's pictures: the moment after a key script at
    rest, and the frames of a transition."""

    def __init__(self, path, work, vram):
        self.path = path
        self.work = work
        self.vram = vram
        self.count = 0

    def _run(self, keys, snaps):
        self.count += 1
        folder = os.path.join(self.work, f"runner-{self.count}")
        os.makedirs(folder)
        command = [self.path, "--headless", "--keys", keys, "--vram", self.vram,
                   "--dump", os.path.join(folder, "dump.bin")]
        for frame in snaps:
            command += ["--snap", f"{frame}:{os.path.join(folder, f'{frame}.png')}"]
        done = subprocess.run(command, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=120)
        return done, folder

    def waiting_frame(self, keys):
        """The frame at which the program waits for a key after the keys."""
        done, _ = self._run(keys, [])
        m = re.search(rb"ran out at frame (\d+)", done.stderr)
        expect(done.returncode == 124 and m, f"runner: {keys!r} should leave the program waiting, "
                                             f"exit status {done.returncode}")
        return int(m.group(1))

    def pictures(self, keys, frames, first_line):
        """Pictures of the given frames of the keys, followed long after by
        a Tab (which the menu and the forms ignore), so that the frames pass
        while the program waits."""
        done, folder = self._run(keys + "<wait:5000><tab>", frames)
        expect(done.returncode == 124, f"runner: {keys!r}: {done.stderr.decode().strip()}")
        with open(os.path.join(folder, "dump.bin"), "rb") as f:
            memory = f.read()
        out = []
        for frame in frames:
            pixels = subprocess.run(["convert", os.path.join(folder, f"{frame}.png"), "-depth", "8",
                                     "rgb:-"], stdout=subprocess.PIPE, check=True, timeout=60).stdout
            out.append(Picture(pixels, memory, first_line))
        return out

    def at_rest(self, keys, first_row):
        frame = self.waiting_frame(keys)
        return self.pictures(keys, [frame + 2], (first_row - 1) * CELL_H)[0]

    def files(self, keys):
        folder = tempfile.mkdtemp(prefix="files-", dir=self.work)
        done = subprocess.run([self.path, "--headless", "--keys", keys], cwd=folder, timeout=120,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        expect(done.returncode == 0, f"runner: {keys!r} ended with {done.returncode}")
        return dos.app_files(folder)


def wait_for_picture(dosboxx, picture, what, notes):
    deadline = time.monotonic() + WAIT_SCREEN
    while True:
        glyphs, other = differences(dosboxx.picture(), picture, dosboxx.glyphs())
        if not other:
            notes.append(f"{what}: the runner's picture but for {glyph_note(glyphs)}")
            return
        if time.monotonic() > deadline:
            raise Failure(f"{what}: {describe(other)}")
        time.sleep(0.3)


# The coder form with every kind of key: all printable ASCII, bytes 127-255
# (Alt and the keypad; 224 is also the mark of the grey keys), Backspace
# (on an empty and on a full field too), Esc and Tab (ignored), the grey keys
# and F1-F10 (their scan codes as characters), answers past the field's
# end, an empty answer.
FORM_FIELDS = dos.coder_fields()
FORM_FIELDS[4] = [T("Lund"), A(127, 128, 130, 176, 219, 224, 255)]

CONF = """\
[sdl]
autolock=false
[dosbox]
machine=svga_s3
[cpu]
cycles=auto
[autoexec]
mount c .
c:
TESTRUN.COM /F FONT.BIN /V VRAM.BIN ZENOBRA.COM > OUT.TXT
ECHO DONE> DONE.TXT
"""
# DONE.TXT ("DONE" CR LF) is there once TESTRUN has ended and its report in
# OUT.TXT is closed.
DONE_SIZE = 6


def session(args):
    notes = []
    dosboxx = DosBoxX(args.work, CONF, {"ZENOBRA.COM": os.path.join(args.dos_dir, "ZENOBRA.COM"),
                                        "TESTRUN.COM": os.path.join(args.dos_dir, "TESTRUN.COM")})
    try:
        vram = dosboxx.read("VRAM.BIN", WAIT_SCREEN, size=32768)
        expect(vram is not None, "TESTRUN /V wrote no whole VRAM.BIN (32768 bytes)")
        vram_path = os.path.join(args.work, "VRAM.BIN")
        with open(vram_path, "wb") as f:
            f.write(vram)
        runner = Runner(args.runner, args.work, vram_path)

        wait_for_picture(dosboxx, runner.at_rest("", TITLE_ROW), "the title", notes)

        # The slide from the title to the form: every picture DOSBox-X shows
        # is the runner's at one of the slide's frames. A frame's scan
        # position is where the title and the form at rest, one above the
        # other, match it best (they differ from the slide in the menu's
        # highlight and the form's first field).
        start = runner.waiting_frame("")
        slide = runner.pictures("<enter>", list(range(start, runner.waiting_frame("<enter>") + 1)), 0)
        title = runner.at_rest("", TITLE_ROW)
        form = runner.at_rest("<enter>", FORM_ROW)
        tall = lines_of(title.pixels) + lines_of(form.pixels)
        for picture in slide:
            own = lines_of(picture.pixels)
            shift = max(range(HEIGHT + 1), key=lambda s: sum(own[y] == tall[s + y] for y in range(0, HEIGHT, 4)))
            picture.first_line = (TITLE_ROW - 1) * CELL_H + shift
        positions = sorted({p.first_line for p in slide})
        expect(positions[0] == 400 and positions[-1] == 800 and len(positions) > 20,
               f"runner: the slide does not scroll from the title to the form ({positions})")
        dosboxx.type([K("enter")])
        recorded = dosboxx.record(SLIDE_PICTURES)
        shown = []
        for pixels in recorded:
            own = lines_of(pixels)
            best = max(slide, key=lambda p: sum(a == b for a, b in zip(own, lines_of(p.pixels))))
            glyphs, other = differences(pixels, best, dosboxx.glyphs())
            if other:
                raise Failure(f"the form slide at scan line {best.first_line}: {describe(other)}")
            shown.append(best.first_line)
        between = [s for s in shown if 400 < s < 800]
        expect(between, f"the form slide: no picture between the title and the form ({shown})")
        notes.append(f"the form slide: {len(recorded)} pictures, scan lines {shown}, each the runner's "
                     f"but for DOSBox-X's glyphs")

        wait_for_picture(dosboxx, form, "the coder form", notes)
        typed = [K("enter")] + answers(FORM_FIELDS)
        dosboxx.type(answers(FORM_FIELDS))
        wait_for_picture(dosboxx, runner.at_rest(script(typed), FORM_ROW), "the filled form", notes)
        typed += [K("enter")]
        dosboxx.type([K("enter")])
        wait_for_picture(dosboxx, runner.at_rest(script(typed), TITLE_ROW), "the title after the form",
                         notes)
        typed += [K("esc")]
        dosboxx.type([K("esc")])

        expect(dosboxx.read("DONE.TXT", WAIT_RESULT, size=DONE_SIZE) is not None, "TESTRUN did not end")
        text = dosboxx.read("OUT.TXT")
        expect(text and re.search(rb"^end \d+ \d+", text, re.M), "no report from TESTRUN")
        report_path = os.path.join(args.work, "OUT.TXT")
        with open(report_path, "wb") as f:
            f.write(text)
        output, report = dos.read_report(report_path, 0)
        dos.check_exit("DOSBox-X", report, 0)
        expect(output == [], f"DOSBox-X: unexpected output {output}")
        want = runner.files(script(typed))["coder.app"]
        got = dosboxx.read("CODER.APP")
        expect(got == want, f"CODER.APP ({len(got or b'')} bytes) differs from the runner's ({len(want)})")
        notes.append(f"CODER.APP ({len(want)} bytes) equals the runner's")
    finally:
        dosboxx.stop()
    return notes


def main():
    args = dos.arguments(__doc__.splitlines()[0], "zenobra-dosbox-x-")
    started = time.monotonic()
    try:
        for tool, package in (("node", "nodejs"), ("convert", "imagemagick")):
            expect(shutil.which(tool), f"missing: {tool} (Debian package {package})")
        expect(any(os.path.isdir(os.path.join(folder, "emulators"))
                   for folder in os.environ.get("NODE_PATH", "").split(os.pathsep) if folder),
               f"missing: npm's emulators package on NODE_PATH (make test-dos-dosbox-x installs it)")
        for note in session(args):
            print(f"ok   {note}", flush=True)
    except Failure as failure:
        print(f"FAILED: {failure}\n(files in {args.work})", file=sys.stderr)
        return 1
    print(f"the DOSBox-X session passed in {time.monotonic() - started:.0f} s")
    shutil.rmtree(args.work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
