"""The build wizard end to end: the real kelvo-cli in tmux driving the real buildah.

Every build starts FROM a base image made offline for this run, in a buildah storage of its
own: what the scenarios check is left behind is theirs alone, and removing it all afterwards
touches no other build on this machine."""

import os
import re
import subprocess
import tempfile
import time
import unittest

from buildah_storage import PrivateStorage
from processes import descendants, running
from tmux_session import KELVO_CLI, SOURCE_DIR, E2ETest

BUILD_TIMEOUT = 120.0
# A cancelled build gets 2 s to end its command, then removes what it made.
CANCEL_TIMEOUT = 15.0
RUN_ID = f"{os.getpid()}-{int(time.time())}"
BASE_IMAGE = f"kelvo-e2e-base-{RUN_ID}"
ENV = {"BUILDAH_ISOLATION": "chroot"}


def buildah(*args, check=True):
    return subprocess.run(["buildah", *args], capture_output=True, text=True, check=check,
                          env={**os.environ, **ENV}, timeout=BUILD_TIMEOUT)


def image_id(name):
    """The full id of a local image, or None when there is none of that name."""
    result = buildah("inspect", "--type", "image", "--format", "{{.FromImageID}}", name,
                     check=False)
    return result.stdout.strip() if result.returncode == 0 else None


def images():
    """The ids of every image in the storage, intermediate ones included."""
    return sorted(buildah("images", "--all", "--noheading", "--format", "{{.ID}}").stdout.split())


def words(screen):
    """The screen's text inside its boxes as words, one blank apart: a line wrapped inside a
    box reads as it was written."""
    return " ".join(screen.replace("│", " ").split())


def containers_from_base():
    out = buildah("containers", "--format", "{{.ContainerID}} {{.ImageName}}").stdout
    return [line.split()[0] for line in out.splitlines() if BASE_IMAGE in line]


class BuildWizard(E2ETest):
    @classmethod
    def setUpClass(cls):
        cls.storage = PrivateStorage()
        ENV.update(cls.storage.env)
        try:
            subprocess.run([os.path.join(SOURCE_DIR, "tests/support/make-base-image"),
                            BASE_IMAGE], check=True, capture_output=True,
                           env={**os.environ, **ENV}, timeout=BUILD_TIMEOUT)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.storage.remove(BUILD_TIMEOUT)

    def tag(self, suffix):
        return f"kelvo-e2e-{RUN_ID}-{suffix}"

    def context(self, dockerfile):
        directory = tempfile.mkdtemp(prefix="kelvo-e2e-context-")
        self.addCleanup(subprocess.run, ["rm", "-rf", directory], check=False)
        with open(os.path.join(directory, "Dockerfile"), "w") as f:
            # A bare name would be looked for on a registry; buildah keeps local ones here.
            f.write(dockerfile.replace("BASE", f"localhost/{BASE_IMAGE}"))
        return directory

    def wizard(self, context):
        """kelvo-cli on `context`, at the Configure step with its Dockerfile chosen."""
        s = self.session([KELVO_CLI, context], env=ENV)
        s.wait_for("Build Image")
        s.send("Enter")
        s.wait_for("Select Build File")
        s.send("Down", "Enter")
        s.wait_for("Configure Build")
        return s

    def type_on_row(self, s, text):
        """Types on the selected row, commits it and comes back to it."""
        s.send_text(text)
        s.send("Tab", "BTab")

    def start(self, s, tags):
        s.send("Tab")
        for tag in tags:
            self.type_on_row(s, tag)
        s.send("Enter")
        s.wait_for("Review Build Configuration")
        s.send("Enter")
        s.wait_for("q/Esc: cancel")

    def test_a_build_runs_to_its_image_under_every_tag(self):
        first, second = self.tag("web:1.0"), self.tag("api")
        s = self.wizard(self.context(
            "FROM BASE\n"
            "RUN echo kelvo-first-output && sleep 2\n"
            "RUN echo kelvo-second-output >&2 && sleep 2\n"
            "WORKDIR /app\n"))
        s.send("Tab")
        self.type_on_row(s, first)
        self.type_on_row(s, second)
        s.send("Tab")
        s.send_text("GREETING=hi")
        s.send("Enter")
        review = s.wait_for("Review Build Configuration")
        self.assertIn(f"Tags:    {first}, {second}", review)
        self.assertIn("  GREETING=hi", review)
        s.send("Enter")

        s.wait_for(f"Stage 1/1: (localhost/{BASE_IMAGE})", BUILD_TIMEOUT)
        screen = s.wait_for("kelvo-first-output", BUILD_TIMEOUT)
        # Steps as written, and the totals of the whole file from the start.
        self.assertIn("▶ RUN echo kelvo-first-output && sleep 2", screen)
        self.assertRegex(screen, r"[01]/3 instructions")
        screen = s.wait_for("1/3 instructions", BUILD_TIMEOUT)
        self.assertRegex(screen, r"✓ RUN echo kelvo-first-output && sleep 2 +\d+\.\ds")
        self.assertRegex(screen, r"Stage 1/1: .* \d+s")
        s.wait_for("kelvo-second-output", BUILD_TIMEOUT)
        screen = s.wait_for("Build succeeded in", BUILD_TIMEOUT)
        self.assertRegex(screen, r"Build succeeded in \d+\.\ds")
        self.assertIn(f"Image:    {first}, {second}", screen)
        shown = re.search(r"Image ID: ([0-9a-f]{12,})", screen)
        self.assertIsNotNone(shown, screen)
        for name in (first, second):
            self.assertEqual(image_id(name), shown.group(1), name)
        names = buildah("images", "--format", "{{.Name}}:{{.Tag}}").stdout
        self.assertIn(f"localhost/{first}", names)
        self.assertIn(f"localhost/{second}:latest", names)
        self.assertEqual(containers_from_base(), [])

        s.send("q")
        s.wait_for("Container Image Builder")
        s.send("q")
        self.assertEqual(s.wait_exit(), 0)

    def test_a_build_argument_typed_into_configure_reaches_run_and_env(self):
        tag = self.tag("args")
        s = self.wizard(self.context(
            "FROM BASE\n"
            "ARG GREETING=default\n"
            "RUN echo \"kelvo-run-saw-$GREETING\"\n"
            "ENV STORED=${GREETING}\n"))
        s.send("Tab")
        self.type_on_row(s, tag)
        s.send("Tab")
        s.send_text("GREETING=typed")
        s.send("Enter")
        s.wait_for("Review Build Configuration")
        s.send("Enter")
        s.wait_for("kelvo-run-saw-typed", BUILD_TIMEOUT)
        s.wait_for("Build succeeded in", BUILD_TIMEOUT)
        env = buildah("inspect", "--type", "image", "--format", "{{.OCIv1.Config.Env}}",
                      tag).stdout
        self.assertIn("STORED=typed", env)
        # The argument reached the RUN only: it is not stored in the image.
        self.assertNotIn("GREETING=", env)

    def test_a_failing_run_shows_its_step_and_output_which_opens_saves_and_rebuilds(self):
        # The shell works out what it prints, so the command itself does not hold that text.
        context = self.context(
            "FROM BASE\n"
            "RUN echo kelvo-before-$((1+1)) && echo kelvo-error-$((2+3)) >&2 && exit 3\n")
        s = self.wizard(context)
        self.start(s, [self.tag("failing")])
        screen = s.wait_for(" Build Failed ", BUILD_TIMEOUT)
        shown = words(screen)
        self.assertRegex(shown, r"Build failed after \d+\.\ds")
        self.assertIn("Step: RUN echo kelvo-before-$((1+1)) && echo kelvo-error-$((2+3))", shown)
        # Both streams of the step, in order, above the error.
        self.assertRegex(shown, r"Output: kelvo-before-2 kelvo-error-5 .*exit code 3")
        self.assertIn("o: output | s: save | r: rebuild | Enter: new | q: menu", screen)

        s.send("o")
        screen = s.wait_for("o/Esc: back")
        self.assertIn(" Output (", screen)
        self.assertIn("kelvo-before-2", screen)
        s.send("Escape")
        s.wait_for("r: rebuild")

        s.send("s")
        screen = s.wait_for("Output saved to")
        saved = re.search(r"Output saved to (\S+)", words(screen)).group(1)
        self.assertEqual(os.path.dirname(saved), context)
        with open(saved) as f:
            content = f.read()
        self.assertIn("kelvo-before-2\n", content)
        self.assertIn("kelvo-error-5\n", content)
        self.assertIn("Build failed: ", content)

        # The same settings again: the same step fails the same way.
        s.send("r")
        s.wait_for("q/Esc: cancel")
        screen = s.wait_for(" Build Failed ", BUILD_TIMEOUT)
        self.assertIn("Step: RUN echo kelvo-before", words(screen))
        self.assertNotIn("Output saved to", screen)

    def test_a_cancelled_build_stops_leaving_nothing_and_a_rebuild_succeeds(self):
        tag = self.tag("cancelled")
        s = self.wizard(self.context(
            "FROM BASE\nARG NAP=30\nRUN echo kelvo-napping && sleep $NAP\n"))
        images_before = images()
        self.start(s, [tag])
        s.wait_for("kelvo-napping", BUILD_TIMEOUT)
        # Past buildah's own start-up, so the cancel meets the RUN well under way.
        time.sleep(1)
        build_processes = descendants(s.program_pid())
        self.assertIn("buildah", [command for _, _, command in build_processes])

        # "Cancelling…" shows for as long as the clean-up takes, often too briefly to catch.
        s.send("q")
        screen = s.wait_for("Build cancelled by user", CANCEL_TIMEOUT)
        self.assertIn(" Build Failed ", screen)
        self.assertIn("Enter: new | q: menu", screen)
        self.assertEqual(running(build_processes), [])
        self.assertEqual(containers_from_base(), [])
        self.assertIsNone(image_id(tag))
        self.assertEqual(images(), images_before)

        # Enter starts afresh; the same file without the nap builds under the same tag.
        s.send("Enter")
        screen = s.wait_for("Select Build File")
        self.assertIn("▶ Source", screen)
        s.send("Down", "Enter")
        s.wait_for("Configure Build")
        s.send("Tab")
        self.type_on_row(s, tag)
        s.send("Tab")
        s.send_text("NAP=0")
        s.send("Enter")
        s.wait_for("Review Build Configuration")
        s.send("Enter")
        s.wait_for("Build succeeded in", BUILD_TIMEOUT)
        self.assertIsNotNone(image_id(tag))
        self.assertEqual(containers_from_base(), [])

    def test_a_builder_that_cannot_be_created_shows_why(self):
        parent = self.context("FROM BASE\n")
        missing = os.path.join(parent, "missing")
        os.mkdir(missing)
        s = self.session([KELVO_CLI, missing], env=ENV)
        s.wait_for("Build Image")
        s.send("Enter")
        s.wait_for("Select Build File")
        # ".." leads to the parent, which holds the context and the Dockerfile.
        s.send("Enter")
        s.wait_for("[d] missing/")
        s.send("Down", "Down", "Enter")
        s.wait_for("Configure Build")
        s.send("Enter")
        self.assertIn(f"Context: {missing}", s.wait_for("Review Build Configuration"))
        # A context that is gone by the time the build starts (the program refuses a missing
        # one at start-up).
        os.rmdir(missing)
        s.send("Enter")
        screen = s.wait_for(" Build Failed ", BUILD_TIMEOUT)
        self.assertIn(f"Failed to read build context at '{missing}': Build context directory "
                      "not found", words(screen))

    def test_ctrl_c_during_a_build_stops_it_and_ends_the_program(self):
        tag = self.tag("left")
        s = self.wizard(self.context("FROM BASE\nRUN echo kelvo-napping && sleep 30\n"))
        self.start(s, [tag])
        s.wait_for("kelvo-napping", BUILD_TIMEOUT)
        s.send("C-c")
        self.assertEqual(s.wait_exit(timeout=CANCEL_TIMEOUT), 0)
        before, after = s.stty()
        self.assertEqual(before, after)
        flags = s.pane_flags()
        self.assertEqual((flags["alternate"], flags["mouse"]), ("0", "0"))
        self.assertEqual(containers_from_base(), [])
        self.assertIsNone(image_id(tag))


if __name__ == "__main__":
    unittest.main()
