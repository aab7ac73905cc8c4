#pragma once

// The group requests' Qt records that the IM agent copies into the
// library's records.

#include <QMetaType>
#include <QString>

struct Agent_ModifyGroupInfo {
  QString groupId;
  QString groupName;
  int type = 0;
  QString province;
  QString city;
  int scope = 0;
  QString declared;
  int permission = 0;
  QString groupDomain;
  bool isDiscuss = false;
};

struct Agent_GroupMemberCard {
  QString member;
  QString groupId;
  QString text3;
  QString text4;
  QString text5;
  QString text6;
  int value7 = 0;
  int value8 = 0;
  int value9 = 0;
};

Q_DECLARE_METATYPE(Agent_ModifyGroupInfo)
Q_DECLARE_METATYPE(Agent_GroupMemberCard)
