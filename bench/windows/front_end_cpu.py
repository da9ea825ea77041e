"""CPU per phase of the Windows front ends under Wine beside the Linux ones,
in one run: the console (in a tmux pane) against the terminal front end in
the same pane size, and the Windows window against the SDL window (Xvfb);
then the size of zenobra.exe and of the release zip. The phases: start-up
with the title's slide (4 s), idle in the menu (3 s), the fade and slide
after Esc (3 s). CPU is user + system time of the program's processes (for
Wine, its wineserver's too, shown apart) as a share of one core.

Run by hand after `make windows` and a native build:
  python3 bench/windows/front_end_cpu.py [BUILD]
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
LINUX = os.path.join(BUILD, "zenobra")
WINDOWS = os.path.join(BUILD, "windows", "zenobra.exe")
PREFIX = os.path.join(BUILD, "wine")
# The window's prefix apart, as in its test: Wine's desktop process keeps
# the display (or none) of the first program of its prefix.
WINDOW_PREFIX = os.path.join(BUILD, "wine-window")
TICK = os.sysconf("SC_CLK_TCK")
PHASES = [("start-up and title", 4.0, None), ("idle in the menu", 3.0, None), ("fade and slide after Esc", 3.0, "Escape")]


def tree(pid):
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        for child in glob.glob(f"/proc/{p}/task/*/children"):
            try:
                todo += [int(c) for c in open(child).read().split()]
            except OSError:
                pass
    return found


def cpu(pids):
    total = 0
    for p in pids:
        try:
            fields = open(f"/proc/{p}/stat").read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except (OSError, IndexError):
            pass
    return total / TICK


def wineservers():
    found = []
    for stat in glob.glob("/proc/[0-9]*/comm"):
        try:
            if open(stat).read().startswith("wineserver"):
                found.append(int(stat.split("/")[2]))
        except OSError:
            pass
    return found


def measure(pid, press):
    rows = []
    for name, seconds, key in PHASES:
        if key:
            press(key)
        pids = tree(pid)
        servers = wineservers()
        before, server_before, start = cpu(pids), cpu(servers), time.monotonic()
        time.sleep(seconds)
        wall = time.monotonic() - start
        rows.append((name, (cpu(tree(pid)) - before) / wall, (cpu(servers) - server_before) / wall))
    return rows


def wine_env(display=None):
    env = dict(os.environ, WINEPREFIX=WINDOW_PREFIX if display else PREFIX, WINEDEBUG="-all")
    env.pop("DISPLAY", None)
    if display:
        env["DISPLAY"] = display
        subprocess.run(["wineserver", "-w"], env=env)  # one left from another display
    return env


def in_tmux(command, env):
    socket = f"zenobra-bench-{os.getpid()}-{len(command)}"
    subprocess.run(["tmux", "-L", socket, "-f", "/dev/null", "new-session", "-d", "-x", "100", "-y", "30",
                    "exec " + command], env=env, check=True)
    pid = int(subprocess.run(["tmux", "-L", socket, "display", "-p", "#{pane_pid}"], stdout=subprocess.PIPE,
                             check=True).stdout)
    rows = measure(pid, lambda key: subprocess.run(["tmux", "-L", socket, "send-keys", key]))
    subprocess.run(["tmux", "-L", socket, "kill-server"])
    return rows


def in_window(command, env, display):
    program = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["xdotool", "search", "--sync", "--name", "ZENOBRA"], env=dict(env, DISPLAY=display),
                   stdout=subprocess.DEVNULL)
    rows = measure(program.pid, lambda key: subprocess.run(["xdotool", "key", key], env=dict(env, DISPLAY=display)))
    program.kill()
    program.wait()
    return rows


def main():
    directory = tempfile.mkdtemp(prefix="zenobra-bench-", dir=BUILD)
    os.chdir(directory)
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                            pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    display = ":" + os.fdopen(read).readline().strip()
    env = dict(os.environ, TERM="tmux-256color")
    env.pop("DISPLAY", None)
    try:
        runs = {
            "Linux terminal (tmux)": in_tmux(LINUX, env),
            "Windows console (Wine, tmux)": in_tmux(f"wine {WINDOWS}", wine_env()),
            "Linux window (SDL, Xvfb)": in_window([LINUX, "--window", "--scale", "1"], dict(env, DISPLAY=display),
                                                  display),
            "Windows window (Wine, Xvfb)": in_window(["wine", WINDOWS, "--window", "--scale", "1"],
                                                     wine_env(display), display),
        }
    finally:
        xvfb.terminate()
        xvfb.wait()
        os.chdir(BUILD)
        shutil.rmtree(directory, ignore_errors=True)
    print(f"{'CPU, share of one core':32}" + "".join(f"{name:>28}" for name, _, _ in PHASES))
    for front_end, rows in runs.items():
        cells = "".join(f"{f'{share:.3f}' + (f' (+{server:.3f} server)' if 'Wine' in front_end else ''):>28}"
                        for _, share, server in rows)
        print(f"{front_end:32}{cells}")
    print(f"zenobra.exe: {os.path.getsize(WINDOWS)} bytes")
    for zip_file in glob.glob(os.path.join(BUILD, "windows", "*.zip")):
        print(f"{os.path.basename(zip_file)}: {os.path.getsize(zip_file)} bytes")


main()
