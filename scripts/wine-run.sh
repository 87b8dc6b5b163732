#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's prefix. Used as the emulator of
# cross-compiled test programs and by the run and test scripts.
set -euo pipefail
script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$script_dir/wine-environment.sh"
exec wine "$@"
