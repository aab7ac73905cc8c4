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

// Negotiation of session descriptions.
webrtc::FakeConstraints* StreamSessionBase::CreateMediaConstraints() {
  return new webrtc::FakeConstraints();
}
void StreamSessionBase::CreateOfferConstraints(webrtc::FakeConstraints&) {}
int StreamSessionBase::SetLocalSdp(const std::string&, bool) {
  return kNotImplemented;
}
int StreamSessionBase::SetRemoteSdp(const std::string&, const std::string&) {
  return kNotImplemented;
}
int StreamSessionBase::ExchangeSdp(const std::string&) {
  return kNotImplemented;
}
int StreamSessionBase::SetLocalDesc(webrtc::SessionDescriptionInterface* desc) {
  delete desc;
  return kNotImplemented;
}
int StreamSessionBase::SetRemoteDesc(
    webrtc::SessionDescriptionInterface* desc) {
  delete desc;
  return kNotImplemented;
}
void StreamSessionBase::updateCodec4Desc(const std::string&,
                                         webrtc::SessionDescriptionInterface*) {
}
void StreamSessionBase::GetVideoBitrates(int32_t& start,
                                         int32_t& max,
                                         int32_t& min) {
  start = min = m_videoMinBitrate;
  max = m_videoMaxBitrate;
}
void StreamSessionBase::UpdateBitrateByResolution(int32_t, int32_t) {}
bool StreamSessionBase::IsLocalOffer() {
  return false;
}
int StreamSessionBase::CheckPublishMedia(const MediaId&) {
  return 0;
}
int StreamSessionBase::CheckUnPublishMedia(const MediaId&) {
  return 0;
}
int StreamSessionBase::CheckSubscribeMedia(const MediaId&) {
  return 0;
}
int StreamSessionBase::CheckUnSubscribeMedia(const MediaId&) {
  return 0;
}

// ICE of the session.
int StreamSessionBase::setRemoteICEaddr(const std::string&, bool) {
  return 0;
}
int StreamSessionBase::setRemoteICECandidate(const std::string&,
                                             int32_t,
                                             const std::string&) {
  return 0;
}
int StreamSessionBase::refreshNetwork() {
  return 0;
}
void StreamSessionBase::onRemoteICEReady(const std::string&,
                                         int32_t,
                                         const std::string&) {}
void StreamSessionBase::OnResolveCandidateAddress(
    rtc::AsyncResolverInterface*) {}
int StreamSessionBase::SetCandidateInternal(webrtc::IceCandidateInterface*) {
  return kNotImplemented;
}
int StreamSessionBase::SetCandidateInternalDelay(const std::string&,
                                                 int32_t,
                                                 const std::string&) {
  return kNotImplemented;
}
int StreamSessionBase::AddRemoteCandidate(webrtc::IceCandidateInterface*,
                                          bool) {
  return kNotImplemented;
}
int StreamSessionBase::RefreshNetworkInternal() {
  return kNotImplemented;
}
int StreamSessionBase::RestartICEConnection() {
  return kNotImplemented;
}
void StreamSessionBase::MaybeRestartICE() {}
void StreamSessionBase::McuConnectionTimeOut() {}
// Only the state is kept, on the SDK worker thread.
void StreamSessionBase::OnIceConnectionChange(
    webrtc::PeerConnectionInterface::IceConnectionState state) {
  rtc::Thread* sdk = GetSdkThread();
  if (!sdk->IsCurrent()) {
    m_invoker->AsyncInvoke<void>(sdk,
                                 [this, state] { OnIceConnectionChange(state); });
    return;
  }
  m_iceConnectionState = state;
}
void StreamSessionBase::OnAddStream(webrtc::MediaStreamInterface*) {}
void StreamSessionBase::OnRemoveStream(webrtc::MediaStreamInterface*) {}
void StreamSessionBase::OnRenegotiationNeeded() {}
void StreamSessionBase::OnLevelNotice(int, int, const std::vector<int>&) {}
void StreamSessionBase::OnAudioLevels(const cricket::AudioInfo&) {}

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

}  // namespace rtcimp
