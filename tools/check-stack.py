#!/usr/bin/env python3
"""The deepest call chain of a DOS program, against a bound.

    check-stack.py PROGRAM.elf BOUND [ROOT]

Reads the call graph the compiler wrote at the link-time step
(-fcallgraph-info=su: every function with its frame as -fstack-usage counts
it, return address included, and every call it makes) and sums the frames
along each chain from ROOT (the program's entry, ProgramMain). An indirect
call may reach any function whose address the program takes: the targets of
the absolute relocations the link kept (-Wl,--emit-relocs). Fails when the
deepest chain takes more than BOUND bytes, or when the graph cannot be bounded
(recursion, a frame of unbounded size, an assembly routine of unknown frame).
"""

import glob
import re
import struct
import subprocess
import sys

# Frames of the assembly routines (src/platform/dos/realmode.S), which the
# compiler does not see: CallInt's return address, five doublewords and ES.
ASSEMBLY_FRAMES = {"CallInt": 4 + 5 * 4 + 2}

NODE = re.compile(r'node: \{ title: "([^"]*)" label: "([^"]*)"')
EDGE = re.compile(r'edge: \{ sourcename: "([^"]*)" targetname: "([^"]*)"')
FRAME = re.compile(r"\\n(\d+) bytes \(([^)]*)\)")
INDIRECT = "__indirect_call"


def symbol(title):
    """The assembler name in a node title ("./X.ltrans0.o:_Z3Foov" or "_Z3Foov")."""
    return title.rsplit(":", 1)[-1]


def read_graph(elf):
    frames, calls = {}, {}
    files = glob.glob(glob.escape(elf) + ".ltrans*.ci")
    if not files:
        sys.exit(f"{elf}: no call graph (.ci) from the link-time step")
    for path in files:
        with open(path) as f:
            text = f.read()
        for title, label in NODE.findall(text):
            name = symbol(title)
            frame = FRAME.search(label)
            if frame:
                if "dynamic" in frame.group(2) and "bounded" not in frame.group(2):
                    sys.exit(f"{name}: a frame of unbounded size")
                frames[name] = int(frame.group(1))
            calls.setdefault(name, set())
        for source, target in EDGE.findall(text):
            calls.setdefault(symbol(source), set()).add(symbol(target))
    return frames, calls


def address_taken(elf):
    """Functions whose start address the image holds in a relocated word."""
    with open(elf, "rb") as f:
        data = f.read()
    shoff, = struct.unpack_from("<I", data, 0x20)
    shentsize, shnum = struct.unpack_from("<HH", data, 0x2E)
    text = None
    for i in range(shnum):
        sh = struct.unpack_from("<10I", data, shoff + i * shentsize)
        if sh[1] == 1 and sh[2] & 4:  # PROGBITS, executable: the image
            text = (sh[3], sh[4], sh[5])  # address, file offset, size
    address, offset, size = text
    starts = {}
    for line in subprocess.run(["nm", "--defined-only", elf], capture_output=True, text=True,
                               check=True).stdout.splitlines():
        value, kind, name = line.split(maxsplit=2)
        if kind in "tT":
            starts.setdefault(int(value, 16), []).append(name)
    taken = set()
    relocations = subprocess.run(["readelf", "-rW", elf], capture_output=True, text=True, check=True).stdout
    for at, kind in re.findall(r"^([0-9a-f]+)\s+[0-9a-f]+\s+(R_386_32|R_386_16)\s", relocations, re.M):
        where = int(at, 16) - address
        if 0 <= where < size:
            width = "<I" if kind == "R_386_32" else "<H"
            value, = struct.unpack_from(width, data, offset + where)
            taken.update(starts.get(value, []))
    return taken


def main():
    elf, bound = sys.argv[1], int(sys.argv[2], 0)
    root = sys.argv[3] if len(sys.argv) > 3 else "_Z11ProgramMainv"
    frames, calls = read_graph(elf)
    frames.update({name: size for name, size in ASSEMBLY_FRAMES.items() if name in calls})
    indirect_targets = address_taken(elf) & set(frames)

    deepest = {}  # function: (bytes, chain) of its deepest chain
    on_chain = []

    def depth(name):
        if name in deepest:
            return deepest[name]
        if name in on_chain:
            sys.exit("recursion, no bound: " + " -> ".join(on_chain[on_chain.index(name):] + [name]))
        if name not in frames:
            sys.exit(f"{name}: no frame size (an assembly routine missing from ASSEMBLY_FRAMES?)")
        on_chain.append(name)
        callees = set(calls.get(name, ()))
        if INDIRECT in callees:
            callees = (callees - {INDIRECT}) | indirect_targets
        below = max((depth(callee) for callee in callees), default=(0, []))
        on_chain.pop()
        deepest[name] = (frames[name] + below[0], [name] + below[1])
        return deepest[name]

    used, chain = depth(root)
    demangled = subprocess.run(["c++filt"], input="\n".join(chain), capture_output=True, text=True,
                               check=True).stdout.split("\n")
    print(f"{elf}: deepest call chain {used} bytes (bound {bound})")
    for name, readable in zip(chain, demangled):
        print(f"  {frames[name]:5}  {readable}")
    if used > bound:
        print(f"{elf}: the deepest call chain is over the bound by {used - bound} bytes", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
