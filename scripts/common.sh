# shellcheck shell=bash
# Sourced by the run and test scripts: steps that fail loudly, the build, and a private X
# display for when there is no screen.
set -euo pipefail
KRV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$KRV_ROOT/scripts/wine-environment.sh"

krv_step() { printf '\n==> %s\n' "$*"; }
krv_fail() {
  printf '\nFAILED: %s\n' "$*" >&2
  exit 1
}

# Ends a script that was called wrongly with exit code 2, after naming what is wrong and the
# script's usage: krv_usage_error "scripts/NAME.sh [OPTION]" "unknown option: --x".
krv_usage_error() {
  local synopsis=$1 problem=$2
  printf '%s: %s\nusage: %s (--help says more)\n' "${synopsis%% *}" "$problem" "$synopsis" >&2
  exit 2
}

krv_install() {
  krv_step "Installing what is missing"
  bash "$KRV_ROOT/scripts/install-dependencies.sh" || krv_fail "installing the packages (see the messages above)"
}

# Configures and builds one preset of CMakePresets.json into build/PRESET: mingw-i686 (the
# shipped program), mingw-x86_64 or clang-mingw-i686.
krv_build() {
  local preset=$1
  krv_step "Building $preset"
  krv_build_in "$preset" "$KRV_ROOT/build/$preset"
}

# Configures a preset into a build folder and builds the targets given, or all of them. Two
# builds of one folder at once would break each other, so the folder is locked meanwhile, and a
# build that has to wait for another says so.
krv_build_in() {
  local preset=$1 build_dir=$2
  shift 2
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  mkdir -p "$build_dir"
  local lock
  exec {lock}>"$build_dir/.build-lock"
  if ! flock -n "$lock"; then
    echo "Waiting for another build in $build_dir to end"
    flock "$lock"
  fi
  (cd "$KRV_ROOT" && cmake --preset "$preset" -B "$build_dir" >/dev/null) || krv_fail "configuring $preset in $build_dir"
  (cd "$KRV_ROOT" && cmake --build "$build_dir" "${targets[@]}" -j "$(nproc)") || krv_fail "building $preset in $build_dir"
  # NOTE: a lock taken with flock belongs to the open file, which every process started while it
  # is open inherits: it is closed before anything long-lived (a Wine server) can start.
  exec {lock}>&-
}

KRV_XVFB_PID=""
# Starts Xvfb on a free display number and exports DISPLAY.
krv_start_xvfb() {
  local display_file
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  KRV_XVFB_PID=$!
  local waited=0
  while [ ! -s "$display_file" ]; do
    sleep 0.1
    waited=$((waited + 1))
    if [ "$waited" -gt 100 ] || ! kill -0 "$KRV_XVFB_PID" 2>/dev/null; then
      rm -f "$display_file"
      krv_fail "starting Xvfb"
    fi
  done
  DISPLAY=":$(head -n 1 "$display_file")"
  export DISPLAY
  rm -f "$display_file"
  echo "Xvfb is running on $DISPLAY (pid $KRV_XVFB_PID)"
}

krv_stop_xvfb() {
  if [ -n "$KRV_XVFB_PID" ]; then
    kill "$KRV_XVFB_PID" 2>/dev/null || true
    wait "$KRV_XVFB_PID" 2>/dev/null || true
    KRV_XVFB_PID=""
  fi
}

krv_display_is_usable() {
  [ -n "${DISPLAY:-}" ] && timeout 5 xdpyinfo >/dev/null 2>&1
}
