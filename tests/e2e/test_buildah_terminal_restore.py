"""The ways out of test_terminal_restore.py taken while a build runs a long RUN: the terminal
comes back as it was.

Leaving the program abandons a running build: its buildah process runs on to the end of the
RUN and the working container stays. So each way out is taken once, in setUpClass, and what
the build left is then ended and removed. The builds use a buildah storage of their own, so
that removing their containers cannot touch other builds on this machine."""

import dataclasses
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import test_terminal_restore as restore
from tmux_session import KELVO_CLI, SOURCE_DIR, TmuxSession

BUILD_TIMEOUT = 120.0
RUN_ID = f"{os.getpid()}-{int(time.time())}"
BASE_IMAGE = f"kelvo-e2e-restore-base-{RUN_ID}"
RUNNING = f"kelvo-restore-running-{RUN_ID}"

# (way out, how it is taken, the status the shell sees). Ctrl+C quits from anywhere, a running
# build included, and the program ends normally; a signal ends it with 128 + the signal.
WAYS_OUT = [
    ("Ctrl+C", restore.press("C-c"), 0),
    ("SIGTERM", restore.kill_with(signal.SIGTERM), 128 + signal.SIGTERM),
    ("SIGHUP", restore.kill_with(signal.SIGHUP), 128 + signal.SIGHUP),
]


def process_table():
    """Every process as pid -> (parent pid, state, start time), read from /proc."""
    table = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # The command name in parentheses may hold blanks; the fields after it do not.
        fields = stat[stat.rindex(")") + 2:].split()
        table[int(name)] = (int(fields[1]), fields[0], fields[19])
    return table


def descendants(pid):
    """The processes below `pid`, each as (pid, start time): a pid alone may be reused."""
    table = process_table()
    found, parents = [], {pid}
    while parents:
        children = [p for p, (parent, _, _) in table.items() if parent in parents]
        found += [(p, table[p][2]) for p in children]
        parents = set(children)
    return found


def running(processes):
    """Those of `processes` still running; a zombie has ended, only its parent has not noticed."""
    table = process_table()
    return [(pid, start) for pid, start in processes
            if pid in table and table[pid][2] == start and table[pid][1] != "Z"]


def mounted_under(directory):
    with open("/proc/self/mountinfo") as f:
        return any(directory in line for line in f)


@dataclasses.dataclass
class Outcome:
    """What one way out left: the pane's modes before and after, the status and the `stty -g`
    before and after."""
    flags_before: dict
    status: int
    stty: tuple
    flags: dict


class TerminalRestoreDuringABuild(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.storage = tempfile.mkdtemp(prefix="kelvo-e2e-storage-")
        with open(os.path.join(cls.storage, "storage.conf"), "w") as f:
            # vfs works on any file system under the temporary directory.
            f.write(f'[storage]\ndriver = "vfs"\ngraphroot = "{cls.storage}/graph"\n'
                    f'runroot = "{cls.storage}/run"\n')
        cls.env = {"BUILDAH_ISOLATION": "chroot",
                   "CONTAINERS_STORAGE_CONF": os.path.join(cls.storage, "storage.conf")}
        cls.context = tempfile.mkdtemp(prefix="kelvo-e2e-context-")
        with open(os.path.join(cls.context, "Dockerfile"), "w") as f:
            f.write(f"FROM localhost/{BASE_IMAGE}\nRUN echo {RUNNING} && sleep 30\n")
        try:
            subprocess.run([os.path.join(SOURCE_DIR, "tests/support/make-base-image"),
                            BASE_IMAGE], check=True, capture_output=True,
                           env={**os.environ, **cls.env}, timeout=BUILD_TIMEOUT)
            cls.outcomes = {name: cls.leave_during_a_build(leave) for name, leave, _ in WAYS_OUT}
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.buildah("rm", "--all")
        cls.buildah("rmi", "--all", "--force")
        shutil.rmtree(cls.context, ignore_errors=True)
        # A run cut short can leave the host's /dev or /proc bound inside a container: removing
        # the directory then would reach into them.
        if mounted_under(cls.storage):
            print(f"something is still mounted under {cls.storage}; left in place",
                  file=sys.stderr)
        else:
            shutil.rmtree(cls.storage, ignore_errors=True)

    @classmethod
    def buildah(cls, *args):
        return subprocess.run(["buildah", *args], capture_output=True, text=True,
                              env={**os.environ, **cls.env}, timeout=BUILD_TIMEOUT)

    @classmethod
    def containers(cls):
        listed = cls.buildah("containers", "--all", "--format", "{{.ContainerName}}")
        if listed.returncode != 0:
            raise AssertionError(f"buildah containers failed: {listed.stderr}")
        return sorted(listed.stdout.split())

    @classmethod
    def leave_during_a_build(cls, leave):
        """Starts the build in the wizard, takes the way out once its RUN runs, records the
        terminal's state, then ends and removes what the build left."""
        containers_before = cls.containers()
        with TmuxSession([KELVO_CLI, cls.context], env=cls.env) as s:
            s.wait_for("Build Image")
            s.send("Enter")
            s.wait_for("Select Build File")
            s.send("Down", "Enter")
            s.wait_for("Configure Build")
            s.send("Enter")
            s.wait_for("Review Build Configuration")
            s.send("Enter")
            s.wait_for(RUNNING, BUILD_TIMEOUT)
            # Past buildah's own start-up, so the way out meets a RUN well under way.
            time.sleep(1)
            flags_before = s.pane_flags()
            build_processes = descendants(s.program_pid())
            leave(s)
            outcome = Outcome(flags_before, s.wait_exit(timeout=5), s.stty(), s.pane_flags())
            for pid, _ in running(build_processes):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:  # it ended meanwhile
                    pass
        for container in cls.containers():
            if container not in containers_before:
                cls.buildah("rm", container)
        return outcome

    def test_the_terminal_comes_back(self):
        for name, _, status in WAYS_OUT:
            with self.subTest(name):
                outcome = self.outcomes[name]
                self.assertEqual(outcome.flags_before, restore.TAKEN_OVER)
                self.assertEqual(outcome.status, status)
                before, after = outcome.stty
                self.assertEqual(before, after)
                self.assertEqual(outcome.flags, restore.GIVEN_BACK)


if __name__ == "__main__":
    unittest.main()
