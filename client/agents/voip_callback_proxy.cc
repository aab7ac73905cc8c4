#include "agents/voip_callback_proxy.h"

#include "agents/mx_text.h"
#include "agents/voip_agent.h"

namespace {

void nothing() {}

}  // namespace

Voip_CallBackProxy* Voip_CallBackProxy::instance() {
  static Voip_CallBackProxy* proxy = new Voip_CallBackProxy;
  return proxy;
}

void Voip_CallBackProxy::registerCallBacks() {
  table_ = MXVoIPCallBackTable{};
  table_.onCallEvents = &callback_onCallEvents;
  table_.onMakeCallBack = &callback_onMakeCallBack;
  table_.onCallIncoming = &callback_onCallIncoming;
  table_.onDtmfReceived = &callback_onDtmfReceived;
  table_.onSwitchCallMediaTypeRequest = &callback_onSwitchCallMediaTypeRequest;
  table_.onSwitchCallMediaTypeResponse = &callback_onSwitchCallMediaTypeResponse;
  table_.onRemoteVideoRatio = &callback_onRemoteVideoRatio;
  table_.onFloorEventNotify = &callback_onFloorEventNotify;
  table_.slot21 = &nothing;
  table_.onShareDesktopCaptureErrCode = &callback_onShareDesktopCaptureErrCode;
  SetVoIPCallBackFuction(&table_);
}

// A null record from the library carries nothing to report; it is dropped
// rather than read.

void Voip_CallBackProxy::callback_onCallEvents(int reason, const MXVoIPCallMsg* callMsg) {
  if (!callMsg)
    return;
  Q_EMIT Voip_Agent::instance()->sig_onCallEvents(reason, callMsgFrom(*callMsg));
}

void Voip_CallBackProxy::callback_onMakeCallBack(unsigned int, int reason,
                                                 const MXCallBackInfo* info) {
  if (!info)
    return;
  Q_EMIT Voip_Agent::instance()->sig_onMakeCallBack(reason, callBackInfoFrom(*info));
}

void Voip_CallBackProxy::callback_onCallIncoming(const MXVoIPComingInfo* info) {
  if (!info)
    return;
  Q_EMIT Voip_Agent::instance()->sig_onCallIncoming(comingInfoFrom(*info));
}

void Voip_CallBackProxy::callback_onDtmfReceived(const char* callId, char dtmf) {
  Q_EMIT Voip_Agent::instance()->sig_onDtmfReceived(fromMxText(callId), dtmf);
}

void Voip_CallBackProxy::callback_onSwitchCallMediaTypeRequest(const char* callId, int video) {
  Q_EMIT Voip_Agent::instance()->sig_onSwitchCallMediaTypeRequest(fromMxText(callId), video);
}

void Voip_CallBackProxy::callback_onSwitchCallMediaTypeResponse(const char* callId, int video) {
  Q_EMIT Voip_Agent::instance()->sig_onSwitchCallMediaTypeResponse(fromMxText(callId), video);
}

void Voip_CallBackProxy::callback_onRemoteVideoRatio(const char* id, int width, int height,
                                                     int type, const char* member) {
  Voip_Agent* agent = Voip_Agent::instance();
  switch (type) {
    case 0:
      Q_EMIT agent->sig_onVoipRemoteVideoRatio(fromMxText(id), width, height, type,
                                               fromMxText(member));
      break;
    case 1:
      Q_EMIT agent->sig_onConfRemoteVideoRatio(fromMxText(id), width, height, type,
                                               fromMxText(member));
      break;
    case 2:
      Q_EMIT agent->sig_onDesktopShareRemoteVideoRatio(fromMxText(id), width, height, type,
                                                       fromMxText(member));
      break;
    default:
      break;
  }
}

void Voip_CallBackProxy::callback_onFloorEventNotify(const char*, int, int) {}

void Voip_CallBackProxy::callback_onShareDesktopCaptureErrCode(const char*, const char*, int) {}
