#pragma once

// One member as the client's member lists carry it: a plain value that
// travels in QVariants and queued signals. The grid reads the first three
// fields; the main window fills the rest from the conference agent.

#include <QMetaType>
#include <QString>

struct ConferenceMemberInfo {
  QString memberId;
  QString memberName;
  // 1 marks the member with the signed-in state icon.
  qint32 state = 0;
  qint32 field4 = 0;
  bool field5 = false, field6 = false, field7 = false, field8 = false, field9 = false,
       field10 = false, field11 = false, field12 = false, field13 = false;
  qint32 field14 = 0;
};

Q_DECLARE_METATYPE(ConferenceMemberInfo)
