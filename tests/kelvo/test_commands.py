"""kelvo's commands that build nothing: validate, runtimes, help and usage errors."""

import os
import subprocess
import tempfile
import unittest

KELVO = os.environ.get("KELVO", "kelvo")
SOURCE_DIR = os.environ.get("KELVO_SOURCE_DIR",
                            os.path.dirname(os.path.dirname(os.path.dirname(__file__))))


def kelvo(*args):
    return subprocess.run([KELVO, *args], capture_output=True, text=True, timeout=60,
                          stdin=subprocess.DEVNULL)


class Commands(unittest.TestCase):
    def write(self, name, text):
        directory = tempfile.mkdtemp(prefix="kelvo-commands-")
        self.addCleanup(subprocess.run, ["rm", "-rf", directory], check=False)
        path = os.path.join(directory, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_validate_reports_every_file_and_fails_when_one_is_invalid(self):
        two_stages = self.write("Dockerfile", "FROM base AS builder\nRUN make\nFROM base\n"
                                              "COPY --from=builder /app /app\n")
        kimagefile = os.path.join(SOURCE_DIR, "examples/kimage/KImagefile")
        bad_port = self.write("Containerfile", "FROM base\nEXPOSE eighty\n")
        bad_yaml = self.write("KImagefile", "version: [\n")
        typo = self.write("Dockerfile.typo", "FROM base\n\nRNU make\n")

        good = kelvo("validate", two_stages, kimagefile)
        self.assertEqual(good.returncode, 0, good.stderr)
        self.assertEqual(good.stdout.splitlines(),
                         [f"{two_stages}: valid (2 stages)", f"{kimagefile}: valid (1 stage)"])

        mixed = kelvo("validate", bad_port, two_stages, bad_yaml, typo)
        self.assertEqual(mixed.returncode, 1)
        self.assertEqual(mixed.stdout.splitlines(), [f"{two_stages}: valid (2 stages)"])
        errors = mixed.stderr.splitlines()
        self.assertEqual(len(errors), 3, mixed.stderr)
        self.assertTrue(errors[0].startswith(f"{bad_port}:2: ") and "eighty" in errors[0], errors)
        self.assertTrue(errors[1].startswith(f"{bad_yaml}: KImagefile"), errors)
        self.assertEqual(errors[2], f"{typo}:3: Dockerfile parse error at line 3: unknown "
                                    "instruction: RNU (did you mean RUN?)")

        missing = kelvo("validate", bad_port + ".missing")
        self.assertEqual(missing.returncode, 1)
        self.assertIn("cannot be read: No such file or directory", missing.stderr)

        # Read as a build reads it: a FIFO nobody writes to is refused at once.
        fifo = os.path.join(os.path.dirname(bad_port), "Dockerfile.fifo")
        os.mkfifo(fifo)
        refused = kelvo("validate", fifo)
        self.assertEqual(refused.returncode, 1)
        self.assertIn(f"{fifo}: cannot be read", refused.stderr)

    def test_runtimes_lists_the_templates_and_prints_one(self):
        listing = kelvo("runtimes")
        self.assertEqual(listing.returncode, 0)
        self.assertTrue(any(line.startswith("python3.12") or line.startswith("python")
                            for line in listing.stdout.splitlines()), listing.stdout)
        template = kelvo("runtimes", "golang")
        self.assertEqual(template.returncode, 0)
        self.assertIn("FROM ", template.stdout)

    def test_usage_errors_exit_two_with_the_problem_on_standard_error(self):
        for args in [(), ("build", "--no-such-option"), ("build", "--format", "tar"),
                     ("runtimes", "cobol"), ("build", "--build-arg", "=x", "/nonexistent"),
                     ("build", "--jobs", "0")]:
            with self.subTest(args=args):
                result = kelvo(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertTrue(result.stderr.startswith("error: "), result.stderr)

    def test_help_and_version(self):
        help_text = kelvo("build", "--help")
        self.assertEqual(help_text.returncode, 0)
        for option in ("--file", "--tag", "--build-arg", "--target", "--format", "--progress",
                       "--jobs"):
            self.assertIn(option, help_text.stdout)
        version = kelvo("--version")
        self.assertEqual((version.returncode, version.stdout), (0, "kelvo 0.1.0\n"))


if __name__ == "__main__":
    unittest.main()
