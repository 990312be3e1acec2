#!/bin/sh
# Runs one build's tests with ctest and keeps all it says in BUILD/ctest.log;
# shows only the failing tests, their output in full, then each reason for
# which tests were skipped, then one line: "WORD: N passed, N failed, N skipped".
# The exit status is ctest's.
# usage: runtests.sh BUILD WORD JOBS [CTEST-ARGUMENTS...]
set -u
build=$1
word=$2
jobs=$3
shift 3
log=$build/ctest.log
echo "Testing $build, $jobs at a time (log: $log)"
rm -f "$build/ctest.status"
# ctest's own lines for tests that passed or were skipped, and its closing
# lines, stay in the log; the rest is shown as it comes.
{ (cd "$build" && ctest --output-on-failure --no-tests=error --timeout 600 -j "$jobs" "$@" 2>&1); echo $? > "$build/ctest.status"; } |
  tee "$log" | awk '
    /^Test project / || /^ *Start +[0-9]+: / || /^Total Test time/ || /^[0-9]+% tests passed, / { dropped = 1; next }
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / && (/ Passed +[0-9.]+ sec$/ || /\*\*\*Skipped +[0-9.]+ sec$/) { dropped = 1; next }
    /^The following tests did not run:/ { notrun = 1; dropped = 1; next }
    notrun && /^\t/ { dropped = 1; next }
    { notrun = 0 }
    /^$/ && (dropped || blank) { next }
    { print; fflush(); dropped = 0; blank = ($0 == "") }'
status=$(cat "$build/ctest.status" 2>/dev/null || echo 1)
rm -f "$build/ctest.status"

# The reason each skipped test gave (the line after GoogleTest's "Skipped"),
# grouped: one line a reason, the tests named as a shell's braces would,
# Suite/Test.Name/{one,two}.
awk '
  FNR == NR {
    if ($0 ~ /^ *[0-9]+\/[0-9]+ Testing: /) { name = $0; sub(/^ *[0-9]+\/[0-9]+ Testing: /, "", name); sub(/  # .*/, "", name) }
    else if ($0 ~ /: Skipped$/ && getline line > 0) { reason[name] = line }
    next
  }
  /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / && (/\*\*\*Skipped +[0-9.]+ sec$/ || /Not Run \(Disabled\)/) {
    name = $0; sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", name); sub(/  # .*/, "", name); sub(/ \.+.*$/, "", name)
    why = (name in reason) ? reason[name] : "(no reason given)"
    if (!(why in count)) { order[++reasons] = why }
    names[why, ++count[why]] = name
  }
  END {
    for (r = 1; r <= reasons; ++r) {
      why = order[r]; n = count[why]
      # By name, not by when each ended: tests run several at a time.
      for (i = 2; i <= n; ++i) {
        for (j = i; j > 1 && names[why, j - 1] > names[why, j]; --j) {
          t = names[why, j]; names[why, j] = names[why, j - 1]; names[why, j - 1] = t
        }
      }
      shared = names[why, 1]
      for (i = 2; i <= n; ++i) {
        while (shared != "" && index(names[why, i], shared) != 1) { shared = substr(shared, 1, length(shared) - 1) }
      }
      if (n == 1) { printf "skipped: %s: %s\n", shared, why; continue }
      while (shared != "" && substr(shared, length(shared)) !~ /[\/.]/) { shared = substr(shared, 1, length(shared) - 1) }
      list = substr(names[why, 1], length(shared) + 1)
      for (i = 2; i <= n; ++i) { list = list "," substr(names[why, i], length(shared) + 1) }
      printf "skipped %d: %s{%s}: %s\n", n, shared, list, why
    }
  }' "$build/Testing/Temporary/LastTest.log" "$log" 2>/dev/null

awk -v word="$word" '
  /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
    if (/ Passed +[0-9.]+ sec$/) { ++passed } else if (/\*\*\*Skipped +[0-9.]+ sec$/ || /Not Run \(Disabled\)/) { ++skipped } else { ++failed }
  }
  END { printf "%s: %d passed, %d failed, %d skipped\n", word, passed, failed, skipped }' "$log"
exit "$status"
