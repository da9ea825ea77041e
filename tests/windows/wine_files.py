"""The application file's failures for real under Wine, each beside the
Linux runner's answer to the same file system: a read-only file (the
read-only attribute, set with Windows' own attrib), a directory of that
name, and a full disk (a small tmpfs, reached through Wine's drive Z:);
and, Windows' own, a file another program holds open without sharing its
deletion (hold_file.c, cross-compiled here)."""

import os
import subprocess

import wine

KEYS = ["--keys", "<enter>" + "x<enter>" * 16 + "<esc>"]
OLD = b"an old application\r\n"


def prepare_read_only(directory, under_wine):
    with open(os.path.join(directory, "coder.app"), "wb") as f:
        f.write(OLD)
    if under_wine:
        subprocess.run(["wine", "cmd", "/c", "attrib", "+r", "coder.app"], cwd=directory, env=wine.environment(),
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    else:
        os.chmod(os.path.join(directory, "coder.app"), 0o444)


def prepare_directory(directory, under_wine):
    os.mkdir(os.path.join(directory, "coder.app"))


def answer(directory, under_wine, prepare):
    prepare(directory, under_wine)
    command = wine.wine_command if under_wine else (lambda args: [wine.LINUX_RUNNER] + args)
    process = wine.run(command(["--headless"] + KEYS), directory, wine.environment())
    path = os.path.join(directory, "coder.app")
    kept = open(path, "rb").read() if os.path.isfile(path) else ("a directory" if os.path.isdir(path) else None)
    return process.returncode, kept, process.stderr.decode(errors="replace").strip()


failures = []
cases = {"read-only attribute": prepare_read_only, "directory in the way": prepare_directory}
for name, prepare in cases.items():
    results = []
    for under_wine in (False, True):
        with wine.Scratch("files") as directory:
            results.append(answer(directory, under_wine, prepare))
    (linux_status, linux_kept, _), (wine_status, wine_kept, wine_err) = results
    if wine_status != 5 or linux_status != 5:
        failures.append(f"{name}: status {wine_status} under Wine, {linux_status} on Linux (want 5)")
    if wine_kept != linux_kept or (prepare is prepare_read_only and wine_kept != OLD):
        failures.append(f"{name}: the file was not kept")
    if "coder.app: Access denied" not in wine_err:
        failures.append(f"{name}: stderr under Wine {wine_err!r}")

# A file held elsewhere without FILE_SHARE_DELETE: the deletion fails with
# a sharing violation, which DOS answers with 5; the file stays.
count = len(cases) + 1
with wine.Scratch("held") as directory:
    helper = os.path.join(directory, "hold_file.exe")
    subprocess.run(["x86_64-w64-mingw32-gcc", "-O2", "-o", helper,
                    os.path.join(os.path.dirname(os.path.abspath(__file__)), "hold_file.c")], check=True)
    with open(os.path.join(directory, "coder.app"), "wb") as f:
        f.write(OLD)
    holder = subprocess.Popen(["wine", helper, "coder.app"], cwd=directory, env=wine.environment(),
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        if holder.stdout.readline().strip() != b"held":
            failures.append("held elsewhere: the helper did not hold the file")
        process = wine.run(wine.wine_command(["--headless"] + KEYS), directory, wine.environment())
        if process.returncode != 5 or open(os.path.join(directory, "coder.app"), "rb").read() != OLD:
            failures.append(f"held elsewhere: status {process.returncode}, want 5 with the file kept")
    finally:
        holder.stdin.close()
        holder.wait(timeout=60)

# A full disk: the program reports 101 and keeps whole 128-byte blocks.
if os.geteuid() == 0:
    count += 1
    with wine.Scratch("full") as directory:
        sizes = []
        try:
            # One page, taken by another file: the application file finds
            # the disk full at its first block.
            subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4k", "zenobra-full", directory], check=True)
            for under_wine in (False, True):
                with open(os.path.join(directory, "filler"), "wb") as f:
                    f.write(b"\0")
                command = wine.wine_command if under_wine else (lambda args: [wine.LINUX_RUNNER] + args)
                process = wine.run(command(["--headless"] + KEYS), directory, wine.environment())
                size = os.path.getsize(os.path.join(directory, "coder.app"))
                sizes.append((process.returncode, size))
                for name in os.listdir(directory):
                    os.remove(os.path.join(directory, name))
        finally:
            subprocess.run(["umount", directory])
        (linux_status, linux_size), (wine_status, wine_size) = sizes
        if (wine_status, wine_size) != (linux_status, linux_size) or wine_status != 101 or wine_size % 128:
            failures.append(f"full disk: {wine_status} with {wine_size} bytes under Wine, "
                            f"{linux_status} with {linux_size} on Linux (want 101, whole 128-byte blocks)")
else:
    print("full disk: skipped (mounting a small tmpfs needs root)")
wine.report(failures, count)
