#!/usr/bin/env bash
# Times captures in Pixelpress's window (the first after the window opens, and
# the following ones in the same window) against Pixcli's whole run of the
# same local pages, and prints the ratios.
# Usage: bench/pixelpress_vs_pixcli.sh [runs]   (default 5 windows per page; medians count)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-5}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" bench

server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; true; }
trap cleanup EXIT
port="$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
/usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory "$root/bench/pages" >/dev/null 2>&1 &
server_pid=$!
for _ in $(seq 50); do curl -sf "http://127.0.0.1:$port/screen.html" >/dev/null 2>&1 && break; sleep 0.1; done

"$root/build/bench/bench/desktop/window_capture_bench" "$root/build/bench/cli/Pixcli" "$runs" \
    "http://127.0.0.1:$port/screen.html" "http://127.0.0.1:$port/tall.html"
