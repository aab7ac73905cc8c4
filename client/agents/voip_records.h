#pragma once

// The VoIP agent's Qt records: devices, shareable windows and the call
// events, copied out of the library's C records.

#include <cstdint>

#include <QList>
#include <QMetaType>
#include <QString>

#include "mxsdk/mxsdk.h"

struct Agent_CameraCapability {
  float width = 0;
  float height = 0;
  int maxFps = 0;
};

struct Agent_CameraInfo {
  int index = 0;
  QString name;
  QString id;
  int capabilityCount = 0;
  QList<Agent_CameraCapability> capabilities;
};

struct Agent_MicroPhoneInfo {
  int index = 0;
  QString name;
  QString id;
};

struct Agent_SpeakerInfo {
  int index = 0;
  QString name;
  QString id;
};

// A shareable window; the name is NUL-terminated inside its field.
struct Agent_MXShareDeviceInfo {
  int64_t id = 0;
  char name[513] = {};
};

struct Agent_VoIPCallMsg {
  int eCode = 0;
  int callType = 0;
  QString callId;
  QString caller;
  QString callee;
  int value1 = 0;
  int value2 = 0;
  int value3 = 0;
  int value4 = 0;
  int value5 = 0;
  int value6 = 0;
  int value7 = 0;
};

struct Agent_CallBackInfo {
  QString caller;
  QString called;
  QString callerDisplay;
  QString calledDisplay;
};

struct Agent_VoIPComingInfo {
  int value1 = 0;
  QString text1;
  QString text2;
  QString text3;
  QString text4;
};

Q_DECLARE_METATYPE(Agent_CameraCapability)
Q_DECLARE_METATYPE(Agent_CameraInfo)
Q_DECLARE_METATYPE(Agent_MicroPhoneInfo)
Q_DECLARE_METATYPE(Agent_SpeakerInfo)
Q_DECLARE_METATYPE(Agent_MXShareDeviceInfo)
Q_DECLARE_METATYPE(Agent_VoIPCallMsg)
Q_DECLARE_METATYPE(Agent_CallBackInfo)
Q_DECLARE_METATYPE(Agent_VoIPComingInfo)

// The library's lists and records as Qt values. Every list takes the count
// the library returned and its first entry; a null pointer or a count below
// 1 gives an empty list. Texts are read no further than their field.
Agent_CameraInfo cameraInfoFrom(const MXCameraInfo& entry);
QList<Agent_MicroPhoneInfo> microPhonesFrom(int count, const MXMicroPhoneInfo* entries);
QList<Agent_SpeakerInfo> speakersFrom(int count, const MXSpeakerInfo* entries);
QList<long long> shareScreensFrom(int count, const int64_t* ids);
// Window names longer than the record's field are cut at a character
// boundary.
QList<Agent_MXShareDeviceInfo> shareWindowsFrom(int count, const MXShareWindowInfo* entries);
Agent_VoIPCallMsg callMsgFrom(const MXVoIPCallMsg& msg);
Agent_CallBackInfo callBackInfoFrom(const MXCallBackInfo& info);
Agent_VoIPComingInfo comingInfoFrom(const MXVoIPComingInfo& info);

// Registers the records above as Qt meta types (once is enough; again is
// harmless).
void registerVoipMetaTypes();
