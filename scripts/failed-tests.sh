#!/usr/bin/env bash
# Prints, for each test that failed in a ctest log written with
# --output-on-failure, its result line and the lines of its output that say
# why (assertions, their values, aborts, the client's own failure lines), at
# most a few each, so a log whose middle is cut still ends with the reasons.
# Usage: scripts/failed-tests.sh ctest-output.log
set -euo pipefail
log="${1:?a ctest log}"
[ -f "$log" ] || exit 0
awk '
  function flush() { if (name != "") { print "== " name; for (i = 0; i < n; i++) print "   " kept[i]; } name = ""; n = 0 }
  /^[0-9]+\/[0-9]+ Test +#[0-9]+: / {
    flush()
    if ($0 ~ /\*\*\*(Failed|Exception|Timeout)|Subprocess aborted|SEGFAULT|Child aborted|Not Run/) {
      line = $0; gsub(/ *\.\.\.+ */, " ", line); name = line
    }
    next
  }
  /^ +Start +[0-9]+: / { flush(); next }
  /^The following tests FAILED:/ { flush(); exit }
  name != "" && n < 14 && /Failure|FAILED|what\(\)|terminate|Expected|Which is|Value of|Actual|[Ee]rror|ERROR|abort|Assertion|runtime error|Sanitizer|differ/ {
    kept[n++] = substr($0, 1, 300)
  }
  END { flush() }
' "$log"
