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
  krv_wine_debugger_is_off || krv_switch_off_wine_debugger
}

# NOTE: on an unhandled exception Wine starts the program named by the AeDebug key's Debugger
# value, winedbg by default (also when the value is missing), whose crash dialog holds the
# crashed program until someone closes it: a crashing test would run until its timeout. An
# empty value starts nothing, so the program ends at once, with Wine's "Unhandled page fault ..."
# line on its standard error. 32-bit programs read the key's Wow6432Node copy, and `wine reg` is
# itself a 32-bit program here, so each view is named.
KRV_AEDEBUG_KEY='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'

krv_switch_off_wine_debugger() {
  echo "Switching the automatic debugger off in $WINEPREFIX"
  local view
  for view in 64 32; do
    wine reg add "$KRV_AEDEBUG_KEY" /v Debugger /t REG_SZ /d "" /f "/reg:$view" >/dev/null ||
      { echo "could not switch the automatic debugger off in $WINEPREFIX" >&2; return 1; }
  done
  # The server writes the registry to system.reg when it ends; the end-to-end tests copy it.
  wineserver -w
  krv_wine_debugger_is_off || { echo "the automatic debugger is still on in $WINEPREFIX" >&2; return 1; }
}

# Whether system.reg holds an empty Debugger value in both views of the AeDebug key.
krv_wine_debugger_is_off() {
  awk '
    /^\[/ { in_key = $0 ~ /^\[Software\\\\(Wow6432Node\\\\)?Microsoft\\\\Windows NT\\\\CurrentVersion\\\\AeDebug\]/ }
    in_key && $0 == "\"Debugger\"=\"\"" { views++ }
    END { exit views == 2 ? 0 : 1 }
  ' "$WINEPREFIX/system.reg"
}
