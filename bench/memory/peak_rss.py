#!/usr/bin/env python3
"""Runs a command and prints the peak resident memory of its own process in
KiB (VmHWM, the kernel's high-water mark of that process alone: the browser
it starts is not counted), then the command's exit code.

The mark only grows, so reading it often until the process ends gives its
peak; the last reading comes after the picture is written, while the program
still ends its browser."""
import subprocess
import sys
import time


def high_water_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def main():
    child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peak = 0
    while child.poll() is None:
        peak = max(peak, high_water_kib(child.pid))
        time.sleep(0.002)
    print(peak, child.returncode)


if __name__ == "__main__":
    main()
