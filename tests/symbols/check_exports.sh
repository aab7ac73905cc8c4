#!/usr/bin/env bash
# check_exports.sh LIBRARY ALLOW_FILE [MORE_ALLOW_FILE...]
# Fails when LIBRARY exports a symbol of namespace rtc, webrtc or cricket that
# no ALLOW_FILE names. An ALLOW_FILE holds one extended regular expression a
# line, matched against the demangled symbol; '#' starts a comment.
set -euo pipefail
lib=$1
shift
[ -f "$lib" ] || { echo "no such library: $lib" >&2; exit 2; }

patterns=$(mktemp)
trap 'rm -f "$patterns"' EXIT
for allow in "$@"; do
  if [ -f "$allow" ]; then
    grep -v '^[[:space:]]*#' "$allow" | grep -v '^[[:space:]]*$' >> "$patterns" || true
  fi
done

symbols=$(nm -D --defined-only "$lib" | awk '{print $NF}' | c++filt)
ours=$(printf '%s\n' "$symbols" | grep -E '(^|[^[:alnum:]_])(rtc|webrtc|cricket)::' || true)
if [ -s "$patterns" ]; then
  leaked=$(printf '%s\n' "$ours" | grep -v -E -f "$patterns" || true)
else
  leaked=$ours
fi
leaked=$(printf '%s\n' "$leaked" | sed '/^$/d')

count=$(printf '%s\n' "$symbols" | sed '/^$/d' | wc -l)
if [ -n "$leaked" ]; then
  echo "$(basename "$lib") exports symbols of rtc, webrtc or cricket that are not marked for export:"
  printf '%s\n' "$leaked" | sed 's/^/  /'
  exit 1
fi
echo "$(basename "$lib"): $count exported symbols, none of rtc, webrtc or cricket left unmarked"
