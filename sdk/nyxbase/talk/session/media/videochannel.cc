// The video kind of the session channels: codecs and options from the
// negotiated video content, rendering and sending from readiness,
// renderers and capturers, the per-track encoded-frame callback and bitrate
// limits, and media and SRTP errors reported to the signalling thread.

#include "talk/session/media/channel.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/session.h"

namespace cricket {

namespace {

void SafeSetError(const std::string& message, std::string* error_desc) {
  if (error_desc)
    *error_desc = message;
}

}  // namespace

VideoChannel::VideoChannel(rtc::Thread* thread,
                           MediaEngineInterface* media_engine,
                           VideoMediaChannel* media_channel,
                           BaseSession* session,
                           const std::string& content_name,
                           bool rtcp,
                           bool use_srtp)
    : BaseChannel(thread,
                  media_engine,
                  media_channel,
                  session,
                  content_name,
                  rtcp,
                  use_srtp) {}

VideoChannel::~VideoChannel() {
  DisableMedia_w();
  Deinit();
}

bool VideoChannel::Init() {
  if (!BaseChannel::Init())
    return false;
  media_channel()->SignalMediaError.connect(this,
                                            &VideoChannel::OnVideoChannelError);
  srtp_filter()->SignalSrtpError.connect(this, &VideoChannel::OnSrtpError);
  return true;
}

bool VideoChannel::SetRenderer(uint32_t ssrc, VideoRenderer* renderer) {
  worker_thread()->Invoke<void>(
      [&]() { media_channel()->SetRenderer(ssrc, renderer); });
  return true;
}

bool VideoChannel::SetCapturer(uint32_t ssrc, VideoCapturer* capturer) {
  return worker_thread()->Invoke<bool>(
      [&]() { return media_channel()->SetCapturer(ssrc, capturer); });
}

bool VideoChannel::GetStats(VideoMediaInfo* stats) {
  return worker_thread()->Invoke<bool>(
      [&]() { return media_channel()->GetStats(stats); });
}

bool VideoChannel::SetChannelOptions(const VideoOptions& options) {
  return worker_thread()->Invoke<bool>(
      [&]() { return media_channel()->SetOptions(options); });
}

bool VideoChannel::RegisterVideoEncodedCallback(
    const std::string& track_label,
    webrtc::EncodedFrameObserver* callback,
    bool continue_decoding) {
  if (track_label.empty()) {
    LOG(LS_ERROR) << static_cast<const void*>(this) << ": "
                  << "cricket::VideoChannel::RegisterVideoEncodedCallback"
                  << ": "
                  << "label is empty.";
    return false;
  }
  const uint32_t ssrc = SsrcByTrackId(track_label);
  if (ssrc == 0)
    return false;
  return worker_thread()->Invoke<bool>([&]() {
    return media_channel()->SetEccodedFrameCallback(ssrc, callback,
                                                    continue_decoding);
  });
}

int VideoChannel::SetMinMaxBitrate(const std::string& track_label,
                                   int min_bitrate_bps,
                                   int max_bitrate_bps,
                                   bool apply) {
  const uint32_t ssrc = SsrcByTrackId(track_label);
  // SSRC 0 would address whatever stream the media channel defaults to.
  if (ssrc == 0)
    return -1;
  const bool ok = worker_thread()->Invoke<bool>([&]() {
    return media_channel()->SetMinMaxBitrate(ssrc, min_bitrate_bps,
                                             max_bitrate_bps, apply);
  });
  return ok ? 0 : -1;
}

bool VideoChannel::SetVideoChannelFlags(bool first, bool second) {
  return worker_thread()->Invoke<bool>(
      [&]() { return media_channel()->SetVideoChannelFlags(first, second); });
}

void VideoChannel::ChangeState() {
  const bool recv = IsReadyToReceive();
  if (!media_channel()->SetRender(recv))
    LOG(LS_ERROR) << "Failed to SetRender on video channel";
  const bool send = IsReadyToSend();
  if (!media_channel()->SetSend(send))
    LOG(LS_ERROR) << "Failed to SetSend on video channel";
  LOG(LS_INFO) << "Changing video state, recv=" << recv << " send=" << send;
}

const ContentInfo* VideoChannel::GetFirstContent(
    const SessionDescription* sdesc) {
  return GetFirstVideoContent(sdesc);
}

bool VideoChannel::ApplyLocalContent(const MediaContentDescription* content,
                                     ContentAction action,
                                     std::string* error_desc) {
  LOG(LS_INFO) << "Setting local video description";
  const VideoContentDescription* video =
      static_cast<const VideoContentDescription*>(content);
  if (!video) {
    SafeSetError("Can't find video content in local description.", error_desc);
    return false;
  }
  bool ret = ApplyBaseLocalContent(content, action, error_desc);
  if (action != CA_UPDATE || video->has_codecs()) {
    if (!media_channel()->SetRecvCodecs(video->codecs())) {
      SafeSetError("Failed to set video receive codecs.", error_desc);
      ret = false;
    }
  }
  if (action != CA_UPDATE) {
    VideoOptions options;
    media_channel()->GetOptions(&options);
    options.buffered_mode_latency.Set(video->buffered_mode_latency());
    if (!media_channel()->SetOptions(options))
      LOG(LS_ERROR) << "Failed to set video channel options";
  }
  if (ret) {
    for (const VideoCodec& codec : video->codecs())
      bundle_filter()->AddPayloadType(codec.id);
    ChangeState();
  } else {
    LOG(LS_WARNING) << "Failed to set local video description";
  }
  return ret;
}

bool VideoChannel::ApplyRemoteContent(const MediaContentDescription* content,
                                      ContentAction action,
                                      std::string* error_desc) {
  LOG(LS_INFO) << "Setting remote video description";
  const VideoContentDescription* video =
      static_cast<const VideoContentDescription*>(content);
  if (!video) {
    SafeSetError("Can't find video content in remote description.", error_desc);
    return false;
  }
  bool ret = true;
  if (action != CA_UPDATE || video->has_codecs()) {
    if (!media_channel()->SetSendCodecs(video->codecs())) {
      SafeSetError("Failed to set video send codecs.", error_desc);
      ret = false;
    }
  }
  ret &= ApplyBaseRemoteContent(content, action, error_desc);

  if (action != CA_UPDATE) {
    VideoOptions options;
    media_channel()->GetOptions(&options);
    if (video->conference_mode())
      options.conference_mode.Set(true);
    options.buffered_mode_latency.Set(video->buffered_mode_latency());
    if (!media_channel()->SetOptions(options))
      LOG(LS_ERROR) << "Failed to set video channel options";
  }

  if (ret)
    ChangeState();
  else
    LOG(LS_WARNING) << "Failed to set remote video description";
  return ret;
}

void VideoChannel::GetSrtpCiphers(std::vector<std::string>* ciphers) const {
  *ciphers = {kCsAesCm128HmacSha1_80};
}

void VideoChannel::OnConnectionMonitorUpdate(
    ConnectionMonitor*,
    const std::vector<ConnectionInfo>&) {}

void VideoChannel::OnMediaMonitorUpdate(void*, const VideoMediaInfo&) {}

void VideoChannel::OnScreencastWindowEvent(uint32_t, int) {}

void VideoChannel::OnStateChange(VideoCapturer*, int) {}

int VideoChannel::SrtpErrorCode(SrtpFilter::Mode mode,
                                SrtpFilter::Error error) {
  // A replayed packet is not a video error.
  switch (error) {
    case SrtpFilter::ERROR_FAIL:
      return mode == SrtpFilter::PROTECT
                 ? VideoMediaChannel::ERROR_REC_SRTP_ERROR
                 : VideoMediaChannel::ERROR_PLAY_SRTP_ERROR;
    case SrtpFilter::ERROR_AUTH:
      return mode == SrtpFilter::PROTECT
                 ? VideoMediaChannel::ERROR_REC_SRTP_AUTH_FAILED
                 : VideoMediaChannel::ERROR_PLAY_SRTP_AUTH_FAILED;
    default:
      return 0;
  }
}

void VideoChannel::OnSrtpError(uint32_t ssrc,
                               SrtpFilter::Mode mode,
                               SrtpFilter::Error error) {
  const int code = SrtpErrorCode(mode, error);
  if (code)
    signaling_thread()->Post(this, MSG_CHANNEL_ERROR,
                             new MediaErrorMessageData(ssrc, code));
}

void VideoChannel::OnVideoChannelError(uint32_t ssrc,
                                       VideoMediaChannel::Error error) {
  signaling_thread()->Post(this, MSG_CHANNEL_ERROR,
                           new MediaErrorMessageData(ssrc, error));
}

void VideoChannel::OnMessage(rtc::Message* pmsg) {
  if (pmsg->message_id == MSG_CHANNEL_ERROR) {
    std::unique_ptr<MediaErrorMessageData> data(
        static_cast<MediaErrorMessageData*>(pmsg->pdata));
    pmsg->pdata = nullptr;
    SignalMediaError(this, data->ssrc,
                     static_cast<VideoMediaChannel::Error>(data->error));
    return;
  }
  BaseChannel::OnMessage(pmsg);
}

}  // namespace cricket
