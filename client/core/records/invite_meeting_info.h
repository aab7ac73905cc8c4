#pragma once

// One meeting the signed-in user is invited to, as the invited-meetings
// reply gives it (field names are the reply's keys).

#include <QMetaType>
#include <QString>

struct InviteMeetingInfo {
  QString room_id;
  QString owner_id;
  QString start_time;  // decimal seconds since 1970-01-01 UTC
  QString end_time;    // decimal seconds since 1970-01-01 UTC
  qint32 extra = 0;
  QString topic;
  QString description;
  QString host_id;
};

Q_DECLARE_METATYPE(InviteMeetingInfo)
