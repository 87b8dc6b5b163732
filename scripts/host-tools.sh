#!/usr/bin/env bash
# Builds the host tools (tools/, with the build machine's own compiler) and runs their tests:
# the content generators' unit tests and the check that data/ holds exactly what they make.
# With "regenerate" it first rewrites the content under data/ from the tools' parameters.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

krv_build_host_tools() {
  krv_step "Building the host tools"
  cmake -S "$KRV_ROOT/tools" -B "$KRV_ROOT/build/host-tools" >/dev/null || krv_fail "configuring the host tools"
  cmake --build "$KRV_ROOT/build/host-tools" -j "$(nproc)" || krv_fail "building the host tools"
}

krv_test_host_tools() {
  krv_step "Running the host tools' tests"
  ctest --test-dir "$KRV_ROOT/build/host-tools" --output-on-failure -j "$(nproc)" || krv_fail "host tool tests failed"
}

krv_host_tools_usage() {
  cat <<'EOF'
usage: scripts/host-tools.sh [regenerate]

Builds the host tools (tools/, with the build machine's compiler) into build/host-tools and runs
their tests.

  regenerate   first rewrite the content under data/ from the tools' parameters
  -h, --help   print this and exit
EOF
}

synopsis="scripts/host-tools.sh [regenerate]"
case "${1:-}" in
  "") ;;
  regenerate) regenerate=1 ;;
  -h | --help)
    krv_host_tools_usage
    exit 0
    ;;
  -*) krv_usage_error "$synopsis" "unknown option: $1" ;;
  *) krv_usage_error "$synopsis" "unexpected argument: $1" ;;
esac
[ $# -le 1 ] || krv_usage_error "$synopsis" "unexpected argument: $2"

krv_build_host_tools
if [ -n "${regenerate:-}" ]; then
  krv_step "Regenerating the content under data/"
  cmake --build "$KRV_ROOT/build/host-tools" --target regenerate-content || krv_fail "regenerating the content"
fi
krv_test_host_tools
