#!/usr/bin/env bash
# preparation_cost.sh OLD NEW [PAIRS]: what preparing the page costs when no
# option steers it. Runs two Pixcli builds side by side on the bench pages, in
# alternating pairs (old first, then new first, and so on, so that a machine
# growing busier or idler weighs on both alike), with no steering option, and
# prints each build's median, the ratio new/old and whether the pictures are
# the same bytes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
old="$1"
new="$2"
pairs="${3:-8}"
serve "$root/bench/pages" screen.html

# Milliseconds of one whole run, without a display, as a script runs it.
run_ms() {
    local start end
    start=$(date +%s%N)
    env -u DISPLAY -u WAYLAND_DISPLAY "$@" >/dev/null 2>&1 || echo "failed: $*" >&2
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-28s %10s %10s %7s  %-9s %s\n' "page" "old ms" "new ms" "ratio" "pictures" "pairs (old/new ms)"
for case in "screen.html /iw=1920 /ih=1080" "screen.html" "tall.html"; do
    read -r page options <<<"$case"
    old_ms=()
    new_ms=()
    for i in $(seq "$pairs"); do
        old_run=("$old" "/u=http://127.0.0.1:$port/$page" "/i=$work/old.png" $options)
        new_run=("$new" "/u=http://127.0.0.1:$port/$page" "/i=$work/new.png" $options)
        if ((i % 2)); then
            old_ms+=("$(run_ms "${old_run[@]}")")
            new_ms+=("$(run_ms "${new_run[@]}")")
        else
            new_ms+=("$(run_ms "${new_run[@]}")")
            old_ms+=("$(run_ms "${old_run[@]}")")
        fi
    done
    old_median=$(median "${old_ms[@]}")
    new_median=$(median "${new_ms[@]}")
    same=different
    cmp -s "$work/old.png" "$work/new.png" && same=same
    runs=""
    for i in "${!old_ms[@]}"; do runs+="${old_ms[$i]}/${new_ms[$i]} "; done
    printf '%-28s %10s %10s %7s  %-9s %s\n' "$page $options" "$old_median" "$new_median" \
        "$(awk -v n="$new_median" -v o="$old_median" 'BEGIN { printf "%.3f", n / o }')" "$same" "$runs"
done
