#!/usr/bin/env bash
# Runs every fuzz target for SECONDS (default 60) on a working corpus that
# starts from the seeds in fuzz/corpus/, and fails on the first finding.
#
#   fuzz/run.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=$1
seconds=${2:-60}
targets=()
for binary in "$build"/fuzz_*; do
  [ -x "$binary" ] && [ -f "$binary" ] && targets+=("${binary##*/fuzz_}")
done
mkdir -p "$build/artifacts"
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  mkdir -p "$corpus"
  log=$build/fuzz_$target.log
  if ! "$build/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$target-" \
      "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
    echo "fuzz_$target: FINDING (see $log)"
    tail -40 "$log"
    exit 1
  fi
  runs=$(awk '/stat::number_of_executed_units/ { print $2 }' "$log")
  coverage=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE)' "$log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+')
  printf '%-28s %10s executions  %s\n' "fuzz_$target" "$runs" "$coverage"
done
