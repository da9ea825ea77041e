"""zenobra.exe under Wine for the tests: the prefix in the build tree, runs
in a directory of their own, and the Linux runner beside it."""

import os
import shutil
import subprocess
import sys
import tempfile

BUILD = os.environ["ZENOBRA_BUILD"]
LINUX_RUNNER = os.path.join(BUILD, "zenobra")
WINDOWS_RUNNER = os.path.join(BUILD, "windows", "zenobra.exe")
PREFIX = os.path.join(BUILD, "wine")
# The window test's own: Wine's desktop process takes the display of the
# first program of its prefix, and the other tests run with none.
WINDOW_PREFIX = os.path.join(BUILD, "wine-window")


def environment(prefix=PREFIX):
    env = dict(os.environ)
    env.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("DISPLAY", None)  # none; the window test gives its own
    return env


def wait_for_server(prefix):
    """Until the prefix's wineserver (and so its desktop process) has ended."""
    subprocess.run(["wineserver", "-w"], env=environment(prefix), check=True)


def wine_command(arguments):
    return ["wine", WINDOWS_RUNNER] + list(arguments)


class Scratch:
    """A directory under the build tree, removed afterwards."""

    def __init__(self, name):
        os.makedirs(os.path.join(BUILD, "tests-windows"), exist_ok=True)
        self.path = tempfile.mkdtemp(prefix=name + "-", dir=os.path.join(BUILD, "tests-windows"))

    def __enter__(self):
        return self.path

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)


def run(command, cwd, env=None, timeout=120):
    return subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=timeout)


def report(failures, count):
    for failure in failures:
        print("FAIL:", failure)
    print(f"{count - len(failures)} passed, {len(failures)} failed")
    sys.exit(1 if failures else 0)
