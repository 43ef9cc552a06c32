#!/usr/bin/env bash
# Times Pixcli against a bare chromium-headless-shell --screenshot and a small
# Playwright script on the same local pages, and prints the ratios.
# Usage: bench/pixcli_vs_peers.sh [runs]   (default 5 runs of each; the median counts)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
runs="${1:-5}"
pixcli="$(release_pixcli)"
build release
[ -d "$root/bench/node_modules/playwright-core" ] || npm install --prefix "$root/bench" --no-audit --no-fund >&2

shell=/usr/lib/chromium/chromium-headless-shell
serve "$root/bench/pages" screen.html

sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)

# median_ms CMD... : runs the command $runs times and prints the median wall time in ms.
median_ms() {
    local times=()
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
        end=$(date +%s%N)
        times+=($(( (end - start) / 1000000 )))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
median_ms_once() { runs=1 median_ms "$@"; }

url_screen="http://127.0.0.1:$port/screen.html"
url_tall="http://127.0.0.1:$port/tall.html"

# The viewport capture against the bare screenshot in interleaved pairs, as
# the machine's load drifts: the ratio is the median of the pairs' ratios.
view_ratios=() pix_views=() bare_views=()
for _ in $(seq "$runs"); do
    pix=$(median_ms_once "$pixcli" "/u=$url_screen" "/i=$work/p.png" /iw=1920 /ih=1080)
    bare=$(median_ms_once "$shell" "${sandbox[@]}" --disable-gpu --no-first-run --disable-background-networking \
        --disable-component-update --disable-sync --hide-scrollbars --window-size=1920,1080 \
        "--screenshot=$work/c.png" "$url_screen")
    pix_views+=("$pix") bare_views+=("$bare") view_ratios+=("$(ratio "$pix" "$bare")")
done
pw_view=$(median_ms node "$root/bench/playwright_capture.js" "$url_screen" "$work/w.png" viewport)

pix_full=$(median_ms "$pixcli" "/u=$url_screen" "/i=$work/pf.png")
pw_full=$(median_ms node "$root/bench/playwright_capture.js" "$url_screen" "$work/wf.png" full)
# The long page in interleaved pairs, as the machine's load drifts; and the
# engine's own share of a capture of it, which no work of ours can shorten:
# its start until a page is ready for the address, and the time spent
# waiting for its tiles.
tall_ratios=() pix_talls=() pw_talls=() engine_talls=() ready_talls=() floor_ratios=()
for _ in $(seq "$runs"); do
    start=$(date +%s%N); "$pixcli" "/u=$url_tall" "/i=$work/pt.png" >/dev/null 2>&1 || { echo "Pixcli failed" >&2; exit 1; }
    pix=$(( ($(date +%s%N) - start) / 1000000 ))
    start=$(date +%s%N); node "$root/bench/playwright_capture.js" "$url_tall" "$work/wt.png" full >/dev/null 2>&1 \
        || { echo "Playwright failed" >&2; exit 1; }
    pw=$(( ($(date +%s%N) - start) / 1000000 ))
    pix_talls+=("$pix") pw_talls+=("$pw") tall_ratios+=("$(ratio "$pix" "$pw")")
    share=$("$root/build/release/bench/render/pix_render_bench" "$url_tall" 0 0)
    engine=$(sed -E 's/.*engine ([0-9]+) ms.*/\1/' <<<"$share") ready=$(sed -E 's/.*ready ([0-9]+) ms.*/\1/' <<<"$share")
    engine_talls+=("$engine") ready_talls+=("$ready") floor_ratios+=("$(ratio $((engine + ready)) "$pw")")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
pix_view=$(median "${pix_views[@]}") bare_view=$(median "${bare_views[@]}") view_ratio=$(median "${view_ratios[@]}")
pix_tall=$(median "${pix_talls[@]}") pw_tall=$(median "${pw_talls[@]}")
tall_ratio=$(median "${tall_ratios[@]}") engine_tall=$(median "${engine_talls[@]}")
ready_tall=$(median "${ready_talls[@]}") floor_ratio=$(median "${floor_ratios[@]}")

echo "median of $runs runs, milliseconds (PNG output)"
printf '%-34s %8s %8s %8s %s\n' case Pixcli bare Playwright ratio
printf '%-34s %8s %8s %8s %s\n' "viewport 1920x1080" "$pix_view" "$bare_view" "$pw_view" \
    "Pixcli/bare $view_ratio, median of $runs interleaved pairs (goal <= 0.80)"
printf '%-34s %8s %8s %8s %s\n' "full page (1 screen)" "$pix_full" - "$pw_full" \
    "Pixcli/Playwright $(ratio "$pix_full" "$pw_full") (goal <= 0.75)"
printf '%-34s %8s %8s %8s %s\n' "full page 1920x40000" "$pix_tall" - "$pw_tall" \
    "Pixcli/Playwright $tall_ratio, median of $runs interleaved pairs (goal <= 0.62)"
echo "engine's share of the 1920x40000 page: $engine_tall ms waiting for its tiles," \
     "$(ratio "$engine_tall" "$pix_tall") of Pixcli's run"
echo "with its start until a page was ready ($ready_tall ms): Playwright x $floor_ratio," \
     "the least any run on this engine can take"
