#!/usr/bin/env bash
# Runs a link command of the clang MinGW-w64 build (clang-mingw-w64-i686.cmake says why GCC's
# driver links) and passes on everything it prints but GNU ld's notes on type-info names that
# clang and GCC pad differently. Exits with the link command's status.
set -o pipefail
"$@" 2>&1 | { grep -v -E "^[^ ]*: duplicate section \`\.rdata\\\$_ZTS[^']*' has different size$" || true; }
