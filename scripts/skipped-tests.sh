#!/usr/bin/env bash
# skipped-tests.sh BUILD_DIR: after a ctest run there, names every test that
# skipped itself (GTEST_SKIP, reported by ctest as skipped) with the reason it
# gave, so that a machine without what a test needs says so in the summary.
set -euo pipefail
log="${1:?usage: skipped-tests.sh BUILD_DIR}/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
awk '
    /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); name = $0; reason = ""; next }
    /: Skipped$/ { want = 1; next }
    want { reason = $0; want = 0; next }
    /^\[  SKIPPED \] / && name != "" { if (!(name in seen)) { seen[name] = 1; order[++n] = name; why[name] = reason } }
    END {
        if (n == 0) exit
        print "Skipped, and why:"
        for (i = 1; i <= n; ++i) print "  " order[i] ": " (why[order[i]] == "" ? "(no reason given)" : why[order[i]])
    }
' "$log"
