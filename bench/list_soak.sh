#!/usr/bin/env bash
# A long list on one Pixcli, as a nightly job would run it: LINES lines
# (1000 unless given) at /j=2 over local pages of the list benchmark (small
# ones and, every twentieth, a long one), with pages that answer 404 and
# pages that never answer (given up after their own /ti=5) mixed in.
# Prints, at each hundredth page, pages per minute so far, Pixcli's resident
# memory and open descriptors and the peak memory of its whole process tree
# (Pixcli and its engine); then the totals, and whether every line was
# reported once with the outcome its kind expects.
# Usage: bench/list_soak.sh [LINES]
#   PIXCLI=path runs that Pixcli instead of building the release one.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
lines="${1:-1000}"
pixcli="$(release_pixcli)"
here="$root/bench/list"

python3 "$here/make_pages.py" "$work/pages" 100
serve "$work/pages" page001.html python3 "$here/soak_server.py"

# Every tenth line (from the fourth) a missing page, every twenty-fifth
# (from the eighth) a page that never answers; the rest cycle through the
# hundred pages.
mkdir -p "$work/out"
awk -v n="$lines" -v port="$port" -v out="$work/out" 'BEGIN {
    for (i = 1; i <= n; i++) {
        if (i % 25 == 8)      printf "/u=http://127.0.0.1:%d/hang/%d.html /i=%s/%d.png /ti=5\n", port, i, out, i
        else if (i % 10 == 4) printf "/u=http://127.0.0.1:%d/missing-%d.html /i=%s/%d.png\n", port, i, out, i
        else                  printf "/u=http://127.0.0.1:%d/page%03d.html /i=%s/%d.png\n", port, (i - 1) % 100 + 1, out, i
    }
}' >"$work/list.txt"

echo "$lines lines at /j=2: $(grep -c /hang/ "$work/list.txt") never answer, $(grep -c /missing- "$work/list.txt") answer 404"
status=0
summary="$(python3 "$here/soak_monitor.py" "$work/report.jsonl" "$pixcli" "/l=$work/list.txt" /j=2 /ti=60 \
           | tee /dev/stderr | grep '^SUMMARY')" || status=$?
read -r _ reported seconds peak <<<"$summary"
echo "pages per minute: $(awk -v p="$reported" -v s="$seconds" 'BEGIN { printf "%.1f", p * 60 / s }')" \
     "($reported pages in $seconds s); peak memory of the process tree: $peak MB; exit code $status"

# Every line reported once; captured, failed (404 or time limit) as its kind says.
python3 - "$work/report.jsonl" "$lines" <<'PY'
import json, sys
reports = [json.loads(line) for line in open(sys.argv[1])]
lines = int(sys.argv[2])
by_line = {r["line"]: r for r in reports}
wrong = []
for i in range(1, lines + 1):
    r = by_line.get(i)
    want = "failed" if i % 25 == 8 or i % 10 == 4 else "captured"
    if r is None or r["outcome"] != want:
        wrong.append((i, r and r["outcome"], r and r["error"]))
print(f"reports: {len(reports)} for {lines} lines; {len(wrong)} not as expected")
for item in wrong[:10]:
    print("  line %s: %s %s" % item)
sys.exit(1 if wrong or len(reports) != lines else 0)
PY
