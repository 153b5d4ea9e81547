"""The ways out of test_terminal_restore.py taken while a build runs a long RUN: the build is
stopped and cleaned up, the program ends within a bounded time and the terminal comes back as
it was.

Each way out is taken once, in setUpClass, and what it left is recorded: the processes the
build had started that still run, and the containers it made that are still there. The builds
use a buildah storage of their own, so that what other builds on this machine make is never
counted, nor removed."""

import dataclasses
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import test_terminal_restore as restore
from buildah_storage import PrivateStorage
from processes import descendants, running
from tmux_session import KELVO_CLI, SOURCE_DIR, TmuxSession

BUILD_TIMEOUT = 120.0
# The program gives a build 5 s to stop and clean up, then leaves.
EXIT_TIMEOUT = 10.0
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


@dataclasses.dataclass
class Outcome:
    """What one way out left: the pane's modes before and after, the status, the seconds to
    the end, the `stty -g` before and after, the build's processes still running and its
    containers and images still there."""
    flags_before: dict
    status: int
    seconds: float
    stty: tuple
    flags: dict
    left_running: list
    containers_left: list
    images_left: list


class TerminalRestoreDuringABuild(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.storage = PrivateStorage()
        cls.env = {"BUILDAH_ISOLATION": "chroot", **cls.storage.env}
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
        shutil.rmtree(cls.context, ignore_errors=True)
        cls.storage.remove(BUILD_TIMEOUT)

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
    def images(cls):
        listed = cls.buildah("images", "--all", "--noheading", "--format", "{{.ID}}")
        if listed.returncode != 0:
            raise AssertionError(f"buildah images failed: {listed.stderr}")
        return sorted(listed.stdout.split())

    @classmethod
    def leave_during_a_build(cls, leave):
        """Starts the build in the wizard, takes the way out once its RUN runs and records what
        that left; whatever it left is then ended and removed."""
        containers_before = cls.containers()
        images_before = cls.images()
        with TmuxSession([KELVO_CLI, cls.context], env=cls.env) as s:
            s.wait_for("Build Image")
            s.send("Enter")
            s.wait_for("Select Build File")
            # The picker starts on the Dockerfile.
            s.send("Enter")
            s.wait_for("Configure Build")
            s.send("Enter")
            s.wait_for("Review Build Configuration")
            s.send("Enter")
            s.wait_for(RUNNING, BUILD_TIMEOUT)
            # Past buildah's own start-up, so the way out meets a RUN well under way.
            time.sleep(1)
            flags_before = s.pane_flags()
            build_processes = descendants(s.program_pid())
            if not any(command == "buildah" for _, _, command in build_processes):
                raise AssertionError(f"no buildah below the program: {build_processes}")
            started = time.monotonic()
            leave(s)
            status = s.wait_exit(timeout=EXIT_TIMEOUT)
            seconds = time.monotonic() - started
            left_running = running(build_processes)
            containers_left = [c for c in cls.containers() if c not in containers_before]
            images_left = [i for i in cls.images() if i not in images_before]
            outcome = Outcome(flags_before, status, seconds, s.stty(), s.pane_flags(),
                              left_running, containers_left, images_left)
            for pid, _, _ in left_running:
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:  # it ended meanwhile
                    pass
        for container in containers_left:
            cls.buildah("rm", container)
        for image in images_left:
            cls.buildah("rmi", "--force", image)
        return outcome

    def test_the_build_is_stopped_and_the_terminal_comes_back(self):
        for name, _, status in WAYS_OUT:
            with self.subTest(name):
                outcome = self.outcomes[name]
                self.assertEqual(outcome.flags_before, restore.TAKEN_OVER)
                self.assertEqual(outcome.status, status)
                self.assertLess(outcome.seconds, EXIT_TIMEOUT)
                before, after = outcome.stty
                self.assertEqual(before, after)
                self.assertEqual(outcome.flags, restore.GIVEN_BACK)
                self.assertEqual(outcome.left_running, [])
                self.assertEqual(outcome.containers_left, [])
                self.assertEqual(outcome.images_left, [])


if __name__ == "__main__":
    unittest.main()
