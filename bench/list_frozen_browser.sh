#!/usr/bin/env bash
# A long list on a browser that stops answering: LINES lines (1000 unless
# given) of pages that never answer, at /j=2, on a browser reached with /cdp.
# Three seconds in, while two pages load, the browser is frozen (SIGSTOP). Prints the
# time from the freeze to the end of the run, and how many lines were
# reported with the text that names the browser.
# Usage: bench/list_frozen_browser.sh [LINES]
#   PIXCLI=path runs that Pixcli instead of building the release one.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
lines="${1:-1000}"
pixcli="$(release_pixcli)"

mkdir -p "$work/pages" "$work/out"
serve "$work/pages" "" python3 "$root/bench/list/soak_server.py"

cdp_port="$(free_port)"
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
/usr/lib/chromium/chromium-headless-shell "${sandbox[@]}" --remote-debugging-address=127.0.0.1 \
    "--remote-debugging-port=$cdp_port" "--user-data-dir=$work/profile" --no-first-run --disable-gpu \
    --disable-background-networking --disable-component-update about:blank >/dev/null 2>&1 &
browser_pid=$!
own "$browser_pid"
for _ in $(seq 100); do
    curl -sf "http://127.0.0.1:$cdp_port/json/version" >/dev/null 2>&1 && break
    sleep 0.1
done

awk -v n="$lines" -v port="$port" -v out="$work/out" 'BEGIN {
    for (i = 1; i <= n; i++) printf "/u=http://127.0.0.1:%d/hang/%d.html /i=%s/%d.png\n", port, i, out, i
}' >"$work/list.txt"

"$pixcli" "/l=$work/list.txt" /j=2 "/cdp=http://127.0.0.1:$cdp_port" >"$work/report.jsonl" 2>"$work/err.txt" &
pixcli_pid=$!
# The first two pages never answer, so three seconds in both are loading.
sleep 3
kill -STOP "$browser_pid"
frozen=$(date +%s%N)
status=0
wait "$pixcli_pid" || status=$?
ended=$(date +%s%N)

text="The browser at http://127.0.0.1:$cdp_port stopped answering."
named=$(grep -cF "\"error\":\"$text\"" "$work/report.jsonl" || true)
echo "$lines lines at /j=2 on a browser frozen while two pages load"
echo "from the freeze to the end: $(( (ended - frozen) / 1000000 )) ms; exit code $status"
echo "lines reported naming the browser: $named of $lines"
