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

case "${1:-}" in
  "") ;;
  regenerate) regenerate=1 ;;
  *)
    echo "usage: scripts/host-tools.sh [regenerate]" >&2
    exit 2
    ;;
esac

krv_build_host_tools
if [ -n "${regenerate:-}" ]; then
  krv_step "Regenerating the content under data/"
  cmake --build "$KRV_ROOT/build/host-tools" --target regenerate-content || krv_fail "regenerating the content"
fi
krv_test_host_tools
