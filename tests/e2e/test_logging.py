"""Logging to /tmp/kelvo-cli.log, switched on by KELVO_LOG. The path is fixed and shared by every
run, so CTest runs this script under the lock "kelvo-log-file", and each test moves a file
already there aside and puts it back afterwards."""

import os
import re
import signal
import stat
import tempfile
import unittest

from tmux_session import E2ETest, KELVO_CLI, SOURCE_DIR, run_cli

LOG = "/tmp/kelvo-cli.log"

# Time stamp, level, open spans, target, message and fields.
RECORD = re.compile(
    r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z (TRACE|DEBUG| INFO| WARN|ERROR) "
    r"(?:[\w:]+(?:\{[^}]*\})?:)*[a-z_]+(?:::[a-z_]+)*: \S.*")


class LoggingTest(E2ETest):
    def setUp(self):
        self.aside = None
        if os.path.lexists(LOG):
            self.aside = tempfile.mktemp(prefix="kelvo-cli.log.aside-", dir="/tmp")
            try:
                os.rename(LOG, self.aside)
            except OSError as error:
                self.skipTest(f"cannot move the existing {LOG} aside: {error}")
        self.addCleanup(self.put_back)

    def put_back(self):
        if os.path.lexists(LOG):
            os.unlink(LOG)
        if self.aside:
            os.rename(self.aside, LOG)

    def run_and_quit(self, env, keys=()):
        s = self.session([KELVO_CLI], cwd=SOURCE_DIR, env=env)
        s.wait_for("Press ? for help | q to quit")
        for key in keys:
            s.send(key)
        s.send("C-c")
        self.assertEqual(s.wait_exit(), 0)

    def log_lines(self):
        with open(LOG, encoding="utf-8") as f:
            text = f.read()
        self.assertTrue(text.endswith("\n"), text)
        return text.splitlines()

    def test_without_the_variable_nothing_is_created_or_touched(self):
        self.run_and_quit(env={})
        self.assertFalse(os.path.lexists(LOG))

        with open(LOG, "w") as f:
            f.write("kept\n")
        os.utime(LOG, (1_000_000_000, 1_000_000_000))
        self.run_and_quit(env={})
        self.assertEqual(os.stat(LOG).st_mtime, 1_000_000_000)
        self.assertEqual(self.log_lines(), ["kept"])

    def test_a_value_that_is_not_utf8_leaves_logging_off(self):
        # Logging is set up before the terminal is needed, so a run without one shows it.
        result = run_cli(env={"KELVO_LOG": os.fsdecode(b"debug\xff")})
        self.assertEqual(result.returncode, 1)
        self.assertFalse(os.path.lexists(LOG))

    def test_a_second_run_appends_records_of_the_documented_form(self):
        self.run_and_quit(env={"KELVO_LOG": "debug"})
        first = self.log_lines()
        self.assertEqual(stat.S_IMODE(os.stat(LOG).st_mode), 0o600)
        self.assertTrue(any(" INFO kelvo_cli: kelvo-cli starting version=0.1.0 context=" + SOURCE_DIR
                            in line for line in first), first)

        self.run_and_quit(env={"KELVO_LOG": "debug"}, keys=["Down", "Down", "Enter", "Escape"])
        second = self.log_lines()
        self.assertEqual(second[:len(first)], first)
        added = second[len(first):]
        self.assertTrue(any("DEBUG kelvo_cli::app: opened the runtime templates" in line
                            for line in added), added)
        for line in second:
            self.assertRegex(line, "^" + RECORD.pattern + "$")

    def test_an_unparsable_filter_logs_at_info(self):
        self.run_and_quit(env={"KELVO_LOG": "=nonsense"}, keys=["Down", "Down", "Enter"])
        lines = self.log_lines()
        self.assertTrue(any(" INFO kelvo_cli: kelvo-cli starting" in line for line in lines))
        self.assertFalse(any("DEBUG" in line for line in lines), lines)

    def test_a_planted_symbolic_link_is_refused(self):
        with tempfile.TemporaryDirectory() as directory:
            target = os.path.join(directory, "target")
            open(target, "w").close()
            os.symlink(target, LOG)
            result = run_cli(env={"KELVO_LOG": "info"})
            self.assertEqual(result.returncode, -signal.SIGABRT)
            self.assertRegex(result.stderr,
                             r"^initializing rolling file appender failed: refusing to open "
                             r"/tmp/kelvo-cli.log: it is a symbolic link")
            self.assertEqual(os.path.getsize(target), 0)
            self.assertTrue(os.path.islink(LOG))


if __name__ == "__main__":
    unittest.main()
