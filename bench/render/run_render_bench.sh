#!/usr/bin/env bash
# Page-rendering benchmark: start-to-bitmap time against the engine's own
# command-line screenshot, and peak memory of a 1920 x 40000 full-page capture.
# Run from anywhere: bench/render/run_render_bench.sh  (RUNS=n to change the count)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
"$root/scripts/build.sh" release
bench="$root/build/release/bench/render/pix_render_bench"
engine=/usr/lib/chromium/chromium-headless-shell
runs="${RUNS:-7}"

# The pages, served from 127.0.0.1 by Python's own HTTP server.
mkdir -p "$work/site"
cp "$root/samples/"* "$work/site/"
python3 - "$work/site" <<'PY'
import sys, os
site = sys.argv[1]
bands = ''.join(f"<div style='height:1000px;background:hsl({i*37%360},70%,{40+i%3*10}%)'>"
                f"<h2 style='margin:0;font:32px sans-serif'>Band {i}</h2></div>" for i in range(40))
open(os.path.join(site, 'tall.html'), 'w').write(
    "<!doctype html><body style='margin:0;width:1920px'>" + bands + "</body>")
PY
serve "$work/site" welcome.html

sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
now_ms() { date +%s%3N; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

page="http://127.0.0.1:$port/welcome.html"
: >"$work/ours"; : >"$work/theirs"
for i in $(seq "$runs"); do
    start=$(now_ms); "$bench" "$page" 1280 1024 >/dev/null; echo $(( $(now_ms) - start )) >>"$work/ours"
    start=$(now_ms)
    "$engine" "${sandbox[@]}" --headless --hide-scrollbars --disable-gpu --no-first-run \
        --user-data-dir="$work/profile-$i" --window-size=1280,1024 --screenshot="$work/shot.png" "$page" \
        >/dev/null 2>&1
    echo $(( $(now_ms) - start )) >>"$work/theirs"
done
ours=$(median <"$work/ours"); theirs=$(median <"$work/theirs")
echo "viewport 1280x1024, median of $runs runs, whole process each:"
echo "  pix_render_bench         ${ours} ms"
echo "  chromium --screenshot    ${theirs} ms"
awk -v o="$ours" -v t="$theirs" 'BEGIN {printf "  ratio ours/theirs        %.3f (goal <= 1.05)\n", o / t}'

echo "full page 1920x40000:"
line="$("$bench" "http://127.0.0.1:$port/tall.html" 0 0)"
echo "  $line"
peak=$(echo "$line" | sed -E 's/.*peak ([0-9.]+) MB.*/\1/')
awk -v p="$peak" 'BEGIN {b = 1920 * 40000 * 2 / 1048576; printf "  16-bit bitmap %.1f MB; peak - bitmap = %.1f MB (goal <= 128)\n", b, p - b}'

echo "full page 1920x40000, true colour (/tc):"
line="$("$bench" "http://127.0.0.1:$port/tall.html" 0 0 tc)"
echo "  $line"
peak=$(echo "$line" | sed -E 's/.*peak ([0-9.]+) MB.*/\1/')
awk -v p="$peak" 'BEGIN {b = 1920 * 40000 * 3 / 1048576; printf "  24-bit bitmap %.1f MB; peak - bitmap = %.1f MB (goal <= 128)\n", b, p - b}'
