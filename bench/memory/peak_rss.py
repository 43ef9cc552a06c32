#!/usr/bin/env python3
"""Runs a command and prints the peak resident memory of its own process in
KiB (VmHWM, the kernel's high-water mark of that process alone: the browser
it starts is not counted), then the command's exit code.

The mark only grows, so reading it often until the process ends gives its
peak; the last reading comes after the picture is written, while the program
still ends its browser."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from procfs import status_kib  # noqa: E402


def main():
    child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peak = 0
    while child.poll() is None:
        peak = max(peak, status_kib(child.pid, "VmHWM"))
        time.sleep(0.002)
    print(peak, child.returncode)


if __name__ == "__main__":
    main()
