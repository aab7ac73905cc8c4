/*
 * Measures names by gbByteCount, not by QString length, and shortens only those over the limit.
 */
#include "settings/local_name.h"

#include "shell/gb_bytes.h"

QString fitLocalName(const QString& text) {
  if (gbByteCount(text) <= kMaxLocalNameBytes)
    return text;
  return gbTruncate(text, kMaxLocalNameBytes);
}

bool isLocalNameLengthValid(const QString& trimmed) {
  const int bytes = gbByteCount(trimmed);
  return bytes >= 1 && bytes <= kMaxLocalNameBytes;
}
