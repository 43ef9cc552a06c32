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


def children_map():
    kids = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            kids.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            pass
    return kids


def pss_kb(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def machine_busy_seconds():
    with open("/proc/stat") as stat:
        ticks = [int(field) for field in stat.readline().split()[1:]]
    idle = ticks[3] + ticks[4]  # idle and iowait
    return (sum(ticks[:8]) - idle) / os.sysconf("SC_CLK_TCK")


def tree_pss_kb(root):
    kids = children_map()
    total, todo = 0, [root]
    while todo:
        pid = todo.pop()
        total += pss_kb(pid)
        todo.extend(kids.get(pid, []))
    return total


if __name__ == "__main__":
    out_path, command = sys.argv[1], sys.argv[2:]
    with open(out_path, "wb") as out:
        start = time.monotonic()
        busy_at_start = machine_busy_seconds()
        process = subprocess.Popen(command, stdout=out, stderr=subprocess.DEVNULL)
        peak = 0
        while process.poll() is None:
            peak = max(peak, tree_pss_kb(process.pid))
            time.sleep(0.05)
        seconds = time.monotonic() - start
        busy = machine_busy_seconds() - busy_at_start
    print(f"{seconds:.2f} {peak / 1024:.0f} {busy:.1f}")
    sys.exit(process.returncode)
