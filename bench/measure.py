#!/usr/bin/env python3
"""Runs one command and prints its wall time (s), CPU time (user+system, s) and peak memory (KiB).

The clock starts just before the process is created and stops when it has ended, so the tool and
its peer are timed alike, with their start, connection and login included.
Usage: measure.py command [args...]   (exit status: the command's)"""
import os
import sys
import time

if len(sys.argv) < 2:
    sys.exit("usage: measure.py command [args...]")
start = time.monotonic()
pid = os.fork()
if pid == 0:
    try:
        os.execvp(sys.argv[1], sys.argv[1:])
    finally:
        os._exit(127)
_, status, usage = os.wait4(pid, 0)
wall = time.monotonic() - start
print(f"{wall:.4f} {usage.ru_utime + usage.ru_stime:.4f} {usage.ru_maxrss}", flush=True)
sys.exit(os.waitstatus_to_exitcode(status) if hasattr(os, "waitstatus_to_exitcode") else (status >> 8))
