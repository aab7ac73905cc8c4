// Local media of a stream session: preview, publish and unpublish, mute,
// camera switches, video bit rates, the two session options, the audio
// controls over all media, and the small delegations to the render manager
// and the capture factory.

#include <sstream>

#include "src/nyxbase/annotation/annotationcapture.h"
#include "src/nyxbase/capture/capturefactory.h"
#include "src/nyxbase/peerconnection/streamsessionbase.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "talk/session/media/audiomonitor.h"
#include "webrtc/base/thread.h"

namespace rtcimp {

namespace {

constexpr int kSwitchFailed = 1001;
constexpr int kNotImplemented = 1004;
constexpr int kBadArgument = 1008;
constexpr int kNotFound = 1011;
constexpr int kWrongState = 1015;

constexpr int32_t kOptionScreenFrameRate = 12;
constexpr int32_t kOptionVideoChannelSwitch = 13;

// The audio mixer's name for the local participant's microphone.
constexpr char kLocalMixerStream[] = "Local";

// The capture device behind a module's device record.
std::string RealDeviceId(const vexo::nyx::Device& device) {
  std::string real = GetRealDeviceIdByFakeId(device.id);
  return real.empty() ? device.id : real;
}

// Runs |step| on the SDK worker thread and gives its result; from another
// thread the caller waits for it, so that the session's unlocked fields are
// only ever touched there.
template <class Step>
int OnSdkThread(Step step) {
  rtc::Thread* sdk = GetSdkThread();
  if (sdk->IsCurrent())
    return step();
  return sdk->Invoke<int>(step);
}

}  // namespace

int StreamSessionBase::PrepareVideoBitrate(const MediaId& id,
                                           int32_t& minBps,
                                           int32_t maxBps,
                                           std::string* trackId) {
  if (maxBps == 0) {
    RTLOG_THIS(LS_ERROR) << "maxBitrate is zero";
    return kBadArgument;
  }
  if (maxBps < 0) {
    RTLOG_THIS(LS_ERROR) << "maxBitrate is negative";
    return kBadArgument;
  }
  if (minBps >= maxBps) {
    minBps = maxBps - 8000;
    if (minBps < 1)
      minBps = maxBps / 2;
    RTLOG_THIS(LS_INFO) << "minBitramte cann't equal or bigger than "
                           "maxBitrate, new minBitrate="
                        << minBps;
  }
  rtcbase::scoped_refptr<StreamResource> resource =
      m_resourceManager ? m_resourceManager->GetStreamResource(id) : nullptr;
  if (!resource)
    return kWrongState;
  if (!resource->needEncode()) {
    RTLOG_THIS(LS_ERROR)
        << "device is input encoded stream , can't modify the bitrate "
        << toString(id);
    return kWrongState;
  }
  if (!m_peerConnection) {
    RTLOG_THIS(LS_ERROR) << "m_peerConnection is null";
    return kWrongState;
  }
  StreamResource::Track track = resource->getMainTrack();
  if (!track)
    track = resource->getAssist1Track();
  if (!track)
    track = resource->getAssist2Track();
  if (!track) {
    RTLOG_THIS(LS_ERROR) << "Not found a video stream by id" << toString(id);
    return kNotFound;
  }
  *trackId = track->GetId();
  return 0;
}

int StreamSessionBase::setVideoBitrate(const MediaId& id,
                                       int32_t minBps,
                                       int32_t maxBps,
                                       bool flag) {
  RTLOG_THIS(LS_INFO) << toString(id) << ", minBitrate=" << minBps
                      << ", maxBitrate=" << maxBps << ", flag=" << flag;
  // The pair is kept only once it could be applied: a refused call leaves
  // the rates of the descriptions as they were.
  std::string trackId;
  const int rv = PrepareVideoBitrate(id, minBps, maxBps, &trackId);
  if (rv != 0)
    return rv;
  m_videoBitrates[id.deviceId] = std::make_pair(minBps, maxBps);
  // The peer connection counts in kbit/s.
  m_peerConnection->SetVideoBitrateRange(trackId, minBps / 1000,
                                         maxBps / 1000, flag);
  return 0;
}

int StreamSessionBase::getVideoBitrate(const std::string& deviceId,
                                       int32_t& minBps,
                                       int32_t& maxBps) {
  auto found = m_videoBitrates.find(deviceId);
  if (found != m_videoBitrates.end()) {
    minBps = found->second.first;
    maxBps = found->second.second;
  } else {
    minBps = m_videoMinBitrate * 1000;
    maxBps = m_videoMaxBitrate * 1000;
  }
  return 0;
}

int StreamSessionBase::getCapturedCapability(
    const MediaId& id,
    vexo::nyx::CameraCapability& cap) {
  if (!m_resourceManager) {
    RTLOG_THIS(LS_ERROR) << "streamResourceManager is null.";
    return kWrongState;
  }
  return m_resourceManager->GetVideoQuality(id, cap);
}

int StreamSessionBase::setExcludedWindows(
    const vexo::nyx::ScreenWindow& screen,
    const std::vector<vexo::nyx::WindowId>& windows) {
  RTLOG_THIS(LS_INFO) << "screen=" << screen.id
                      << ", windows=" << windows.size();
  if (windows.empty())
    return 0;
  CaptureFactory::Instance()->SetExcludedWindowsById(RealDeviceId(screen),
                                                     windows);
  return 0;
}

int StreamSessionBase::setExcludedWindows(
    const std::vector<vexo::nyx::WindowId>& windows) {
  RTLOG_THIS(LS_INFO) << "windows=" << windows.size();
  CaptureFactory::Instance()->SetExcludedWindows(windows);
  return 0;
}

int StreamSessionBase::setAnnotationScreenCapture(
    const vexo::nyx::ScreenWindow& screen,
    AnnotationCapture* capture) {
  RTLOG_THIS(LS_INFO) << "screen=" << screen.id << ", capture=" << capture;
  if (!capture) {
    RTLOG_THIS(LS_ERROR) << "annotation capture is null.";
    return kBadArgument;
  }
  return capture->SetScreenCapture(
      CaptureFactory::Instance()->GetCaptureById(RealDeviceId(screen)));
}

int StreamSessionBase::publishMedia(
    const MediaId& id,
    const vexo::nyx::PublishVideoOptions& options,
    vexo::nyx::FakeVideoCapturer* capturer) {
  return OnSdkThread([&]() -> int {
    RTLOG_THIS(LS_INFO) << toString(id) << ", capturer=" << capturer;
    auto found = m_capturers.find(id);
    if (found == m_capturers.end()) {
      m_capturers[id] = capturer;
    } else if (found->second != capturer) {
      std::ostringstream text;
      text << toString(id) << ",current=" << found->second;
      RTLOG_THIS(LS_ERROR) << text.str();
      Report("publishMedia", text.str(), 3);
      return kBadArgument;
    }
    return publishMedia(id, options);
  });
}

int StreamSessionBase::publishMedia(
    const MediaId& id,
    const vexo::nyx::PublishVideoOptions& options) {
  return OnSdkThread([&]() -> int {
    RTLOG_THIS(LS_INFO) << toString(id);
    vexo::nyx::Camera camera;
    camera.id = id.deviceId;
    camera.publishOptions = options;
    return m_taskManager->AsyncDoTask(
        CreatePublishVideoTask(id, camera, kMediaTaskTimeoutMs), false, false);
  });
}

int StreamSessionBase::publishMedia(const MediaId& id) {
  return OnSdkThread([&]() -> int {
    RTLOG_THIS(LS_INFO) << toString(id);
    return m_taskManager->AsyncDoTask(
        CreateMediaTask(id, MediaOptType_Pub, kMediaTaskTimeoutMs), false,
        false);
  });
}

int StreamSessionBase::unpublishMedia(const MediaId& id) {
  return OnSdkThread([&]() -> int {
    RTLOG_THIS(LS_INFO) << toString(id);
    Report("unpublishMedia", toString(id), 2);
    rtcbase::scoped_refptr<StreamResource> resource =
        m_resourceManager ? m_resourceManager->GetStreamResource(id) : nullptr;
    if (!resource) {
      // The task is queued all the same: its step reports the failure.
      const std::string text =
          "Not found stream resource by mediaId, " + toString(id);
      RTLOG_THIS(LS_ERROR) << text;
      Report("unpublishMedia", text, 3);
    } else if (resource->isPubed()) {
      resource->markUnpublishing();
    }
    if (id.isScreen() && m_videoChannelSwitch && m_peerConnection)
      m_peerConnection->SetVideoChannelFlags(false, true);
    return m_taskManager->AsyncDoTask(
        CreateMediaTask(id, MediaOptType_UnPub, kMediaTaskTimeoutMs), false,
        false);
  });
}

int StreamSessionBase::switchLocalMedia(const MediaId& from,
                                        const MediaId& to) {
  RTLOG_THIS(LS_INFO) << "from:" << toString(from) << ", to:" << toString(to);
  rtcbase::scoped_refptr<StreamResource> resource =
      m_resourceManager ? m_resourceManager->GetStreamResource(from) : nullptr;
  if (resource && resource->isLocal() && resource->isPreview())
    return switchLocalPreviewVideo(from, to);
  if (resource && resource->isLocal() &&
      resource->getStatus() == StreamStatus_pubed) {
    return OnSdkThread([&] { return SwitchLocalVideo_S(from, to); });
  }
  RTLOG_THIS(LS_ERROR) << "Not found a valid stream. stream="
                       << resource.get() << ",status="
                       << (resource ? resource->getStatus() : 0);
  return kNotFound;
}

int StreamSessionBase::previewMedia(const MediaId& id,
                                    vexo::nyx::PublishVideoOptions options,
                                    vexo::nyx::IVideoRender* render,
                                    vexo::nyx::FakeVideoCapturer* capturer) {
  RTLOG_THIS(LS_INFO) << toString(id) << ", render=" << render
                      << ", capturer=" << capturer;
  rtcbase::scoped_refptr<StreamResource> resource =
      m_resourceManager->GetStreamResource(id);
  if (!resource) {
    resource = id.isVideo() ? m_resourceManager->CreatePreviewResource(
                                  id, options, capturer)
                            : m_resourceManager->CreateScreenStreamResource(id);
  }
  if (!resource) {
    RTLOG_THIS(LS_ERROR) << "Not found a valide camera." << toString(id);
    return kNotFound;
  }
  resource->setPreview();
  if (render && m_renderManager)
    m_renderManager->AttachRenderOfPreview(id, render);
  return 0;
}

int StreamSessionBase::unpreviewMedia(const MediaId& id) {
  RTLOG_THIS(LS_INFO) << toString(id);
  rtcbase::scoped_refptr<StreamResource> resource =
      m_resourceManager->GetStreamResource(id);
  if (!resource || !resource->isPreview()) {
    RTLOG_THIS(LS_ERROR) << "Not found a preview stream resource by mediaId, "
                         << toString(id);
    return kNotFound;
  }
  if (m_renderManager)
    m_renderManager->DetachRenderOfPreview(id);
  m_resourceManager->DeleteStreamResource(id);
  return 0;
}

int StreamSessionBase::attachRender(const MediaId& id,
                                    vexo::nyx::IVideoRender* render) {
  RTLOG_THIS(LS_INFO) << toString(id) << ", render=" << render;
  if (!m_renderManager)
    return kWrongState;
  return m_renderManager->AttachRender(id, render);
}

int StreamSessionBase::detachRender(vexo::nyx::IVideoRender* render) {
  RTLOG_THIS(LS_INFO) << "render=" << render;
  return m_renderManager ? m_renderManager->DetachRender(render) : 0;
}

int StreamSessionBase::detachRender(const MediaId& id) {
  RTLOG_THIS(LS_INFO) << toString(id);
  return m_renderManager ? m_renderManager->DetachRender(id) : 0;
}

MediaId StreamSessionBase::getMediaIdOfRender(vexo::nyx::IVideoRender* render) {
  return m_renderManager ? m_renderManager->GetMediaIdByRender(render)
                         : MediaId();
}

vexo::nyx::IVideoRender* StreamSessionBase::getRender(const MediaId& id) {
  return m_renderManager ? m_renderManager->GetRenderByMediaId(id) : nullptr;
}

int StreamSessionBase::muteMedia(const MediaId& id, bool mute) {
  RTLOG_THIS(LS_INFO) << toString(id) << ", mute:" << mute;
  if (!m_resourceManager) {
    RTLOG_THIS(LS_ERROR) << "streamResourceManager is null.";
    return kWrongState;
  }
  rtcbase::scoped_refptr<StreamResource> resource =
      m_resourceManager->GetStreamResource(id);
  if (!resource) {
    RTLOG_THIS(LS_ERROR) << "Not found stream resource by " << toString(id);
    return kNotFound;
  }
  for (const StreamResource::Track& track :
       {resource->getMainTrack(), resource->getAssist1Track(),
        resource->getAssist2Track()}) {
    if (track)
      track->SetEnabled(!mute);
  }
  if (id.isAudio() && m_audioMixer && id.userId == m_selfUserId)
    m_audioMixer->muteStream(kLocalMixerStream, mute);
  return 0;
}

int StreamSessionBase::muteRemoteAudio(bool mute) {
  RTLOG_THIS(LS_INFO) << "mute:" << mute;
  std::vector<MediaId> subscribed;
  if (m_resourceManager)
    m_resourceManager->GetSubedMediaIds(room_pdu::audio, subscribed);
  for (const MediaId& id : subscribed)
    muteMedia(id, mute);
  m_remoteAudioMuted = mute;
  return 0;
}

int StreamSessionBase::monitorAudioLevel(bool on) {
  RTLOG_THIS(LS_INFO) << "on:" << on;
  if (!m_peerConnection)
    return kWrongState;
  m_audioLevelMonitor = on;
  return m_peerConnection->EnableAudioLevelMonitor(on);
}

int StreamSessionBase::setOption(int32_t option, const void* value) {
  RTLOG_THIS(LS_INFO) << "option=" << option;
  if (option != kOptionScreenFrameRate && option != kOptionVideoChannelSwitch)
    return kNotImplemented;
  if (!value) {
    RTLOG_THIS(LS_ERROR) << "value is null.";
    return kBadArgument;
  }
  if (option == kOptionScreenFrameRate) {
    const int32_t frameRate = *static_cast<const int32_t*>(value);
    if (frameRate <= 0) {
      RTLOG_THIS(LS_ERROR) << "screen frame rate " << frameRate
                           << " is not positive.";
      return kBadArgument;
    }
    if (m_resourceManager)
      m_resourceManager->setScreenFrameRate(frameRate);
    return 0;
  }
  m_videoChannelSwitch = *static_cast<const bool*>(value);
  if (m_peerConnection)
    m_peerConnection->SetVideoChannelFlags(m_videoChannelSwitch, true);
  return 0;
}

int StreamSessionBase::getOption(int32_t option, int32_t& value) {
  switch (option) {
    case kOptionScreenFrameRate:
      if (m_resourceManager)
        value = m_resourceManager->screenFrameRate();
      return 0;
    case kOptionVideoChannelSwitch:
      value = m_videoChannelSwitch ? 1 : 0;
      return 0;
    default:
      return kNotImplemented;
  }
}

int StreamSessionBase::switchLocalPreviewVideo(const MediaId& from,
                                               const MediaId& to) {
  RTLOG_THIS(LS_INFO) << "from:" << toString(from) << ", to:" << toString(to);
  if (!m_resourceManager || !m_resourceManager->GetStreamResource(from)) {
    RTLOG_THIS(LS_ERROR) << "src video: " << toString(from)
                         << " is not published.";
    return kWrongState;
  }
  rtcbase::scoped_refptr<StreamResource> switched =
      m_resourceManager->CreateSwitchVideoResource(from, to);
  if (!switched || !switched->hasTrack()) {
    RTLOG_THIS(LS_ERROR) << "CreateSwitchVideoResource failed. to MediaId: "
                         << toString(to);
    return kSwitchFailed;
  }
  if (m_renderManager)
    m_renderManager->SwitchRender(from, to);
  return 0;
}

void StreamSessionBase::ClearLocalStream(
    const rtc::scoped_refptr<webrtc::MediaStreamInterface>& stream) {
  if (!stream) {
    RTLOG_THIS(LS_WARNING) << "Stream is null.";
    return;
  }
  RTLOG_THIS(LS_INFO) << "label=" << stream->label();
  // Copies: removing a track changes the stream's own lists.
  const webrtc::VideoTrackVector video = stream->GetVideoTracks();
  for (const auto& track : video)
    stream->RemoveTrack(track);
  const webrtc::AudioTrackVector audio = stream->GetAudioTracks();
  for (const auto& track : audio)
    stream->RemoveTrack(track);
}

void StreamSessionBase::onLocalAudioLevelReport(
    int a,
    int b,
    const std::vector<int>& levels) {
  if (!m_audioSink)
    return;
  AudioLevelReport report;
  report.first = a;
  report.second = b;
  // The media stack names no stream in this report.
  for (int level : levels)
    report.levels.emplace_back(std::string(), level);
  m_audioSink->onAudioLevels(report);
}

void StreamSessionBase::onRemoteAudioLevelReport(
    const cricket::AudioInfo& info) {
  if (!m_audioSink || !m_resourceManager)
    return;
  AudioLevelReport report;
  report.first = info.input_level;
  report.second = info.output_level;
  for (const auto& stream : info.active_streams) {
    report.levels.emplace_back(
        m_resourceManager->GetMediaIdBySsrc(stream.first).userId,
        stream.second);
  }
  m_audioSink->onAudioLevels(report);
}

}  // namespace rtcimp
