// The session's media channels and the provider operations through which
// tracks, DTMF senders and data channels reach them.

#include "talk/app/webrtc/webrtcsession.h"

#include "talk/session/media/channel.h"
#include "talk/session/media/channelmanager.h"
#include "talk/session/media/datachannel.h"
#include "talk/session/media/mediacontentdescription.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/base/logging.h"

namespace webrtc {

namespace {
// The DTMF flag that sends the event (and plays nothing locally).
const int kDtmfSend = 2;
// Data message type of a control message (the SCTP OPEN).
const int kControlMessage = 1;
}  // namespace

bool WebRtcSession::CreateChannels(const cricket::SessionDescription* desc) {
  const cricket::ContentInfo* voice = cricket::GetFirstAudioContent(desc);
  if (voice && !voice->rejected && !voice_channel_ &&
      !CreateVoiceChannel(voice)) {
    LOG(LS_ERROR) << "Failed to create voice channel.";
    return false;
  }
  const cricket::ContentInfo* video = cricket::GetFirstVideoContent(desc);
  if (video && !video->rejected && !video_channel_ &&
      !CreateVideoChannel(video)) {
    LOG(LS_ERROR) << "Failed to create video channel.";
    return false;
  }
  const cricket::ContentInfo* data = cricket::GetFirstDataContent(desc);
  if (data_channel_type_ != cricket::DCT_NONE && data && !data->rejected &&
      !data_channel_ && !CreateDataChannel(data)) {
    LOG(LS_ERROR) << "Failed to create data channel.";
    return false;
  }

  if (rtcp_mux_policy_ == 1) {
    if (voice_channel_)
      voice_channel_->ActivateRtcpMux();
    if (video_channel_)
      video_channel_->ActivateRtcpMux();
    if (data_channel_)
      data_channel_->ActivateRtcpMux();
  }

  if (bundle_policy_ != 1)
    return true;
  const cricket::ContentGroup* bundle = desc->GetGroupByName("BUNDLE");
  if (!bundle) {
    LOG(LS_WARNING) << "max-bundle specified without BUNDLE specified";
    return false;
  }
  if (!BundleContentGroup(bundle)) {
    LOG(LS_WARNING) << "max-bundle failed to enable bundling.";
    return false;
  }
  return true;
}

bool WebRtcSession::CreateVoiceChannel(const cricket::ContentInfo* content) {
  if (!channel_manager_)
    return false;
  voice_channel_ = channel_manager_->CreateVoiceChannel(this, content->name,
                                                        true, audio_options_);
  if (!voice_channel_)
    return false;
  voice_channel_->SignalDtlsSetupFailure.connect(
      this, &WebRtcSession::OnDtlsSetupFailure);
  return true;
}

bool WebRtcSession::CreateVideoChannel(const cricket::ContentInfo* content) {
  if (!channel_manager_)
    return false;
  video_channel_ = channel_manager_->CreateVideoChannel(
      this, content->name, true, video_options_, voice_channel_);
  if (!video_channel_)
    return false;
  video_channel_->SignalDtlsSetupFailure.connect(
      this, &WebRtcSession::OnDtlsSetupFailure);
  return true;
}

bool WebRtcSession::CreateDataChannel(const cricket::ContentInfo* content) {
  if (!channel_manager_)
    return false;
  const bool sctp = data_channel_type_ == cricket::DCT_SCTP;
  data_channel_ = channel_manager_->CreateDataChannel(
      this, content->name, !sctp,
      static_cast<cricket::DataChannelType>(data_channel_type_));
  if (!data_channel_)
    return false;
  if (sctp) {
    mediastream_signaling_->HandleSctpTransportCreated();
    data_channel_->SignalDataReceived.connect(
        this, &WebRtcSession::OnDataChannelMessageReceived);
    data_channel_->SignalStreamClosedRemotely.connect(
        this, &WebRtcSession::OnSctpStreamClosedRemotely);
  }
  data_channel_->SignalDtlsSetupFailure.connect(
      this, &WebRtcSession::OnDtlsSetupFailure);
  return true;
}

void WebRtcSession::EnableChannels() {
  if (voice_channel_ && !voice_channel_->enabled())
    voice_channel_->Enable(true);
  if (video_channel_ && !video_channel_->enabled())
    video_channel_->Enable(true);
  if (data_channel_ && !data_channel_->enabled())
    data_channel_->Enable(true);
}

void WebRtcSession::OnDtlsSetupFailure(cricket::BaseChannel*, bool rtcp) {
  SetError(ERROR_TRANSPORT, rtcp
                                ? "Couldn't set up DTLS-SRTP on RTCP channel."
                                : "Couldn't set up DTLS-SRTP on RTP channel.");
}

void WebRtcSession::OnSctpStreamClosedRemotely(uint32_t sid) {
  mediastream_signaling_->HandleRemoteSidClosed(static_cast<int>(sid));
}

void WebRtcSession::OnDataChannelMessageReceived(
    cricket::DataChannel*,
    const cricket::ReceiveDataParams& params,
    const rtc::Buffer& payload) {
  if (static_cast<int>(params.type) == kControlMessage &&
      mediastream_signaling_->IsSidFree(static_cast<int>(params.ssrc))) {
    mediastream_signaling_->AcceptRemoteOpen(params, payload);
  }
}

sigslot::signal0<>* WebRtcSession::GetOnDestroyedSignal() {
  return &SignalVoiceChannelDestroyed;
}

void WebRtcSession::SetAudioPlayout(uint32_t ssrc,
                                    bool enable,
                                    cricket::AudioRenderer* renderer) {
  if (!voice_channel_) {
    LOG(LS_ERROR) << "SetAudioPlayout: No audio channel exists.";
    return;
  }
  if (voice_channel_->SetRemoteRenderer(ssrc, renderer)) {
    const double volume = enable ? 1.0 : 0.0;
    voice_channel_->SetOutputScaling(ssrc, volume, volume);
  } else {
    LOG(LS_ERROR) << "SetAudioPlayout: ssrc is incorrect: " << ssrc;
  }
}

void WebRtcSession::SetAudioSend(uint32_t ssrc,
                                 bool enable,
                                 const cricket::AudioOptions& options,
                                 cricket::AudioRenderer* renderer) {
  if (!voice_channel_) {
    LOG(LS_ERROR) << "SetAudioSend: No audio channel exists.";
    return;
  }
  if (!voice_channel_->SetLocalRenderer(ssrc, renderer)) {
    LOG(LS_ERROR) << "SetAudioSend: ssrc is incorrect: " << ssrc;
    return;
  }
  if (voice_channel_->MuteStream(ssrc, !enable) && enable)
    voice_channel_->SetChannelOptions(options);
}

void WebRtcSession::SetAudioPlayoutVolume(uint32_t ssrc, double volume) {
  if (!voice_channel_) {
    LOG(LS_ERROR) << "SetAudioPlayoutVolume: No audio channel exists.";
    return;
  }
  voice_channel_->SetOutputScaling(ssrc, volume, volume);
}

bool WebRtcSession::SetCaptureDevice(uint32_t ssrc,
                                     cricket::VideoCapturer* camera) {
  if (!video_channel_) {
    LOG(LS_WARNING) << "Video not used in this call.";
    return false;
  }
  return video_channel_->SetCapturer(ssrc, camera);
}

void WebRtcSession::SetVideoPlayout(uint32_t ssrc,
                                    bool enable,
                                    cricket::VideoRenderer* renderer) {
  if (!video_channel_) {
    LOG(LS_WARNING) << "SetVideoPlayout: No video channel exists.";
    return;
  }
  video_channel_->SetRenderer(ssrc, enable ? renderer : nullptr);
}

void WebRtcSession::SetVideoSend(uint32_t ssrc,
                                 bool enable,
                                 const cricket::VideoOptions* options) {
  if (!video_channel_) {
    LOG(LS_WARNING) << "SetVideoSend: No video channel exists.";
    return;
  }
  if (video_channel_->MuteStream(ssrc, !enable) && enable && options)
    video_channel_->SetChannelOptions(*options);
}

bool WebRtcSession::FindDtmfSsrc(const std::string& track_id,
                                 uint32_t* send_ssrc) {
  const cricket::ContentInfo* audio =
      BaseSession::local_description()
          ? cricket::GetFirstAudioContent(BaseSession::local_description())
          : nullptr;
  if (!audio || !audio->description) {
    LOG(LS_ERROR) << "Audio not used in this call";
    return false;
  }
  const cricket::MediaContentDescription* media =
      static_cast<const cricket::MediaContentDescription*>(audio->description);
  for (const cricket::StreamParams& stream : media->streams()) {
    if (stream.groupid.empty() && stream.id == track_id) {
      *send_ssrc = stream.ssrcs.empty() ? 0 : stream.first_ssrc();
      return true;
    }
  }
  return false;
}

bool WebRtcSession::CanInsertDtmf(const std::string& track_id) {
  if (!voice_channel_) {
    LOG(LS_ERROR) << "CanInsertDtmf: No audio channel exists.";
    return false;
  }
  uint32_t send_ssrc = 0;
  if (!FindDtmfSsrc(track_id, &send_ssrc)) {
    LOG(LS_ERROR) << "CanInsertDtmf: Track does not exist: " << track_id;
    return false;
  }
  return voice_channel_->CanInsertDtmf();
}

bool WebRtcSession::InsertDtmf(const std::string& track_id,
                               int code,
                               int duration) {
  if (!voice_channel_) {
    LOG(LS_ERROR) << "InsertDtmf: No audio channel exists.";
    return false;
  }
  uint32_t send_ssrc = 0;
  if (!FindDtmfSsrc(track_id, &send_ssrc)) {
    LOG(LS_ERROR) << "InsertDtmf: Track does not exist: " << track_id;
    return false;
  }
  if (!voice_channel_->InsertDtmf(send_ssrc, code, duration, kDtmfSend)) {
    LOG(LS_ERROR) << "Failed to insert DTMF to channel.";
    return false;
  }
  return true;
}

rtc::scoped_refptr<DataChannel> WebRtcSession::CreateDataChannel(
    const std::string& label,
    const DataChannelConfig* config) {
  if (state() == STATE_RECEIVEDTERMINATE)
    return nullptr;
  if (data_channel_type_ == cricket::DCT_NONE) {
    LOG(LS_ERROR) << "CreateDataChannel: Data is not supported in this call.";
    return nullptr;
  }
  DataChannelConfig new_config = config ? *config : DataChannelConfig();
  if (data_channel_type_ == cricket::DCT_SCTP) {
    if (new_config.id < 0) {
      int role = 0;
      if (GetSslRole(&role) &&
          !mediastream_signaling_->ReserveSid(role, &new_config.id)) {
        LOG(LS_ERROR) << "No id can be allocated for the SCTP data channel.";
        return nullptr;
      }
    } else if (!mediastream_signaling_->IsSidFree(new_config.id)) {
      LOG(LS_ERROR) << "Failed to create a SCTP data channel "
                    << "because the id is already in use or out of range.";
      return nullptr;
    }
  }
  rtc::scoped_refptr<DataChannel> channel(DataChannel::Create(
      this, static_cast<cricket::DataChannelType>(data_channel_type_), label,
      new_config));
  if (channel && !mediastream_signaling_->RegisterDataChannel(channel))
    return nullptr;
  return channel;
}

bool WebRtcSession::SendData(const SendParams& params,
                             const rtc::Buffer& payload,
                             SendOutcome* outcome) {
  if (!data_channel_) {
    LOG(LS_ERROR) << "SendData called when data_channel_ is NULL.";
    return false;
  }
  return data_channel_->SendData(params, payload, outcome);
}

bool WebRtcSession::ConnectDataChannel(DataChannel* webrtc_data_channel) {
  if (!data_channel_) {
    LOG(LS_ERROR) << "ConnectDataChannel called when data_channel_ is NULL.";
    return false;
  }
  data_channel_->SignalReadyToSendData.connect(webrtc_data_channel,
                                               &DataChannel::HandleWritable);
  data_channel_->SignalDataReceived.connect(
      webrtc_data_channel, &DataChannel::HandleIncomingMessage);
  return true;
}

void WebRtcSession::DisconnectDataChannel(DataChannel* webrtc_data_channel) {
  if (!data_channel_) {
    LOG(LS_ERROR) << "DisconnectDataChannel called when data_channel_ is NULL.";
    return;
  }
  data_channel_->SignalReadyToSendData.disconnect(webrtc_data_channel);
  data_channel_->SignalDataReceived.disconnect(webrtc_data_channel);
}

void WebRtcSession::AddDataChannelStreams(int sid) {
  if (!data_channel_) {
    LOG(LS_ERROR) << "AddDataChannelStreams called when data_channel_ is NULL.";
    return;
  }
  data_channel_->AddRecvStream(cricket::StreamParams::CreateLegacy(sid));
  data_channel_->AddSendStream(cricket::StreamParams::CreateLegacy(sid));
}

void WebRtcSession::RemoveDataChannelStreams(int sid) {
  mediastream_signaling_->ForgetSctpChannel(sid);
  if (!data_channel_) {
    LOG(LS_ERROR) << "RemoveDataChannelStreams called when data_channel_ is "
                  << "NULL.";
    return;
  }
  data_channel_->RemoveRecvStream(sid);
  data_channel_->RemoveSendStream(sid);
}

bool WebRtcSession::ReadyToSendData() const {
  return data_channel_ && data_channel_->ready_to_send_data();
}

}  // namespace webrtc
