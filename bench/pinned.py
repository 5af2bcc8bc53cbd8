#!/usr/bin/env python3
"""Runs one command pinned to one CPU and appends what it took to a file (for bench/*.sh).

usage: pinned.py CPU OUT COMMAND [ARGS...]
The command runs on CPU alone (its children too), with this process's standard streams.
One line is appended to OUT: its CPU time (user + system, seconds), its wall time
(seconds) and its peak resident memory (KiB). The exit status is the command's (128 + N
for signal N).
"""
import os
import subprocess
import sys
import time

cpu, out, command = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
start = time.perf_counter()
child = subprocess.Popen(command, preexec_fn=lambda: os.sched_setaffinity(0, {cpu}))
_, status, usage = os.wait4(child.pid, 0)
wall = time.perf_counter() - start
with open(out, "a") as f:
    f.write("%.6f %.6f %d\n" % (usage.ru_utime + usage.ru_stime, wall, usage.ru_maxrss))
code = os.waitstatus_to_exitcode(status)
sys.exit(128 - code if code < 0 else code)
