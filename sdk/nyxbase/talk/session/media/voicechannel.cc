// The voice kind of the session channels: codecs and options from the
// negotiated audio content, playout and sending from readiness, DTMF and
// renderers, the audio monitor, and media and SRTP errors reported to the
// signalling thread.

#include "talk/media/base/mediaengine.h"
#include "talk/session/media/audiomonitor.h"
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

// The voice media channel's send states.
const int kSendNothing = 0;
const int kSendMicrophone = 2;

}  // namespace

VoiceChannel::VoiceChannel(rtc::Thread* thread,
                           MediaEngineInterface* media_engine,
                           VoiceMediaChannel* media_channel,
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

VoiceChannel::~VoiceChannel() {
  StopAudioMonitor();
  DisableMedia_w();
  Deinit();
}

bool VoiceChannel::Init() {
  if (!BaseChannel::Init())
    return false;
  media_channel()->SignalMediaError.connect(this,
                                            &VoiceChannel::OnVoiceChannelError);
  srtp_filter()->SignalSrtpError.connect(this, &VoiceChannel::OnSrtpError);
  return true;
}

bool VoiceChannel::SetRemoteRenderer(uint32_t ssrc,
                                     AudioRendererInterface* renderer) {
  return worker_thread()->Invoke<bool>(
      [&]() { return media_channel()->SetRemoteRenderer(ssrc, renderer); });
}

bool VoiceChannel::SetLocalRenderer(uint32_t ssrc,
                                    AudioRendererInterface* renderer) {
  return worker_thread()->Invoke<bool>(
      [&]() { return media_channel()->SetLocalRenderer(ssrc, renderer); });
}

bool VoiceChannel::CanInsertDtmf() {
  return worker_thread()->Invoke<bool>(
      [&]() { return media_channel()->CanInsertDtmf(); });
}

bool VoiceChannel::InsertDtmf(uint32_t ssrc,
                              int event_code,
                              int duration,
                              int flags) {
  return worker_thread()->Invoke<bool>([&]() {
    if (!enabled())
      return false;
    return media_channel()->InsertDtmf(ssrc, event_code, duration, flags);
  });
}

bool VoiceChannel::SetOutputScaling(uint32_t ssrc, double left, double right) {
  return worker_thread()->Invoke<bool>(
      [&]() { return media_channel()->SetOutputScaling(ssrc, left, right); });
}

bool VoiceChannel::GetStats(VoiceMediaInfo* stats) {
  return worker_thread()->Invoke<bool>(
      [&]() { return media_channel()->GetStats(stats); });
}

bool VoiceChannel::SetChannelOptions(const AudioOptions& options) {
  return worker_thread()->Invoke<bool>(
      [&]() { return media_channel()->SetOptions(options); });
}

void VoiceChannel::StartAudioMonitor(int cms) {
  audio_monitor_.reset(new AudioMonitor(this, rtc::Thread::Current()));
  audio_monitor_->SignalUpdate.connect(this,
                                       &VoiceChannel::OnAudioMonitorUpdate);
  audio_monitor_->Start(cms);
}

void VoiceChannel::StopAudioMonitor() {
  if (!audio_monitor_)
    return;
  audio_monitor_->Stop();
  // Deleted on the worker thread, so that no poll is under way; its
  // destructor drops its messages on both threads.
  worker_thread()->Invoke<void>([this]() { audio_monitor_.reset(); });
}

bool VoiceChannel::IsAudioMonitorRunning() const {
  return audio_monitor_ != nullptr;
}

int VoiceChannel::GetOutputLevel_w() {
  return media_channel()->GetOutputLevel();
}

int VoiceChannel::GetInputLevel_w() {
  return media_engine() ? media_engine()->GetInputLevel() : 0;
}

void VoiceChannel::GetActiveStreams_w(
    std::vector<std::pair<uint32_t, int>>* actives) {
  media_channel()->GetActiveStreams(actives);
}

void VoiceChannel::OnAudioMonitorUpdate(AudioMonitor*, const AudioInfo& info) {
  SignalAudioMonitor(this, info);
}

void VoiceChannel::ChangeState() {
  const bool recv = IsReadyToReceive();
  if (!media_channel()->SetPlayout(recv))
    ReportLastMediaError();

  const bool send = IsReadyToSend();
  const int send_flag = send ? kSendMicrophone : kSendNothing;
  if (!media_channel()->SetSend(send)) {
    LOG(LS_ERROR) << "Failed to SetSend " << send_flag << " on voice channel";
    ReportLastMediaError();
  }
  LOG(LS_INFO) << "Changing voice state, recv=" << recv << " send=" << send;
}

void VoiceChannel::ReportLastMediaError() {
  uint32_t ssrc = 0;
  VoiceMediaChannel::Error error = VoiceMediaChannel::ERROR_NONE;
  media_channel()->GetLastMediaError(&ssrc, &error);
  SignalMediaError(this, ssrc, error);
}

const ContentInfo* VoiceChannel::GetFirstContent(
    const SessionDescription* sdesc) {
  return GetFirstAudioContent(sdesc);
}

bool VoiceChannel::ApplyLocalContent(const MediaContentDescription* content,
                                     ContentAction action,
                                     std::string* error_desc) {
  LOG(LS_INFO) << "Setting local voice description";
  const AudioContentDescription* audio =
      static_cast<const AudioContentDescription*>(content);
  if (!audio) {
    SafeSetError("Can't find audio content in local description.", error_desc);
    return false;
  }
  bool ret = ApplyBaseLocalContent(content, action, error_desc);
  if (action != CA_UPDATE || audio->has_codecs()) {
    if (!media_channel()->SetRecvCodecs(audio->codecs())) {
      SafeSetError("Failed to set audio receive codecs.", error_desc);
      ret = false;
    }
  }
  if (ret) {
    for (const AudioCodec& codec : audio->codecs())
      bundle_filter()->AddPayloadType(codec.id);
    ChangeState();
  } else {
    LOG(LS_WARNING) << "Failed to set local voice description";
  }
  return ret;
}

bool VoiceChannel::ApplyRemoteContent(const MediaContentDescription* content,
                                      ContentAction action,
                                      std::string* error_desc) {
  LOG(LS_INFO) << "Setting remote voice description";
  const AudioContentDescription* audio =
      static_cast<const AudioContentDescription*>(content);
  if (!audio) {
    SafeSetError("Can't find audio content in remote description.", error_desc);
    return false;
  }
  bool ret = true;
  if (action != CA_UPDATE || audio->has_codecs()) {
    if (!media_channel()->SetSendCodecs(audio->codecs())) {
      SafeSetError("Failed to set audio send codecs.", error_desc);
      ret = false;
    }
  }
  ret &= ApplyBaseRemoteContent(content, action, error_desc);

  if (action != CA_UPDATE) {
    AudioOptions options;
    if (!media_channel()->GetOptions(&options)) {
      LOG(LS_WARNING) << "Can not set audio options from on remote content.";
    } else {
      if (audio->conference_mode())
        options.conference_mode.Set(true);
      if (audio->agc_minus_10db())
        options.adjust_agc_delta.Set(-10);
      if (!media_channel()->SetOptions(options))
        LOG(LS_ERROR) << "Failed to set voice channel options";
    }
  }

  if (ret)
    ChangeState();
  else
    LOG(LS_WARNING) << "Failed to set remote voice description";
  return ret;
}

void VoiceChannel::GetSrtpCiphers(std::vector<std::string>* ciphers) const {
  *ciphers = {kCsAesCm128HmacSha1_32, kCsAesCm128HmacSha1_80};
}

void VoiceChannel::OnConnectionMonitorUpdate(
    ConnectionMonitor*,
    const std::vector<ConnectionInfo>&) {}

void VoiceChannel::OnMediaMonitorUpdate(void*, const VoiceMediaInfo&) {}

int VoiceChannel::SrtpErrorCode(SrtpFilter::Mode mode,
                                SrtpFilter::Error error) {
  switch (error) {
    case SrtpFilter::ERROR_FAIL:
      return mode == SrtpFilter::PROTECT
                 ? VoiceMediaChannel::ERROR_REC_SRTP_ERROR
                 : VoiceMediaChannel::ERROR_PLAY_SRTP_ERROR;
    case SrtpFilter::ERROR_AUTH:
      return mode == SrtpFilter::PROTECT
                 ? VoiceMediaChannel::ERROR_REC_SRTP_AUTH_FAILED
                 : VoiceMediaChannel::ERROR_PLAY_SRTP_AUTH_FAILED;
    case SrtpFilter::ERROR_REPLAY:
      return VoiceMediaChannel::ERROR_PLAY_SRTP_REPLAY;
    default:
      return 0;
  }
}

void VoiceChannel::OnSrtpError(uint32_t ssrc,
                               SrtpFilter::Mode mode,
                               SrtpFilter::Error error) {
  const int code = SrtpErrorCode(mode, error);
  if (code)
    signaling_thread()->Post(this, MSG_CHANNEL_ERROR,
                             new MediaErrorMessageData(ssrc, code));
}

void VoiceChannel::OnVoiceChannelError(uint32_t ssrc,
                                       VoiceMediaChannel::Error error) {
  signaling_thread()->Post(this, MSG_CHANNEL_ERROR,
                           new MediaErrorMessageData(ssrc, error));
}

void VoiceChannel::OnMessage(rtc::Message* pmsg) {
  if (pmsg->message_id == MSG_CHANNEL_ERROR) {
    std::unique_ptr<MediaErrorMessageData> data(
        static_cast<MediaErrorMessageData*>(pmsg->pdata));
    pmsg->pdata = nullptr;
    SignalMediaError(this, data->ssrc,
                     static_cast<VoiceMediaChannel::Error>(data->error));
    return;
  }
  BaseChannel::OnMessage(pmsg);
}

}  // namespace cricket
