#!/usr/bin/env python3
"""Idle cost: kelvo-cli left on its main menu in a tmux pane for 10 s, and the CPU time the
program takes meanwhile (utime + stime of all its threads, from /proc/<pid>/stat), at two
terminal sizes: a frame costs more the larger the screen, unless none is drawn."""

import os
import shutil
import sys
import tempfile
import time

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
from tmux_session import KELVO_CLI, TmuxSession  # noqa: E402

IDLE_SECONDS = 10
# (width, height, target in seconds of CPU time)
SIZES = [(100, 30, 0.05), (200, 60, 0.01)]
MENU_FOOTER = "Press ? for help | q to quit"


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read()
    # The fields after the command name, which is in parentheses and may hold spaces: the
    # first of them is field 3 (state), so utime (14) and stime (15) are at 11 and 12.
    fields = stat[stat.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def scheduled_seconds(pid):
    """The same time to the nanosecond, as the scheduler counts it for each thread: a second
    reading, as clock ticks are coarse next to the target."""
    tasks = f"/proc/{pid}/task"
    total = 0
    for task in os.listdir(tasks):
        with open(f"{tasks}/{task}/schedstat") as f:
            total += int(f.read().split()[0])
    return total / 1e9


def idle_cost(program, workdir, width, height):
    """CPU time over IDLE_SECONDS on the menu: from the clock ticks and from the scheduler."""
    with TmuxSession([program], width=width, height=height, cwd=workdir) as session:
        session.wait_for(MENU_FOOTER)
        pid = session.program_pid()
        at_start = cpu_seconds(pid), scheduled_seconds(pid)
        time.sleep(IDLE_SECONDS)
        idle = cpu_seconds(pid) - at_start[0]
        scheduled = scheduled_seconds(pid) - at_start[1]
        session.wait_for(MENU_FOOTER)  # still on the menu, still running
        session.send("q")
        session.wait_exit()
    return idle, scheduled


def main():
    program = os.path.abspath(KELVO_CLI)
    workdir = tempfile.mkdtemp(prefix="kelvo-bench-idle-")
    try:
        costs = [idle_cost(program, workdir, width, height) for width, height, _ in SIZES]
    finally:
        shutil.rmtree(workdir, ignore_errors=True)

    print(f"Idle cost: kelvo-cli on the main menu in tmux for {IDLE_SECONDS} s, start-up excluded")
    print(f"CPU time as utime + stime (clock ticks of {1 / os.sysconf('SC_CLK_TCK'):.2f} s), "
          "and as the scheduler counts it\n")
    for (width, height, _), (idle, scheduled) in zip(SIZES, costs):
        print(f"{width} x {height}: {idle:.2f} s   scheduler {scheduled:.4f} s")
    print()
    for (width, height, target), (idle, _) in zip(SIZES, costs):
        verdict = "met" if idle <= target else "MISSED"
        print(f"figure: idle cost at {width} x {height}, CPU time on the main menu over "
              f"{IDLE_SECONDS} s: {idle:.2f} s (target <= {target:.2f} s) {verdict}")


if __name__ == "__main__":
    main()
