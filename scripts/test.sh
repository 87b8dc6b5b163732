#!/usr/bin/env bash
# Installs what is missing, builds the program for 32-bit and 64-bit Windows, and runs every
# test: unit tests under Wine, integration and end-to-end tests under Wine on a private Xvfb.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

usage() {
  cat <<'EOF'
usage: scripts/test.sh

Installs what is missing, checks the C++ formatting and lints the scripts, builds and tests the
content tools and the fuzz targets, builds the program for 32-bit and 64-bit Windows and with
clang, and runs every test: unit tests under Wine, integration and end-to-end tests under Wine
on a private Xvfb. It ends with exit code 0 when everything passed, 1 otherwise.

  -h, --help   print this and exit

Environment:
  KRV_WINEPREFIX   the Wine prefix (default ~/.cache/krv1784/wineprefix)
EOF
}

case "${1:-}" in
  "") ;;
  -h | --help)
    usage
    exit 0
    ;;
  -*) krv_usage_error "scripts/test.sh" "unknown option: $1" ;;
  *) krv_usage_error "scripts/test.sh" "unexpected argument: $1" ;;
esac

krv_install

krv_step "Checking the C++ formatting (clang-format 14)"
bash "$KRV_ROOT/scripts/check-format.sh" || krv_fail "the formatting check (the files are named above)"

krv_step "Checking the scripts (shellcheck, pyflakes)"
bash "$KRV_ROOT/scripts/check-scripts.sh" || krv_fail "the scripts' check (what it found is above)"

# The host tools come first: the end-to-end tests of imported models run the krvmesh that this
# builds into build/host-tools, and here they fail rather than skip when it is not there. Their
# tests run a second time on a build under AddressSanitizer and UndefinedBehaviorSanitizer.
krv_step "Building and testing the content tools (host compiler, then clang 14 with sanitizers)"
bash "$KRV_ROOT/scripts/host-tools.sh" || krv_fail "the content tools' build or tests"
export KRV_REQUIRE_HOST_TOOLS=1

bash "$KRV_ROOT/scripts/fuzz.sh" replay || krv_fail "the fuzz targets' build or corpus replay"

krv_build mingw-i686
krv_build mingw-x86_64
# A second compiler for the same sources and warnings, whose unit tests run as well.
krv_build clang-mingw-i686

krv_step "Preparing Wine"
krv_prepare_wine_prefix || krv_fail "preparing the Wine prefix $WINEPREFIX"

trap 'krv_stop_xvfb; wineserver -w 2>/dev/null || true' EXIT
krv_start_xvfb

status=0
krv_step "Running the 64-bit unit tests"
(cd "$KRV_ROOT" && ctest --preset mingw-x86_64 -L unit -j "$(nproc)") || status=1
krv_step "Running the unit tests of the clang build"
(cd "$KRV_ROOT" && ctest --preset clang-mingw-i686 -L unit -j "$(nproc)") || status=1
krv_step "Running every test of the 32-bit program"
(cd "$KRV_ROOT" && ctest --preset mingw-i686 -j "$(nproc)") || status=1

[ "$status" -eq 0 ] || krv_fail "some tests failed (see above)"
echo "All tests passed."
