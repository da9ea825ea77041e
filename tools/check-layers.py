#!/usr/bin/env python3
"""The include layers of the tree.

    check-layers.py

The program (src/program/*) is freestanding: each of its sources may include
its own folder's headers, those of the folders below it (LAYERS, top first)
and platform/platform.h, and nothing else of the project. The one header a
lower folder may take from the shell is its transitions: the forms slide
themselves into view. Every folder under src/program must have its place in
LAYERS.

The emulated PC (src/pc) models the hardware and knows no operating system:
it includes no POSIX or Linux header. Neither it, the platform operations
nor the host side (src/host) reach into the program: they include none of
its headers (the program's entry, ProgramMain, is in platform.h).
"""

import pathlib
import re
import sys

SRC = pathlib.Path(__file__).resolve().parent.parent / "src"
LAYERS = ["shell", "forms", "display"]
ALLOWED_UPWARDS = {"shell/transitions.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.M)
# Headers of the operating system rather than of C++: POSIX's and Linux's.
OS_HEADER = re.compile(r'^(unistd|fcntl|dirent|termios|poll|signal|pthread|dlfcn|errno)\.h$'
                       r'|^(sys|linux|asm|arpa|netinet|net)/')


def program_faults():
    folders = sorted(p.name for p in (SRC / "program").iterdir() if p.is_dir())
    faults = [f"src/program/{f}: not in check-layers.py's LAYERS" for f in folders if f not in LAYERS]
    for rank, folder in enumerate(LAYERS):
        below = set(LAYERS[rank:])
        for source in sorted((SRC / "program" / folder).glob("*.[ch]*")):
            for header in INCLUDE.findall(source.read_text()):
                top = header.split("/")[0]
                if header == "platform/platform.h" or top in below or header in ALLOWED_UPWARDS:
                    continue
                faults.append(f"src/program/{folder}/{source.name}: includes {header}")
    return faults


def pc_faults():
    faults = []
    for source in sorted((SRC / "pc").glob("*.[ch]*")):
        for header in SYSTEM_INCLUDE.findall(source.read_text()):
            if OS_HEADER.search(header):
                faults.append(f"src/pc/{source.name}: includes the operating system's <{header}>")
    return faults


def outside_faults():
    faults = []
    for folder in ("pc", "platform", "host"):
        for source in sorted((SRC / folder).rglob("*.[ch]*")):
            for header in INCLUDE.findall(source.read_text(errors="replace")):
                if header.split("/")[0] in LAYERS:
                    faults.append(f"{source.relative_to(SRC.parent)}: includes the program's {header}")
    return faults


def main():
    faults = program_faults() + pc_faults() + outside_faults()
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        return 1
    print(f"layers: {' > '.join(LAYERS)} include only downwards; src/pc includes no operating-system header; "
          "nothing outside the program includes its headers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
