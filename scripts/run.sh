#!/usr/bin/env bash
# Installs what is missing, builds the 32-bit program and runs it under Wine: on your display
# until you quit it, or, with no display, on a private Xvfb where a screenshot is saved and the
# program is closed again with Alt+F4.
#
#   scripts/run.sh [--data DIR]
#
# --data DIR runs the program on a temporary copy of its data/ with the files of DIR laid over
# it: DIR is laid out like data/, so DIR/torus.mesh takes the place of data/torus.mesh. The
# build's own data/ is left as it is.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

usage() {
  echo "usage: scripts/run.sh [--data DIR]" >&2
  exit 2
}

data_overlay=""
while [ $# -gt 0 ]; do
  case "$1" in
    --data)
      [ $# -ge 2 ] || usage
      data_overlay=$2
      shift 2
      ;;
    --data=*)
      data_overlay=${1#--data=}
      shift
      ;;
    *) usage ;;
  esac
done
if [ -n "$data_overlay" ]; then
  [ -d "$data_overlay" ] || krv_fail "--data $data_overlay: no such folder"
  data_overlay=$(cd "$data_overlay" && pwd)
fi

krv_install
krv_build mingw-i686
krv_prepare_wine_prefix || krv_fail "preparing the Wine prefix $WINEPREFIX"

bin_dir="$KRV_ROOT/build/mingw-i686/bin"
program="$bin_dir/KRV1784.exe"
title="ondrel_vask's KRV1784 Game"

# The program finds data/ in its working directory: the build's bin/, or a temporary folder
# that holds the copy with the overlay.
run_dir="$bin_dir"
temporary_run_dir=""
cleanup() {
  krv_stop_xvfb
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
cd "$run_dir"

if krv_display_is_usable; then
  krv_step "Running the program on $DISPLAY (Esc or the close button quits)"
  set +e
  WINEDEBUG="${WINEDEBUG:--all,+debugstr}" wine "$program"
  code=$?
  set -e
  echo "The program ended with exit code $code."
  wineserver -w
  exit 0
fi

krv_step "No display: running the program on a private Xvfb"
krv_start_xvfb
WINEDEBUG="${WINEDEBUG:--all,+debugstr}" wine "$program" &
program_pid=$!

window=$(timeout 60 xdotool search --sync --name "^${title}\$" | head -n 1) || true
if [ -z "$window" ]; then
  kill "$program_pid" 2>/dev/null || true
  krv_fail "the program's window did not appear within 60 seconds"
fi
sleep 3 # let it draw some frames

shot_dir="$KRV_ROOT/build/screenshots"
mkdir -p "$shot_dir"
shot="$shot_dir/run-$(date +%Y%m%d-%H%M%S).png"
import -window root "$shot" || krv_fail "taking the screenshot"
echo "Screenshot of the window: $shot"

xdotool windowfocus "$window" key --window "$window" alt+F4 || true
code=""
for _ in $(seq 1 300); do
  if ! kill -0 "$program_pid" 2>/dev/null; then
    set +e
    wait "$program_pid"
    code=$?
    set -e
    break
  fi
  sleep 0.1
done
if [ -z "$code" ]; then
  kill "$program_pid" 2>/dev/null || true
  wineserver -k || true
  krv_fail "the program did not end within 30 seconds of Alt+F4"
fi
wineserver -w
echo "The program ended with exit code $code."
