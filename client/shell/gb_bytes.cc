#include "shell/gb_bytes.h"

#include <QTextCodec>

namespace {

// Bytes of the character starting at |i|; |units| gets its UTF-16 length.
int charBytes(const QString& text, int i, int* units) {
  static QTextCodec* codec = QTextCodec::codecForName("GB18030");
  const QChar c = text.at(i);
  *units = 1;
  if (c.isHighSurrogate() && i + 1 < text.size() &&
      text.at(i + 1).isLowSurrogate()) {
    *units = 2;
    return 4;  // every character beyond the BMP
  }
  if (c.unicode() < 0x80)
    return 1;
  // A lone surrogate goes out as the replacement character, 4 bytes.
  if (c.isSurrogate())
    return 4;
  if (!codec)
    return 2;
  return codec->fromUnicode(text.constData() + i, 1).size();
}

}  // namespace

int gbByteCount(const QString& text) {
  int bytes = 0;
  for (int i = 0, units = 0; i < text.size(); i += units)
    bytes += charBytes(text, i, &units);
  return bytes;
}

QString gbTruncate(const QString& text, int maxBytes) {
  int bytes = 0, i = 0;
  while (i < text.size()) {
    int units = 0;
    const int n = charBytes(text, i, &units);
    if (bytes + n > maxBytes)
      break;
    bytes += n;
    i += units;
  }
  return text.left(i);
}
