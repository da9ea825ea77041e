#!/usr/bin/env python3
"""The shutdown of ZENOBRA.COM in DOSBox-X, in frames of wall time.

The program's shutdown is a fade to black (183 frames) and the closing
slide (51): 234 frames of the VGA's 70.087 Hz, 3.339 s. DOSBox-X (npm's
emulators package under node, as in tests/dos/dosboxx_sessions.py) paces
its retrace by the host's clock; TESTRUN.COM takes the time from the Esc
read to the program's end from the PIT and the BIOS tick count. Each run
is one start of DOSBox-X: the title, Esc, the report.

usage: dosboxx_shutdown.py --runner PATH [--dos-dir build/dos] [--runs N]
"""

import argparse
import os
import re
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "dos"))

import dosbox_sessions as dos  # noqa: E402
import dosboxx_sessions as dosx  # noqa: E402


def one_run(args, work):
    dosboxx = dosx.DosBoxX(work, dosx.CONF, {
        "ZENOBRA.COM": os.path.join(args.dos_dir, "ZENOBRA.COM"),
        "TESTRUN.COM": os.path.join(args.dos_dir, "TESTRUN.COM")})
    try:
        vram = dosboxx.read("VRAM.BIN", dosx.WAIT_SCREEN)
        vram_path = os.path.join(work, "VRAM.BIN")
        with open(vram_path, "wb") as f:
            f.write(vram)
        runner = dosx.Runner(args.runner, work, vram_path)
        dosx.wait_for_picture(dosboxx, runner.at_rest("", dosx.TITLE_ROW), "the title", [])
        dosboxx.type([dos.K("esc")])
        deadline = time.monotonic() + dosx.WAIT_RESULT
        while True:
            text = dosboxx.read("OUT.TXT")
            if text and re.search(rb"^end \d+ \d+", text, re.M):
                break
            dos.expect(time.monotonic() < deadline, "no report from TESTRUN")
            time.sleep(0.3)
        path = os.path.join(work, "OUT.TXT")
        with open(path, "wb") as f:
            f.write(text)
        _, report = dos.read_report(path, 0)
        dos.check_exit("shutdown", report, 0)
        return dos.shutdown_seconds(report)
    finally:
        dosboxx.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runner", required=True, help="the zenobra program (for --headless)")
    parser.add_argument("--dos-dir", default="build/dos", help="where ZENOBRA.COM and TESTRUN.COM are")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    args.runner = os.path.abspath(args.runner)
    args.dos_dir = os.path.abspath(args.dos_dir)
    work = tempfile.mkdtemp(prefix="zenobra-shutdown-")
    frames = []
    try:
        for n in range(args.runs):
            folder = os.path.join(work, str(n))
            os.makedirs(folder)
            seconds = one_run(args, folder)
            frames.append(seconds / dos.FRAME_SECONDS)
            print(f"run {n + 1}: {seconds:.3f} s, {frames[-1]:.1f} frames", flush=True)
    except dos.Failure as failure:
        print(f"FAILED: {failure}\n(files in {work})", file=sys.stderr)
        return 1
    print(f"shutdown in DOSBox-X: {statistics.mean(frames):.1f} frames on average "
          f"({min(frames):.1f} to {max(frames):.1f}; the program's own count is {dos.SHUTDOWN_FRAMES})")
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
