#!/usr/bin/env bash
# Checks that every C++ file of the program, its tests, tools and benchmarks is formatted as the
# committed .clang-format says, and names each file that is not. It uses clang-format 14, the one
# scripts/install-dependencies.sh installs: other versions format some constructs differently.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

case "${1:-}" in
  "") ;;
  -h | --help)
    cat <<'EOF'
usage: scripts/check-format.sh

Checks that every C++ file under src/, formats/, tests/, tools/ and benchmarks/ is formatted as
.clang-format says, with clang-format 14, and names each file that is not (exit code 1).

  -h, --help   print this and exit
EOF
    exit 0
    ;;
  -*) krv_usage_error "scripts/check-format.sh" "unknown option: $1" ;;
  *) krv_usage_error "scripts/check-format.sh" "unexpected argument: $1" ;;
esac

KRV_CLANG_FORMAT=clang-format-14
command -v "$KRV_CLANG_FORMAT" >/dev/null ||
  krv_fail "$KRV_CLANG_FORMAT is not installed (scripts/install-dependencies.sh installs it)"

cd "$KRV_ROOT"
files=()
while IFS= read -r -d '' file; do
  files+=("$file")
done < <(find src formats tests tools benchmarks -type f \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' -o -name '*.c' \) -print0 | sort -z)

status=0
report=$("$KRV_CLANG_FORMAT" --dry-run --Werror "${files[@]}" 2>&1) || status=$?
if [ "$status" -ne 0 ]; then
  # Each violation reads "FILE:LINE:COLUMN: error: code should be clang-formatted [...]".
  unformatted=$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$report" | uniq)
  [ -n "$unformatted" ] || krv_fail "$KRV_CLANG_FORMAT stopped with status $status: $report"
  mapfile -t unformatted_files <<<"$unformatted"
  printf 'Not formatted as .clang-format says:\n' >&2
  printf '  %s\n' "${unformatted_files[@]}" >&2
  printf 'Format them with: %s -i FILE...\n' "$KRV_CLANG_FORMAT" >&2
  exit 1
fi
echo "check-format: the ${#files[@]} C++ files are formatted"
