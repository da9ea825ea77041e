#!/usr/bin/env python3
"""The program's include layers.

    check-layers.py

Each program source (the folders of src/program_folders.txt, top layer
first) may include its own folder's headers, those of the folders below it
and platform/platform.h, and nothing else of the project. The one header a
lower folder may take from the shell is its transitions: the forms slide
themselves into view.
"""

import pathlib
import re
import sys

SRC = pathlib.Path(__file__).resolve().parent.parent / "src"
ALLOWED_UPWARDS = {"shell/transitions.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main():
    folders = [line.strip() for line in (SRC / "program_folders.txt").read_text().splitlines()
               if line.strip() and not line.startswith("#")]
    faults = []
    for rank, folder in enumerate(folders):
        below = set(folders[rank:])
        for source in sorted((SRC / folder).glob("*.[ch]*")):
            for header in INCLUDE.findall(source.read_text()):
                top = header.split("/")[0]
                if header == "platform/platform.h" or top in below or header in ALLOWED_UPWARDS:
                    continue
                faults.append(f"src/{folder}/{source.name}: includes {header}")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        return 1
    print(f"layers: {' > '.join(folders)} include only downwards")
    return 0


if __name__ == "__main__":
    sys.exit(main())
