#!/usr/bin/env bash
# Captures the same 100 local pages (small ones and, every twentieth, a long
# one) as full-page PNGs four ways, and prints pages per minute and the peak
# memory of each: Pixcli's list mode at /j=2 and /j=4 (one engine), xargs -P2
# of single Pixcli runs, and a Playwright script that keeps one browser with 2
# and 4 pages at once (each page in a fresh context, as the list mode does).
# Also the whole machine's busy CPU seconds per page while each way ran: on
# an otherwise idle machine, what a page costs, whatever the concurrency.
# And what the contact sheet costs: the list at /j=2 with /report, run
# alternately with the same list without it, REPORT_PAIRS pairs (3 unless
# given), compared by their median times. REPORT_ONLY=1 runs these pairs alone.
# Usage: bench/list_vs_peers.sh [PAGES]   (100 unless given)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
pages="${1:-100}"
build release
[ -n "${REPORT_ONLY:-}" ] || [ -d "$root/bench/node_modules/playwright-core" ] || npm install --prefix "$root/bench" --no-audit --no-fund >&2

pixcli="$root/build/release/cli/Pixcli"
here="$root/bench/list"

python3 "$here/make_pages.py" "$work/pages" "$pages"
serve "$work/pages" page001.html

# lists WAY: the page list of one way, its pictures in a folder of its own.
list_for() {
    mkdir -p "$work/out-$1"
    for file in "$work"/pages/*.html; do
        name="$(basename "$file" .html)"
        printf '%s %s\n' "http://127.0.0.1:$port/$name.html" "$work/out-$1/$name.png"
    done
}
pixcli_list_for() { list_for "$1" | awk '{ print "/u=" $1 " /i=" $2 }'; }

results=()
# measure NAME CMD... : runs one way, checks that every picture was made.
measure() {
    local name="$1"; shift
    local line seconds peak busy made
    line="$(python3 "$here/peak_memory.py" "$work/$name.stdout" "$@")" || { echo "$name failed" >&2; exit 1; }
    read -r seconds peak busy <<<"$line"
    made="$(find "$work/out-$name" -name '*.png' -size +0 | wc -l)"
    [ "$made" -eq "$pages" ] || { echo "$name made $made of $pages pictures" >&2; exit 1; }
    results+=("$name $seconds $peak $busy")
}

pixcli_list_for list-j2 >"$work/list-j2.txt"
pixcli_list_for list-j4 >"$work/list-j4.txt"
pixcli_list_for xargs-P2 >"$work/xargs-P2.txt"
pairs="${REPORT_PAIRS:-3}"
for pair in $(seq "$pairs"); do
    pixcli_list_for "plain-$pair" >"$work/plain-$pair.txt"
    pixcli_list_for "report-$pair" >"$work/report-$pair.txt"
done
list_for playwright-2 >"$work/playwright-2.txt"
list_for playwright-4 >"$work/playwright-4.txt"

peers=yes
[ -n "${REPORT_ONLY:-}" ] && peers=""
if [ -n "$peers" ]; then
    measure list-j2 "$pixcli" "/l=$work/list-j2.txt" /j=2
    measure list-j4 "$pixcli" "/l=$work/list-j4.txt" /j=4
    measure xargs-P2 sh -c "xargs -P2 -L1 '$pixcli' < '$work/xargs-P2.txt'"
    measure playwright-2 node "$root/bench/list/playwright_list.js" "$work/playwright-2.txt" 2
    measure playwright-4 node "$root/bench/list/playwright_list.js" "$work/playwright-4.txt" 4
fi
# Side by side: each pair runs the same list without and with the sheet.
for pair in $(seq "$pairs"); do
    measure "plain-$pair" "$pixcli" "/l=$work/plain-$pair.txt" /j=2
    measure "report-$pair" "$pixcli" "/l=$work/report-$pair.txt" /j=2 "/report=$work/out-report-$pair/sheet.html"
    [ -s "$work/out-report-$pair/sheet.html" ] || { echo "report-$pair wrote no sheet" >&2; exit 1; }
    previews="$(find "$work/out-report-$pair/sheet_files" -name '*.jpg' -size +0 | wc -l)"
    [ "$previews" -eq "$pages" ] || { echo "report-$pair made $previews of $pages previews" >&2; exit 1; }
done

echo "$pages pages, full-page PNG each"
printf '%-14s %9s %14s %15s %14s\n' way seconds "pages/minute" "peak memory MB" "CPU s/page"
declare -A ppm secs
for result in "${results[@]}"; do
    read -r name seconds peak busy <<<"$result"
    ppm[$name]="$(awk -v p="$pages" -v s="$seconds" 'BEGIN { printf "%.1f", p * 60 / s }')"
    secs[$name]="$seconds"
    perpage="$(awk -v p="$pages" -v b="$busy" 'BEGIN { printf "%.2f", b / p }')"
    printf '%-14s %9s %14s %15s %14s\n' "$name" "$seconds" "${ppm[$name]}" "$peak" "$perpage"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
if [ -n "$peers" ]; then
    echo "list /j=2: $(awk -v p="$pages" -v s="${secs[list-j2]}" 'BEGIN { printf "%.0f", s * 1000 / p }') ms a page"
    # Where a page's time goes, each page alone on one warm engine.
    split_urls=()
    for file in "$work"/pages/*.html; do split_urls+=("http://127.0.0.1:$port/$(basename "$file")"); done
    mkdir -p "$work/out-split"
    split="$("$root/build/release/bench/render/pix_page_split" "$work/out-split" "${split_urls[@]}" 2>/dev/null | tail -1)"
    echo "per-page split, ms (pages one after another, pix_page_split): ${split#mean }"
    echo "list /j=2 / xargs -P2:        $(ratio "${ppm[list-j2]}" "${ppm[xargs-P2]}") (goal >= 3)"
    echo "list /j=2 / Playwright at 2:  $(ratio "${ppm[list-j2]}" "${ppm[playwright-2]}") (goal >= 1.3)"
    echo "list /j=4 / Playwright at 4:  $(ratio "${ppm[list-j4]}" "${ppm[playwright-4]}")"
fi
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
plain_times=(); report_times=()
for pair in $(seq "$pairs"); do plain_times+=("${secs[plain-$pair]}"); report_times+=("${secs[report-$pair]}"); done
plain_median="$(median "${plain_times[@]}")"
report_median="$(median "${report_times[@]}")"
echo "list /j=2 with /report / without (median of $pairs pairs: $report_median s / $plain_median s): $(ratio "$report_median" "$plain_median") (goal <= 1.05)"
