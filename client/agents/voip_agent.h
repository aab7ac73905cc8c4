/*
 * Gives the client one process-wide object for calls, cameras, sound devices, recording and
 * sharing. A caller takes instance(), connects to the result signals it needs and then emits a
 * request. Emitted from another thread, the request returns before the work is done, so its answer
 * can only come through a signal. Requests from one thread run in the order they were emitted. The
 * only state is the list of kept cameras, which the camera slots fill and search.
 */
#pragma once

// The agent for calls and devices: each request signal is queued to the
// slot of the same stem on the agents' worker thread, which calls the
// library and, for some requests, answers with a result signal. Call events
// come from the VoIP callbacks as further signals of this agent.

#include <QList>
#include <QObject>
#include <QString>

#include "agents/voip_records.h"
#include "mxsdk/mxsdk.h"

class Voip_Agent : public QObject {
  Q_OBJECT

 public:
  // Created on first use on the calling thread; lives to the end of the
  // process.
  static Voip_Agent* instance();
  ~Voip_Agent() override;

  // The camera query's work on the entries the library returned: rebuilds
  // the kept list, selects the first camera's first format and reports.
  void takeCameraEntries(int count, const MXCameraInfo* entries);
  QList<Agent_CameraInfo> keptCameras() const { return cameras_; }

 Q_SIGNALS:
  void sig_makeCallBack(QString caller, QString called, QString callerDisplay,
                        QString calledDisplay);
  // callType chooses the library call: 2 and 6 use MakeCallEx, 7 first starts a screen share, and
  // the rest go straight to MakeCall.
  void sig_makeCall(int callType, QString called);
  void sig_acceptCall(QString callId);
  void sig_releaseCall(QString callId, int reason);
  void sig_sendDTMF(QString callId, char dtmf);
  void sig_getCurrentCall();
  void sig_setMute(bool mute);
  void sig_GetMuteStatus();
  void sig_setLocalCamera(QString callId, bool on);
  // The number is passed on for both on and off; true also sets a fixed bit rate and scale mode
  // first.
  void sig_ShareScreen(bool bflag, QString number);
  void sig_setAudioConfigEnabled(int type, bool enabled, int mode);
  void sig_getAudioConfigEnabled(int type);
  void sig_setCodecEnabled(int type, bool enabled);
  void sig_setCodecRed(int bFlag);
  void sig_GetCodecEnabled(int type);
  void sig_setCodecNack(bool bAudioNack, bool bVideoNack);
  void sig_getCodecNack();
  void sig_getCallStatistics(QString callId, bool bVideo);
  // Text crosses to the worker as a copy, but a view crosses as a bare address. The window behind
  // it must still exist when the slot runs, here and in the other requests that take a void
  // pointer.
  void sig_setVideoView(void* view, void* localView);
  void sig_setVideoViewEX(void* view, void* localView, void* remoteShareView,
                          void* localShareView);
  void sig_resetVideoView(void* view, void* localView);
  void sig_setVideoBitRates(int bitrates);
  void sig_setRing(QString fileName);
  void sig_setRingback(QString fileName);
  void sig_requestSwitchCallMediaType(QString callId, int video);
  void sig_responseSwitchCallMediaType(QString callId, int video);
  void sig_getCameraInfo();
  // cameraIndex is the index the library gave the camera, not its place in the reported list;
  // capabilityIndex is a place in that camera's formats, counted from 0. sig_onLocalVideoScale
  // answers, but stays out if the library refuses or the format is not among the kept ones.
  void sig_selectCamera(int cameraIndex, int capabilityIndex, int fps, int rotate, bool force);
  void sig_getMicroPhoneInfo();
  void sig_selectMicroPhone(int microphoneIndex);
  void sig_getSpeakerInfo();
  void sig_selectSpeaker(int speakerIndex);
  void sig_getNetworkStatistic(QString callId);
  void sig_getSpeakerVolume();
  void sig_setSpeakerVolume(uint volume);
  void sig_setDtxEnabled(bool enabled);
  void sig_setSelfPhoneNumber(QString phoneNumber);
  void sig_setSelfName(QString nickName);
  // Takes no call id: the slot records the call that is current when it runs.
  void sig_startRecordScreen(QString filename, int bitrate, int fps, int type);
  void sig_startRecordScreenEx(QString filename, int bitrate, int fps, int type, int left, int top,
                               int width, int height);
  void sig_stopRecordScreen();
  void sig_startCameraPreview(int cameraIndex, int videoW, int videoH, int rotate,
                              void* videoWnd);
  void sig_stopCameraPreview();
  // Also selects the microphone, and the matching stop request does not change that selection
  // back.
  void sig_TestMicroPhoneStart(int index);
  void sig_TestMicroPhoneStop();
  void sig_TestSpeakerStart(int index, QString filename, int interval, int ringmode);
  void sig_TestSpeakerStop(int ringmode);
  void sig_setMicVolume(uint volume);
  void sig_getShareScreenInfo();
  void sig_getShareWindowInfo();
  void sig_selectShareDevice(int type, qlonglong id, int maxFps, float scale);
  void sig_setShareScaleMode(int model, int width, int height);

  // Results of the requests.
  void sig_onGetCurrentCall(QString callId);
  // nReason is what the library call returned and mute is the state that was requested, so mute
  // alone does not show that the change took effect. The camera and speaker volume answers work
  // the same way.
  void sig_OnSetMuteStatus(int nReason, bool mute);
  void sig_onGetMuteStatus(bool mute);
  void sig_onSetLocalCamera(int nReason, bool on);
  // Sent once for each query, even when the list is empty. Cameras without formats are missing
  // from it.
  void sig_onGetCameraInfo(QList<Agent_CameraInfo> listCameraInfo);
  // Width divided by height, so 800 by 600 gives about 1.33. It follows a selection by request,
  // and also the automatic one inside a camera query, where it comes before the list.
  void sig_onLocalVideoScale(float scale);
  void sig_onGetMicroPhoneInfo(QList<Agent_MicroPhoneInfo> listMicroPhoneInfo);
  void sig_onGetSpeakerInfo(QList<Agent_SpeakerInfo> listSpeakerInfo);
  void sig_OnGetSpeakerStatus(int nReason, uint volume);
  void sig_OnSetSpeakerStatus(int nReason, uint volume);
  void sig_onStartCameraPreview(int result);
  void sig_onGetShareScreenInfo(QList<long long> screenList);
  void sig_onGetWindowInfoList(QList<Agent_MXShareDeviceInfo> windowList);

  // Call events, emitted by the VoIP callbacks on the library's threads.
  void sig_onCallEvents(int reason, Agent_VoIPCallMsg callMsg);
  void sig_onMakeCallBack(int reason, Agent_CallBackInfo info);
  void sig_onCallIncoming(Agent_VoIPComingInfo comingInfo);
  void sig_onDtmfReceived(QString callId, char dtmf);
  void sig_onSwitchCallMediaTypeRequest(QString callId, int video);
  void sig_onSwitchCallMediaTypeResponse(QString callId, int video);
  // The three ratio signals share one callback, which picks by type: 0 comes here, 1 goes to the
  // conference signal and 2 to the desktop share signal. Type 3 emits none of them.
  void sig_onVoipRemoteVideoRatio(QString callId, int width, int height, int type, QString member);
  void sig_onConfRemoteVideoRatio(QString confId, int width, int height, int type, QString member);
  void sig_onDesktopShareRemoteVideoRatio(QString confId, int width, int height, int type,
                                          QString member);

 public Q_SLOTS:
  // Calling a slot directly skips the queue and makes the library call on the caller's own thread.
  // Code outside the worker emits the matching signal instead.
  void slot_makeCallBack(QString caller, QString called, QString callerDisplay,
                         QString calledDisplay);
  void slot_makeCall(int callType, QString called);
  void slot_acceptCall(QString callId);
  void slot_releaseCall(QString callId, int reason);
  void slot_sendDTMF(QString callId, char dtmf);
  void slot_getCurrentCall();
  void slot_setMute(bool mute);
  void slot_GetMuteStatus();
  void slot_setLocalCamera(QString callId, bool on);
  void slot_ShareScreen(bool bflag, QString number);
  void slot_setAudioConfigEnabled(int type, bool enabled, int mode);
  void slot_getAudioConfigEnabled(int type);
  void slot_setCodecEnabled(int type, bool enabled);
  void slot_setCodecRed(int bFlag);
  void slot_GetCodecEnabled(int type);
  void slot_setCodecNack(bool bAudioNack, bool bVideoNack);
  void slot_getCodecNack();
  void slot_getCallStatistics(QString callId, bool bVideo);
  void slot_setVideoView(void* view, void* localView);
  void slot_setVideoViewEX(void* view, void* localView, void* remoteShareView,
                           void* localShareView);
  void slot_resetVideoView(void* view, void* localView);
  void slot_setVideoBitRates(int bitrates);
  void slot_setRing(QString fileName);
  void slot_setRingback(QString fileName);
  void slot_requestSwitchCallMediaType(QString callId, int video);
  void slot_responseSwitchCallMediaType(QString callId, int video);
  void slot_getCameraInfo();
  void slot_selectCamera(int cameraIndex, int capabilityIndex, int fps, int rotate, bool force);
  void slot_getMicroPhoneInfo();
  void slot_selectMicroPhone(int microphoneIndex);
  void slot_getSpeakerInfo();
  void slot_selectSpeaker(int speakerIndex);
  void slot_getNetworkStatistic(QString callId);
  void slot_getSpeakerVolume();
  void slot_setSpeakerVolume(uint volume);
  void slot_setDtxEnabled(bool enabled);
  void slot_setSelfPhoneNumber(QString phoneNumber);
  void slot_setSelfName(QString nickName);
  void slot_startRecordScreen(QString filename, int bitrate, int fps, int type);
  void slot_startRecordScreenEx(QString filename, int bitrate, int fps, int type, int left,
                                int top, int width, int height);
  void slot_stopRecordScreen();
  void slot_startCameraPreview(int cameraIndex, int videoW, int videoH, int rotate,
                               void* videoWnd);
  void slot_stopCameraPreview();
  void slot_TestMicroPhoneStart(int index);
  void slot_TestMicroPhoneStop();
  void slot_TestSpeakerStart(int index, QString filename, int interval, int ringmode);
  void slot_TestSpeakerStop(int ringmode);
  void slot_setMicVolume(uint volume);
  void slot_getShareScreenInfo();
  void slot_getShareWindowInfo();
  void slot_selectShareDevice(int type, qlonglong id, int maxFps, float scale);
  void slot_setShareScaleMode(int model, int width, int height);

 private:
  // Private, so that instance() is the one way to get an agent and the connections and callbacks
  // are set up once.
  Voip_Agent();

  // The cameras of the last query that have at least one format, in the library's order.
  // takeCameraEntries replaces the list and slot_selectCamera searches it by index, both on the
  // worker thread.
  QList<Agent_CameraInfo> cameras_;
};
