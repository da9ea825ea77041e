"""The headless runner's sessions under Wine give byte for byte what the
Linux runner gives: the exit status, standard output, the trace, the dump,
the pictures and the application files, for one table of key scripts run
both ways."""

import os
from concurrent.futures import ThreadPoolExecutor

import wine

COMMON = ["--trace", "trace.txt", "--dump", "dump.bin"]
FILLED = "<enter>" * 16
# name: (options, files placed before the run)
CASES = {
    "title then Esc": (["--keys", "<wait:60><esc>", "--snap", "55:title.png", "--snap", "10:opening.png"], {}),
    "coder form filled": (["--keys", "<enter>Ada Lovelace<enter>ada<enter>36" + FILLED + "<enter><esc>",
                           "--snap", "400:form.png"], {}),
    "music form, the menu walked": (["--keys", "<down><up><down>" + "<enter>" + "x<enter>" * 17 + "<esc>"], {}),
    "gfx form with code page 437 text": (["--keys", "<down><down><enter>é£<x80><xFE>" + FILLED + "<esc>"], {}),
    "distro form, editing keys": (["--keys", "<down><down><down><enter>abc<left><bs><home><del><end><ins>z"
                                   + FILLED + "<esc>"], {}),
    "dunno form, an old file replaced": (["--keys", "<up><enter>" + "y<enter>" * 18 + "<esc>"],
                                         {"dunno.app": b"old answers\r\n"}),
    "Ctrl-Break in a form": (["--keys", "<enter>half<ctrl-break>"], {}),
    "a write that fails": (["--keys", "<enter>" + FILLED + "<esc>", "--fail", "write:29@2"], {}),
    "a create that fails": (["--keys", "<enter>" + FILLED + "<esc>", "--fail", "create:5"], {}),
    "the fade at a snap": (["--keys", "<enter><wait:20><esc>", "--snap", "90:fade.png"], {}),
    "display memory and DAC given": (["--keys", "<esc>", "--dac", "0=10,20,30", "--vram", "vram.bin"],
                                     {"vram.bin": bytes(range(256)) * 16}),
    "monochrome equipment": (["--keys", "<esc>", "--equipment", "30"], {}),
}


def outcome(directory, process):
    files = {}
    for name in sorted(os.listdir(directory)):
        with open(os.path.join(directory, name), "rb") as f:
            files[name] = f.read()
    return process.returncode, process.stdout, files


def run_case(name, options, placed):
    results = []
    for command in (lambda args: [wine.LINUX_RUNNER] + args, wine.wine_command):
        with wine.Scratch("session") as directory:
            for file, data in placed.items():
                with open(os.path.join(directory, file), "wb") as f:
                    f.write(data)
            process = wine.run(command(["--headless"] + options + COMMON), directory, wine.environment())
            results.append(outcome(directory, process))
    (linux_status, linux_out, linux_files), (wine_status, wine_out, wine_files) = results
    problems = []
    if linux_status != wine_status:
        problems.append(f"exit status {wine_status} under Wine, {linux_status} on Linux")
    if linux_out != wine_out:
        problems.append("standard output differs")
    if sorted(linux_files) != sorted(wine_files):
        problems.append(f"files {sorted(wine_files)} under Wine, {sorted(linux_files)} on Linux")
    for file in sorted(set(linux_files) & set(wine_files)):
        if linux_files[file] != wine_files[file]:
            problems.append(f"{file} differs")
    return [f"{name}: {problem}" for problem in problems]


with ThreadPoolExecutor(4) as pool:
    results = pool.map(lambda case: run_case(case[0], *case[1]), CASES.items())
wine.report([failure for failures in results for failure in failures], len(CASES))
