#!/usr/bin/env python3
"""Runs a Pixcli list and watches it: every 100 ms the memory of its whole
process tree (the sum of proportional set sizes, for the peak), and at each
hundredth page reported on standard output, Pixcli's own resident memory and
open descriptors. Prints one line per hundred pages, then a summary line
"SUMMARY PAGES SECONDS PEAK_TREE_MB". The run's report lines go to the file
given first. Exits with Pixcli's exit code."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from procfs import descriptors, status_kib, tree_pss_kib  # noqa: E402


def reported(path):
    with open(path, "rb") as report:
        return report.read().count(b"\n")


out_path, command = sys.argv[1], sys.argv[2:]
with open(out_path, "wb") as out:
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=out, stderr=subprocess.DEVNULL)
    peak, next_mark = 0, 100
    print(f"{'pages':>6} {'seconds':>8} {'pages/min':>10} {'Pixcli RSS MB':>14} {'fds':>5} {'tree peak MB':>13}",
          flush=True)
    while process.poll() is None:
        peak = max(peak, tree_pss_kib(process.pid))
        done = reported(out_path)
        while done >= next_mark:
            seconds = time.monotonic() - start
            print(f"{next_mark:>6} {seconds:>8.1f} {next_mark * 60 / seconds:>10.1f} "
                  f"{status_kib(process.pid, 'VmRSS') / 1024:>14.1f} {descriptors(process.pid):>5} {peak / 1024:>13.0f}",
                  flush=True)
            next_mark += 100
        time.sleep(0.1)
    seconds = time.monotonic() - start
print(f"SUMMARY {reported(out_path)} {seconds:.1f} {peak / 1024:.0f}")
sys.exit(process.returncode)
