"""The processes below a program, read from /proc: what a scenario checks is left running."""

import os


def process_table():
    """Every process as pid -> (parent pid, state, start time, command name)."""
    table = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # The command name in parentheses may hold blanks; the fields after it do not.
        command = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        table[int(name)] = (int(fields[1]), fields[0], fields[19], command)
    return table


def descendants(pid):
    """The processes below `pid`, each as (pid, start time, command name): a pid alone may be
    reused."""
    table = process_table()
    found, parents = [], {pid}
    while parents:
        children = [p for p, (parent, _, _, _) in table.items() if parent in parents]
        found += [(p, table[p][2], table[p][3]) for p in children]
        parents = set(children)
    return found


def running(processes):
    """Those of `processes` still running; a zombie has ended, only its parent has not noticed."""
    table = process_table()
    return [(pid, start, command) for pid, start, command in processes
            if pid in table and table[pid][2] == start and table[pid][1] != "Z"]
