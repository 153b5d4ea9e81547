"""`make install` into a temporary DESTDIR: where everything lands, the installed programs'
versions, a validate of the installed examples, and completion from the installed scripts:
bash's through bash-completion's own loader, zsh's through compinit in a terminal."""

import os
import re
import shlex
import subprocess
import tempfile
import unittest

from installed_tree import VERSION, InstalledTree

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"
ZSH_COMPLETE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "zsh_complete.zsh")
SHELLS = ["bash", "zsh"]


def bash_completion_script(line):
    """Bash commands that print what the completion bash-completion loads on demand offers
    for `line`."""
    words = []
    # Bash breaks words at "=" too: "--file=x" reaches the completion as "--file" "=" "x".
    for word in shlex.split(line):
        option = re.fullmatch(r"(--?[\w-]+)=(.*)", word)
        if option:
            words += [option[1], "="] + ([option[2]] if option[2] else [])
        else:
            words.append(word)
    if line.endswith(" "):
        words.append("")
    return f"""
        source {BASH_COMPLETION}
        __load_completion kelvo || exit 3
        COMP_WORDS=({' '.join(shlex.quote(w) for w in words)})
        COMP_CWORD={len(words) - 1}
        COMP_LINE={shlex.quote(line)}
        COMP_POINT=${{#COMP_LINE}}
        function=$(complete -p kelvo | sed -n 's/.*-F \\([^ ]*\\).*/\\1/p')
        "$function" kelvo "${{COMP_WORDS[COMP_CWORD]}}" "${{COMP_WORDS[COMP_CWORD-1]}}"
        printf '%s\\n' "${{COMPREPLY[@]}}"
    """


class InstalledFiles(unittest.TestCase):
    def test_every_file_lands_under_the_prefix(self):
        # zsh on Debian reads packages' completions from vendor-completions, a local
        # install's from site-functions.
        for prefix, zsh_dir in [("/usr", "vendor-completions"), ("/usr/local", "site-functions"),
                                ("/opt/kelvo", "site-functions")]:
            with self.subTest(prefix=prefix):
                tree = InstalledTree(prefix)
                self.addCleanup(tree.remove)
                for relative in ["bin/kelvo", "bin/kelvo-cli"]:
                    self.assertTrue(os.access(tree.path(relative), os.X_OK), relative)
                for relative in ["share/man/man1/kelvo.1.gz", "share/man/man1/kelvo-cli.1.gz",
                                 "share/man/man5/kimagefile.5.gz",
                                 "share/bash-completion/completions/kelvo",
                                 f"share/zsh/{zsh_dir}/_kelvo",
                                 "share/doc/kelvo/README.md",
                                 "share/doc/kelvo/examples/hello/Dockerfile",
                                 "share/doc/kelvo/examples/hello/hello.txt",
                                 "share/doc/kelvo/examples/kimage/KImagefile",
                                 "share/doc/kelvo/examples/kimage/hello.txt"]:
                    self.assertTrue(os.path.isfile(tree.path(relative)), relative)
                # Nothing outside the prefix.
                self.assertEqual(os.listdir(tree.destdir), [prefix.split("/")[1]])


class InstalledPrograms(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tree = InstalledTree()

    @classmethod
    def tearDownClass(cls):
        cls.tree.remove()

    def run_installed(self, *args):
        return subprocess.run(list(args), env=self.tree.env(), capture_output=True, text=True,
                              timeout=60)

    def test_versions_are_the_project_version(self):
        for program in ["kelvo", "kelvo-cli"]:
            with self.subTest(program=program):
                result = self.run_installed(program, "--version")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, f"{program} {VERSION}\n")

    def test_installed_examples_validate(self):
        examples = self.tree.path("share/doc/kelvo/examples")
        hello = os.path.join(examples, "hello/Dockerfile")
        kimage = os.path.join(examples, "kimage/KImagefile")
        result = self.run_installed("kelvo", "validate", hello, kimage)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout,
                         f"{hello}: valid (1 stage)\n{kimage}: valid (1 stage)\n")

    def complete(self, shell, line, cwd=None):
        """What `shell` offers for `line` (completing its last word), with the completion
        installed for it."""
        home = tempfile.mkdtemp(prefix="kelvo-home-")
        self.addCleanup(subprocess.run, ["rm", "-rf", home], check=False)
        env = {**self.tree.env(), "HOME": home}
        if shell == "zsh":
            command = [ZSH_COMPLETE, self.tree.path("share/zsh/vendor-completions"), line]
        else:
            env["XDG_DATA_DIRS"] = self.tree.path("share")
            command = ["bash", "--norc", "--noprofile", "-c", bash_completion_script(line)]
        result = subprocess.run(command, env=env, cwd=cwd, capture_output=True, text=True,
                                timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        return sorted(set(filter(None, result.stdout.split("\n"))))

    def runtime_names(self):
        listing = self.run_installed("kelvo", "runtimes").stdout
        return sorted(line.split()[0] for line in listing.splitlines())

    def help_options(self, *command):
        text = self.run_installed("kelvo", *command, "--help").stdout
        return set(re.findall(r"(?<![\w-])(--?[a-zA-Z][\w-]*)", text))

    def test_template_names_complete_runtime_values(self):
        names = self.runtime_names()
        self.assertEqual(len(names), 8)
        cases = [
            ("kelvo build --runtime ", names),
            ("kelvo build -t app --runtime=py", ["python312", "python313"]),
            ("kelvo runtimes ", names),
            ("kelvo runtimes no", ["node20", "node22"]),
        ]
        for shell in SHELLS:
            for line, expected in cases:
                with self.subTest(shell=shell, line=line):
                    self.assertEqual(self.complete(shell, line), expected)
            # One name only: a second one is not taken.
            self.assertFalse(set(self.complete(shell, "kelvo runtimes go ")) & set(names))

    def test_commands_and_choices(self):
        cases = [
            ("kelvo ", ["build", "cache", "runtimes", "validate"]),
            ("kelvo v", ["validate"]),
            ("kelvo cache ", ["prune"]),
            ("kelvo build --format ", ["docker", "oci"]),
            ("kelvo build --progress=", ["auto", "json", "plain"]),
            ("kelvo build --tag ", []),
        ]
        for shell in SHELLS:
            for line, expected in cases:
                with self.subTest(shell=shell, line=line):
                    self.assertEqual(self.complete(shell, line), expected)

    def test_every_option_help_prints_is_offered(self):
        for shell in SHELLS:
            for command in [[], ["build"], ["validate"], ["runtimes"], ["cache", "prune"]]:
                with self.subTest(shell=shell, command=command):
                    offered = set(self.complete(shell, " ".join(["kelvo", *command, "-"])))
                    options = self.help_options(*command)
                    self.assertTrue(options)
                    self.assertEqual(options - offered, set())

    def test_files_for_the_build_file_and_directories_for_the_context(self):
        project = tempfile.mkdtemp(prefix="kelvo-complete-")
        self.addCleanup(subprocess.run, ["rm", "-rf", project], check=False)
        os.mkdir(os.path.join(project, "deploy"))
        for name in ["Dockerfile", "deploy.KImagefile"]:
            open(os.path.join(project, name), "w").close()
        cases = [
            ("kelvo build -f ", ["Dockerfile", "deploy", "deploy.KImagefile"]),
            ("kelvo build --file=dep", ["deploy", "deploy.KImagefile"]),
            ("kelvo build -t app ", ["deploy"]),
            ("kelvo validate D", ["Dockerfile"]),
        ]
        for shell in SHELLS:
            for line, expected in cases:
                with self.subTest(shell=shell, line=line):
                    self.assertEqual(self.complete(shell, line, cwd=project), expected)


if __name__ == "__main__":
    unittest.main()
