#pragma once

// One meeting as the meeting lists, the invitation pop-up and the main
// window show it: a plain value that travels in QVariants and queued
// signals.

#include <QList>
#include <QMetaType>
#include <QString>

#include "agents/conference_records.h"

struct ConferenceBriefInfo {
  QString ConfID;
  QString Topic;
  QString TopicText;
  QString Creater;
  QString CreaterName;
  qint64 ExtraTime = 0;
  qint64 EndTime = 0;
  qint64 StartTime = 0;
  qint64 ReserveTime = 0;
  qint64 Duration = 0;
  qint32 MemNum = 0;
  // Each entry's memberId is the member's account and field2 the name
  // shown for it.
  QList<Agent_ConfMemberEntry> Members;
  // 1 in progress, 2 scheduled, 3 ended, 4 cancelled.
  qint32 State = 0;
};

Q_DECLARE_METATYPE(ConferenceBriefInfo)
