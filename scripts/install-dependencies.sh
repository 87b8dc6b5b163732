#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# A second run finds everything present and returns within seconds.
set -euo pipefail

usage() {
  cat <<'EOF'
usage: scripts/install-dependencies.sh

Installs the Debian packages that building, running and testing need, those that are missing,
with apt-get (adding the i386 architecture first when it is not there). It must run as root to
install: run as another user, it names the missing packages and ends with exit code 1. When
every package is present it says so and ends with 0 at once.

  -h, --help   print this and exit
EOF
}

bad_usage() {
  printf 'scripts/install-dependencies.sh: %s\nusage: scripts/install-dependencies.sh (--help says more)\n' "$1" >&2
  exit 2
}

case "${1:-}" in
  "") ;;
  -h | --help)
    usage
    exit 0
    ;;
  -*) bad_usage "unknown option: $1" ;;
  *) bad_usage "unexpected argument: $1" ;;
esac
[ $# -le 1 ] || bad_usage "unexpected argument: $2"

packages=(
  cmake ninja-build make git
  g++ g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  googletest
  wine wine32:i386 wine64
  libgl1:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386
  xvfb xdotool x11-utils imagemagick icoutils
  python3 clang-format
  # The scripts' check: shellcheck for the shell scripts, pyflakes for the Python files
  shellcheck pyflakes3
  libassimp-dev libmeshoptimizer-dev glslang-tools assimp-testmodels nsis zip unzip libstb-dev
  # clang 14 by its versioned names: the fuzz targets (libFuzzer and the sanitizers' runtimes,
  # llvm-symbolizer for their reports), the clang build and the formatting check
  clang-14 libclang-rt-14-dev llvm-14 clang-format-14
  # The benchmark: the 64-bit build's OpenGL under Wine, and perf for the frame's profile.
  libgl1:amd64 libgl1-mesa-dri:amd64 libglx-mesa0:amd64 linux-perf
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-dependencies: all packages present"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-dependencies: missing packages: ${missing[*]}" >&2
  echo "install-dependencies: run this script as root (or with sudo) to install them" >&2
  exit 1
fi

echo "install-dependencies: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q || { echo "install-dependencies: apt-get update failed" >&2; exit 1; }
apt-get install -y -q --no-install-recommends "${missing[@]}" ||
  { echo "install-dependencies: apt-get install failed" >&2; exit 1; }
echo "install-dependencies: done"
