#pragma once

// Translations for the room widgets' tests: every key listed reads as
// "<key>" wrapped in brackets, so that a caption shows which key it came
// from. Written into the data root and made the current translations file;
// one list for every room test, since a loaded document is kept.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "shell/app_dir.h"
#include "shell/string_vars.h"

inline QString roomText(const QString& key) { return "[" + key + "]"; }

inline void installRoomTexts() {
  static const char* const keys[] = {
      "nyx3.meeting.share_screen",   "nyx3.more",
      "nyx3.meeting.leave",          "nyx3.meeting.video",
      "nyx3.meeting.mic",            "nyx3.meeting.record",
      "nyx3.meeting.invite",         "nyx3.meeting.user",
      "nyx3.meeting.chat",           "nyx3.meeting.hide_bitstream",
      "nyx3.meeting.show_bitstream", "nyx3.meeting.gallery_mode",
      "nyx3.meeting.merge_window",   "nyx3.meeting.split_window",
      "nyx3.meeting.orator_mode",    "nyx3.meeting.enter_full_screen",
      "nyx3.meeting.exit_full_screen"};
  QJsonObject texts;
  for (const char* key : keys)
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
