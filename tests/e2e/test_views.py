"""The Validate and Runtimes views in a real terminal: walking to a file, the result and back,
browsing the runtime templates with their detail panel, writing one into the context, and the
screens without colours."""

import os
import re
import shutil
import tempfile
import unittest

from tmux_session import E2ETest, KELVO_CLI

MENU_FOOTER = "Press ? for help | q to quit"
PICKER_TITLE = "Select File to Validate"
BLUE_BACKGROUND = r"\x1b\[(?:[0-9;]*;)?44m"
RUNTIMES_HINT = "j/k: navigate | Enter: detail | b: build | w: write Dockerfile | Esc: back"
# A foreground or background colour, basic or bright, in an SGR sequence (39 and 49, the
# terminal's own colours, are what tmux writes after every styled run).
COLOUR = r"\x1b\[(?:[0-9]*;)*(?:3[0-8]|4[0-8]|9[0-7]|10[0-7])(?:;[0-9]*)*m"
REVERSE = r"\x1b\[(?:[0-9]*;)*7(?:;[0-9]*)*m"


class ViewsTest(E2ETest):
    WIDTH, HEIGHT = 100, 30

    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="kelvo-e2e-views-")
        self.addCleanup(shutil.rmtree, self.workdir, ignore_errors=True)

    def write(self, name, text):
        with open(os.path.join(self.workdir, name), "w") as f:
            f.write(text)

    def start(self, *args, cwd=None, env=None):
        s = self.session([KELVO_CLI, *args], cwd=cwd or self.workdir, width=self.WIDTH,
                         height=self.HEIGHT, env=env)
        s.wait_for(MENU_FOOTER)
        return s

    def read(self, name):
        with open(os.path.join(self.workdir, name)) as f:
            return f.read()

    def test_validate_a_file_then_go_back_to_the_picker_and_the_menu(self):
        os.mkdir(os.path.join(self.workdir, "sub"))
        self.write("Dockerfile", "FROM alpine:3.19 AS builder\nRUN make\nFROM scratch\n")
        self.write("KImagefile", "version: 2\nbase: alpine\n")
        s = self.start()

        s.send("Down", "Enter")
        screen = s.wait_for(PICKER_TITLE)
        self.assertIn(os.path.realpath(self.workdir), screen)
        for row in ("[d] ..", "[d] sub/", "    Dockerfile", "    KImagefile"):
            self.assertIn(row, screen)
        # q belongs to the result only; on the picker it does nothing.
        s.send("q")
        s.wait_for(PICKER_TITLE)

        s.send("Down", "Down", "Enter")
        screen = s.wait_for("Valid Dockerfile")
        self.assertIn("2 stage(s)", screen)
        self.assertIn("✓ Stage 0: builder", screen)
        self.assertIn("FROM alpine:3.19  (1 instructions)", screen)
        self.assertIn("✓ Stage 1 ", screen)
        self.assertIn("Press Esc to go back.", screen)

        # Back to the picker as it was: the next entry down is the KImagefile.
        s.send("q")
        s.wait_for(PICKER_TITLE)
        s.send("Down", "Enter")
        screen = s.wait_for("Validation Failed")
        self.assertIn("unsupported version '2'", screen)

        s.send("Escape")
        s.wait_for(PICKER_TITLE)
        s.send("Escape")
        s.wait_for(MENU_FOOTER)
        s.send("q")
        self.assertEqual(s.wait_exit(), 0)

    def test_browse_the_runtime_templates(self):
        s = self.start()
        s.send("Down", "Down", "Enter")
        screen = s.wait_for("Available Runtimes")
        self.assertIn(RUNTIMES_HINT, screen)
        self.assertRegex(s.screen(colors=True), BLUE_BACKGROUND + r"node20")

        s.send("j", "j", "j", "j", "Enter")
        screen = s.wait_for("Generated Dockerfile:")
        self.assertIn("Description: Rust - Static", screen)
        self.assertIn("FROM rust:alpine AS builder", screen)
        self.assertRegex(s.screen(colors=True), BLUE_BACKGROUND + r"rust")

        # q does not leave; Enter closes the panel; Esc goes back to the menu.
        s.send("q", "Enter")
        s.wait_gone("Generated Dockerfile:")
        s.wait_for("Available Runtimes")
        s.send("Escape")
        s.wait_for(MENU_FOOTER)
        s.send("q")
        self.assertEqual(s.wait_exit(), 0)

    def test_validate_starts_in_the_context_given_on_the_command_line(self):
        self.write("Containerfile", "FROM alpine\n")
        s = self.start(self.workdir, cwd="/")
        s.send("Down", "Enter")
        screen = s.wait_for(PICKER_TITLE)
        self.assertIn("│" + self.workdir, screen)
        self.assertIn("    Containerfile", screen)
        s.send("C-c")
        self.assertEqual(s.wait_exit(), 0)

    def test_write_a_template_into_the_context_never_over_a_dockerfile(self):
        s = self.start()
        s.send("Down", "Down", "Enter")
        s.wait_for("Available Runtimes")
        s.send("j", "j", "j", "j", "j", "w")
        dockerfile = os.path.join(self.workdir, "Dockerfile")
        s.wait_for(f"Wrote {dockerfile} from the go template")
        written = self.read("Dockerfile")
        self.assertTrue(written.startswith("# Multi-stage build for Go\n"), written)
        self.assertIn("\nFROM golang:alpine AS builder\n", written)

        # The next key clears the notice; the file written (or the user's own) stays as it is.
        s.send("k")
        s.wait_gone("Wrote ")
        s.send("w")
        s.wait_for(f"{dockerfile} already exists: nothing written")
        self.assertEqual(self.read("Dockerfile"), written)
        s.send("C-c")
        self.assertEqual(s.wait_exit(), 0)

    def test_no_color_keeps_the_selection_visible(self):
        s = self.start(env={"NO_COLOR": "1"})
        s.send("Down", "Down", "Enter")
        s.wait_for("Available Runtimes")
        s.send("Down")
        s.wait_for(RUNTIMES_HINT)
        screen = s.screen(colors=True)
        self.assertNotRegex(screen, COLOUR)
        self.assertRegex(screen, REVERSE + r"node22 ")
        s.send("C-c")
        self.assertEqual(s.wait_exit(), 0)


class ViewsAt80x24Test(ViewsTest):
    """The smallest terminal the views are laid out for."""
    WIDTH, HEIGHT = 80, 24


if __name__ == "__main__":
    unittest.main()
