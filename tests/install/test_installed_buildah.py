"""The installed kelvo, found on PATH, builds the installed examples with the real buildah,
offline, in a buildah storage of its own."""

import json
import os
import subprocess
import sys
import unittest

from installed_tree import SOURCE_DIR, InstalledTree

sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
from buildah_storage import PrivateStorage  # noqa: E402

BUILD_TIMEOUT = 300


class InstalledBuild(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tree = InstalledTree()
        cls.storage = PrivateStorage()

    @classmethod
    def tearDownClass(cls):
        cls.storage.remove(BUILD_TIMEOUT)
        cls.tree.remove()

    def env(self):
        return {**self.tree.env(), **self.storage.env, "BUILDAH_ISOLATION": "chroot"}

    def test_examples_build_from_path(self):
        examples = self.tree.path("share/doc/kelvo/examples")
        for example in ["hello", "kimage"]:
            with self.subTest(example=example):
                name = f"localhost/kelvo-installed-{example}:latest"
                build = subprocess.run(
                    ["kelvo", "build", "--progress", "plain", "-t", name,
                     os.path.join(examples, example)],
                    env=self.env(), capture_output=True, text=True, timeout=BUILD_TIMEOUT)
                self.assertEqual(build.returncode, 0, build.stdout + build.stderr)
                self.assertIn(f"Tags: {name}\n", build.stdout)
                inspected = subprocess.run(["buildah", "inspect", "--type", "image", name],
                                           env=self.env(), capture_output=True, text=True,
                                           check=True, timeout=BUILD_TIMEOUT)
                config = json.loads(inspected.stdout)["OCIv1"]["config"]
                self.assertEqual(config["Cmd"], ["/hello.txt"])
                self.assertIn("GREETING=hello from kelvo", config["Env"])
                self.assertEqual(config["Labels"]["org.opencontainers.image.title"],
                                 "kelvo hello example")


if __name__ == "__main__":
    unittest.main()
