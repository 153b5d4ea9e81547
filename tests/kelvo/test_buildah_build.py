"""`kelvo build` end to end with the real buildah: progress lines, summary, exit status.

Every build starts FROM a base image made offline for this run; the images and containers
the scenarios make are removed afterwards."""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

KELVO = os.environ.get("KELVO", "kelvo")
SOURCE_DIR = os.environ.get("KELVO_SOURCE_DIR",
                            os.path.dirname(os.path.dirname(os.path.dirname(__file__))))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "support"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
from buildah_storage import storage_with_base_image  # noqa: E402
from local_registry import LocalRegistry  # noqa: E402

BUILD_TIMEOUT = 180
RUN_ID = f"{os.getpid()}-{int(time.time())}"
BASE_IMAGE = f"kelvo-build-base-{RUN_ID}"
ENV = {**os.environ, "BUILDAH_ISOLATION": "chroot"}

TWO_STAGES = """\
FROM BASE AS builder
RUN echo built > /artifact && echo compiling
FROM BASE
ARG GREETING
COPY --from=builder /artifact /artifact
RUN echo "greeting=$GREETING" && cat /artifact
"""


def buildah(*args, check=True):
    return subprocess.run(["buildah", *args], capture_output=True, text=True, check=check,
                          env=ENV, timeout=BUILD_TIMEOUT)


def image_id(name):
    result = buildah("inspect", "--type", "image", "--format", "{{.FromImageID}}", name,
                     check=False)
    return result.stdout.strip() if result.returncode == 0 else None


def cache_images():
    out = buildah("images", "--format", "{{.Name}}:{{.Tag}}").stdout
    return {name for name in out.split() if name.startswith("localhost/kelvo-cache:")}


def containers_from_base():
    out = buildah("containers", "--format", "{{.ContainerID}} {{.ImageName}}").stdout
    return [line.split()[0] for line in out.splitlines() if BASE_IMAGE in line]


class BuildahCase(unittest.TestCase):
    """Builds FROM a base image made for the class; removes what they made afterwards."""
    tags = []

    @classmethod
    def setUpClass(cls):
        subprocess.run([os.path.join(SOURCE_DIR, "tests/support/make-base-image"), BASE_IMAGE],
                       check=True, capture_output=True, env=ENV, timeout=BUILD_TIMEOUT)
        cls.cache_before = cache_images()

    @classmethod
    def tearDownClass(cls):
        for container in containers_from_base():
            buildah("rm", container, check=False)
        # The builds store steps in the cache, which is on by default.
        for name in cache_images() - cls.cache_before:
            buildah("rmi", name, check=False)
        for name in cls.tags + [BASE_IMAGE]:
            removed = buildah("rmi", "-f", name, check=False)
            if removed.returncode != 0 and "image not known" not in removed.stderr:
                print(f"cannot remove {name}: {removed.stderr}", file=sys.stderr)

    def tag(self, suffix):
        name = f"kelvo-build-{RUN_ID}-{suffix}"
        self.tags.append(name)
        return name

    def context(self, dockerfile):
        directory = tempfile.mkdtemp(prefix="kelvo-build-context-")
        self.addCleanup(subprocess.run, ["rm", "-rf", directory], check=False)
        with open(os.path.join(directory, "Dockerfile"), "w") as f:
            # A bare name would be looked for on a registry; buildah keeps local ones here.
            f.write(dockerfile.replace("BASE", f"localhost/{BASE_IMAGE}"))
        return directory

    def kelvo(self, *args, env=None):
        return subprocess.run([KELVO, *args], capture_output=True, text=True,
                              env={**ENV, **(env or {})}, timeout=BUILD_TIMEOUT,
                              stdin=subprocess.DEVNULL)


class Build(BuildahCase):
    tags = []

    def test_a_two_stage_build_prints_its_steps_and_a_summary(self):
        tag = self.tag("plain")
        result = self.kelvo("build", "--progress", "plain", "-t", tag, "--build-arg", "GREETING",
                            self.context(TWO_STAGES), env={"GREETING": "from-the-environment"})
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        base = f"localhost/{BASE_IMAGE}"
        expected_in_order = [
            f"[1/2] FROM {base} AS builder",
            "[1/2] STEP 1/1: RUN echo built > /artifact && echo compiling",
            "compiling",
            re.compile(r"\[1/2\] STEP 1/1: done in \d+\.\ds"),
            re.compile(r"\[1/2\] stage done in \d+\.\ds"),
            f"[2/2] FROM {base}",
            "[2/2] STEP 1/3: ARG GREETING",
            "[2/2] STEP 2/3: COPY --from=builder /artifact /artifact",
            '[2/2] STEP 3/3: RUN echo "greeting=$GREETING" && cat /artifact',
            "greeting=from-the-environment",
            "built",
            re.compile(r"\[2/2\] STEP 3/3: done in \d+\.\ds"),
            f"Image: {image_id(tag)}",
            f"Tags: {tag}",
            re.compile(r"Total time: \d+\.\ds"),
        ]
        position = 0
        for expected in expected_in_order:
            matches = (expected.fullmatch if isinstance(expected, re.Pattern)
                       else expected.__eq__)
            while position < len(lines) and not matches(lines[position]):
                position += 1
            self.assertLess(position, len(lines), f"{expected!r} not found in order in\n"
                                                  f"{result.stdout}")
        self.assertIsNotNone(image_id(tag))

    def test_json_progress_is_one_object_per_event_in_order(self):
        tag = self.tag("json")
        result = self.kelvo("build", "--progress", "json", "-t", tag, "--build-arg",
                            "GREETING=hi", self.context(TWO_STAGES))
        self.assertEqual(result.returncode, 0, result.stderr)
        events = [json.loads(line) for line in result.stdout.splitlines()]
        self.assertEqual(events[0], {"event": "build_planned", "stages": [
            {"name": "builder", "base_image": f"localhost/{BASE_IMAGE}", "instructions": 1},
            {"name": None, "base_image": f"localhost/{BASE_IMAGE}", "instructions": 3}]})
        self.assertEqual(events[1]["event"], "stage_started")
        self.assertEqual(events[-1], {"event": "build_complete", "image_id": image_id(tag)})
        started = [(e["stage"], e["index"]) for e in events
                   if e["event"] == "instruction_started"]
        completed = [(e["stage"], e["index"]) for e in events
                     if e["event"] == "instruction_complete"]
        self.assertEqual(started, [(0, 0), (1, 0), (1, 1), (1, 2)])
        self.assertEqual(completed, started)
        self.assertIn({"event": "output", "line": "greeting=hi", "stream": "stdout"}, events)

    def test_on_a_terminal_auto_colours_the_steps_unless_no_color_is_set(self):
        context = self.context("FROM BASE\nRUN echo coloured\n")
        for no_color, coloured in (("", True), ("1", False)):
            with self.subTest(no_color=no_color):
                # `script` gives kelvo a terminal as its standard output.
                command = " ".join([KELVO, "build", "-t", self.tag(f"terminal{no_color}"),
                                    context])
                result = subprocess.run(["script", "-qec", command, "/dev/null"],
                                        capture_output=True, text=True,
                                        env={**ENV, "NO_COLOR": no_color},
                                        timeout=BUILD_TIMEOUT, stdin=subprocess.DEVNULL)
                self.assertEqual(result.returncode, 0, result.stdout)
                self.assertIn("coloured", result.stdout)
                self.assertEqual("\x1b[1m[1/1] STEP 1/1: RUN echo coloured" in result.stdout,
                                 coloured, result.stdout)
                self.assertEqual("\x1b[" in result.stdout, coloured, result.stdout)

    def test_a_failing_run_exits_one_with_the_error_on_standard_error(self):
        result = self.kelvo("build", "--progress", "plain", "-t", self.tag("failing"),
                            self.context("FROM BASE\nRUN echo about to fail && exit 3\n"))
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertTrue(result.stderr.startswith("error: "), result.stderr)
        self.assertIn("3", result.stderr)
        self.assertIn("about to fail", result.stdout)
        self.assertNotIn("Image:", result.stdout)
        self.assertEqual(containers_from_base(), [])

    def test_a_push_that_fails_exits_one_and_never_shows_the_password(self):
        # Nothing listens on port 1: the push fails after the build, through buildah.
        tag = self.tag("push")
        pushed = f"127.0.0.1:1/{tag}:1"
        self.tags.append(pushed)
        result = subprocess.run(
            [KELVO, "build", "--progress", "plain", "-t", pushed, "--push", "--username", "me",
             "--password-stdin", self.context("FROM BASE\nRUN true\n")],
            input="s3cret-password\n", capture_output=True, text=True, env=ENV,
            timeout=BUILD_TIMEOUT)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertTrue(result.stderr.startswith("error: "), result.stderr)
        self.assertIn("127.0.0.1:1", result.stderr)
        self.assertNotIn("s3cret-password", result.stdout + result.stderr)

    def test_a_stop_signal_ends_buildah_cleans_up_and_exits_with_its_status(self):
        for signal_number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=signal_number.name):
                with tempfile.NamedTemporaryFile("w+", prefix="kelvo-build-out-") as out:
                    process = subprocess.Popen(
                        [KELVO, "build", "--progress", "plain", "-t", self.tag("stopped"),
                         self.context("FROM BASE\nRUN sleep 67\n")],
                        stdout=out, stderr=subprocess.PIPE, text=True, env=ENV,
                        stdin=subprocess.DEVNULL)
                    deadline = time.monotonic() + BUILD_TIMEOUT
                    while "[1/1] STEP 1/1: " not in (out.seek(0) or out.read()):
                        self.assertLess(time.monotonic(), deadline)
                        if process.poll() is not None:
                            self.fail(f"ended before the step: {process.communicate()[1]}")
                        time.sleep(0.1)
                    time.sleep(0.5)
                    started = time.monotonic()
                    process.send_signal(signal_number)
                    _, stderr = process.communicate(timeout=30)
                    self.assertEqual(process.returncode, 128 + signal_number, stderr)
                    self.assertLess(time.monotonic() - started, 20)
                    self.assertTrue(stderr.startswith("error: "), stderr)
                    self.assertEqual(containers_from_base(), [])
                    sleeping = subprocess.run(["pgrep", "-f", "sleep 67"],
                                              capture_output=True, text=True)
                    self.assertEqual(sleeping.stdout, "")


class Cache(unittest.TestCase):
    """The build cache from the command line, in a storage of its own: pruning there touches
    no other test's cache."""

    @classmethod
    def setUpClass(cls):
        cls.env = dict(ENV)
        cls.storage = storage_with_base_image(BASE_IMAGE, cls.env, SOURCE_DIR, BUILD_TIMEOUT)
        cls.directory = tempfile.mkdtemp(prefix="kelvo-cache-context-")
        with open(os.path.join(cls.directory, "Dockerfile"), "w") as f:
            f.write(f"FROM localhost/{BASE_IMAGE}\nCOPY Dockerfile /copied\nRUN echo ran > /ran\n")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.directory, ignore_errors=True)
        cls.storage.remove(BUILD_TIMEOUT)

    def kelvo(self, *args):
        return subprocess.run([KELVO, *args], capture_output=True, text=True, env=self.env,
                              timeout=BUILD_TIMEOUT, stdin=subprocess.DEVNULL)

    def build(self, *options):
        result = self.kelvo("build", "--progress", "plain", "-t", f"kelvo-cache-{RUN_ID}",
                            *options, self.directory)
        self.assertEqual(result.returncode, 0, result.stderr)
        return re.findall(r"STEP \d/2: (cached|done)", result.stdout)

    def test_a_rebuild_takes_its_steps_from_the_cache_until_no_cache_or_a_prune(self):
        self.assertEqual(self.build(), ["done", "done"])
        self.assertEqual(self.build(), ["cached", "cached"])
        self.assertEqual(self.build("--no-cache"), ["done", "done"])

        kept = self.kelvo("cache", "prune", "--older-than", "1000h")
        self.assertEqual((kept.returncode, kept.stdout), (0, "Removed 0 cache images\n"))
        pruned = self.kelvo("cache", "prune")
        self.assertEqual(pruned.returncode, 0, pruned.stderr)
        self.assertRegex(pruned.stdout, r"^Removed [1-9]\d* cache images?\n$")
        self.assertEqual(self.build(), ["done", "done"])

    def test_a_bad_age_is_a_usage_error(self):
        result = self.kelvo("cache", "prune", "--older-than", "soon")
        self.assertEqual(result.returncode, 2)
        self.assertIn("invalid --older-than 'soon'", result.stderr)


class CommandLineWatch:
    """Reads every process's command line while a block runs; `seen` tells whether `secret`
    was ever on one."""

    def __init__(self, secret):
        self.secret = secret.encode()
        self.seen = []
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._watch)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.done.set()
        self.thread.join()
        return False

    def _watch(self):
        while not self.done.is_set():
            for pid in os.listdir("/proc"):
                if not pid.isdigit():
                    continue
                try:
                    with open(f"/proc/{pid}/cmdline", "rb") as f:
                        line = f.read()
                except OSError:
                    continue
                if self.secret in line:
                    self.seen.append(line.replace(b"\0", b" ").decode(errors="replace"))
            time.sleep(0.02)


class Push(BuildahCase):
    """`--push` to a real registry on 127.0.0.1, the password never on a command line."""
    tags = []

    def setUp(self):
        self.registry = LocalRegistry(password=f"pw-{RUN_ID}-{os.urandom(4).hex()}")
        self.registry.__enter__()
        self.addCleanup(self.registry.__exit__, None, None, None)
        self.env = self.registry.env()

    def push(self, repository, *options, password_input=None):
        pushed = f"{self.registry.host}/{repository}:1"
        self.tags.append(pushed)
        with CommandLineWatch(self.registry.password) as watch:
            result = subprocess.run(
                [KELVO, "build", "--progress", "plain", "-t", pushed, "--push", *options,
                 self.context("FROM BASE\nRUN echo pushed > /pushed\n")],
                input=password_input, capture_output=True, text=True,
                env={**ENV, **self.env}, timeout=BUILD_TIMEOUT)
        self.assertEqual(watch.seen, [])
        self.assertNotIn(self.registry.password, result.stdout + result.stderr)
        return result

    def test_a_push_with_the_password_on_standard_input_lands(self):
        repository = f"kelvo-stdin-{RUN_ID}"
        result = self.push(repository, "--username", self.registry.user, "--password-stdin",
                           password_input=self.registry.password + "\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.registry.tags(repository), ["1"])

    def test_a_push_with_an_auth_file_lands(self):
        repository = f"kelvo-authfile-{RUN_ID}"
        auth_file = os.path.join(tempfile.mkdtemp(prefix="kelvo-auth-"), "auth.json")
        self.addCleanup(shutil.rmtree, os.path.dirname(auth_file), True)
        self.registry.write_auth_file(auth_file)
        result = self.push(repository, "--authfile", auth_file)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.registry.tags(repository), ["1"])

    def test_a_push_refused_for_bad_credentials_fails_with_the_reason(self):
        repository = f"kelvo-refused-{RUN_ID}"
        result = self.push(repository, "--username", self.registry.user, "--password-stdin",
                           password_input="not-the-password\n")
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertTrue(result.stderr.startswith("error: "), result.stderr)
        self.assertRegex(result.stderr, "(?i)unauthorized|authentication")
        self.assertEqual(self.registry.tags(repository), [])


if __name__ == "__main__":
    unittest.main()
