#pragma once

// Texts between Qt and the IM library's C records: read no further than
// their field and decoded as UTF-8; written cut at a character boundary so
// that they end inside their field.

#include <cstddef>

#include <QString>

#include "mxsdk/mx_call.h"

// A text argument of a callback; a null pointer is an empty text. Empty
// texts give the shared empty QString: Qt allocates even for a decoded
// nothing, and most fields of the library's records are empty.
inline QString fromMxText(const char* text) {
  return text && *text ? QString::fromUtf8(text) : QString();
}

template <size_t N>
QString fromMxField(const char (&field)[N]) {
  const size_t length = mxsdk::FieldLength(field, N);
  return length ? QString::fromUtf8(field, static_cast<int>(length)) : QString();
}

// False when the text had to be cut.
template <size_t N>
bool toMxField(char (&field)[N], const QString& text) {
  return mxsdk::WriteField(field, text.toUtf8().toStdString());
}
