/*
 * Runs the call, device, video and sharing requests against the SDK on a worker thread and turns
 * answers into signals. A request signal crosses to that thread through the connections made in
 * the constructor; its slot converts text to UTF-8, makes the SDK calls and, where a result is
 * reported, emits it. The camera slots share cameras_: a query rebuilds it and a later selection
 * searches it, so a selection reports a scale only for a format that a query has kept. Recording
 * and view resets look up the current call themselves when they run.
 */
#include "agents/voip_agent.h"

#include <QByteArray>
#include <QDebug>
#include <QThread>

#include "agents/agent_thread_mgr.h"
#include "agents/voip_callback_proxy.h"

namespace {

// Returned by value: in utf8(x).constData() the temporary lives to the end of the whole statement,
// long enough for the library call, but a pointer kept beyond it would dangle. A null QString
// gives an empty C string, not a null pointer.
QByteArray utf8(const QString& text) { return text.toUtf8(); }

// The call the library runs now, as the requests on it pass it back.
QByteArray currentCall() {
  // A null answer becomes an empty id, and the bytes are copied, so the library's pointer is not
  // needed after this function.
  const char* call = GetCurrentCall();
  return QByteArray(call ? call : "");
}

}  // namespace

Voip_Agent* Voip_Agent::instance() {
  // A function-local static is built once even if several threads arrive together. The constructor
  // runs inside that initialisation, so nothing it calls on the same thread may call instance()
  // again.
  static Voip_Agent* agent = new Voip_Agent;
  return agent;
}

Voip_Agent::Voip_Agent() {
  // Queued delivery copies arguments through Qt's meta-type system, so the record types are
  // registered before a signal can carry them.
  registerVoipMetaTypes();
  // These connections have the automatic type, which Qt resolves at each emit by comparing the
  // emitting thread with the one this object lives in. They can therefore be made before
  // moveToThread and still queue later; an emit from the worker itself runs the slot at once. A
  // new request needs its own connect here, or its signal reaches no slot.
  connect(this, &Voip_Agent::sig_makeCallBack, this, &Voip_Agent::slot_makeCallBack);
  connect(this, &Voip_Agent::sig_makeCall, this, &Voip_Agent::slot_makeCall);
  connect(this, &Voip_Agent::sig_acceptCall, this, &Voip_Agent::slot_acceptCall);
  connect(this, &Voip_Agent::sig_releaseCall, this, &Voip_Agent::slot_releaseCall);
  connect(this, &Voip_Agent::sig_sendDTMF, this, &Voip_Agent::slot_sendDTMF);
  connect(this, &Voip_Agent::sig_getCurrentCall, this, &Voip_Agent::slot_getCurrentCall);
  connect(this, &Voip_Agent::sig_setMute, this, &Voip_Agent::slot_setMute);
  connect(this, &Voip_Agent::sig_GetMuteStatus, this, &Voip_Agent::slot_GetMuteStatus);
  connect(this, &Voip_Agent::sig_setLocalCamera, this, &Voip_Agent::slot_setLocalCamera);
  connect(this, &Voip_Agent::sig_ShareScreen, this, &Voip_Agent::slot_ShareScreen);
  connect(this, &Voip_Agent::sig_setAudioConfigEnabled, this,
          &Voip_Agent::slot_setAudioConfigEnabled);
  connect(this, &Voip_Agent::sig_getAudioConfigEnabled, this,
          &Voip_Agent::slot_getAudioConfigEnabled);
  connect(this, &Voip_Agent::sig_setCodecEnabled, this, &Voip_Agent::slot_setCodecEnabled);
  connect(this, &Voip_Agent::sig_setCodecRed, this, &Voip_Agent::slot_setCodecRed);
  connect(this, &Voip_Agent::sig_GetCodecEnabled, this, &Voip_Agent::slot_GetCodecEnabled);
  connect(this, &Voip_Agent::sig_setCodecNack, this, &Voip_Agent::slot_setCodecNack);
  connect(this, &Voip_Agent::sig_getCodecNack, this, &Voip_Agent::slot_getCodecNack);
  connect(this, &Voip_Agent::sig_getCallStatistics, this, &Voip_Agent::slot_getCallStatistics);
  connect(this, &Voip_Agent::sig_setVideoView, this, &Voip_Agent::slot_setVideoView);
  connect(this, &Voip_Agent::sig_setVideoViewEX, this, &Voip_Agent::slot_setVideoViewEX);
  connect(this, &Voip_Agent::sig_resetVideoView, this, &Voip_Agent::slot_resetVideoView);
  connect(this, &Voip_Agent::sig_setVideoBitRates, this, &Voip_Agent::slot_setVideoBitRates);
  connect(this, &Voip_Agent::sig_setRing, this, &Voip_Agent::slot_setRing);
  connect(this, &Voip_Agent::sig_setRingback, this, &Voip_Agent::slot_setRingback);
  connect(this, &Voip_Agent::sig_requestSwitchCallMediaType, this,
          &Voip_Agent::slot_requestSwitchCallMediaType);
  connect(this, &Voip_Agent::sig_responseSwitchCallMediaType, this,
          &Voip_Agent::slot_responseSwitchCallMediaType);
  connect(this, &Voip_Agent::sig_getCameraInfo, this, &Voip_Agent::slot_getCameraInfo);
  connect(this, &Voip_Agent::sig_selectCamera, this, &Voip_Agent::slot_selectCamera);
  connect(this, &Voip_Agent::sig_getMicroPhoneInfo, this, &Voip_Agent::slot_getMicroPhoneInfo);
  connect(this, &Voip_Agent::sig_selectMicroPhone, this, &Voip_Agent::slot_selectMicroPhone);
  connect(this, &Voip_Agent::sig_getSpeakerInfo, this, &Voip_Agent::slot_getSpeakerInfo);
  connect(this, &Voip_Agent::sig_selectSpeaker, this, &Voip_Agent::slot_selectSpeaker);
  connect(this, &Voip_Agent::sig_getNetworkStatistic, this,
          &Voip_Agent::slot_getNetworkStatistic);
  connect(this, &Voip_Agent::sig_getSpeakerVolume, this, &Voip_Agent::slot_getSpeakerVolume);
  connect(this, &Voip_Agent::sig_setSpeakerVolume, this, &Voip_Agent::slot_setSpeakerVolume);
  connect(this, &Voip_Agent::sig_setDtxEnabled, this, &Voip_Agent::slot_setDtxEnabled);
  connect(this, &Voip_Agent::sig_setSelfPhoneNumber, this, &Voip_Agent::slot_setSelfPhoneNumber);
  connect(this, &Voip_Agent::sig_setSelfName, this, &Voip_Agent::slot_setSelfName);
  connect(this, &Voip_Agent::sig_startRecordScreen, this, &Voip_Agent::slot_startRecordScreen);
  connect(this, &Voip_Agent::sig_startRecordScreenEx, this,
          &Voip_Agent::slot_startRecordScreenEx);
  connect(this, &Voip_Agent::sig_stopRecordScreen, this, &Voip_Agent::slot_stopRecordScreen);
  connect(this, &Voip_Agent::sig_startCameraPreview, this, &Voip_Agent::slot_startCameraPreview);
  connect(this, &Voip_Agent::sig_stopCameraPreview, this, &Voip_Agent::slot_stopCameraPreview);
  connect(this, &Voip_Agent::sig_TestMicroPhoneStart, this,
          &Voip_Agent::slot_TestMicroPhoneStart);
  connect(this, &Voip_Agent::sig_TestMicroPhoneStop, this, &Voip_Agent::slot_TestMicroPhoneStop);
  connect(this, &Voip_Agent::sig_TestSpeakerStart, this, &Voip_Agent::slot_TestSpeakerStart);
  connect(this, &Voip_Agent::sig_TestSpeakerStop, this, &Voip_Agent::slot_TestSpeakerStop);
  connect(this, &Voip_Agent::sig_setMicVolume, this, &Voip_Agent::slot_setMicVolume);
  connect(this, &Voip_Agent::sig_getShareScreenInfo, this, &Voip_Agent::slot_getShareScreenInfo);
  connect(this, &Voip_Agent::sig_getShareWindowInfo, this, &Voip_Agent::slot_getShareWindowInfo);
  connect(this, &Voip_Agent::sig_selectShareDevice, this, &Voip_Agent::slot_selectShareDevice);
  connect(this, &Voip_Agent::sig_setShareScaleMode, this, &Voip_Agent::slot_setShareScaleMode);
  // Done before the constructor returns, so the callbacks are registered before a caller can get
  // the agent and emit a request.
  Voip_CallBackProxy::instance()->registerCallBacks();
  QThread* thread = AgentThreadMgr::agentThread();
  // An object can be pushed to another thread only from the one it lives in, and only without a
  // parent, so the move belongs here on the creating thread.
  moveToThread(thread);
  // Starting a thread that already runs does nothing. Requests queued before its event loop begins
  // wait there and are not lost.
  thread->start(QThread::InheritPriority);
}

Voip_Agent::~Voip_Agent() = default;

void Voip_Agent::slot_makeCallBack(QString caller, QString called, QString callerDisplay,
                                   QString calledDisplay) {
  MXMatchKey key = 0;
  MakeCallBack(&key, utf8(caller).constData(), utf8(called).constData(),
               utf8(callerDisplay).constData(), utf8(calledDisplay).constData());
}

void Voip_Agent::slot_makeCall(int callType, QString called) {
  // Called directly, not through the signal, so the share is set up before MakeCall goes out
  // below. The null number arrives at the library as an empty string. Type 7 then takes the last
  // branch and calls MakeCall with 7.
  if (callType == 7)
    slot_ShareScreen(true, QString());
  MXMatchKey key = 0;
  const QByteArray number = utf8(called);
  // Types 2 and 6 need MakeCallEx with their own fixed string; the rest use MakeCall, so type 1 to
  // "bob" becomes MakeCall(&key, 1, "bob").
  if (callType == 2)
    MakeCallEx(&key, 2, number.constData(), "000");
  else if (callType == 6)
    MakeCallEx(&key, 6, number.constData(), "020");
  else
    MakeCall(&key, callType, number.constData());
}

void Voip_Agent::slot_acceptCall(QString callId) { AcceptCall(utf8(callId).constData()); }

void Voip_Agent::slot_releaseCall(QString callId, int reason) {
  ReleaseCall(utf8(callId).constData(), reason);
}

void Voip_Agent::slot_sendDTMF(QString callId, char dtmf) {
  SendDTMF(utf8(callId).constData(), dtmf);
}

void Voip_Agent::slot_getCurrentCall() {
  // Answers even when there is no call; the id is then empty.
  Q_EMIT sig_onGetCurrentCall(QString::fromUtf8(currentCall()));
}

// SetMute runs while the signal's arguments are evaluated. The signal carries its return value
// next to the state that was asked for, which is not read back from the library.
void Voip_Agent::slot_setMute(bool mute) { Q_EMIT sig_OnSetMuteStatus(SetMute(mute), mute); }

void Voip_Agent::slot_GetMuteStatus() {
  // Only the low byte holds the answer: 0x100 gives false, 0x101 gives true.
  Q_EMIT sig_onGetMuteStatus((GetMuteStatus() & 0xff) != 0);
}

void Voip_Agent::slot_setLocalCamera(QString callId, bool on) {
  Q_EMIT sig_onSetLocalCamera(SetLocalCamera(utf8(callId).constData(), on), on);
}

void Voip_Agent::slot_ShareScreen(bool bflag, QString number) {
  qDebug() << "Flag : " << bflag;
  qDebug() << "Num : " << number;
  // Only switching on sets the bit rate and scale mode, and it does so ahead of the share. They
  // are the same settings that slot_setVideoBitRates and slot_setShareScaleMode write, so starting
  // a share replaces values a caller chose earlier.
  if (bflag) {
    SetVideoBitRates(500);
    SetShareScaleMode(1, 1280, 720);
  }
  SetLocalShareDevice(utf8(number).constData(), bflag);
}

void Voip_Agent::slot_setAudioConfigEnabled(int type, bool enabled, int mode) {
  SetAudioConfigEnabled(type, enabled, mode);
}

void Voip_Agent::slot_getAudioConfigEnabled(int type) {
  int enabled = 0;
  int mode = 0;
  GetAudioConfigEnabled(type, &enabled, &mode);
}

void Voip_Agent::slot_setCodecEnabled(int type, bool enabled) { SetCodecEnabled(type, enabled); }

void Voip_Agent::slot_setCodecRed(int bFlag) { SetCodecRed(bFlag); }

void Voip_Agent::slot_GetCodecEnabled(int type) { GetCodecEnabled(type); }

void Voip_Agent::slot_setCodecNack(bool bAudioNack, bool bVideoNack) {
  SetCodecNack(bAudioNack, bVideoNack);
}

void Voip_Agent::slot_getCodecNack() {
  int audio = 0;
  int video = 0;
  GetCodecNack(&audio, &video);
}

void Voip_Agent::slot_getCallStatistics(QString callId, bool bVideo) {
  MXCallStatistics statistics = {};
  GetCallStatistics(utf8(callId).constData(), bVideo, &statistics);
}

void Voip_Agent::slot_setVideoView(void* view, void* localView) { SetVideoView(view, localView); }

void Voip_Agent::slot_setVideoViewEX(void* view, void* localView, void* remoteShareView,
                                     void* localShareView) {
  SetVideoViewEX(view, localView, remoteShareView, localShareView);
  // The level follows the views on each call, with fixed values the caller cannot change; the unit
  // test pins this order.
  SetLevelIdc(640, 480, 30.0, 52);
}

void Voip_Agent::slot_resetVideoView(void* view, void* localView) {
  // The request names no call, so the id is read here on the worker: it is the call that is
  // current when the slot runs, not when the signal was emitted. Without a call the library still
  // gets the request, with an empty id.
  ResetVideoView(currentCall().constData(), view, localView);
}

void Voip_Agent::slot_setVideoBitRates(int bitrates) { SetVideoBitRates(bitrates); }

void Voip_Agent::slot_setRing(QString fileName) { SetRing(utf8(fileName).constData()); }

void Voip_Agent::slot_setRingback(QString fileName) { SetRingback(utf8(fileName).constData()); }

void Voip_Agent::slot_requestSwitchCallMediaType(QString callId, int video) {
  RequestSwitchCallMediaType(utf8(callId).constData(), video);
}

void Voip_Agent::slot_responseSwitchCallMediaType(QString callId, int video) {
  ResponseSwitchCallMediaType(utf8(callId).constData(), video);
}

void Voip_Agent::slot_getCameraInfo() {
  const MXCameraInfo* entries = nullptr;
  const int count = GetCameraInfo(&entries);
  // The work on the entries is split off so that it can also be run on a list that did not come
  // from the query.
  takeCameraEntries(count, entries);
}

void Voip_Agent::takeCameraEntries(int count, const MXCameraInfo* entries) {
  // Rebuilt from nothing, so cameras that have gone drop out. A null or empty answer leaves the
  // list empty, and it is still reported below.
  cameras_.clear();
  for (int i = 0; entries && i < count; ++i) {
    const Agent_CameraInfo camera = cameraInfoFrom(entries[i]);
    // Only entry 0 may be selected here. If it has no formats, no later camera takes its place and
    // no scale is sent, though later cameras are still kept.
    if (i == 0 && !camera.capabilities.isEmpty()) {
      const Agent_CameraCapability& first = camera.capabilities.first();
      // The lower of the format's top rate and 15: a maximum of 30 gives 15, a maximum of 10 stays
      // 10.
      const int fps = first.maxFps < 15 ? first.maxFps : 15;
      SelectCamera(camera.index, 0, fps, 0, true);
      // Width over height, about 1.78 for 1280 by 720. It goes out before the camera list of the
      // same query.
      Q_EMIT sig_onLocalVideoScale(first.width / first.height);
    }
    // Keeps the rule that a camera in cameras_ has at least one format, so a listener may take the
    // first format of a listed camera.
    if (!camera.capabilities.isEmpty())
      cameras_.append(camera);
  }
  Q_EMIT sig_onGetCameraInfo(cameras_);
}

void Voip_Agent::slot_selectCamera(int cameraIndex, int capabilityIndex, int fps, int rotate,
                                   bool force) {
  // Zero means accepted. On another value the slot ends before the lookup, with neither a scale
  // signal nor a log line.
  if (SelectCamera(cameraIndex, capabilityIndex, fps, rotate, force) != 0)
    return;
  // The camera is the kept one that carries this index (cameras without
  // formats are not kept, so positions and indexes may differ); the format
  // is taken by its position.
  for (const Agent_CameraInfo& camera : cameras_) {
    if (camera.index != cameraIndex)
      continue;
    // The position comes from the caller, so both ends are checked: with two formats 0 and 1 pass,
    // while -1 and 2 go on to the break.
    if (capabilityIndex >= 0 && capabilityIndex < camera.capabilities.size()) {
      const Agent_CameraCapability& c = camera.capabilities.at(capabilityIndex);
      Q_EMIT sig_onLocalVideoScale(c.width / c.height);
      return;
    }
    break;
  }
  // Reached when the library accepted the selection but cameras_ lacks the camera or the format,
  // for example before the first query. The selection is not undone; only the scale goes
  // unreported.
  qDebug() << "Voip_Agent::slot_selectCamera no kept camera format" << cameraIndex
           << capabilityIndex;
}

void Voip_Agent::slot_getMicroPhoneInfo() {
  const MXMicroPhoneInfo* entries = nullptr;
  const int count = GetMicroPhoneInfo(&entries);
  // The entries become Qt records before the signal leaves, so listeners never hold the library's
  // array. A null array gives an empty list.
  Q_EMIT sig_onGetMicroPhoneInfo(microPhonesFrom(count, entries));
}

void Voip_Agent::slot_selectMicroPhone(int microphoneIndex) { SelectMicroPhone(microphoneIndex); }

void Voip_Agent::slot_getSpeakerInfo() {
  const MXSpeakerInfo* entries = nullptr;
  const int count = GetSpeakerInfo(&entries);
  Q_EMIT sig_onGetSpeakerInfo(speakersFrom(count, entries));
}

void Voip_Agent::slot_selectSpeaker(int speakerIndex) { SelectSpeaker(speakerIndex); }

void Voip_Agent::slot_getNetworkStatistic(QString callId) {
  int64_t v1 = 0;
  int64_t v2 = 0;
  int64_t v3 = 0;
  GetNetworkStatistic(utf8(callId).constData(), &v1, &v2, &v3);
}

void Voip_Agent::slot_getSpeakerVolume() {
  // Starts at 0, so the signal carries a defined number even if the library writes none; the
  // result tells whether it means anything.
  unsigned int volume = 0;
  const int result = GetSpeakerVolume(&volume);
  Q_EMIT sig_OnGetSpeakerStatus(result, volume);
}

void Voip_Agent::slot_setSpeakerVolume(uint volume) {
  Q_EMIT sig_OnSetSpeakerStatus(SetSpeakerVolume(volume), volume);
}

void Voip_Agent::slot_setDtxEnabled(bool enabled) { SetDtxEnabled(enabled); }

void Voip_Agent::slot_setSelfPhoneNumber(QString phoneNumber) {
  SetSelfPhoneNumber(utf8(phoneNumber).constData());
}

void Voip_Agent::slot_setSelfName(QString nickName) { SetSelfName(utf8(nickName).constData()); }

void Voip_Agent::slot_startRecordScreen(QString filename, int bitrate, int fps, int type) {
  // Takes the current call as slot_resetVideoView does. slot_stopRecordScreen looks the call up
  // again and does not remember this one.
  StartRecordScreen(currentCall().constData(), utf8(filename).constData(), bitrate, fps, type);
}

void Voip_Agent::slot_startRecordScreenEx(QString filename, int bitrate, int fps, int type,
                                          int left, int top, int width, int height) {
  StartRecordScreenEx(currentCall().constData(), utf8(filename).constData(), bitrate, fps, type,
                      left, top, width, height);
}

void Voip_Agent::slot_stopRecordScreen() { StopRecordScreen(currentCall().constData()); }

void Voip_Agent::slot_startCameraPreview(int cameraIndex, int videoW, int videoH, int rotate,
                                         void* videoWnd) {
  Q_EMIT sig_onStartCameraPreview(
      StartCameraPreview(cameraIndex, videoW, videoH, rotate, videoWnd));
}

void Voip_Agent::slot_stopCameraPreview() { StopCameraPreview(); }

void Voip_Agent::slot_TestMicroPhoneStart(int index) {
  // TestMicroPhone takes no device, so the one to test must be selected first. Stopping the test
  // does not select the former microphone again.
  SelectMicroPhone(index);
  TestMicroPhone();
}

void Voip_Agent::slot_TestMicroPhoneStop() { TestMicroPhoneStop(); }

void Voip_Agent::slot_TestSpeakerStart(int index, QString filename, int interval, int ringmode) {
  // The same order for the speaker: TestSpeakerStart gets a file, an interval and a ring mode, but
  // no device.
  SelectSpeaker(index);
  TestSpeakerStart(utf8(filename).constData(), interval, ringmode);
}

void Voip_Agent::slot_TestSpeakerStop(int ringmode) { TestSpeakerStop(ringmode); }

void Voip_Agent::slot_setMicVolume(uint volume) { SetMicVolume(volume); }

void Voip_Agent::slot_getShareScreenInfo() {
  const int64_t* ids = nullptr;
  const int count = GetShareScreenInfo(&ids);
  Q_EMIT sig_onGetShareScreenInfo(shareScreensFrom(count, ids));
}

void Voip_Agent::slot_getShareWindowInfo() {
  const MXShareWindowInfo* entries = nullptr;
  const int count = GetShareWindowInfo(&entries);
  Q_EMIT sig_onGetWindowInfoList(shareWindowsFrom(count, entries));
}

void Voip_Agent::slot_selectShareDevice(int type, qlonglong id, int maxFps, float scale) {
  SelectShareDevice(type, id, maxFps, scale);
}

void Voip_Agent::slot_setShareScaleMode(int model, int width, int height) {
  SetShareScaleMode(model, width, height);
}
