#pragma once

// The shorter twin of the message record: the same library message without
// the link preview and the client's own fields. Registered as a meta type;
// nothing in the client fills it yet.

#include <QMetaType>
#include <QString>
#include <QtGlobal>

struct Agent_Message {
  int msgType = 0;
  QString msgId;
  QString dateCreated;
  QString sender;
  QString receiver;
  QString msgContent;
  QString userData;
  QString senderNickName;
  QString fileName;
  QString sessionId;
  QString fileUrl;
  QString userDataMsgId;
  int sessionType = 0;
  quint64 fileSize = 0;
  quint64 originFileSize = 0;
  quint64 offset = 0;
  int isAt = 0;
  int type = 0;
  int isSave = 0;
  int isOfflinePush = 0;
  int isHint = 0;
  int isSyncMsg = 0;
};

Q_DECLARE_METATYPE(Agent_Message)
