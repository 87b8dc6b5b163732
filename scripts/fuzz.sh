#!/usr/bin/env bash
# Builds the fuzz targets of the program's file checks, the .mesh writer and reader and the
# preview's rasteriser (tests/fuzz, clang 14 with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build/fuzz, then either replays their
# committed corpus (what scripts/test.sh runs) or fuzzes one target for a given time.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

KRV_FUZZ_BUILD="$KRV_ROOT/build/fuzz"

krv_fuzz_usage() {
  cat <<'EOF'
usage: scripts/fuzz.sh replay
       scripts/fuzz.sh TARGET SECONDS [--merge] [LIBFUZZER_OPTION...]
  replay    build the fuzz targets and run their committed corpus and data/ once
  TARGET    mesh_file (the .mesh check), effect_file (the effect-file parse), mesh_round_trip
            (the .mesh writer and reader), effect_round_trip (the effect file's writer and reader
            against the parse) or preview_rasteriser (the preview's rasteriser)
  SECONDS   how long to fuzz, in a scratch corpus seeded with the committed one and data/
  --merge   afterwards, add the scratch inputs that reach new coverage to the committed corpus
  LIBFUZZER_OPTION  passed on, e.g. -max_len=512 (default 4096) or -seed=1
  -h, --help        print this and exit
EOF
}

krv_fuzz_misuse() {
  krv_usage_error "scripts/fuzz.sh replay | TARGET SECONDS [--merge] [LIBFUZZER_OPTION...]" "$1"
}

krv_build_fuzz_targets() {
  krv_step "Building the fuzz targets (clang 14, AddressSanitizer, UndefinedBehaviorSanitizer)"
  cmake -G Ninja -S "$KRV_ROOT/tests/fuzz" -B "$KRV_FUZZ_BUILD" -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null ||
    krv_fail "configuring the fuzz targets"
  cmake --build "$KRV_FUZZ_BUILD" -j "$(nproc)" || krv_fail "building the fuzz targets"
}

# The sanitizers' reports name source lines, and an undefined-behaviour report shows its stack.
export ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-/usr/lib/llvm-14/bin/llvm-symbolizer}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

krv_replay_fuzz_corpus() {
  krv_step "Replaying the fuzz targets' corpus"
  ctest --test-dir "$KRV_FUZZ_BUILD" --output-on-failure -j "$(nproc)" || krv_fail "a fuzz target's corpus replay"
}

# Prints what one libFuzzer run did, from the log of its output.
krv_print_fuzz_summary() {
  local target=$1 log=$2
  local executions seconds per_second edges done_line
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  seconds=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
  per_second=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  edges=$(sed -n 's/^INFO: Loaded 1 modules *(\([0-9]*\) inline 8-bit counters).*/\1/p' "$log")
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1)
  printf '\n%s: %s executions in %s s (%s per second)\n' "$target" "$executions" "$seconds" "$per_second"
  # The DONE line reads "#N DONE cov: E ft: F corp: C/SIZE lim: L exec/s: R rss: M".
  awk -v edges="$edges" '{ for (i = 1; i < NF; ++i) value[$i] = $(i + 1) }
       END { split(value["corp:"], corpus, "/")
             printf "coverage: %s of %s instrumented edges (cov), %s features (ft); corpus: %s inputs, %s\n",
                    value["cov:"], edges, value["ft:"], corpus[1], corpus[2] }' <<<"$done_line"
}

krv_fuzz() {
  local target=$1 seconds=$2 merge=$3
  shift 3
  local binary="$KRV_FUZZ_BUILD/fuzz_$target"
  local corpus="$KRV_ROOT/tests/fuzz/corpus/$target"
  local scratch="$KRV_FUZZ_BUILD/scratch/$target"
  local findings="$KRV_FUZZ_BUILD/findings/$target"
  local log="$KRV_FUZZ_BUILD/fuzz_$target.log"
  rm -rf "$scratch"
  mkdir -p "$scratch" "$findings"

  krv_step "Fuzzing $target for $seconds s (scratch corpus $scratch)"
  # The per-input NEW and REDUCE lines and the closing dictionary stay in the log only.
  local status=0
  timeout "$((seconds + 120))" "$binary" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$@" "$scratch" "$corpus" "$KRV_ROOT/data" 2>&1 |
    tee "$log" |
    { grep --line-buffered -v -i -E '^#[0-9]+[[:space:]]+(NEW|REDUCE)|^[[:space:]]+NEW_FUNC|# Uses: |recommended dictionary' || true; } ||
    status=$?
  if [ "$status" -ne 0 ]; then
    local finding
    finding=$(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1)
    [ -n "$finding" ] || krv_fail "fuzz_$target stopped with status $status (log: $log)"
    krv_fail "fuzz_$target found an input that breaks the check: $finding
replay it with: $binary $finding (log: $log)"
  fi
  krv_print_fuzz_summary "$target" "$log"

  if [ "$merge" = 1 ]; then
    krv_step "Merging the new inputs into $corpus"
    local before after
    before=$(find "$corpus" -type f | wc -l)
    "$binary" -merge=1 -max_len=4096 "$@" "$corpus" "$scratch" >>"$log" 2>&1 ||
      krv_fail "merging into the committed corpus (log: $log)"
    after=$(find "$corpus" -type f | wc -l)
    echo "$((after - before)) inputs added; the corpus holds $after, $(find "$corpus" -type f -exec cat {} + | wc -c) bytes"
  fi
}

case "${1:-}" in
  -h | --help)
    krv_fuzz_usage
    exit 0
    ;;
  replay)
    [ $# -eq 1 ] || krv_fuzz_misuse "unexpected argument: $2"
    krv_build_fuzz_targets
    krv_replay_fuzz_corpus
    ;;
  mesh_file | effect_file | mesh_round_trip | effect_round_trip | preview_rasteriser)
    [ $# -ge 2 ] || krv_fuzz_misuse "$1 needs the SECONDS to fuzz for"
    [[ "$2" =~ ^[1-9][0-9]*$ ]] || krv_fuzz_misuse "SECONDS must be a whole number of seconds above 0: $2"
    target=$1
    seconds=$2
    shift 2
    merge=0
    if [ "${1:-}" = --merge ]; then
      merge=1
      shift
    fi
    # libFuzzer's own options take one dash; one with two is a mistake libFuzzer only warns about.
    for option in "$@"; do
      [[ "$option" != --* ]] || krv_fuzz_misuse "unknown option: $option"
    done
    krv_build_fuzz_targets
    krv_fuzz "$target" "$seconds" "$merge" "$@"
    ;;
  "") krv_fuzz_misuse "no command: replay or a target (--help lists them)" ;;
  -*) krv_fuzz_misuse "unknown option: $1" ;;
  *) krv_fuzz_misuse "unknown target: $1 (--help lists the targets)" ;;
esac
