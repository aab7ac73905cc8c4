#pragma once

// The library's VoIP callback table and its callbacks: each copies the
// library's data into Qt values and emits the matching signal of the VoIP
// agent on the library's thread.

#include "mxsdk/mxsdk.h"

class Voip_CallBackProxy {
 public:
  static Voip_CallBackProxy* instance();

  // Fills the table and hands it to the library (the VoIP agent does this
  // once per process).
  void registerCallBacks();
  const MXVoIPCallBackTable& table() const { return table_; }

  static void callback_onCallEvents(int reason, const MXVoIPCallMsg* callMsg);
  static void callback_onMakeCallBack(unsigned int matchKey, int reason,
                                      const MXCallBackInfo* info);
  static void callback_onCallIncoming(const MXVoIPComingInfo* info);
  static void callback_onDtmfReceived(const char* callId, char dtmf);
  static void callback_onSwitchCallMediaTypeRequest(const char* callId, int video);
  static void callback_onSwitchCallMediaTypeResponse(const char* callId, int video);
  static void callback_onRemoteVideoRatio(const char* id, int width, int height, int type,
                                          const char* member);
  static void callback_onFloorEventNotify(const char* callId, int callType, int eventType);
  static void callback_onShareDesktopCaptureErrCode(const char* callId, const char* confId,
                                                    int code);

 private:
  Voip_CallBackProxy() = default;

  MXVoIPCallBackTable table_ = {};
};
