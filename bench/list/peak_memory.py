#!/usr/bin/env python3
"""Runs a command and samples the memory of its whole process tree (the sum
of every process's proportional set size, so shared pages count once) every
50 ms. Prints "SECONDS PEAK_MB CPU_SECONDS" on standard output, CPU_SECONDS
being the whole machine's busy time while the command ran (the engine's
processes are not all reaped up the tree, so the tree's own usage misses
them; meaningful on an otherwise idle machine, this sampler included). The
command's own output goes to the given file. Exits with the command's exit
code."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from procfs import machine_busy_seconds, tree_pss_kib  # noqa: E402


if __name__ == "__main__":
    out_path, command = sys.argv[1], sys.argv[2:]
    with open(out_path, "wb") as out:
        start = time.monotonic()
        busy_at_start = machine_busy_seconds()
        process = subprocess.Popen(command, stdout=out, stderr=subprocess.DEVNULL)
        peak = 0
        while process.poll() is None:
            peak = max(peak, tree_pss_kib(process.pid))
            time.sleep(0.05)
        seconds = time.monotonic() - start
        busy = machine_busy_seconds() - busy_at_start
    print(f"{seconds:.2f} {peak / 1024:.0f} {busy:.1f}")
    sys.exit(process.returncode)
