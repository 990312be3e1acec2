#!/bin/sh
# Runs every fuzz target at once for SECONDS seconds each, from a copy of
# its seed corpus; key recovery on inputs of up to 2 KiB, which reach every
# stage and keep runs short. A crash fails the run and prints the
# reproducing input.
# usage: run.sh BUILD SECONDS TARGET...
set -eu
build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$build/tmp"
for t in "$@"; do
  rm -rf "$build/corpus-$t" "$build/crash-$t"
  mkdir -p "$build/corpus-$t" "$build/crash-$t"
  cp "$here/corpus/$t"/* "$build/corpus-$t/"
  echo "fuzzing $t for $seconds s"
  limit=$([ "$t" = crack ] && echo -max_len=2048 || true)
  # shellcheck disable=SC2086
  (TMPDIR=$(cd "$build/tmp" && pwd) "$build/tests/fuzz/${t}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
    $limit -artifact_prefix="$build/crash-$t/" "$build/corpus-$t" > "$build/fuzz-$t.log" 2>&1
   echo $? > "$build/fuzz-$t.status") &
done
wait
failed=0
for t in "$@"; do
  if [ "$(cat "$build/fuzz-$t.status")" != 0 ]; then
    echo "fuzzing $t failed:"
    tail -50 "$build/fuzz-$t.log"
    for f in "$build/crash-$t"/*; do
      [ -e "$f" ] && { echo "reproducer $f:"; xxd "$f"; }
    done
    failed=1
  else
    echo "$t: $(grep -E 'stat::number_of_executed_units' "$build/fuzz-$t.log"); corpus: $(ls "$build/corpus-$t" | wc -l) inputs"
  fi
done
exit $failed
