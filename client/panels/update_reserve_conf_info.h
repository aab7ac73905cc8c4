#pragma once

// An edit of the conference's topics, sent by the conference information
// panel to the room window, which turns it into a conference update. Only
// the conference id and the topics text are filled here; the other texts
// stay empty, the numbers 0 and the list empty.

#include <QMetaType>
#include <QString>
#include <QStringList>

struct UpdateReserveConfInfo {
  QString confId;
  QString confName;
  QString confTopic;  // the topics JSON text
  QString startTime;
  int duration = 0;
  int mode = 0;
  QStringList memberIds;
};

Q_DECLARE_METATYPE(UpdateReserveConfInfo)

// Registers the record under "UpdateReserveConfInfo" for queued signals;
// safe to call more than once, from any thread.
void registerUpdateReserveConfInfoMetaType();
