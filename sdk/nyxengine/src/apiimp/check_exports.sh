#!/bin/sh
# Checks that the library's C names (its exported names that are not C++
# ones, nor the linker's own, nor AddressSanitizer's indicators of global
# variables) are exactly the names of the list: no C function is missing,
# none is exported by mistake.
#   check_exports.sh <library> <list>
set -eu
lib=$1
list=$2
got=$(mktemp)
want=$(mktemp)
trap 'rm -f "$got" "$want"' EXIT
nm -D --defined-only "$lib" | awk '{print $NF}' |
  grep -v -E '^(_Z|_init$|_fini$|_edata$|_end$|__bss_start$|__odr_asan[._])' | sort -u >"$got"
grep -v '^#' "$list" | sed '/^$/d' | sort -u >"$want"
if ! diff -u "$want" "$got"; then
  echo "exports of $lib differ from $list (- missing, + extra)" >&2
  exit 1
fi
echo "exports: $(wc -l <"$got") names as listed"
