#!/usr/bin/env bash
# Installs what is missing, builds the 32-bit program and runs it under Wine: on your display
# until you quit it, or, with no display, on a private Xvfb where a screenshot is saved and the
# program is closed again with Alt+F4.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

krv_install
krv_build mingw-i686
krv_prepare_wine_prefix || krv_fail "preparing the Wine prefix $WINEPREFIX"

bin_dir="$KRV_ROOT/build/mingw-i686/bin"
title="ondrel_vask's KRV1784 Game"
cd "$bin_dir" # the program finds data/ in its working directory

if krv_display_is_usable; then
  krv_step "Running the program on $DISPLAY (Esc or the close button quits)"
  set +e
  WINEDEBUG="${WINEDEBUG:--all,+debugstr}" wine KRV1784.exe
  code=$?
  set -e
  echo "The program ended with exit code $code."
  wineserver -w
  exit 0
fi

krv_step "No display: running the program on a private Xvfb"
trap 'krv_stop_xvfb' EXIT
krv_start_xvfb
WINEDEBUG="${WINEDEBUG:--all,+debugstr}" wine KRV1784.exe &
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
