#pragma once

// The sign-in agent's Qt records: what the login window hands over and what
// the general callbacks report back, copied out of the library's C records.

#include <QList>
#include <QMetaType>
#include <QString>

#include "mxsdk/mxsdk.h"

struct Agent_LoginRequest {
  int loginType = 0;
  QString userId;
  QString text2;
  QString appId;
  QString appToken;
  QString text5;
  QString text6;
};

struct Agent_PersonInfo {
  int value1 = 0;
  int value2 = 0;
  int value3 = 0;
  QString text1;
  QString text2;
  QString text3;
};

struct Agent_ConnectState {
  int code = 0;
  int reason = 0;
};

struct Agent_PersonState {
  QString text1;
  QString text2;
  QString text3;
  QString text4;
  int value1 = 0;
  int value2 = 0;
  int value3 = 0;
  int value4 = 0;
};

Q_DECLARE_METATYPE(Agent_LoginRequest)
Q_DECLARE_METATYPE(Agent_PersonInfo)
Q_DECLARE_METATYPE(Agent_ConnectState)
Q_DECLARE_METATYPE(Agent_PersonState)

// The library's records as Qt values; texts read no further than their
// field. A null |states| or a count below 1 gives an empty list.
Agent_PersonInfo personInfoFrom(const MXPersonInfo& info);
Agent_PersonState personStateFrom(const MXPersonState& state);
QList<Agent_PersonState> personStatesFrom(int count, const MXPersonState* states);
