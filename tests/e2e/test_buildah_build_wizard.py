"""The build wizard end to end: the real kelvo-cli in tmux driving the real buildah.

Every build starts FROM a base image made offline for this run, in a buildah storage of its
own: what the scenarios check is left behind is theirs alone, and removing it all afterwards
touches no other build on this machine."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from buildah_storage import storage_with_base_image
from processes import descendants, running
from tmux_session import KELVO_CLI, SOURCE_DIR, E2ETest

sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "support"))
from local_registry import LocalRegistry  # noqa: E402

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
        cls.storage = storage_with_base_image(BASE_IMAGE, ENV, SOURCE_DIR, BUILD_TIMEOUT)

    @classmethod
    def tearDownClass(cls):
        cls.storage.remove(BUILD_TIMEOUT)

    def tag(self, suffix):
        return f"kelvo-e2e-{RUN_ID}-{suffix}"

    def context(self, dockerfile=None, files=None):
        directory = tempfile.mkdtemp(prefix="kelvo-e2e-context-")
        self.addCleanup(subprocess.run, ["rm", "-rf", directory], check=False)
        if dockerfile is not None:
            with open(os.path.join(directory, "Dockerfile"), "w") as f:
                # A bare name would be looked for on a registry; buildah keeps local ones here.
                f.write(dockerfile.replace("BASE", f"localhost/{BASE_IMAGE}"))
        for name, text in (files or {}).items():
            with open(os.path.join(directory, name), "w") as f:
                f.write(text)
        return directory

    def wizard(self, context, env=None):
        """kelvo-cli on `context`, at the Configure step with its Dockerfile chosen (the
        picker starts on it)."""
        s = self.session([KELVO_CLI, context], env={**ENV, **(env or {})})
        s.wait_for("Build Image")
        s.send("Enter")
        s.wait_for("Select Build File")
        s.send("Enter")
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
        self.assertIn("Cache:   on (c to change)", review)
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

        # The same settings again: every step comes from the cache, and so does the image. The
        # first build slept 4 s, so a new "Build succeeded" line shows another time.
        first_time = re.search(r"Build succeeded in (\S+)", screen).group(1)
        s.send("r")
        deadline = time.monotonic() + BUILD_TIMEOUT
        while True:
            screen = s.screen()
            done = re.search(r"Build succeeded in (\S+)", screen)
            if done and done.group(1) != first_time:
                break
            self.assertLess(time.monotonic(), deadline, screen)
            time.sleep(0.05)
        self.assertEqual(re.search(r"Image ID: ([0-9a-f]{12,})", screen).group(1),
                         shown.group(1))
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
        # Both streams of the step above the error; buildah relays the two streams on its own,
        # so their lines may arrive in either order.
        self.assertRegex(shown, r"Output: (?=.*kelvo-before-2)(?=.*kelvo-error-5).*exit code 3")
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
        s.send("Enter")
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
        s.wait_for("Dockerfile")
        s.send("Enter")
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


    def push_build(self, repository, password=None):
        """A build pushed with `p` at Review to a registry on 127.0.0.1, logged in through an
        auth file of the user's own (`password` instead of the right one)."""
        registry = LocalRegistry(password=f"pw-{RUN_ID}-{os.urandom(4).hex()}")
        registry.__enter__()
        self.addCleanup(registry.__exit__, None, None, None)
        auth_dir = tempfile.mkdtemp(prefix="kelvo-e2e-auth-")
        self.addCleanup(shutil.rmtree, auth_dir, True)
        auth_file = os.path.join(auth_dir, "auth.json")
        registry.write_auth_file(auth_file, password)
        tag = f"{registry.host}/{repository}:1"
        s = self.wizard(self.context("FROM BASE\nRUN echo pushed > /pushed\n"),
                        env={**registry.env(), "REGISTRY_AUTH_FILE": auth_file})
        s.send("Tab")
        s.send_text(tag)
        s.send("Enter")
        self.assertIn("Push:    off (p to change)", s.wait_for("Review Build Configuration"))
        s.send("p")
        s.wait_for("Push:    on (p to change)")
        s.send("Enter")
        return s, registry, tag

    def test_a_build_pushed_with_the_users_login_lands(self):
        repository = f"kelvo-wizard-{RUN_ID}"
        s, registry, tag = self.push_build(repository)
        screen = s.wait_for("Build succeeded in", BUILD_TIMEOUT)
        self.assertIn(f"Pushed:   {tag}", screen)
        self.assertRegex(screen, r"Size: +[0-9.]+ [KMG]?B")
        self.assertEqual(registry.tags(repository), ["1"])
        # The push showed in the output like any step.
        s.send("o")
        self.assertIn(f"Pushing {tag}", s.wait_for("o/Esc: back"))

    def test_a_push_refused_for_bad_credentials_shows_why(self):
        repository = f"kelvo-wizard-refused-{RUN_ID}"
        s, registry, tag = self.push_build(repository, password="not-the-password")
        screen = words(s.wait_for(" Build Failed ", BUILD_TIMEOUT))
        self.assertIn("buildah push", screen)
        self.assertRegex(screen, "(?i)unauthorized|authentication")
        self.assertEqual(registry.tags(repository), [])

    def test_an_untagged_build_shows_the_name_it_was_given_and_its_size(self):
        s = self.wizard(self.context("FROM BASE\n"))
        s.send("Enter")
        s.wait_for("Review Build Configuration")
        s.send("Enter")
        screen = s.wait_for("Build succeeded in", BUILD_TIMEOUT)
        name = re.search(r"Image: +(kelvo-build:\d+)", screen)
        self.assertIsNotNone(name, screen)
        shown = re.search(r"Image ID: ([0-9a-f]{12,})", screen).group(1)
        self.assertEqual(image_id(f"localhost/{name.group(1)}"), shown)
        self.assertRegex(screen, r"Size: +[0-9.]+ [KMG]?B")

    def test_a_project_without_a_build_file_builds_with_the_suggested_template(self):
        # The deno template's base, made here: the base image plus a deno that does nothing,
        # under the name the template's FROM resolves to, so nothing is pulled.
        stand_in = "docker.io/denoland/deno:latest"
        container = buildah("from", f"localhost/{BASE_IMAGE}").stdout.strip()
        tools = tempfile.mkdtemp(prefix="kelvo-e2e-tools-")
        self.addCleanup(shutil.rmtree, tools, True)
        with open(os.path.join(tools, "deno"), "w") as f:
            f.write("#!/bin/sh\necho kelvo-deno \"$@\"\n")
        os.chmod(os.path.join(tools, "deno"), 0o755)
        buildah("copy", container, tools, "/usr/local/bin")
        buildah("commit", "--quiet", container, stand_in)
        buildah("rm", container)
        self.addCleanup(buildah, "rmi", stand_in, check=False)

        tag = self.tag("deno")
        context = self.context(files={"deno.json": "{}\n", "deps.ts": "", "main.ts": "1\n"})
        s = self.session([KELVO_CLI, context], env=ENV)
        s.wait_for("Build Image")
        s.send("Enter")
        s.wait_for("No build file here: press t to build it with the deno template.")
        s.send("t")
        s.wait_for("Configure Build")
        s.send("Tab")
        s.send_text(tag)
        s.send("Enter")
        self.assertIn("Source:  deno template", s.wait_for("Review Build Configuration"))
        s.send("Enter")
        s.wait_for("Build succeeded in", BUILD_TIMEOUT)
        s.send("o")
        self.assertIn("kelvo-deno cache main.ts", s.wait_for("o/Esc: back"))
        cmd = buildah("inspect", "--type", "image", "--format", "{{.OCIv1.Config.Cmd}}",
                      tag).stdout
        self.assertIn("main.ts", cmd)


if __name__ == "__main__":
    unittest.main()
