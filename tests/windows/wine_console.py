"""The console front end under Wine in a tmux pane, read back from the
pane: the title, a form filled through the console's key events and its
file, Ctrl-C as Ctrl-Break (status 255, ^C), and the terminal given back
(the shell's own echo works again); a pane smaller than 80x25 shows the
request to enlarge it."""

import os
import select
import subprocess
import time

import wine

TIMEOUT = 60  # seconds for any one thing to show


class Pane:
    """A tmux pane of its own server; what the pane is sent comes through a
    FIFO as well, so that each change of the screen is an event to wait on."""

    def __init__(self, directory, size=(100, 30)):
        self.socket = f"zenobra-wine-{os.getpid()}-{size[0]}x{size[1]}"
        env = wine.environment()
        fifo = os.path.join(directory, "..", os.path.basename(directory) + ".pane")
        os.mkfifo(fifo)
        self.fifo = fifo
        command = (f"cd {directory} && wine {wine.WINDOWS_RUNNER}; echo EXIT=$?; exec bash --norc --noprofile")
        subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", "new-session", "-d", "-x", str(size[0]),
                        "-y", str(size[1]), "cat > /dev/null"], env=env, check=True)
        self.output = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        subprocess.run(["tmux", "-L", self.socket, "pipe-pane", "-O", f"cat > {fifo}"], check=True)
        subprocess.run(["tmux", "-L", self.socket, "respawn-pane", "-k", command], env=env, check=True)

    def text(self):
        return subprocess.run(["tmux", "-L", self.socket, "capture-pane", "-p"], stdout=subprocess.PIPE,
                              check=True).stdout.decode(errors="replace")

    def wait_for(self, what):
        deadline = time.monotonic() + TIMEOUT
        while what not in self.text():
            if time.monotonic() > deadline:
                raise AssertionError(f"{what!r} never showed; the pane:\n{self.text()}")
            # The next bytes the pane is sent.
            if select.select([self.output], [], [], max(0.0, deadline - time.monotonic()))[0]:
                try:
                    os.read(self.output, 1 << 16)
                except BlockingIOError:
                    pass
        return self.text()

    def keys(self, *keys):
        subprocess.run(["tmux", "-L", self.socket, "send-keys"] + list(keys), check=True)

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], stderr=subprocess.DEVNULL)
        os.close(self.output)
        os.remove(self.fifo)


failures = []
with wine.Scratch("console") as directory:
    pane = Pane(directory)
    try:
        screen = pane.wait_for("S0MEthiNG ElSE?")
        if "A P P L I C A T I O N    F O R M" not in screen:
            failures.append("the title's text is not on the screen")
        pane.keys("Enter")
        pane.wait_for("REAl NAME  : [_")
        pane.keys("Ada Lovelace", "Enter")
        pane.wait_for("HANdlE     : [_")
        # "ada" with a character typed and taken back.
        pane.keys("-l", "adx")
        pane.keys("BSpace")
        pane.keys("-l", "a")
        pane.keys("Enter")
        for _ in range(14):
            pane.keys("Enter")
        pane.wait_for("<ENTER> To Continue")
        pane.keys("Enter")
        pane.wait_for("S0MEthiNG ElSE?")
        pane.keys("C-c")
        after = pane.wait_for("EXIT=255")
        if "^C" not in after:
            failures.append("no ^C after Ctrl-C")
        pane.keys("-l", "echo given-back-$((6*7))")
        pane.keys("Enter")
        pane.wait_for("given-back-42")
        with open(os.path.join(directory, "coder.app"), "rb") as f:
            written = f.read()
        if b"Real Name: Ada Lovelace\r\n" not in written or b"Handle: ada\r\n" not in written:
            failures.append(f"coder.app holds {written[:120]!r}")
    except AssertionError as error:
        failures.append(str(error))
    finally:
        pane.close()
with wine.Scratch("console-small") as directory:
    pane = Pane(directory, (60, 20))
    try:
        pane.wait_for("Make this console window at least 80x25")
        pane.keys("C-c")
        pane.wait_for("EXIT=255")
    except AssertionError as error:
        failures.append("small pane: " + str(error))
    finally:
        pane.close()
wine.report(failures, 2)
