#!/usr/bin/env bash
# Builds the program and its frame-loop benchmark, then runs both measurements under Wine on a
# private Xvfb and prints what they measured. Usage: benchmarks/run.sh [SECONDS] [STARTS]
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
seconds=${1:-5}
starts=${2:-5}

krv_install
krv_build mingw-i686
krv_prepare_wine_prefix || krv_fail "preparing the Wine prefix"
trap 'krv_stop_xvfb' EXIT
krv_start_xvfb
cd "$KRV_ROOT/build/mingw-i686/bin"

krv_step "Frame rate over $seconds seconds each"
timeout $((seconds * 2 + 60)) wine FrameLoopBenchmark.exe frames "$seconds" || krv_fail "the frame-rate run failed"

for which in program minimal; do
  krv_step "Start-up to the first presented frame: $which ($starts runs)"
  for _ in $(seq 1 "$starts"); do
    timeout 60 wine FrameLoopBenchmark.exe startup "$which" || krv_fail "the start-up run failed"
  done
done
wineserver -w
