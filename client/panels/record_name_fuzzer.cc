// Whatever room id and clock a recording is named with: its file lies
// inside the record folder, one folder down, with nothing but the kept
// characters of the room id in the folder's name.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include "panels/crecord_manager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool initialised = (LLVMFuzzerInitialize(nullptr, nullptr), true);
  (void)initialised;
  // 8 bytes of clock (milliseconds since the epoch), 8 of the opening
  // time, 1 of the audio kind, then the room id as UTF-8.
  if (size < 17)
    return 0;
  int64_t nowMs = 0, openedMs = 0;
  memcpy(&nowMs, data, 8);
  memcpy(&openedMs, data + 8, 8);
  const int audio = int(int8_t(data[16]));
  const QString roomId = QString::fromUtf8(reinterpret_cast<const char*>(data + 17), int(size - 17));
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC);
  const QDateTime opened = QDateTime::fromMSecsSinceEpoch(openedMs, Qt::UTC);
  const QString base = "/b/rec";
  for (int kind = 0; kind < 2; ++kind) {
    QString folder;
    const QString path = recordFilePath(kind, base, roomId, now, opened, audio, (audio & 1) != 0, &folder);
    const QString clean = QDir::cleanPath(path);
    if (!clean.startsWith(base + "/") || clean != path)
      abort();
    if (QDir::cleanPath(folder) != folder || folder.mid(base.size() + 1).contains('/'))
      abort();
    if (!path.startsWith(folder + "/") || path.mid(folder.size() + 1).contains('/'))
      abort();
    const QString id = recordFolderRoomId(roomId);
    for (const QChar c : id)
      if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != '_' && c != '-')
        abort();
    if (!folder.mid(base.size() + 1).startsWith((kind == 0 ? "SCR_" : "MIX_") + id))
      abort();
  }
  return 0;
}
