"""The manual pages say what the programs do: every option `--help` prints is described,
kimagefile(5) describes every key the reader accepts, and its examples (and the README's)
are files kelvo accepts."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from installed_tree import BINARY_DIR, SOURCE_DIR

KELVO = os.path.join(BINARY_DIR, "kelvo", "kelvo")
KELVO_CLI = os.path.join(BINARY_DIR, "cli", "kelvo-cli")


def page(name):
    with open(os.path.join(SOURCE_DIR, "man", f"{name}.scd")) as f:
        return f.read()


def described(text):
    """The words a page sets in bold: options, commands, keys."""
    return set(re.findall(r"\*([^*\s]+)\*", text))


def help_options(program, *command):
    text = subprocess.run([program, *command, "--help"], capture_output=True, text=True,
                          check=True, timeout=60).stdout
    return set(re.findall(r"(?<![\w-])(--?[a-zA-Z][\w-]*)", text))


def validate(text):
    directory = tempfile.mkdtemp(prefix="kelvo-manual-")
    try:
        path = os.path.join(directory, "KImagefile")
        with open(path, "w") as f:
            f.write(text)
        result = subprocess.run([KELVO, "validate", path], capture_output=True, text=True,
                                timeout=60)
        return result.stdout + result.stderr
    finally:
        shutil.rmtree(directory)


class OptionsMatchHelp(unittest.TestCase):
    def test_every_option_help_prints_is_in_the_page(self):
        cases = [(KELVO, "kelvo.1", []), (KELVO, "kelvo.1", ["build"]),
                 (KELVO, "kelvo.1", ["validate"]), (KELVO, "kelvo.1", ["runtimes"]),
                 (KELVO_CLI, "kelvo-cli.1", [])]
        for program, name, command in cases:
            with self.subTest(page=name, command=command):
                options = help_options(program, *command)
                self.assertTrue(options)
                self.assertEqual(options - described(page(name)), set())

    def test_every_command_has_its_entry(self):
        text = page("kelvo.1")
        for command in ["build", "validate", "runtimes"]:
            self.assertRegex(text, rf"\n\*{command}\* ")


class KImagefilePage(unittest.TestCase):
    def test_every_key_the_reader_accepts_is_described(self):
        # The reader lists the keys a record accepts when it meets one it does not know.
        records = {
            "top level": "nosuchkey: 1\n",
            "stage": "stages:\n  app:\n    nosuchkey: 1\n",
            "step": "base: scratch\nsteps:\n  - nosuchkey: 1\n",
            "cache mount": "base: scratch\nsteps:\n  - run: x\n    cache:\n      - nosuchkey: 1\n",
            "health check": "base: scratch\nhealthcheck:\n  nosuchkey: 1\n",
            "wasm": "wasm:\n  nosuchkey: 1\n",
        }
        text = page("kimagefile.5")
        for record, file in records.items():
            with self.subTest(record=record):
                error = validate(file)
                self.assertIn("unknown field `nosuchkey`, expected one of", error)
                keys = re.findall(r"`(\w+)`", error.split("expected one of", 1)[1])
                self.assertTrue(keys)
                self.assertEqual(set(keys) - described(text), set())

    def test_examples_are_valid_files(self):
        text = page("kimagefile.5")
        examples = re.findall(r"\n```\n(.*?)```\n", text.split("\n# EXAMPLES\n", 1)[1], re.S)
        self.assertGreaterEqual(len(examples), 4)
        for example in examples:
            with self.subTest(example=example.splitlines()[0]):
                self.assertRegex(validate(example), r": valid \(\d+ stages?\)\n$")

    def test_the_readme_example_is_a_valid_file(self):
        with open(os.path.join(SOURCE_DIR, "README.md")) as f:
            examples = re.findall(r"\n```yaml\n(.*?)```\n", f.read(), re.S)
        self.assertTrue(examples)
        for example in examples:
            self.assertRegex(validate(example), r": valid \(\d+ stages?\)\n$")

    def test_the_shipped_example_is_shown_as_it_is(self):
        with open(os.path.join(SOURCE_DIR, "examples", "kimage", "KImagefile")) as f:
            self.assertIn(f"```\n{f.read()}```\n", page("kimagefile.5"))


if __name__ == "__main__":
    unittest.main()
