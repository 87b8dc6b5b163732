#!/usr/bin/env bash
# Builds the host tools (tools/, with the build machine's own compiler) and runs their tests:
# the content generators' unit tests and the check that data/ holds exactly what they make. Then
# builds them a second time with clang 14 under AddressSanitizer and UndefinedBehaviorSanitizer
# into build/host-tools-sanitised and runs the same tests there: any finding ends its test.
# With "regenerate" it first rewrites the content under data/ from the tools' parameters.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

KRV_SANITISED_HOST_TOOLS="$KRV_ROOT/build/host-tools-sanitised"

krv_host_tools_usage() {
  cat <<'EOF'
usage: scripts/host-tools.sh [regenerate] [--plain]

Builds the host tools (tools/, with the build machine's compiler) into build/host-tools and runs
their tests, then builds them again with clang 14 under AddressSanitizer and
UndefinedBehaviorSanitizer into build/host-tools-sanitised and runs the same tests there.

  regenerate   first rewrite the content under data/ from the tools' parameters
  --plain      only the build with the host compiler: no sanitised build and tests
  -h, --help   print this and exit
EOF
}

krv_build_host_tools() {
  krv_step "Building the host tools"
  cmake -S "$KRV_ROOT/tools" -B "$KRV_ROOT/build/host-tools" >/dev/null || krv_fail "configuring the host tools"
  cmake --build "$KRV_ROOT/build/host-tools" -j "$(nproc)" || krv_fail "building the host tools"
}

krv_test_host_tools() {
  krv_step "Running the host tools' tests"
  ctest --test-dir "$KRV_ROOT/build/host-tools" --output-on-failure -j "$(nproc)" || krv_fail "host tool tests failed"
}

# Every object of the tools and their tests, GoogleTest's included, carries the sanitizers'
# checks; a finding aborts the test that made it (no recovery).
krv_build_sanitised_host_tools() {
  krv_step "Building the host tools with clang 14, AddressSanitizer and UndefinedBehaviorSanitizer"
  local sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all"
  cmake -G Ninja -S "$KRV_ROOT/tools" -B "$KRV_SANITISED_HOST_TOOLS" -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS=$sanitizers -fno-omit-frame-pointer" \
    "-DCMAKE_EXE_LINKER_FLAGS=$sanitizers" >/dev/null || krv_fail "configuring the sanitised host tools"
  cmake --build "$KRV_SANITISED_HOST_TOOLS" -j "$(nproc)" || krv_fail "building the sanitised host tools"
}

krv_test_sanitised_host_tools() {
  krv_step "Running the host tools' tests under the sanitizers"
  # The reports name source lines, and an undefined-behaviour report shows its stack.
  ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-/usr/lib/llvm-14/bin/llvm-symbolizer}" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
    ctest --test-dir "$KRV_SANITISED_HOST_TOOLS" --output-on-failure -j "$(nproc)" ||
    krv_fail "host tool tests failed under the sanitizers"
}

synopsis="scripts/host-tools.sh [regenerate] [--plain]"
regenerate=""
plain=""
for argument in "$@"; do
  case "$argument" in
    regenerate) regenerate=1 ;;
    --plain) plain=1 ;;
    -h | --help)
      krv_host_tools_usage
      exit 0
      ;;
    -*) krv_usage_error "$synopsis" "unknown option: $argument" ;;
    *) krv_usage_error "$synopsis" "unexpected argument: $argument" ;;
  esac
done

krv_build_host_tools
if [ -n "$regenerate" ]; then
  krv_step "Regenerating the content under data/"
  cmake --build "$KRV_ROOT/build/host-tools" --target regenerate-content || krv_fail "regenerating the content"
fi
krv_test_host_tools
if [ -z "$plain" ]; then
  krv_build_sanitised_host_tools
  krv_test_sanitised_host_tools
fi
