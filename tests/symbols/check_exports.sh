#!/usr/bin/env bash
# check_exports.sh LIBRARY ALLOW_FILE [MORE_ALLOW_FILE...]
# Fails when LIBRARY exports a symbol of namespace rtc, webrtc or cricket that
# no ALLOW_FILE names. An ALLOW_FILE holds one extended regular expression a
# line, matched against the demangled symbol; '#' starts a comment.
# It also fails when LIBRARY's dynamic symbols, defined or undefined, name
# one of the iSAC functions of Debian's webrtc-audio-processing (read from
# that library now; NYX_ISAC_REFERENCE_LIB names another): our iSAC must
# never bind to theirs, nor theirs to ours.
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

isac_clash=
ref=${NYX_ISAC_REFERENCE_LIB:-}
if [ -z "$ref" ]; then
  libdir=$(pkg-config --variable=libdir webrtc-audio-processing 2>/dev/null || true)
  ref=$(ls "${libdir:-/usr/lib/x86_64-linux-gnu}"/libwebrtc_audio_processing.so* 2>/dev/null | head -n 1 || true)
fi
if [ -n "$ref" ] && [ -f "$ref" ]; then
  isac_names=$(nm -D --defined-only "$ref" | awk '{print $NF}' | sed 's/@.*//' | grep -i 'isac' | sort -u || true)
  if [ -n "$isac_names" ]; then
    all=$(nm -D "$lib" | awk '{print $NF}' | sed 's/@.*//' | sort -u)
    isac_clash=$(comm -12 <(printf '%s\n' "$all") <(printf '%s\n' "$isac_names") | sed '/^$/d')
  fi
fi
if [ -n "$isac_clash" ]; then
  echo "$(basename "$lib") names iSAC functions of $(basename "$ref"):"
  printf '%s\n' "$isac_clash" | sed 's/^/  /'
  exit 1
fi

count=$(printf '%s\n' "$symbols" | sed '/^$/d' | wc -l)
if [ -n "$leaked" ]; then
  echo "$(basename "$lib") exports symbols of rtc, webrtc or cricket that are not marked for export:"
  printf '%s\n' "$leaked" | sed 's/^/  /'
  exit 1
fi
echo "$(basename "$lib"): $count exported symbols, none of rtc, webrtc or cricket left unmarked"
