#!/usr/bin/env bash
# Builds the program and its benchmark for 32-bit and 64-bit Windows, then measures under Wine
# on a private Xvfb and prints a table for each: the frame rates and the CPU time per frame of
# the program's own frame loop, of a minimal replay of its frame and of a clear-and-present
# loop, in turn; the same frame from the 64-bit build; start-up from spawning each program to
# its first presented frame, with and without a running Wine server, and the program's start-up
# step by step; loading large generated toruses; and, where perf works, where a frame's time
# goes (for which it builds krvmesh, a host tool, to count a frame's triangles). The load average
# is printed before and after, and with the frame table.
#
# The start-up without a Wine server waits for the server of the prefix (KRV_WINEPREFIX) to end
# by itself before each start: give the benchmark a prefix that nothing else uses.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"

usage() {
  cat <<'EOF'
usage: benchmarks/run.sh [ROUNDS] [SECONDS] [STARTS]

Builds the 32-bit and the 64-bit program and the benchmark, and measures under Wine on a private
Xvfb: the program's frame loop, a replay of its frame and a clear-and-present loop in turn, by
frame rate and by CPU time per frame; the same frame from the 64-bit build; start-up; loading
large meshes; and, where perf works, where a frame's time goes, with krvmesh (a host tool, built
into build/host-tools) counting a frame's triangles. The machine's load average is printed before
and after, and with the frame table. benchmarks/README.md explains the figures.

  ROUNDS       rounds of the three frame loops (30)
  SECONDS      seconds of each loop in a round (0.5)
  STARTS       starts of each program for the start-up tables (5)
  -h, --help   print this and exit

Environment:
  KRV_WINEPREFIX  the Wine prefix (default ~/.cache/krv1784/wineprefix); the start-up without a
                  Wine server waits for that prefix's server to end: give the benchmark its own
EOF
}

bad_usage() {
  printf 'benchmarks/run.sh: %s\nusage: benchmarks/run.sh [ROUNDS] [SECONDS] [STARTS] (--help says more)\n' "$1" >&2
  exit 2
}

positional=()
for argument in "$@"; do
  case "$argument" in
    -h | --help)
      usage
      exit 0
      ;;
    -?*) bad_usage "unknown option: $argument" ;;
    *) positional+=("$argument") ;;
  esac
done
[ "${#positional[@]}" -le 3 ] || bad_usage "unexpected argument: ${positional[3]}"
rounds=${positional[0]:-30}
seconds=${positional[1]:-0.5}
starts=${positional[2]:-5}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || bad_usage "ROUNDS=$rounds is not a whole number above 0"
[[ $seconds =~ ^[0-9]*[.]?[0-9]+$ && ! $seconds =~ ^[0.]+$ ]] ||
  bad_usage "SECONDS=$seconds is not a number of seconds above 0"
[[ $starts =~ ^[1-9][0-9]*$ ]] || bad_usage "STARTS=$starts is not a whole number above 0"
benchmarks="$KRV_ROOT/benchmarks"
bin32="$KRV_ROOT/build/mingw-i686/bin"
bin64="$KRV_ROOT/build/mingw-x86_64/bin"

# Each long step runs in a session and process group of its own, waited for in the background:
# a signal then reaches the script at once (bash runs no trap while a foreground command runs),
# and the script ends the step whole, its Wine programs included. Ctrl+C reaches only the script,
# which passes it on.
step_group=""
run_step() {
  # NOTE: a background job of a script without job control is never a process group leader, so
  # setsid makes the session itself, without a fork: $! is the group's id.
  setsid "$@" &
  step_group=$!
  local code=0
  wait "$step_group" || code=$?
  step_group=""
  return "$code"
}
end_on_signal() {
  if [ -n "$step_group" ]; then
    kill -TERM -- "-$step_group" 2>/dev/null || true
    wait "$step_group" 2>/dev/null || true
  fi
  exit "$1"
}
trap 'end_on_signal 130' INT
trap 'end_on_signal 143' TERM

krv_install
for preset in mingw-i686 mingw-x86_64; do
  # krv_fail has named the failure. The inner shell expands $1 and $2, not this one.
  # shellcheck disable=SC2016
  run_step bash -c 'source "$1/scripts/common.sh" && krv_build "$2"' build "$KRV_ROOT" "$preset" || exit 1
done
# The profile counts a frame's triangles with krvmesh, which reads the meshes as the tools do.
profiling=0
if perf stat -e task-clock true >/dev/null 2>&1; then
  profiling=1
  krvmesh="$KRV_ROOT/build/host-tools/krvmesh/krvmesh"
  krv_step "Building krvmesh for the profile (build/host-tools)"
  # shellcheck disable=SC2016
  run_step bash -c 'cmake -S "$1/tools" -B "$1/build/host-tools" >/dev/null &&
    cmake --build "$1/build/host-tools" --target krvmesh -j "$(nproc)"' build "$KRV_ROOT" ||
    krv_fail "building krvmesh in build/host-tools"
fi
krv_prepare_wine_prefix || krv_fail "preparing the Wine prefix"
trap 'krv_stop_xvfb; timeout 60 wineserver -w 2>/dev/null || true' EXIT
krv_start_xvfb

krv_step "The machine"
echo "$(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores; load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
echo "$(wine --version); Mesa $(dpkg-query -W -f '${Version}' libgl1-mesa-dri:i386) (llvmpipe) for 32-bit," \
  "$(dpkg-query -W -f '${Version}' libgl1-mesa-dri:amd64 2>/dev/null || echo 'none') for 64-bit"

measure="$benchmarks/measure_processes.py"
krv_step "Frame rates and CPU time per frame in one process: $rounds rounds of $seconds s per loop"
run_step python3 "$measure" frames "$bin32" "$rounds" "$seconds" || krv_fail "the frame-rate run failed"

krv_step "The same frame from the 64-bit build"
run_step python3 "$measure" builds "$bin32" "$bin64" 5 "$seconds" || krv_fail "the 64-bit comparison failed"

krv_step "Start-up: $starts starts of each program"
run_step python3 "$measure" start-up "$bin32" "$starts" || krv_fail "the start-up run failed"

krv_step "Loading large meshes"
run_step python3 "$measure" scale "$bin32" 3 4 16 64 || krv_fail "the loading run failed"

krv_step "Where a frame's time goes"
if [ "$profiling" -eq 1 ]; then
  run_step python3 "$benchmarks/profile_frame.py" "$bin32" 10 --krvmesh "$krvmesh" || krv_fail "the profile failed"
else
  echo "perf is missing or not allowed here (perf_event_paranoid); the profile is left out"
fi

krv_step "The machine at the end"
echo "load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
