"""Logging to the user's own kelvo-cli.log, switched on by KELVO_LOG. Each test gives the program a
state directory (XDG_STATE_HOME) or a home of its own, so runs never share a log file."""

import os
import re
import signal
import stat
import tempfile
import unittest

from tmux_session import E2ETest, KELVO_CLI, SOURCE_DIR, run_cli

SHARED_LOG = "/tmp/kelvo-cli.log"

# Time stamp, level, open spans, target, message and fields.
RECORD = re.compile(
    r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z (TRACE|DEBUG| INFO| WARN|ERROR) "
    r"(?:[\w:]+(?:\{[^}]*\})?:)*[a-z_]+(?:::[a-z_]+)*: \S.*")


class LoggingTest(E2ETest):
    def setUp(self):
        state = tempfile.TemporaryDirectory(prefix="kelvo-e2e-state-")
        self.addCleanup(state.cleanup)
        self.state_home = state.name
        self.log = os.path.join(self.state_home, "kelvo", "kelvo-cli.log")

    def env(self, **extra):
        return {"XDG_STATE_HOME": self.state_home, **extra}

    def run_and_quit(self, env, keys=()):
        s = self.session([KELVO_CLI], cwd=SOURCE_DIR, env=env)
        s.wait_for("Press ? for help | q to quit")
        for key in keys:
            s.send(key)
        s.send("C-c")
        self.assertEqual(s.wait_exit(), 0)

    def log_lines(self, path=None):
        with open(path or self.log, encoding="utf-8") as f:
            text = f.read()
        self.assertTrue(text.endswith("\n"), text)
        return text.splitlines()

    def test_without_the_variable_nothing_is_created_or_touched(self):
        self.run_and_quit(env=self.env())
        self.assertFalse(os.path.lexists(os.path.join(self.state_home, "kelvo")))

        os.mkdir(os.path.dirname(self.log))
        with open(self.log, "w") as f:
            f.write("kept\n")
        os.utime(self.log, (1_000_000_000, 1_000_000_000))
        self.run_and_quit(env=self.env())
        self.assertEqual(os.stat(self.log).st_mtime, 1_000_000_000)
        self.assertEqual(self.log_lines(), ["kept"])

    def test_a_value_that_is_not_utf8_leaves_logging_off(self):
        # Logging is set up before the terminal is needed, so a run without one shows it.
        result = run_cli(env=self.env(KELVO_LOG=os.fsdecode(b"debug\xff")))
        self.assertEqual(result.returncode, 1)
        self.assertFalse(os.path.lexists(os.path.join(self.state_home, "kelvo")))

    def test_a_second_run_appends_records_of_the_documented_form(self):
        self.run_and_quit(env=self.env(KELVO_LOG="debug"))
        first = self.log_lines()
        self.assertEqual(stat.S_IMODE(os.stat(self.log).st_mode), 0o600)
        self.assertTrue(any(" INFO kelvo_cli: kelvo-cli starting version=0.1.0 context=" + SOURCE_DIR
                            in line for line in first), first)

        self.run_and_quit(env=self.env(KELVO_LOG="debug"),
                          keys=["Down", "Down", "Enter", "Escape"])
        second = self.log_lines()
        self.assertEqual(second[:len(first)], first)
        added = second[len(first):]
        self.assertTrue(any("DEBUG kelvo_cli::app: opened the runtime templates" in line
                            for line in added), added)
        for line in second:
            self.assertRegex(line, "^" + RECORD.pattern + "$")

    def test_without_a_state_directory_the_log_is_under_the_home(self):
        # A log in /tmp would belong to whoever made it first; each user now has their own.
        shared_before = os.path.lexists(SHARED_LOG) and os.stat(SHARED_LOG, follow_symlinks=False)
        for state_home in ("", "relative/state"):
            with self.subTest(state_home=state_home):
                with tempfile.TemporaryDirectory(prefix="kelvo-e2e-home-") as home:
                    self.run_and_quit(env={"HOME": home, "XDG_STATE_HOME": state_home,
                                           "KELVO_LOG": "info"})
                    lines = self.log_lines(
                        os.path.join(home, ".local", "state", "kelvo", "kelvo-cli.log"))
                    self.assertTrue(any(" INFO kelvo_cli: kelvo-cli starting" in line
                                        for line in lines), lines)
        shared_after = os.path.lexists(SHARED_LOG) and os.stat(SHARED_LOG, follow_symlinks=False)
        self.assertEqual(shared_after, shared_before)

    def test_an_unparsable_filter_logs_at_info(self):
        self.run_and_quit(env=self.env(KELVO_LOG="=nonsense"), keys=["Down", "Down", "Enter"])
        lines = self.log_lines()
        self.assertTrue(any(" INFO kelvo_cli: kelvo-cli starting" in line for line in lines))
        self.assertFalse(any("DEBUG" in line for line in lines), lines)

    def test_a_planted_symbolic_link_is_refused(self):
        os.mkdir(os.path.dirname(self.log))
        target = os.path.join(self.state_home, "target")
        open(target, "w").close()
        os.symlink(target, self.log)
        result = run_cli(env=self.env(KELVO_LOG="info"))
        self.assertEqual(result.returncode, -signal.SIGABRT)
        self.assertRegex(result.stderr,
                         r"^initializing rolling file appender failed: refusing to open "
                         + re.escape(self.log) + ": it is a symbolic link")
        self.assertEqual(os.path.getsize(target), 0)
        self.assertTrue(os.path.islink(self.log))


if __name__ == "__main__":
    unittest.main()
