"""The program shell in a real terminal: the main menu, the help overlay, quitting, the terminal
given back as it was, and the command line."""

import os
import re
import shutil
import signal
import subprocess
import unittest

from tmux_session import E2ETest, KELVO_CLI, SOURCE_DIR, clean_environment, run_cli

HELP = """Interactive TUI for Kelvo container image building

Usage: kelvo-cli [CONTEXT]

Arguments:
  [CONTEXT]  Build context directory (optional; can also be selected interactively)

Options:
  -h, --help     Print help
  -V, --version  Print version
"""

USAGE_TAIL = "\n\nUsage: kelvo-cli [CONTEXT]\n\nFor more information, try '--help'.\n"

CYAN_BOLD = r"\x1b\[(?:1m\x1b\[36|36m\x1b\[1|1;36)m"


class ShellTest(E2ETest):
    def start(self, *args, **kwargs):
        session = self.session([KELVO_CLI, *args], cwd=SOURCE_DIR, **kwargs)
        session.wait_for("Press ? for help | q to quit")
        return session

    def assert_terminal_given_back(self, session):
        before, after = session.stty()
        self.assertEqual(before, after)
        self.assertEqual(session.pane_flags(), {"alternate": "0", "mouse": "0", "cursor": "1"})

    def test_menu_help_and_quit_leave_the_terminal_as_it_was(self):
        s = self.start("examples/hello")
        self.assertEqual(s.pane_flags(), {"alternate": "1", "mouse": "1", "cursor": "0"})
        self.assertRegex(s.screen(colors=True), CYAN_BOLD + " > Build Image")

        s.send("Down", "Down", "Down", "Down")
        screen = s.wait_for(" > Quit")
        self.assertNotIn(" > Build Image", screen)

        s.send("?")
        screen = s.wait_for("Keyboard Shortcuts")
        self.assertIn("│  Esc           Cancel / go back", screen)
        self.assertIn("│  Ctrl+C        Force quit", screen)
        self.assertNotIn("Exit kelvo-cli", screen)

        # Enter only closes the overlay: Quit stays selected and the program runs on.
        s.send("Enter")
        s.wait_for(" > Quit")
        self.assertNotIn("Keyboard Shortcuts", s.screen())

        s.send("q")
        self.assertEqual(s.wait_exit(), 0)
        self.assert_terminal_given_back(s)

    def test_ctrl_c_quits_from_the_help_overlay_and_a_view(self):
        s = self.start()
        s.send("?")
        s.wait_for("Keyboard Shortcuts")
        s.send("C-c")
        self.assertEqual(s.wait_exit(), 0)
        self.assert_terminal_given_back(s)

        s = self.start()
        s.send("Down", "Down", "Enter")
        s.wait_for("Runtime Templates")
        s.send("q")
        s.wait_for("Runtime Templates")
        s.send("C-c")
        self.assertEqual(s.wait_exit(), 0)

    def test_pasted_text_is_ignored(self):
        # Typed, each of these would act: q quits the menu, a line feed confirms a field and
        # then starts the build.
        s = self.start("examples/hello")
        s.paste("q")
        s.send("Enter")
        s.wait_for("Select Build File")
        # The picker starts on the Dockerfile.
        s.send("Enter")
        s.wait_for("Configure Build")
        s.send("Tab")
        s.paste("web:1.0\n\nq\n")
        # `?` is text on the Tags row; on the Source row it opens the help.
        s.send("BTab", "?")
        s.wait_for("Keyboard Shortcuts")
        s.send("Escape")
        screen = s.wait_for("Configure Build")
        self.assertIn("Tags:  (none - Enter to add)", screen)
        s.send("C-c")
        self.assertEqual(s.wait_exit(), 0)
        self.assert_terminal_given_back(s)

    def test_a_context_that_is_not_a_directory_is_refused_before_the_terminal(self):
        for context, problem in [("no/such/dir", "no such directory"),
                                 ("README.md", "not a directory")]:
            with self.subTest(context=context):
                result = subprocess.run([KELVO_CLI, context], capture_output=True, text=True,
                                        timeout=10, cwd=SOURCE_DIR, env=clean_environment(),
                                        stdin=subprocess.DEVNULL)
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (2, "", f"error: invalid value '{context}' for '[CONTEXT]': "
                                         f"{problem}" + USAGE_TAIL))

    @unittest.skipUnless(shutil.which("buildah"), "needs buildah")
    def test_the_menu_tells_which_buildah_a_build_uses(self):
        version = re.search(r"version (\S+)", subprocess.run(
            ["buildah", "--version"], capture_output=True, text=True, check=True).stdout)[1]
        s = self.start()
        s.wait_for(f"buildah {version} at /")
        s.send("q")
        self.assertEqual(s.wait_exit(), 0)

    def test_resize_redraws_at_the_new_size(self):
        s = self.start()
        s.resize(80, 24)
        screen = s.wait_for("└" + "─" * 78 + "┘")
        self.assertIn("│" + " " * 25 + "Press ? for help | q to quit" + " " * 25 + "│", screen)
        s.send("q")
        self.assertEqual(s.wait_exit(), 0)

    def test_termination_signal_gives_the_terminal_back(self):
        s = self.start()
        os.kill(s.program_pid(), signal.SIGTERM)
        self.assertEqual(s.wait_exit(), 128 + signal.SIGTERM)
        self.assert_terminal_given_back(s)

    def test_help_and_version(self):
        for args, out in [(["--help"], HELP), (["-h"], HELP),
                          (["--version"], "kelvo-cli 0.1.0\n"), (["-V"], "kelvo-cli 0.1.0\n")]:
            with self.subTest(args=args):
                result = run_cli(*args)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (0, out, ""))

    def test_usage_errors(self):
        for args, wrong in [(["a", "b"], "unexpected argument 'b' found"),
                            (["--bogus"], "unexpected argument '--bogus' found")]:
            with self.subTest(args=args):
                result = run_cli(*args)
                self.assertEqual((result.returncode, result.stdout, result.stderr),
                                 (2, "", "error: " + wrong + USAGE_TAIL))

    def test_without_a_terminal_the_error_is_reported(self):
        result = run_cli()
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.stderr,
                         "Error: cannot switch the terminal to raw mode\n\nCaused by:\n"
                         "    Inappropriate ioctl for device (os error 25)\n")


if __name__ == "__main__":
    unittest.main()
