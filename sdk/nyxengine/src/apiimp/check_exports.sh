#!/bin/sh
# Checks that the C library exports exactly the names of the list: no C++
# symbol of the engine leaks, no C function is missing.
#   check_exports.sh <library> <list>
set -eu
lib=$1
list=$2
got=$(mktemp)
want=$(mktemp)
trap 'rm -f "$got" "$want"' EXIT
nm -D --defined-only "$lib" | awk '{print $NF}' | sort -u >"$got"
grep -v '^#' "$list" | sed '/^$/d' | sort -u >"$want"
if ! diff -u "$want" "$got"; then
  echo "exports of $lib differ from $list (- missing, + extra)" >&2
  exit 1
fi
echo "exports: $(wc -l <"$got") names as listed"
