#include "agents/voip_records.h"

#include "agents/mx_text.h"
#include "mxsdk/mx_call.h"

Agent_CameraInfo cameraInfoFrom(const MXCameraInfo& entry) {
  Agent_CameraInfo out;
  out.index = entry.index;
  out.name = fromMxField(entry.name);
  out.id = fromMxField(entry.id);
  out.capabilityCount = entry.capabilityCount;
  if (entry.capabilities) {
    for (int i = 0; i < entry.capabilityCount; ++i) {
      const MXCameraCapability& c = entry.capabilities[i];
      out.capabilities.append({float(c.width), float(c.height), c.maxFps});
    }
  }
  return out;
}

namespace {

template <typename Record, typename Entry>
QList<Record> devicesFrom(int count, const Entry* entries) {
  QList<Record> list;
  if (!entries || count < 1)
    return list;
  for (int i = 0; i < count; ++i) {
    Record r;
    r.index = entries[i].index;
    r.name = fromMxField(entries[i].name);
    r.id = fromMxField(entries[i].id);
    list.append(r);
  }
  return list;
}

}  // namespace

QList<Agent_MicroPhoneInfo> microPhonesFrom(int count, const MXMicroPhoneInfo* entries) {
  return devicesFrom<Agent_MicroPhoneInfo>(count, entries);
}

QList<Agent_SpeakerInfo> speakersFrom(int count, const MXSpeakerInfo* entries) {
  return devicesFrom<Agent_SpeakerInfo>(count, entries);
}

QList<long long> shareScreensFrom(int count, const int64_t* ids) {
  QList<long long> list;
  if (!ids || count < 1)
    return list;
  for (int i = 0; i < count; ++i)
    list.append(ids[i]);
  return list;
}

QList<Agent_MXShareDeviceInfo> shareWindowsFrom(int count, const MXShareWindowInfo* entries) {
  QList<Agent_MXShareDeviceInfo> list;
  if (!entries || count < 1)
    return list;
  for (int i = 0; i < count; ++i) {
    Agent_MXShareDeviceInfo w;
    w.id = entries[i].id;
    mxsdk::WriteField(w.name, mxsdk::ReadField(entries[i].name));
    list.append(w);
  }
  return list;
}

Agent_VoIPCallMsg callMsgFrom(const MXVoIPCallMsg& msg) {
  Agent_VoIPCallMsg out;
  out.eCode = msg.eCode;
  out.callType = msg.callType;
  out.callId = fromMxField(msg.callId);
  out.caller = fromMxField(msg.caller);
  out.callee = fromMxField(msg.callee);
  return out;
}

Agent_CallBackInfo callBackInfoFrom(const MXCallBackInfo& info) {
  return {fromMxField(info.caller), fromMxField(info.called), fromMxField(info.callerDisplay),
          fromMxField(info.calledDisplay)};
}

Agent_VoIPComingInfo comingInfoFrom(const MXVoIPComingInfo& info) {
  Agent_VoIPComingInfo out;
  out.value1 = info.value1;
  out.text1 = fromMxField(info.text1);
  out.text2 = fromMxField(info.text2);
  out.text3 = fromMxField(info.text3);
  out.text4 = fromMxField(info.text4);
  return out;
}

void registerVoipMetaTypes() {
  qRegisterMetaType<Agent_CameraCapability>("Agent_CameraCapability");
  qRegisterMetaType<Agent_CameraInfo>("Agent_CameraInfo");
  qRegisterMetaType<QList<Agent_CameraInfo>>("QList<Agent_CameraInfo>");
  qRegisterMetaType<Agent_MicroPhoneInfo>("Agent_MicroPhoneInfo");
  qRegisterMetaType<QList<Agent_MicroPhoneInfo>>("QList<Agent_MicroPhoneInfo>");
  qRegisterMetaType<Agent_SpeakerInfo>("Agent_SpeakerInfo");
  qRegisterMetaType<QList<Agent_SpeakerInfo>>("QList<Agent_SpeakerInfo>");
  qRegisterMetaType<Agent_MXShareDeviceInfo>("Agent_MXShareDeviceInfo");
  qRegisterMetaType<QList<Agent_MXShareDeviceInfo>>("QList<Agent_MXShareDeviceInfo>");
  qRegisterMetaType<QList<long long>>("QList<long long>");
  qRegisterMetaType<Agent_VoIPCallMsg>("Agent_VoIPCallMsg");
  qRegisterMetaType<Agent_CallBackInfo>("Agent_CallBackInfo");
  qRegisterMetaType<Agent_VoIPComingInfo>("Agent_VoIPComingInfo");
}
