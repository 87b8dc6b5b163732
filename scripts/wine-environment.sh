# shellcheck shell=bash
# Sourced: the Wine settings every script of the project shares.
export WINEPREFIX="${KRV_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/krv1784/wineprefix}"
export WINEARCH=win64
# Keeps the Mono and Gecko installers from being offered in a new prefix.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export WINEDEBUG="${WINEDEBUG:--all}"

# Creates the prefix once; processes racing to create one prefix fail, so this runs before any
# test starts in parallel.
krv_prepare_wine_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating the Wine prefix $WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || { echo "wineboot failed for $WINEPREFIX" >&2; return 1; }
  fi
  wineserver -w
}
