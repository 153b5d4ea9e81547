"""However the program ends, the terminal comes back as it was: the same `stty -g`, the primary
screen, mouse reporting off, the cursor showing. One row per way out; the rows that need a
running build are in test_buildah_terminal_restore.py."""

import os
import resource
import signal
import unittest

from tmux_session import E2ETest, KELVO_CLI

MENU_FOOTER = "Press ? for help | q to quit"
TAKEN_OVER = {"alternate": "1", "mouse": "1", "cursor": "0"}
GIVEN_BACK = {"alternate": "0", "mouse": "0", "cursor": "1"}

# The faults below dump core by default; the tmux server started from here inherits the limit.
resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def press(key):
    return lambda session: session.send(key)


def kill_with(number):
    return lambda session: os.kill(session.program_pid(), number)


# (way out, how it is taken, the status the shell sees: 128 + the signal for a signal)
WAYS_OUT = [
    ("q from the menu", press("q"), 0),
    ("Ctrl+C from the menu", press("C-c"), 0),
    ("SIGTERM", kill_with(signal.SIGTERM), 128 + signal.SIGTERM),
    ("SIGHUP", kill_with(signal.SIGHUP), 128 + signal.SIGHUP),
    ("SIGINT", kill_with(signal.SIGINT), 128 + signal.SIGINT),
    ("SIGQUIT", kill_with(signal.SIGQUIT), 128 + signal.SIGQUIT),
    ("SIGSEGV", kill_with(signal.SIGSEGV), 128 + signal.SIGSEGV),
    ("SIGBUS", kill_with(signal.SIGBUS), 128 + signal.SIGBUS),
    ("SIGFPE", kill_with(signal.SIGFPE), 128 + signal.SIGFPE),
    ("SIGILL", kill_with(signal.SIGILL), 128 + signal.SIGILL),
    ("SIGABRT", kill_with(signal.SIGABRT), 128 + signal.SIGABRT),
]


class TerminalRestore(E2ETest):
    def test_every_way_out_gives_the_terminal_back(self):
        for name, leave, status in WAYS_OUT:
            with self.subTest(name):
                s = self.session([KELVO_CLI])
                s.wait_for(MENU_FOOTER)
                self.assertEqual(s.pane_flags(), TAKEN_OVER)
                leave(s)
                self.assertEqual(s.wait_exit(), status)
                before, after = s.stty()
                self.assertEqual(before, after)
                self.assertEqual(s.pane_flags(), GIVEN_BACK)


if __name__ == "__main__":
    unittest.main()
