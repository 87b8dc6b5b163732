#!/usr/bin/env bash
# The benchmark's smoke run in the test run: each in-process measurement once and as short as it
# goes, and the loading table for one small file, so that none of them rots. It checks that
# each runs and prints its table, every row of the frame table; it looks at no figure. Then
# run.sh's usage, which ends before anything is built.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: benchmarks/smoke_test.sh BIN_DIR

Runs the benchmark's frame loops once and as short as they go, the start-up split and the loading
table for one small file, under Wine on $DISPLAY, from BIN_DIR (the build's bin/, with
FrameLoopBenchmark.exe, KRV1784.exe and data/), and checks that each prints its table, never a
figure; then that benchmarks/run.sh answers --help and an unknown option. The test
benchmark_smoke runs it.

  -h, --help   print this and exit
EOF
}

bad_usage() {
  printf 'benchmarks/smoke_test.sh: %s\nusage: benchmarks/smoke_test.sh BIN_DIR (--help says more)\n' "$1" >&2
  exit 2
}

case "${1:-}" in
  -h | --help)
    usage
    exit 0
    ;;
  "") bad_usage "no BIN_DIR given" ;;
  -*) bad_usage "unknown option: $1" ;;
esac
[ $# -eq 1 ] || bad_usage "unexpected argument: $2"
[ -d "$1" ] || bad_usage "BIN_DIR $1 is not a folder"

benchmarks=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$benchmarks/../scripts/wine-environment.sh"
cd "$1"

expect() {
  local pattern=$1 output=$2
  grep -q -E "$pattern" <<<"${output//$'\r'/}" || { echo "FAILED: no line matching '$pattern'" >&2; exit 1; }
}

number='[0-9]+[.][0-9]+'
figures=" +$number +$number +$number\$"
frames=$(timeout 120 python3 "$benchmarks/measure_processes.py" frames . 1 0.05)
printf '%s\n' "$frames"
load="$number $number $number"
header="^Frame rates and CPU time per frame over 1 rounds of 0[.]05 s per loop .*, [1-9][0-9]* triangles a frame;"
expect "$header load average $load before the first round, $load after the last:\$" "$frames"
for row in "program frames per second" "replay frames per second" "clear frames per second" \
  "program / replay" "program / clear" "replay / clear" \
  "program CPU ms per frame" "replay CPU ms per frame" "clear CPU ms per frame" \
  "replay / program by CPU per frame" "clear / program by CPU per frame" "clear / replay by CPU per frame"; do
  expect "^$row$figures" "$frames"
done
# A difference of two CPU times: in a round this short their ticks can put it below 0.
expect "^program - clear CPU us per triangle( +-?$number){3}\$" "$frames"
expect "^CPU time of this process so far, all its threads: $number s\$" "$frames"
expect "^The same from outside, utime [+] stime of /proc/[0-9]+/stat: $number s\$" "$frames"

split=$(timeout 120 wine FrameLoopBenchmark.exe start-up-split)
printf '%s\n' "$split"
expect '^total: [0-9.]+ ms' "$split"
scale=$(timeout 120 python3 "$benchmarks/measure_processes.py" scale . 1 0.25)
printf '%s\n' "$scale"
expect '^ +[0-9.]+ +[0-9]+ +[0-9.]+ \(' "$scale"

usage=$(bash "$benchmarks/run.sh" --help)
expect '^usage: benchmarks/run.sh \[ROUNDS\] \[SECONDS\] \[STARTS\]$' "$usage"
code=0
misuse=$(bash "$benchmarks/run.sh" --frobnicate 2>&1) || code=$?
[ "$code" -eq 2 ] || { echo "FAILED: benchmarks/run.sh --frobnicate ended with $code, not 2" >&2; exit 1; }
expect '^benchmarks/run.sh: unknown option: --frobnicate$' "$misuse"
echo "The benchmark's measurements ran and printed their tables."
