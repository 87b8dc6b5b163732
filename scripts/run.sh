#!/usr/bin/env bash
# Installs what is missing, builds the 32-bit program and runs it under Wine: on your display
# until you quit it, or, with no display, on a private Xvfb where every report box is
# photographed and closed, and then the window is photographed and closed with Alt+F4. Each
# report of the program is printed as it happens; the exit code is the program's.
#
# --data DIR runs the program on a temporary copy of its data/ with the files of DIR laid over
# it: DIR is laid out like data/, so DIR/torus.mesh takes the place of data/torus.mesh. The
# build's own data/ is left as it is.
#
# Each run has a Wine server of its own, with a copy of the project prefix's registry and its
# drive C: (scripts/run-program.py), so runs side by side never wait for each other; only their
# builds of one build folder take turns.

# The user's own Wine debug channels, before the project's settings replace them.
user_wine_debug=${WINEDEBUG-}
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

usage() {
  cat <<'EOF'
usage: scripts/run.sh [--data DIR]

Builds the 32-bit program and runs it under Wine, on $DISPLAY until you quit it, or, without a
usable display, on a private Xvfb: report boxes are photographed and closed, the window is
photographed after a few seconds and closed with Alt+F4. Every report is printed as it happens.
The exit code is the program's (Wine shows -1 as 255).

  --data DIR   run on a temporary copy of data/ with the files of DIR laid over it
  -h, --help   print this and exit

Environment:
  KRV_WINEPREFIX        the Wine prefix (default ~/.cache/krv1784/wineprefix)
  KRV_RUN_BUILD_DIR     the build folder (default build/mingw-i686)
  KRV_RUN_SHOW_SECONDS  without a display: how long the window is shown before it is closed (3)
  KRV_RUN_EXIT_SECONDS  without a display: how long the program may take to end after Alt+F4 (30)
EOF
}

bad_usage() {
  printf 'scripts/run.sh: %s\nusage: scripts/run.sh [--data DIR] (--help says more)\n' "$1" >&2
  exit 2
}

is_seconds() { [[ $1 =~ ^[0-9]+([.][0-9]+)?$ ]]; }

data_given=0
data_overlay=""
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help)
      usage
      exit 0
      ;;
    --data)
      [ $# -ge 2 ] || bad_usage "--data needs a folder"
      data_given=1
      data_overlay=$2
      shift 2
      ;;
    --data=*)
      data_given=1
      data_overlay=${1#--data=}
      shift
      ;;
    -*) bad_usage "unknown option: $1" ;;
    *) bad_usage "unexpected argument: $1" ;;
  esac
done
if [ "$data_given" -eq 1 ]; then
  [ -n "$data_overlay" ] || bad_usage "--data: the folder name is empty"
  [ -d "$data_overlay" ] || bad_usage "--data $data_overlay: no such folder"
  data_overlay=$(cd "$data_overlay" && pwd)
fi
show_seconds=${KRV_RUN_SHOW_SECONDS:-3}
exit_seconds=${KRV_RUN_EXIT_SECONDS:-30}
is_seconds "$show_seconds" || bad_usage "KRV_RUN_SHOW_SECONDS=$show_seconds is not a number of seconds"
is_seconds "$exit_seconds" || bad_usage "KRV_RUN_EXIT_SECONDS=$exit_seconds is not a number of seconds"
build_dir=${KRV_RUN_BUILD_DIR:-$KRV_ROOT/build/mingw-i686}
build_dir=$(mkdir -p "$build_dir" && cd "$build_dir" && pwd)

krv_install
# The program (with data/ beside it) and the probe that finds its report boxes: no tests.
krv_step "Building the program"
krv_build_in mingw-i686 "$build_dir" krv1784 e2e_window_probe

# The prefix is only read once it exists, so a run never waits for programs running in it.
if [ ! -f "$WINEPREFIX/.update-timestamp" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec {prefix_lock}>"$WINEPREFIX.lock"
  flock "$prefix_lock"
  if [ ! -f "$WINEPREFIX/.update-timestamp" ]; then
    krv_prepare_wine_prefix || krv_fail "preparing the Wine prefix $WINEPREFIX"
  fi
  exec {prefix_lock}>&-
fi

bin_dir="$build_dir/bin"
# The program finds data/ in its working directory: the build's bin/, or a temporary folder
# that holds the copy with the overlay.
run_dir="$bin_dir"
temporary_run_dir=""
cleanup() {
  if [ -n "$temporary_run_dir" ]; then
    rm -rf "$temporary_run_dir"
  fi
}
trap cleanup EXIT
if [ -n "$data_overlay" ]; then
  temporary_run_dir=$(mktemp -d "${TMPDIR:-/tmp}/krv-run-XXXXXX")
  run_dir="$temporary_run_dir"
  cp -R "$bin_dir/data" "$run_dir/data"
  cp -R "$data_overlay/." "$run_dir/data/"
  echo "Running on $bin_dir/data with the files of $data_overlay laid over it"
fi

run_arguments=(
  --program "$bin_dir/KRV1784.exe"
  --window-probe "$build_dir/tests/e2e/e2e_window_probe.exe"
  --working-directory "$run_dir"
  --output "$build_dir/runs/$(date +%Y%m%d-%H%M%S)-$$"
  "--wine-debug=${user_wine_debug:--all},+debugstr"
  --show-seconds "$show_seconds"
  --exit-seconds "$exit_seconds"
)
if [ -n "${DISPLAY:-}" ] && krv_display_is_usable; then
  krv_step "Running the program on $DISPLAY (Esc or the close button quits)"
  run_arguments+=(--display "$DISPLAY")
elif [ -n "${DISPLAY:-}" ]; then
  krv_step "The display $DISPLAY cannot be used (xdpyinfo cannot open it): running the program on a private Xvfb"
else
  krv_step "No display: running the program on a private Xvfb"
fi

set +e
PYTHONPATH="$KRV_ROOT${PYTHONPATH:+:$PYTHONPATH}" python3 "$KRV_ROOT/scripts/run-program.py" "${run_arguments[@]}"
code=$?
set -e
exit "$code"
