// Operations of the session not built yet, in the least form that links:
// each answers 1004 ("function is not implemented"), false or nothing.
// Each group moves to its own file when it is built.

#include "src/nyxbase/peerconnection/streamsessionbase.h"
#include "src/nyxbase/rtthread.h"
#include "webrtc/base/thread.h"

namespace rtcimp {

namespace {
constexpr int kNotImplemented = 1004;
}  // namespace

// The concrete sessions.
rtcbase::scoped_refptr<StreamSession> StreamSession::CreateMcu(
    vexo::nyx::IRoom*) {
  return nullptr;
}

// Audio taps.
int StreamSessionBase::startRemoteAudioFrameCallback(
    const MediaId&,
    const std::string&,
    IAudioDataListener*,
    const vexo::nyx::AudioCodecInst&) {
  return kNotImplemented;
}
int StreamSessionBase::stopRemoteAudioFrameCallback(const MediaId&,
                                                    const std::string&) {
  return kNotImplemented;
}
int StreamSessionBase::startLocalAudioFrameCallback(
    const MediaId&,
    const std::string&,
    IAudioDataListener*,
    const vexo::nyx::AudioCodecInst&) {
  return kNotImplemented;
}
int StreamSessionBase::stopLocalAudioFrameCallback(const std::string&) {
  return kNotImplemented;
}
int StreamSessionBase::startMixerAudioFrameCallback(
    const std::string&,
    IAudioDataListener*,
    const vexo::nyx::AudioCodecInst&) {
  return kNotImplemented;
}
int StreamSessionBase::stopMixerAudioFrameCallback(const std::string&) {
  return kNotImplemented;
}
int StreamSessionBase::enableAudioOptions() {
  return kNotImplemented;
}
int StreamSessionBase::StartLocalWebrtcAudioFrameCallback(
    webrtc::MixerParticipant*) {
  return kNotImplemented;
}
int StreamSessionBase::StopLocalWebrtcAudioFrameCallback(
    webrtc::MixerParticipant*) {
  return kNotImplemented;
}
int StreamSessionBase::StartRemoteWebrtcAudioFrameCallback(
    const MediaId&,
    webrtc::MixerParticipant*) {
  return kNotImplemented;
}
int StreamSessionBase::StopRemoteWebrtcAudioFrameCallback(
    const MediaId&,
    webrtc::MixerParticipant*) {
  return kNotImplemented;
}

// Video mixer, local recorders and encoded-frame taps.
int StreamSessionBase::setMixerDataListener(vexo::nyx::IVideoRender*) {
  return kNotImplemented;
}
int StreamSessionBase::setMixerMainVideo(const MediaId&) {
  return kNotImplemented;
}
int StreamSessionBase::setMixerVideoSize(int32_t, int32_t) {
  return kNotImplemented;
}
int StreamSessionBase::addOverlayVideo(const MediaId&,
                                       int32_t,
                                       float,
                                       float,
                                       float,
                                       float) {
  return kNotImplemented;
}
int StreamSessionBase::addOverlayVideo(const MediaId&,
                                       int32_t,
                                       int32_t,
                                       int32_t,
                                       int32_t,
                                       int32_t) {
  return kNotImplemented;
}
int StreamSessionBase::updateOverlayVideo(const MediaId&,
                                          int32_t,
                                          float,
                                          float,
                                          float,
                                          float) {
  return kNotImplemented;
}
int StreamSessionBase::updateOverlayVideo(const MediaId&,
                                          int32_t,
                                          int32_t,
                                          int32_t,
                                          int32_t,
                                          int32_t) {
  return kNotImplemented;
}
int StreamSessionBase::removeOverlayVideo(const MediaId&) {
  return kNotImplemented;
}
int StreamSessionBase::clearOverlayVideo() {
  return kNotImplemented;
}
int StreamSessionBase::createRecorder(RecorderStreamOut*, std::string&, bool) {
  return kNotImplemented;
}
int StreamSessionBase::createRecorder(const std::string&, std::string&, bool) {
  return kNotImplemented;
}
int StreamSessionBase::selectVideo4Recorder(const std::string&,
                                            const MediaId&) {
  return kNotImplemented;
}
int StreamSessionBase::selectAudio4Recorder(const std::string&,
                                            const MediaId&) {
  return kNotImplemented;
}
int StreamSessionBase::selectAllAudio4Recorder(const std::string&) {
  return kNotImplemented;
}
int StreamSessionBase::selectAllAudioWithoutMe4Recorder(const std::string&) {
  return kNotImplemented;
}
int StreamSessionBase::stopRecorder(const std::string&) {
  return kNotImplemented;
}
int StreamSessionBase::stopRecorderAll() {
  return kNotImplemented;
}
bool StreamSessionBase::isCameraOngoing(const MediaId&, const std::string&) {
  return false;
}
bool StreamSessionBase::isCameraWait(const MediaId&, const std::string&) {
  return false;
}
int StreamSessionBase::RegisterVideoEncodedCallback(
    const MediaId&,
    webrtc::EncodedFrameObserver*,
    bool) {
  return kNotImplemented;
}

}  // namespace rtcimp
