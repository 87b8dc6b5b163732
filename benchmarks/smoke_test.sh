#!/usr/bin/env bash
# The benchmark's smoke run in the test run: each in-process measurement once and as short as it
# goes, and the loading table for one small file, so that none of them rots. It checks that
# each runs and prints its table; it looks at no figure. Usage: smoke_test.sh BIN_DIR
set -euo pipefail
benchmarks=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$benchmarks/../scripts/wine-environment.sh"
cd "$1"

expect() {
  local pattern=$1 output=$2
  printf '%s\n' "$output"
  grep -q -E "$pattern" <<<"$output" || { echo "FAILED: no line matching '$pattern'" >&2; exit 1; }
}

expect '^replay / clear +[0-9.]+ +[0-9.]+ +[0-9.]+' "$(timeout 120 wine FrameLoopBenchmark.exe frames 1 0.05)"
expect '^total: [0-9.]+ ms' "$(timeout 120 wine FrameLoopBenchmark.exe start-up-split)"
expect '^ +[0-9.]+ +[0-9]+ +[0-9.]+ \(' "$(timeout 120 python3 "$benchmarks/measure_processes.py" scale . 1 0.25)"
