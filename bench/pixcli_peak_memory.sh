#!/usr/bin/env bash
# Peak resident memory of Pixcli's own process for a 1920 x 40000 full page,
# in every image format, with and without /tc, and with a thumbnail and a
# crop; against the goal: the page bitmap plus 64 MiB.
# Usage: bench/pixcli_peak_memory.sh [PIXCLI]   (the release build when not given)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
pixcli="$(PIXCLI="${1:-}" release_pixcli)"
serve "$root/bench/pages" tall.html
url="http://127.0.0.1:$port/tall.html"

echo "Pixcli's own peak resident memory, 1920 x 40000 full page ($pixcli)"
printf '%-28s %9s %9s %9s  %s\n' case "peak MiB" "bitmap" "over" "goal: over <= 64 MiB"
worst=0
measure() {
    local name="$1" bytes_per_pixel="$2"
    shift 2
    local result peak code
    result="$(/usr/bin/python3 "$root/bench/memory/peak_rss.py" "$pixcli" "/u=$url" "$@")"
    peak="${result% *}"
    code="${result#* }"
    awk -v n="$name" -v p="$peak" -v b="$bytes_per_pixel" -v c="$code" 'BEGIN {
        bitmap = 1920 * 40000 * b / 1048576; over = p / 1024 - bitmap
        printf "%-28s %9.1f %9.1f %9.1f  %s%s\n", n, p / 1024, bitmap, over, over <= 64 ? "ok" : "OVER",
            c == 0 ? "" : "  (exit code " c ")" }'
    rm -f "$work"/out.* "$work"/thumb.*
}

for tc in "" /tc; do
    bpp=2
    [ -n "$tc" ] && bpp=3
    for ext in bmp jpg png gif emf; do
        measure "$ext${tc:+ $tc}" "$bpp" "/i=$work/out.$ext" $tc
    done
    # A Windows metafile holds at most 32767 rows: the page is cropped to them.
    measure "wmf /cf=32767${tc:+ $tc}" "$bpp" "/i=$work/out.wmf" /cf=32767 $tc
    measure "png /cf=20000${tc:+ $tc}" "$bpp" "/i=$work/out.png" /cf=20000 $tc
    measure "bmp + thumbnail${tc:+ $tc}" "$bpp" "/i=$work/out.bmp" "/t=$work/thumb.png" /w=200 $tc
done
