"""The Debian package `make package` makes: its control fields, the runtime dependencies it
names (and no build-only ones), its files, its programs, and apt accepting it."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from installed_tree import BINARY_DIR, VERSION


def dpkg_deb(*args):
    return subprocess.run(["dpkg-deb", *args], check=True, capture_output=True, text=True,
                          timeout=60).stdout


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.mkdtemp(prefix="kelvo-package-")
        subprocess.run(["cpack", "--config", os.path.join(BINARY_DIR, "CPackConfig.cmake"),
                        "-B", cls.directory], check=True, capture_output=True, timeout=300)
        architecture = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                                      text=True, check=True).stdout.strip()
        cls.deb = os.path.join(cls.directory, f"kelvo_{VERSION}_{architecture}.deb")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.directory, ignore_errors=True)

    def field(self, name):
        return dpkg_deb("--field", self.deb, name).strip()

    def test_name_and_version_are_the_project_s(self):
        self.assertEqual(self.field("Package"), "kelvo")
        self.assertEqual(self.field("Version"), VERSION)
        self.assertTrue(self.field("Maintainer"))
        self.assertTrue(self.field("Description"))

    def test_depends_on_what_the_programs_need_to_run(self):
        depends = [d.strip() for d in self.field("Depends").split(",")]
        names = {re.match(r"[\w.+-]+", d)[0] for d in depends}
        self.assertIn("buildah (>= 1.28)", depends)
        for library in [r"libyaml-0-2", r"libicu\d+", r"libfmt\d+", r"libstdc\+\+6", r"libc6"]:
            self.assertTrue(any(re.fullmatch(library, n) for n in names), (library, names))
        build_only = re.compile(r".*-dev$|cmake|ninja-build|clang.*|g\+\+.*|libgtest.*|"
                                r"libgmock.*|libbenchmark.*|nlohmann.*|libcli11.*|tmux|scdoc|"
                                r"busybox.*|python3")
        self.assertEqual([n for n in names if build_only.fullmatch(n)], [])

    def test_holds_the_programs_pages_completions_and_examples(self):
        listed = {line.split()[-1].removeprefix(".") for line in
                  dpkg_deb("--contents", self.deb).splitlines()}
        for path in ["/usr/bin/kelvo", "/usr/bin/kelvo-cli",
                     "/usr/share/man/man1/kelvo.1.gz", "/usr/share/man/man1/kelvo-cli.1.gz",
                     "/usr/share/man/man5/kimagefile.5.gz",
                     "/usr/share/bash-completion/completions/kelvo",
                     "/usr/share/zsh/vendor-completions/_kelvo",
                     "/usr/share/doc/kelvo/examples/hello/Dockerfile",
                     "/usr/share/doc/kelvo/examples/kimage/KImagefile"]:
            self.assertIn(path, listed)

    def test_packaged_programs_run(self):
        root = os.path.join(self.directory, "root")
        dpkg_deb("--extract", self.deb, root)
        for program in ["kelvo", "kelvo-cli"]:
            result = subprocess.run([os.path.join(root, "usr/bin", program), "--version"],
                                    capture_output=True, text=True, timeout=60)
            self.assertEqual(result.stdout, f"{program} {VERSION}\n")
            # Shipped without debug information.
            described = subprocess.run(["file", os.path.join(root, "usr/bin", program)],
                                       capture_output=True, text=True, check=True).stdout
            self.assertIn(", stripped", described)

    def test_apt_would_install_it_with_its_dependencies(self):
        result = subprocess.run(["apt-get", "install", "--simulate", "--no-install-recommends",
                                 self.deb], capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertRegex(result.stdout, rf"Inst kelvo \(({re.escape(VERSION)})")


if __name__ == "__main__":
    unittest.main()
