"""Drives the real kelvo-cli in a tmux pane of a fixed size, on a private tmux server."""

import os
import shlex
import subprocess
import tempfile
import time
import unittest

KELVO_CLI = os.environ.get("KELVO_CLI", "build/cli/kelvo-cli")
SOURCE_DIR = os.environ.get("KELVO_SOURCE_DIR", os.path.abspath("../.."))

# A scenario switches logging on only by passing KELVO_LOG itself, with a state directory of its
# own; a value inherited from the developer's shell is dropped, so tests never write to the
# developer's log.
LOG_VARIABLE = "KELVO_LOG"


def clean_environment(extra=None):
    env = {k: v for k, v in os.environ.items() if k != LOG_VARIABLE}
    env.update(extra or {})
    return env


class TmuxSession:
    """One program in one tmux pane. The pane stays after the program ends, so the screen and
    the terminal state it left behind can be read; a wrapper shell records `stty -g` before and
    after the run and the exit status. KELVO_LOG is unset in the pane unless `env` sets it."""

    def __init__(self, args, width=100, height=30, env=None, cwd=None):
        self.socket = f"kelvo-e2e-{os.getpid()}-{id(self)}"
        self.workdir = tempfile.mkdtemp(prefix="kelvo-e2e-")
        self.status_file = os.path.join(self.workdir, "status")
        self.stty_before = os.path.join(self.workdir, "stty-before")
        self.stty_after = os.path.join(self.workdir, "stty-after")
        command = " ".join(shlex.quote(a) for a in args)
        exports = " ".join(f"{k}={shlex.quote(v)}" for k, v in (env or {}).items())
        script = (
            f"stty -g > {self.stty_before}; "
            f"env -u {LOG_VARIABLE} {exports} {command}; echo $? > {self.status_file}; "
            f"stty -g > {self.stty_after}; exec sleep 3600"
        )
        self._tmux("new-session", "-d", "-x", str(width), "-y", str(height),
                   "-c", cwd or os.getcwd(), "sh", "-c", script)
        self._tmux("set-option", "-g", "remain-on-exit", "on")

    def _tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket, *args], check=check,
                              capture_output=True, text=True)

    def send(self, *keys):
        """Sends tmux key names ("Down", "Enter", "C-c", "Escape") or literal text."""
        for key in keys:
            self._tmux("send-keys", "-t", "0", key)
            time.sleep(0.05)

    def send_text(self, text):
        self._tmux("send-keys", "-t", "0", "-l", text)

    def paste(self, text):
        """Pastes `text` as a terminal does: marked as a paste when the program asked for it."""
        self._tmux("set-buffer", "-b", "e2e", text)
        self._tmux("paste-buffer", "-p", "-d", "-b", "e2e", "-t", "0")

    def screen(self, colors=False):
        args = ["capture-pane", "-p", "-t", "0"]
        if colors:
            args.append("-e")
        return self._tmux(*args).stdout

    def pane_flags(self):
        """alternate screen, any mouse reporting, cursor visible: each "0" or "1"."""
        out = self._tmux("display-message", "-p", "-t", "0",
                         "#{alternate_on} #{mouse_any_flag} #{cursor_flag}").stdout.split()
        return {"alternate": out[0], "mouse": out[1], "cursor": out[2]}

    def wait_for(self, text, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            screen = self.screen()
            if text in screen:
                return screen
            time.sleep(0.05)
        raise AssertionError(f"{text!r} did not appear within {timeout}s; screen:\n{self.screen()}")

    def wait_gone(self, text, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            screen = self.screen()
            if text not in screen:
                return screen
            time.sleep(0.05)
        raise AssertionError(f"{text!r} still shown after {timeout}s; screen:\n{self.screen()}")

    def program_pid(self):
        """The process id of the program (the child of the pane's wrapper shell)."""
        shell = self._tmux("display-message", "-p", "-t", "0", "#{pane_pid}").stdout.strip()
        out = subprocess.run(["ps", "--ppid", shell, "-o", "pid="], capture_output=True,
                             text=True, check=True).stdout.split()
        if len(out) != 1:
            raise AssertionError(f"expected one program under the pane's shell, found {out}")
        return int(out[0])

    def resize(self, width, height):
        self._tmux("resize-window", "-t", "0", "-x", str(width), "-y", str(height))

    def wait_exit(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(self.stty_after) and os.path.getsize(self.stty_after) > 0:
                with open(self.status_file) as f:
                    return int(f.read().strip())
            time.sleep(0.05)
        raise AssertionError(f"program did not exit within {timeout}s; screen:\n{self.screen()}")

    def stty(self):
        with open(self.stty_before) as before, open(self.stty_after) as after:
            return before.read().strip(), after.read().strip()

    def close(self):
        self._tmux("kill-server", check=False)
        subprocess.run(["rm", "-rf", self.workdir], check=False)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def run_cli(*args, env=None):
    """Runs kelvo-cli outside a terminal (for options that end before the terminal is used)."""
    return subprocess.run([KELVO_CLI, *args], capture_output=True, text=True, timeout=10,
                          env=clean_environment(env), stdin=subprocess.DEVNULL)


class E2ETest(unittest.TestCase):
    def session(self, args, **kwargs):
        s = TmuxSession(args, **kwargs)
        self.addCleanup(s.close)
        return s
