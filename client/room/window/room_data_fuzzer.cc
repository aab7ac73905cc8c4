// Room data comes from any participant of the room, with a length the
// sender chose: whatever the bytes, the text handed on stops inside them
// and at their first zero byte, and a command is only taken from Base64 of
// a JSON object whose "cmd" is that integer.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "room/window/room_window.h"

namespace {

[[noreturn]] void fail(const char* what, const QByteArray& bytes) {
  fprintf(stderr, "%s: %s\n", what, bytes.toHex().constData());
  abort();
}

}  // namespace

// The first byte picks public (even) or private data; the second shortens
// the length the listener is told by its value modulo 8 (a sender may
// claim less than it sent); the rest is the data, copied so that nothing
// past it is readable.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  const bool utf8 = data[0] & 1;
  const size_t body = size - 2;
  const unsigned int cut = data[1] % 8;
  const unsigned int len =
      static_cast<unsigned int>(body > cut ? body - cut : 0);
  char* copy = static_cast<char*>(malloc(body ? body : 1));
  memcpy(copy, data + 2, body);
  const QByteArray bytes(copy, static_cast<int>(body));
  const QString text = RoomWindow::roomDataText(copy, len, utf8);
  free(copy);

  const QByteArray given = bytes.left(static_cast<int>(len));
  const int zero = given.indexOf('\0');
  const QByteArray expected = zero < 0 ? given : given.left(zero);
  if (text.contains(QChar(0)))
    fail("a zero byte in the text", bytes);
  if (!utf8 && text.toLatin1() != expected)
    fail("public text that is not its bytes", bytes);
  if (utf8 && text != QString::fromUtf8(expected))
    fail("private text that is not its bytes", bytes);

  const int cmd = RoomWindow::roomDataCommand(text.toLatin1());
  if (cmd == RoomWindow::kNoCommand)
    return 0;
  const QByteArray json = QByteArray::fromBase64(
      text.toLatin1(),
      QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  const QJsonDocument doc = QJsonDocument::fromJson(json);
  if (!doc.isObject() || !doc.object().value("cmd").isDouble() ||
      doc.object().value("cmd").toDouble() != cmd)
    fail("a command that is not the text's", bytes);
  return 0;
}
