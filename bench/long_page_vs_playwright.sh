#!/usr/bin/env bash
# A real long page: Python's general index (Debian python3-doc, about
# 1920 x 190000, laid out as the engine lays it out), served on 127.0.0.1.
# Times Pixcli against Playwright's full-page capture of it in alternating
# pairs on two cores, prints the engine's time per 1000 rows of the tiles at
# rows 40000, 100000 and 180000 of it, and checks that repeated runs give
# identical pictures.
# Usage: bench/long_page_vs_playwright.sh [PAIRS] [REPEATS]   (defaults 3 and 10)
#   CORES=10,11 to choose the two cores; PIXCLI=... to time another build.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
pairs="${1:-3}"
repeats="${2:-10}"
cores="${CORES:-10,11}"
docs=/usr/share/doc/python3.11/html
page=genindex-all.html

if [ ! -f "$docs/$page" ] && [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    apt-get install -y --no-install-recommends python3-doc >&2 || true
fi
if [ ! -f "$docs/$page" ]; then
    echo "skipped: $docs/$page is missing (install the Debian package python3-doc)" >&2
    exit 0
fi

pixcli="$(release_pixcli)"
bench="$root/build/release/bench/render/pix_render_bench"
[ -x "$bench" ] || { build bench >&2; bench="$root/build/bench/bench/render/pix_render_bench"; }
[ -d "$root/bench/node_modules/playwright-core" ] || npm install --prefix "$root/bench" --no-audit --no-fund >&2
serve "$docs" "$page"
url="http://127.0.0.1:$port/$page"

ms_of() {
    local start
    start=$(date +%s%N)
    taskset -c "$cores" "$@" >/dev/null 2>"$work/stderr" || { echo "failed: $*" >&2; cat "$work/stderr" >&2; exit 1; }
    echo $(( ($(date +%s%N) - start) / 1000000 ))
}
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

ours=() theirs=() ratios=()
for _ in $(seq "$pairs"); do
    pix=$(ms_of "$pixcli" "/u=$url" "/i=$work/pixcli.png")
    pw=$(ms_of node "$root/bench/playwright_capture.js" "$url" "$work/playwright.png" full)
    ours+=("$pix") theirs+=("$pw") ratios+=("$(ratio "$pix" "$pw")")
done
echo "$page, median of $pairs alternating pairs on cores $cores, milliseconds:"
echo "  Pixcli $(median "${ours[@]}")  Playwright $(median "${theirs[@]}")  Pixcli/Playwright $(median "${ratios[@]}") (goal <= 1.00)"

echo "the engine's time per tile:"
taskset -c "$cores" "$bench" "$url" 0 0 - 40000 100000 180000 | sed 's/^/  /'

first=""
same=0
for i in $(seq "$repeats"); do
    taskset -c "$cores" "$pixcli" "/u=$url" "/i=$work/repeat.png" >/dev/null 2>&1 || { echo "run $i failed" >&2; exit 1; }
    sum=$(sha256sum "$work/repeat.png" | cut -d' ' -f1)
    [ -n "$first" ] || first="$sum"
    [ "$sum" = "$first" ] && same=$((same + 1))
done
echo "$repeats runs: $same identical pictures (goal: all)"
