#pragma once

// Translations for the room widgets' tests: every key listed reads as
// "<key>" wrapped in brackets, so that a caption shows which key it came
// from. Written into the data root and made the current translations file.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "shell/app_dir.h"
#include "shell/string_vars.h"

inline QString roomText(const QString& key) { return "[" + key + "]"; }

inline void installRoomTexts(const QStringList& keys) {
  QJsonObject texts;
  for (const QString& key : keys)
    texts.insert(key, roomText(key));
  const QString relative = "custom/room_test_texts.json";
  const QString path = getDataPath() + relative;
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write(QJsonDocument(texts).toJson());
  file.close();
  setStringVarsFile(relative);
}
