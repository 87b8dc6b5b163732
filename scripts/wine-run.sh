#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's prefix. Used as the emulator of
# cross-compiled test programs and by the run and test scripts.
#
# Only what comes before the program is the script's own: everything after it is the program's
# and reaches it unchanged, so that `wine-run.sh test.exe --help` asks the test program.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: scripts/wine-run.sh PROGRAM [ARGUMENT...]

Runs the Windows program PROGRAM under Wine in the project's Wine prefix, with the project's Wine
settings, and ends with its exit code. The arguments after PROGRAM are the program's, passed on
unchanged, options included. A PROGRAM whose name begins with a dash is named with its folder
(./-name.exe), as Wine would take it for an option of its own.

  -h, --help   print this and exit

Environment:
  KRV_WINEPREFIX   the Wine prefix (default ~/.cache/krv1784/wineprefix)
EOF
}

bad_usage() {
  printf 'scripts/wine-run.sh: %s\nusage: scripts/wine-run.sh PROGRAM [ARGUMENT...] (--help says more)\n' "$1" >&2
  exit 2
}

case "${1:-}" in
  -h | --help)
    usage
    exit 0
    ;;
  -*) bad_usage "unknown option: $1" ;;
esac
[ $# -gt 0 ] || bad_usage "no program given"

script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$script_dir/wine-environment.sh"
exec wine "$@"
