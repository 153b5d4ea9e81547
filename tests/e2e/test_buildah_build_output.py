"""A build's output end to end: the real kelvo-cli in tmux following a real buildah build whose
RUN prints many lines, pauses, then one line of 200 MB without a newline.

The base image is made offline for this run, in a buildah storage of its own, and removed with
everything else afterwards."""

import os
import re
import subprocess
import tempfile
import time
import unittest

from buildah_storage import storage_with_base_image
from tmux_session import KELVO_CLI, SOURCE_DIR, E2ETest

BUILD_TIMEOUT = 120.0
RUN_ID = f"{os.getpid()}-{int(time.time())}"
BASE_IMAGE = f"kelvo-e2e-output-base-{RUN_ID}"
ENV = {"BUILDAH_ISOLATION": "chroot"}
LINES = 200_000
LONG_LINE_BYTES = 200_000_000
MAX_LINE_BYTES = 64 * 1024
CLOCK = re.compile(r"Stage 1/1: \(\S+\)\s+(\d+)s")


def peak_resident_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    raise AssertionError("no VmHWM")


class BuildOutput(E2ETest):
    @classmethod
    def setUpClass(cls):
        cls.storage = storage_with_base_image(BASE_IMAGE, ENV, SOURCE_DIR, BUILD_TIMEOUT)

    @classmethod
    def tearDownClass(cls):
        cls.storage.remove(BUILD_TIMEOUT)

    def context(self, dockerfile):
        directory = tempfile.mkdtemp(prefix="kelvo-e2e-context-")
        self.addCleanup(subprocess.run, ["rm", "-rf", directory], check=False)
        with open(os.path.join(directory, "Dockerfile"), "w") as f:
            f.write(dockerfile)
        return directory

    def clock(self, s):
        """The seconds the build's clock shows now, or None."""
        found = CLOCK.search(s.screen())
        return int(found.group(1)) if found else None

    def test_many_lines_and_a_huge_one_are_kept_in_little_memory_and_read_back(self):
        context = self.context(
            f"FROM localhost/{BASE_IMAGE}\n"
            f"RUN awk 'BEGIN {{ for (i = 1; i <= {LINES}; i++) printf \"kelvo-line-%06d\\n\", i }}'"
            " && sleep 4 && "
            "awk 'BEGIN { s = sprintf(\"%1000s\", \"\"); gsub(/ /, \"x\", s); "
            f"for (i = 0; i < {LONG_LINE_BYTES // 1000}; i++) printf \"%s\", s }}'\n")
        s = self.session([KELVO_CLI, context], width=160, height=50, env=ENV)
        s.wait_for("Build Image")
        s.send("Enter")
        s.wait_for("Select Build File")
        s.send("Down", "Enter")
        s.wait_for("Configure Build")
        s.send("Enter")
        s.wait_for("Review Build Configuration")
        s.send("Enter")

        # While the RUN sleeps nothing arrives, and still the clock moves on.
        s.wait_for(f"kelvo-line-{LINES:06d}", BUILD_TIMEOUT)
        first = self.clock(s)
        self.assertIsNotNone(first, s.screen())
        deadline = time.time() + 3
        while self.clock(s) == first and time.time() < deadline:
            time.sleep(0.05)
        self.assertGreater(self.clock(s), first, s.screen())

        s.wait_for("Build succeeded in", BUILD_TIMEOUT)
        # The 200 MB line was never held whole.
        self.assertLess(peak_resident_mb(s.program_pid()), 100)

        s.send("o")
        screen = s.wait_for("o/Esc: back")
        self.assertIn(f" Output ({LINES + 1} lines) ", screen)
        self.assertIn("xxxxxxxx", screen)
        s.send("g")
        s.wait_for("kelvo-line-000001")

        s.send("Escape")
        s.wait_for("r: rebuild")
        s.send("s")
        saved = re.search(r"Output saved to (\S+)", s.wait_for("Output saved to")).group(1)
        with open(saved) as f:
            lines = f.read().split("\n")
        self.assertEqual(lines[0], "kelvo-line-000001")
        self.assertEqual(lines[LINES - 1], f"kelvo-line-{LINES:06d}")
        self.assertEqual(lines[LINES], "x" * MAX_LINE_BYTES +
                         f" [… {LONG_LINE_BYTES - MAX_LINE_BYTES} bytes left out]")
        self.assertTrue(lines[LINES + 1].startswith("Build complete: "), lines[LINES + 1])

        s.send("q")
        s.wait_for("Container Image Builder")
        s.send("q")
        self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
