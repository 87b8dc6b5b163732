#!/usr/bin/env bash
# Lints the tree's scripts: every shell script with shellcheck (its settings are in .shellcheckrc)
# and every Python file with pyflakes, and prints what they find. The build folders are left out.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

case "${1:-}" in
  "") ;;
  -h | --help)
    cat <<'USAGE'
usage: scripts/check-scripts.sh

Checks every shell script of the tree (*.sh, and files whose first line names bash or sh) with
shellcheck and every Python file with pyflakes. When they find nothing it says how many files
pass and ends with exit code 0; when they find something, it prints what they found and ends
with 1, as it does when either of the two is not installed. build/ is left out.

  -h, --help   print this and exit
USAGE
    exit 0
    ;;
  -*) krv_usage_error "scripts/check-scripts.sh" "unknown option: $1" ;;
  *) krv_usage_error "scripts/check-scripts.sh" "unexpected argument: $1" ;;
esac

for tool in shellcheck pyflakes3; do
  command -v "$tool" >/dev/null || krv_fail "$tool is not installed (scripts/install-dependencies.sh installs it)"
done

cd "$KRV_ROOT"
shell_scripts=()
python_files=()
while IFS= read -r -d '' file; do
  case "${file##*/}" in
    *.sh) shell_scripts+=("$file") ;;
    *.py) python_files+=("$file") ;;
    *.*) ;;
    *)
      # A script without an extension says what it is on its first line.
      first_line=$(head -c 100 "$file" | head -n 1 | tr -d '\0')
      if [[ "$first_line" =~ ^#!.*[/\ ](ba)?sh$ ]]; then
        shell_scripts+=("$file")
      elif [[ "$first_line" =~ ^#!.*[/\ ]python3?$ ]]; then
        python_files+=("$file")
      fi
      ;;
  esac
done < <(find . \( -path ./build -o -path ./.git \) -prune -o -type f -print0 | sort -z)

status=0
shellcheck "${shell_scripts[@]}" || status=1
pyflakes3 "${python_files[@]}" || status=1
[ "$status" -eq 0 ] || krv_fail "shellcheck or pyflakes found the problems above"
echo "check-scripts: the ${#shell_scripts[@]} shell scripts and ${#python_files[@]} Python files pass shellcheck and pyflakes"
