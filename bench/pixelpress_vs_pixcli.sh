#!/usr/bin/env bash
# Times captures in Pixelpress's window (the first after the window opens, and
# the following ones in the same window) against Pixcli's whole run of the
# same local pages, and prints the ratios.
# Usage: bench/pixelpress_vs_pixcli.sh [runs]   (default 5 windows per page; medians count)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
runs="${1:-5}"
build bench
serve "$root/bench/pages" screen.html

"$root/build/bench/bench/desktop/window_capture_bench" "$root/build/bench/cli/Pixcli" "$runs" \
    "http://127.0.0.1:$port/screen.html" "http://127.0.0.1:$port/tall.html"
