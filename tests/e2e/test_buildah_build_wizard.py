"""The build wizard end to end: the real kelvo-cli in tmux driving the real buildah.

Every build starts FROM a base image made offline for this run; the images, tags and
containers the scenarios make are removed afterwards."""

import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

from tmux_session import KELVO_CLI, SOURCE_DIR, E2ETest

BUILD_TIMEOUT = 120.0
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


def containers_from_base():
    out = buildah("containers", "--format", "{{.ContainerID}} {{.ImageName}}").stdout
    return [line.split()[0] for line in out.splitlines() if BASE_IMAGE in line]


class BuildWizard(E2ETest):
    tags = []

    @classmethod
    def setUpClass(cls):
        subprocess.run([os.path.join(SOURCE_DIR, "tests/support/make-base-image"), BASE_IMAGE],
                       check=True, capture_output=True, env={**os.environ, **ENV},
                       timeout=BUILD_TIMEOUT)

    @classmethod
    def tearDownClass(cls):
        # A build left running (abandoned by Ctrl+C) still holds its container for a while.
        deadline = time.monotonic() + BUILD_TIMEOUT
        while containers_from_base() and time.monotonic() < deadline:
            for container in containers_from_base():
                buildah("rm", container, check=False)
            time.sleep(1)
        for name in cls.tags + [BASE_IMAGE]:
            removed = buildah("rmi", "-f", name, check=False)
            if removed.returncode != 0 and "image not known" not in removed.stderr:
                print(f"cannot remove {name}: {removed.stderr}", file=sys.stderr)

    def tag(self, suffix):
        name = f"kelvo-e2e-{RUN_ID}-{suffix}"
        self.tags.append(name)
        return name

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
        s.wait_for("Building... (q to cancel)")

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
        self.assertIn("▶ Run(RunInstruction", screen)
        # The total counts the instructions announced so far.
        screen = s.wait_for("1/2 instructions", BUILD_TIMEOUT)
        self.assertIn("✓ Run(RunInstruction", screen)
        s.wait_for("kelvo-second-output", BUILD_TIMEOUT)
        screen = s.wait_for("Build succeeded!", BUILD_TIMEOUT)
        self.assertIn(f"Tags:     {first}, {second}", screen)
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
        s.wait_for("Build succeeded!", BUILD_TIMEOUT)
        env = buildah("inspect", "--type", "image", "--format", "{{.OCIv1.Config.Env}}",
                      tag).stdout
        self.assertIn("STORED=typed", env)
        # The argument reached the RUN only: it is not stored in the image.
        self.assertNotIn("GREETING=", env)

    def test_a_failing_run_shows_its_error_output(self):
        s = self.wizard(self.context(
            "FROM BASE\n"
            "RUN echo kelvo-before-failing && echo kelvo-error-text >&2 && exit 3\n"))
        self.start(s, [self.tag("failing")])
        screen = s.wait_for(" Build Failed ", BUILD_TIMEOUT)
        self.assertIn("Build failed!", screen)
        self.assertIn("kelvo-error-text", screen)
        self.assertNotIn("kelvo-before-failing", screen)  # standard output is not the error
        self.assertIn("Enter: new build | Esc/q: main menu", screen)

    def test_a_cancelled_build_runs_on_and_enter_starts_afresh(self):
        tag = self.tag("cancelled")
        s = self.wizard(self.context("FROM BASE\nRUN sleep 2\n"))
        self.start(s, [tag])
        s.wait_for("▶ Run(", BUILD_TIMEOUT)
        s.send("q")
        screen = s.wait_for("Build cancelled by user")
        self.assertIn(" Build Failed ", screen)
        s.send("Enter")
        screen = s.wait_for("Select Build File")
        self.assertIn("▶ Source", screen)
        # Nobody follows the build any more, but it ends with its image all the same.
        deadline = time.monotonic() + BUILD_TIMEOUT
        while image_id(tag) is None and time.monotonic() < deadline:
            time.sleep(0.5)
        self.assertIsNotNone(image_id(tag))

    def test_a_builder_that_cannot_be_created_ends_unexpectedly(self):
        parent = self.context("FROM BASE\n")
        missing = os.path.join(parent, "missing")
        s = self.session([KELVO_CLI, missing], env=ENV)
        s.wait_for("Build Image")
        s.send("Enter")
        s.wait_for("Select Build File")
        # ".." leads to the parent, which holds the Dockerfile; the context stays missing.
        s.send("Enter")
        s.wait_for("Dockerfile")
        s.send("Down", "Enter")
        s.wait_for("Configure Build")
        s.send("Enter")
        self.assertIn(f"Context: {missing}", s.wait_for("Review Build Configuration"))
        s.send("Enter")
        screen = s.wait_for("Build ended unexpectedly", BUILD_TIMEOUT)
        self.assertIn(" Build Failed ", screen)

    def test_ctrl_c_during_a_build_ends_the_program_at_once(self):
        s = self.wizard(self.context("FROM BASE\nRUN sleep 3\n"))
        self.start(s, [self.tag("abandoned")])
        s.wait_for("▶ Run(", BUILD_TIMEOUT)
        s.send("C-c")
        self.assertEqual(s.wait_exit(timeout=5), 0)
        before, after = s.stty()
        self.assertEqual(before, after)
        flags = s.pane_flags()
        self.assertEqual((flags["alternate"], flags["mouse"]), ("0", "0"))


if __name__ == "__main__":
    unittest.main()
