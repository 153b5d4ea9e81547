"""An install of this build tree into a temporary DESTDIR, as `make install` does it."""

import os
import shutil
import subprocess
import tempfile

BINARY_DIR = os.environ["KELVO_BINARY_DIR"]
SOURCE_DIR = os.environ["KELVO_SOURCE_DIR"]
VERSION = os.environ["KELVO_VERSION"]


class InstalledTree:
    def __init__(self, prefix="/usr"):
        self.destdir = tempfile.mkdtemp(prefix="kelvo-install-")
        self.prefix = prefix
        subprocess.run(["cmake", "--install", BINARY_DIR, "--prefix", prefix],
                       env={**os.environ, "DESTDIR": self.destdir}, check=True,
                       capture_output=True, text=True, timeout=120)

    def path(self, relative):
        """Where `relative` under the prefix landed."""
        return os.path.join(self.destdir + self.prefix, relative)

    def env(self):
        """The environment of a user whose PATH holds the installed programs first."""
        return {**os.environ, "PATH": self.path("bin") + os.pathsep + os.environ["PATH"]}

    def remove(self):
        shutil.rmtree(self.destdir, ignore_errors=True)
