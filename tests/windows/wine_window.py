"""The window under Wine on Xvfb, driven with xdotool: its pixels at rest
are the headless runner's picture (--snap), a form typed with letters,
capitals, an accented letter, digits and Backspace lands in its file,
Alt+Enter takes the whole screen and gives it back, Ctrl+Pause and closing
the window are Ctrl-Break (status 255)."""

import os
import subprocess
import time

import wine

TIMEOUT = 60
SCREEN = (1600, 1000)


class Display:
    """Xvfb on a display number of its own choosing (-displayfd)."""

    def __init__(self):
        read, write = os.pipe()
        # No auto-repeat within a minute: a key held a while on a busy
        # machine must not type twice. No reset when the last client leaves:
        # that would undo the keymap below before Wine connects.
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                        f"{SCREEN[0]}x{SCREEN[1]}x24", "-ardelay", "60000", "-noreset",
                                        "-nolisten", "tcp"],
                                       pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.name = ":" + f.readline().strip()
        # The characters typed that the US keymap lacks, on keys of their
        # own (two without symbols, low enough that Wine still has a
        # virtual key to give them): xdotool would otherwise lend them a key
        # for the moment and take it back, often before a busy Wine has
        # looked the key up, and the letter is lost.
        subprocess.run(["xmodmap", "-e", "keycode 93 = eacute", "-e", "keycode 97 = egrave"],
                       env=dict(os.environ, DISPLAY=self.name), check=True, timeout=TIMEOUT)

    def close(self):
        self.server.terminate()
        self.server.wait()


def xdotool(display, *arguments):
    return subprocess.run(["xdotool"] + list(arguments), env=dict(os.environ, DISPLAY=display), check=True,
                          stdout=subprocess.PIPE, timeout=TIMEOUT).stdout.decode()


def geometry(display, window):
    for line in xdotool(display, "getwindowgeometry", window).splitlines():
        if "Geometry:" in line:
            return tuple(int(n) for n in line.split()[-1].split("x"))
    return None


def wait_until(what, condition):
    deadline = time.monotonic() + TIMEOUT
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(what + " never came")


def window_matches(display, window, directory, picture):
    shot = os.path.join(directory, "..", os.path.basename(directory) + "-window.png")
    subprocess.run(["import", "-display", display, "-window", window, shot], check=True)
    same = subprocess.run(["compare", "-metric", "AE", shot, picture, "null:"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE).stderr.strip() == b"0"
    os.remove(shot)
    return same


def session(directory, display, keys):
    """Runs the window until it ends; `keys(window)` drives it."""
    env = dict(wine.environment(wine.WINDOW_PREFIX), DISPLAY=display)
    program = subprocess.Popen(wine.wine_command(["--window", "--scale", "1"]), cwd=directory, env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        window = xdotool(display, "search", "--sync", "--name", "^ZENOBRA$").split()[0]
        xdotool(display, "windowfocus", "--sync", window)
        keys(window)
        program.wait(timeout=TIMEOUT)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
    return program.returncode


failures = []
wine.wait_for_server(wine.WINDOW_PREFIX)  # one left from a run on another display
server = Display()
display = server.name
try:
    with wine.Scratch("window") as directory:
        status = session(directory, display, lambda window: xdotool(display, "key", "alt+F4"))
        if status != 255:
            failures.append(f"closing the window: status {status}, want 255")

        rest = os.path.join(directory, "rest.png")
        wine.run([wine.LINUX_RUNNER, "--headless", "--keys", "<wait:200><esc>", "--snap", "150:" + rest], directory)

        def fill(window):
            wait_until("the menu at rest as --snap draws it", lambda: window_matches(display, window, directory, rest))
            xdotool(display, "key", "Return")
            xdotool(display, "type", "--delay", "20", "Ada Lovelacx")
            xdotool(display, "key", "BackSpace")
            xdotool(display, "type", "--delay", "20", "e")
            xdotool(display, "key", "Return")
            xdotool(display, "type", "--delay", "20", "\u00e9l\u00e8ve 1815")
            xdotool(display, "key", "Return")
            xdotool(display, "key", "alt+Return")
            wait_until("the whole screen", lambda: geometry(display, window) == SCREEN)
            xdotool(display, "key", "alt+Return")
            wait_until("the window again", lambda: geometry(display, window) == (720, 400))
            for _ in range(14):
                xdotool(display, "key", "Return")
            xdotool(display, "key", "Return")  # <ENTER> To Continue
            wait_until("the menu again", lambda: window_matches(display, window, directory, rest))
            xdotool(display, "key", "ctrl+Pause")

        status = session(directory, display, fill)
        if status != 255:
            failures.append(f"Ctrl+Pause: status {status}, want 255")
        written = open(os.path.join(directory, "coder.app"), "rb").read() if os.path.exists(
            os.path.join(directory, "coder.app")) else b""
        if b"Real Name: Ada Lovelace\r\n" not in written or b"Handle: \x82l\x8ave 1815\r\n" not in written:
            failures.append(f"coder.app holds {written[:80]!r}")
except AssertionError as error:
    failures.append(str(error))
finally:
    wine.wait_for_server(wine.WINDOW_PREFIX)
    server.close()
wine.report(failures, 3)
