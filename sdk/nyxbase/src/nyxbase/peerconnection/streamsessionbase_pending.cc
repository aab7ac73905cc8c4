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
rtcbase::scoped_refptr<StreamSession> StreamSession::CreateP2P(
    vexo::nyx::IRoom*) {
  return nullptr;
}

// Local media.
int StreamSessionBase::setVideoBitrate(const MediaId&, int32_t, int32_t, bool) {
  return kNotImplemented;
}
int StreamSessionBase::getVideoBitrate(const std::string&,
                                       int32_t& minBps,
                                       int32_t& maxBps) {
  minBps = m_videoMinBitrate * 1000;
  maxBps = m_videoMaxBitrate * 1000;
  return 0;
}
int StreamSessionBase::getCapturedCapability(const MediaId&,
                                             vexo::nyx::CameraCapability&) {
  return kNotImplemented;
}
int StreamSessionBase::setExcludedWindows(
    const vexo::nyx::ScreenWindow&,
    const std::vector<vexo::nyx::WindowId>&) {
  return kNotImplemented;
}
int StreamSessionBase::setExcludedWindows(
    const std::vector<vexo::nyx::WindowId>&) {
  return kNotImplemented;
}
int StreamSessionBase::setAnnotationScreenCapture(const vexo::nyx::ScreenWindow&,
                                                  AnnotationCapture*) {
  return kNotImplemented;
}
int StreamSessionBase::publishMedia(const MediaId&,
                                    const vexo::nyx::PublishVideoOptions&,
                                    vexo::nyx::FakeVideoCapturer*) {
  return kNotImplemented;
}
int StreamSessionBase::publishMedia(const MediaId&,
                                    const vexo::nyx::PublishVideoOptions&) {
  return kNotImplemented;
}
int StreamSessionBase::publishMedia(const MediaId&) {
  return kNotImplemented;
}
int StreamSessionBase::unpublishMedia(const MediaId&) {
  return kNotImplemented;
}
int StreamSessionBase::switchLocalMedia(const MediaId&, const MediaId&) {
  return kNotImplemented;
}
int StreamSessionBase::previewMedia(const MediaId&,
                                    vexo::nyx::PublishVideoOptions,
                                    vexo::nyx::IVideoRender*,
                                    vexo::nyx::FakeVideoCapturer*) {
  return kNotImplemented;
}
int StreamSessionBase::unpreviewMedia(const MediaId&) {
  return kNotImplemented;
}
int StreamSessionBase::attachRender(const MediaId&, vexo::nyx::IVideoRender*) {
  return kNotImplemented;
}
int StreamSessionBase::detachRender(vexo::nyx::IVideoRender*) {
  return kNotImplemented;
}
int StreamSessionBase::detachRender(const MediaId&) {
  return kNotImplemented;
}
MediaId StreamSessionBase::getMediaIdOfRender(vexo::nyx::IVideoRender*) {
  return MediaId();
}
vexo::nyx::IVideoRender* StreamSessionBase::getRender(const MediaId&) {
  return nullptr;
}
int StreamSessionBase::muteMedia(const MediaId&, bool) {
  return kNotImplemented;
}
int StreamSessionBase::muteRemoteAudio(bool) {
  return kNotImplemented;
}
int StreamSessionBase::monitorAudioLevel(bool) {
  return kNotImplemented;
}
int StreamSessionBase::setOption(int32_t, const void*) {
  return kNotImplemented;
}
int StreamSessionBase::getOption(int32_t, int32_t&) {
  return kNotImplemented;
}
int StreamSessionBase::switchLocalPreviewVideo(const MediaId&,
                                               const MediaId&) {
  return kNotImplemented;
}
void StreamSessionBase::ClearLocalStream(
    const rtc::scoped_refptr<webrtc::MediaStreamInterface>&) {}
void StreamSessionBase::onLocalAudioLevelReport(int,
                                                int,
                                                const std::vector<int>&) {}
void StreamSessionBase::onRemoteAudioLevelReport(const cricket::AudioInfo&) {}

// Subscription, results and video quality.
int StreamSessionBase::subscribeMedia(const MediaId&,
                                      vexo::nyx::StreamType,
                                      vexo::nyx::VideoQuality) {
  return kNotImplemented;
}
int StreamSessionBase::subscribeMedia(const MediaId&) {
  return kNotImplemented;
}
int StreamSessionBase::unsubscribeMedia(const MediaId&) {
  return kNotImplemented;
}
int StreamSessionBase::changeVideoQuality(const MediaId&,
                                          vexo::nyx::StreamType,
                                          vexo::nyx::CameraCapability,
                                          bool) {
  return kNotImplemented;
}
bool StreamSessionBase::isMediaInPreview(const MediaId&) {
  return false;
}
bool StreamSessionBase::isMediaUnpublishing(const MediaId&) {
  return false;
}
bool StreamSessionBase::isMediaPublished(const MediaId&) {
  return false;
}
bool StreamSessionBase::isMediaSubscribed(const MediaId&) {
  return false;
}
bool StreamSessionBase::getPublishedMedias(std::vector<MediaId>&,
                                           const std::string&) {
  return false;
}
bool StreamSessionBase::getSubscribedMedias(std::vector<MediaId>&,
                                            const std::string&) {
  return false;
}
int StreamSessionBase::enableStats(bool) {
  return kNotImplemented;
}
int StreamSessionBase::getPduStatisticInfo(statistic_pdu::StatisticDataInfo&) {
  return kNotImplemented;
}
vexo::nyx::RoomStats StreamSessionBase::getRoomStats() {
  return vexo::nyx::RoomStats();
}
vexo::nyx::MediaStats StreamSessionBase::getMediaStats(const std::string&) {
  return vexo::nyx::MediaStats();
}
vexo::nyx::MediaStats StreamSessionBase::getAudioStats() {
  return vexo::nyx::MediaStats();
}
vexo::nyx::MediaStats StreamSessionBase::getVideoStats() {
  return vexo::nyx::MediaStats();
}
int StreamSessionBase::changeSubscribedVideoQuality(const MediaId&,
                                                    vexo::nyx::VideoQuality) {
  return kNotImplemented;
}
void StreamSessionBase::PublishCallback(int32_t, const MediaId&) {}
void StreamSessionBase::UnpublishCallback(int32_t, const MediaId&) {}
void StreamSessionBase::SubscribeCallback(int32_t, const MediaId&) {}
void StreamSessionBase::UnsubscribeCallback(int32_t, const MediaId&) {}
int StreamSessionBase::OnRemoteStreamSubscribed(const MediaId&,
                                                const std::string&,
                                                bool) {
  return kNotImplemented;
}
int StreamSessionBase::OnMediaUnsubscribed(const MediaId&, bool) {
  return kNotImplemented;
}

// Stream recovery.
int StreamSessionBase::RecoverAllPubStreams() {
  return kNotImplemented;
}
int StreamSessionBase::RecoverAllStreams() {
  return kNotImplemented;
}
void StreamSessionBase::MaybeRecoverResource() {}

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
