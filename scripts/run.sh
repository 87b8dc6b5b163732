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
#
# Ctrl+C, kill and a closed terminal (SIGINT, SIGTERM, SIGHUP) end the run: the program, its Wine
# server and the private Xvfb are ended, then the temporary copy of data/ is removed, and the
# script ends with 128 + the signal's number (130, 143, 129).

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

  --data DIR   run on a temporary copy of data/ with the files of DIR laid over it (links
               in DIR are copied as the files they point at)
  -h, --help   print this and exit

Ctrl+C, SIGTERM and SIGHUP end the program and everything the script started, and the script
with exit code 130, 143 or 129.

Environment:
  KRV_WINEPREFIX        the Wine prefix (default ~/.cache/krv1784/wineprefix)
  KRV_RUN_BUILD_DIR     the build folder (default build/mingw-i686)
  KRV_RUN_SHOW_SECONDS  without a display: how long the window is shown before it is closed (3)
  KRV_RUN_EXIT_SECONDS  without a display: how long the program may take to end after Alt+F4 (30)
EOF
}

bad_usage() { krv_usage_error "scripts/run.sh [--data DIR]" "$1"; }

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
  [ -e "$data_overlay" ] || bad_usage "--data $data_overlay: no such folder"
  [ -d "$data_overlay" ] || bad_usage "--data $data_overlay is not a folder"
  data_overlay=$(cd "$data_overlay" && pwd)
fi
show_seconds=${KRV_RUN_SHOW_SECONDS:-3}
exit_seconds=${KRV_RUN_EXIT_SECONDS:-30}
is_seconds "$show_seconds" || bad_usage "KRV_RUN_SHOW_SECONDS=$show_seconds is not a number of seconds"
is_seconds "$exit_seconds" || bad_usage "KRV_RUN_EXIT_SECONDS=$exit_seconds is not a number of seconds"
build_dir=${KRV_RUN_BUILD_DIR:-$KRV_ROOT/build/mingw-i686}
build_dir=$(mkdir -p "$build_dir" && cd "$build_dir" && pwd)

temporary_run_dir=""
# shellcheck disable=SC2317 # called by the traps below
remove_temporary_run_dir() {
  if [ -n "$temporary_run_dir" ]; then
    rm -rf "$temporary_run_dir"
    temporary_run_dir=""
  fi
}
# Set once the program's run is started in the background ($! is its pid).
run_started=0
# A signal ends the run, which ends everything it started, then the script, once what it made is
# removed. NOTE: bash takes a signal between commands, so one that reaches this shell alone
# during the install or the build takes effect once that step has ended (Ctrl+C reaches the
# build itself and ends it at once); an install is never broken off halfway.
# shellcheck disable=SC2317 # called by the traps below
end_on_signal() {
  local name=$1 code=$2
  trap '' INT TERM HUP
  if [ "$run_started" -eq 1 ] && [ -n "${!:-}" ]; then
    kill -s "$name" "$!" 2>/dev/null || true
    wait "$!" || true
  else
    # NOTE: after a hang-up the terminal may be gone, and writing to it fails.
    printf '\nEnded by SIG%s before the program was started.\n' "$name" >&2 || true
  fi
  remove_temporary_run_dir
  exit "$code"
}
trap 'end_on_signal INT 130' INT
trap 'end_on_signal TERM 143' TERM
trap 'end_on_signal HUP 129' HUP
trap remove_temporary_run_dir EXIT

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
if [ -n "$data_overlay" ]; then
  temporary_run_dir=$(mktemp -d "${TMPDIR:-/tmp}/krv-run-XXXXXX")
  run_dir="$temporary_run_dir"
  # A file of the overlay may be a link (into a folder of imported models, say): the copy holds
  # what it points at, since a relative link would point nowhere from the temporary folder.
  cp -RL "$bin_dir/data" "$run_dir/data" || krv_fail "copying $bin_dir/data to $run_dir"
  cp -RL "$data_overlay/." "$run_dir/data/" ||
    krv_fail "laying the files of $data_overlay over the copy of data/ (see the message above)"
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

# The run goes on in the background, so that a signal to this shell alone (kill PID) is taken at
# once and passed on; a signal to the whole process group (Ctrl+C, timeout, a closed terminal)
# reaches the run directly too, and the run ends on the first one it gets.
run_started=1
python3 "$KRV_ROOT/scripts/run-program.py" "${run_arguments[@]}" &
code=0
wait "$!" || code=$?
exit "$code"
