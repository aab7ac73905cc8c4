/*
 * Connects one voice media channel to the numbered channels of the audio engine and maps SSRCs to
 * them, separately for sending and receiving. A default engine channel, made in the constructor,
 * serves one send stream and, outside conference mode, one receive stream; other streams get their
 * own, deleted with them. Options, codecs and header extensions are remembered so that channels
 * made later get the same. Incoming packets are routed by SSRC, and the engine's outgoing ones
 * come back through SendPacket and SendRTCPPacket. receive_channels_cs_ guards the maps against
 * the engine threads that report errors.
 */
#include "talk/media/webrtc/webrtcvoicemediachannel.h"

#include <string.h>

#include <algorithm>

#include "talk/media/base/rtputils.h"
#include "talk/media/webrtc/webrtcvoiceengine.h"
#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_device/include/audio_device_defines.h"
#include "webrtc/video/call.h"

namespace cricket {

namespace {
const char kAudioLevelUri[] = "urn:ietf:params:rtp-hdrext:ssrc-audio-level";
const char kAbsSendTimeUri[] =
    "http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time";
const int kRingbackFileFormat = 7;
const int kDtmfAttenuationDb = 10;
const int kDscpExpedited = 46;

// Returns the first entry with this URI, as a pointer into the given list, or null when the list
// lacks it. Callers read null as "turn this extension off".
const RtpHeaderExtension* FindExtension(
    const std::vector<RtpHeaderExtension>& list,
    const std::string& uri) {
  for (const RtpHeaderExtension& ext : list) {
    if (ext.uri == uri)
      return &ext;
  }
  return nullptr;
}
}  // namespace

// An in-memory ringback tone: reads from a copy of the bytes; a rewind
// succeeds only while looping is allowed.
class RingbackStream : public webrtc::InStream {
 public:
  RingbackStream(const char* buf, size_t len)
      : data_(buf, buf + len), pos_(0), loop_(true) {}
  int Read(void* buf, size_t len) override {
    // Clamped to what is left: with 100 bytes, pos_ at 80 and len 50, it copies 20, and the next
    // read returns 0. pos_ never passes the size, so the subtraction cannot wrap.
    const size_t count = std::min(len, data_.size() - pos_);
    memcpy(buf, data_.data() + pos_, count);
    pos_ += count;
    return static_cast<int>(count);
  }
  int Rewind() override {
    if (!loop_)
      return -1;
    pos_ = 0;
    return 0;
  }
  void set_loop(bool loop) { loop_ = loop; }
  // Ignores loop_, unlike Rewind, so a tone that may not loop can still be played again from its
  // first byte.
  void Restart() { pos_ = 0; }

 private:
  std::vector<char> data_;
  size_t pos_;
  bool loop_;
};

// VoiceStreamChannel ------------------------------------------------------

VoiceStreamChannel::VoiceStreamChannel(int channel,
                                       webrtc::AudioTransport* transport)
    : channel_(channel), transport_(transport), renderer_(nullptr) {}

// Detaches from the renderer, which would otherwise keep this object as its sink after it is gone.
VoiceStreamChannel::~VoiceStreamChannel() {
  Stop();
}

// The renderer is called outside our lock: a renderer calls OnClose under
// its own lock, and holding ours around its SetSink would order the two
// locks both ways.
void VoiceStreamChannel::Start(AudioRendererInterface* renderer) {
  {
    rtc::CritScope lock(&lock_);
    // The renderer already attached wins. A second Start has no effect until Stop or OnClose has
    // cleared the field.
    if (renderer_)
      return;
    renderer_ = renderer;
  }
  renderer->AddChannel(channel_);
  renderer->SetSink(this);
}

void VoiceStreamChannel::Stop() {
  AudioRendererInterface* renderer;
  {
    // The pointer is taken and cleared in one locked step, so of two racing calls only one gets it
    // and detaches the renderer.
    rtc::CritScope lock(&lock_);
    renderer = renderer_;
    renderer_ = nullptr;
  }
  if (!renderer)
    return;
  renderer->RemoveChannel(channel_);
  renderer->SetSink(nullptr);
}

void VoiceStreamChannel::OnData(const void* audio_data,
                                int bits_per_sample,
                                int sample_rate,
                                int number_of_channels,
                                size_t number_of_frames) {
  // channel_ tells the transport which engine channel the audio belongs to. Without a transport
  // the audio is dropped.
  if (transport_)
    transport_->OnChannelData(channel_, audio_data, bits_per_sample,
                              sample_rate, number_of_channels,
                              number_of_frames);
}

// Only forgets the renderer and does not call back into it, so a later Stop, including the one in
// the destructor, finds nothing to detach.
void VoiceStreamChannel::OnClose() {
  rtc::CritScope lock(&lock_);
  renderer_ = nullptr;
}

// WebRtcVoiceMediaChannel -------------------------------------------------

WebRtcVoiceMediaChannel::WebRtcVoiceMediaChannel(WebRtcVoiceEngine* engine)
    : engine_(engine),
      voe_channel_(engine->voe()->base()
                       ? engine->voe()->base()->CreateChannel(
                             engine->voe_config())
                       : -1),
      send_bitrate_setting_(false),
      send_bitrate_bps_(0),
      dtmf_allowed_(false),
      desired_playout_(false),
      nack_enabled_(false),
      playout_(false),
      typing_noise_detected_(false),
      desired_send_(SEND_NOTHING),
      send_(SEND_NOTHING),
      call_(nullptr),
      default_receive_ssrc_(0),
      drop_receive_media_(false) {
  // voe_channel_ is -1 when the engine has no base interface or could not create a channel. The
  // object is registered all the same, and the checks for -1 here and in the destructor keep it
  // from configuring or deleting a channel that does not exist.
  engine->RegisterChannel(this);
  LOG(LS_VERBOSE) << "WebRtcVoiceMediaChannel::WebRtcVoiceMediaChannel "
                  << voe_channel_;
  if (voe_channel_ != -1)
    ConfigureSendChannel(voe_channel_);
}

WebRtcVoiceMediaChannel::~WebRtcVoiceMediaChannel() {
  LOG(LS_VERBOSE) << "WebRtcVoiceMediaChannel::~WebRtcVoiceMediaChannel "
                  << voe_channel_;
  // Both Remove calls erase their map entry before they can return false for an entry that exists,
  // so these loops end even if the engine reports errors.
  while (!send_channels_.empty())
    RemoveSendStream(send_channels_.begin()->first);
  engine()->UnregisterChannel(this);
  while (!receive_channels_.empty())
    RemoveRecvStream(receive_channels_.begin()->first);
  // The default channel goes last: streams may share it, and the separate receive channels are
  // associated with it.
  if (voe_channel_ != -1)
    DeleteChannel(voe_channel_);
}

int WebRtcVoiceMediaChannel::GetLastEngineError() {
  return engine()->GetLastEngineError();
}

// Folds engine codes into the smaller set that callers cast to VoiceMediaChannel::Error, so the
// returned numbers must match that enum. For example 9002, 9004, 9006 and 10012 all become 100.
// Zero stays zero, and a code that is not listed becomes 1.
int WebRtcVoiceMediaChannel::ChannelErrorFromEngineError(int err_code) {
  switch (err_code) {
    case 0:
      return 0;
    case 9002:
    case 9004:
    case 9006:
    case 10012:
      return 100;
    case 8108:
      return 103;
    case 10023:
      return 104;
    case 8099:
    case 10020:
      return 105;
    case 8107:
      return 108;
    case 9003:
    case 9005:
    case 9007:
    case 10029:
      return 200;
    case 8098:
    case 10019:
      return 203;
    default:
      return 1;
  }
}

// Prepares a channel that can send: the default one, or one made for a further send stream.
// Transport, RTCP and codec failures are logged and setup goes on; the result is that of the
// header extension step.
bool WebRtcVoiceMediaChannel::ConfigureSendChannel(int channel) {
  VoEWrapper* voe = engine()->voe();
  // Registering this object as the transport is what makes the engine hand its outgoing packets to
  // SendPacket and SendRTCPPacket.
  if (voe->network()->RegisterExternalTransport(channel, *this) == -1)
    LOG_RTCERR2(RegisterExternalTransport, channel, this, GetLastEngineError());
  if (voe->rtp()->SetRTCPStatus(channel, true) == -1)
    LOG_RTCERR2(SetRTCPStatus, channel, 1, GetLastEngineError());
  ResetRecvCodecs(channel);
  return SetChannelSendRtpHeaderExtensions(channel, send_extensions_);
}

bool WebRtcVoiceMediaChannel::ResetRecvCodecs(int channel) {
  webrtc::VoECodec* vc = engine()->voe()->codec();
  const int ncodecs = vc->NumOfCodecs();
  for (int i = 0; i < ncodecs; ++i) {
    webrtc::CodecInst voe_codec;
    if (vc->GetCodec(i, voe_codec) == -1)
      continue;
    // Payload type -1 removes the codec from the channel's receive table, so after the loop the
    // channel starts from an empty one.
    voe_codec.pltype = -1;
    if (vc->SetRecPayloadType(channel, voe_codec) == -1) {
      LOG_RTCERR2(SetRecPayloadType, channel, VoeCodecText(voe_codec),
                  GetLastEngineError());
      return false;
    }
  }
  return true;
}

// Stricter than the send setup, since an error in transport, SSRC, codec, extension or playout
// setup returns false. AddRecvStream then deletes the new channel.
bool WebRtcVoiceMediaChannel::ConfigureRecvChannel(int channel) {
  VoEWrapper* voe = engine()->voe();
  if (voe->network()->RegisterExternalTransport(channel, *this) == -1) {
    LOG_RTCERR2(SetExternalTransport, channel, this, GetLastEngineError());
    return false;
  }
  uint32_t send_ssrc = 0;
  // A receive channel has no SSRC of its own to send reports under, so it borrows the default
  // channel's. AddSendStream updates it when that SSRC changes.
  if (voe->rtp()->GetLocalSSRC(voe_channel_, send_ssrc) == -1) {
    LOG_RTCERR1(GetSendSSRC, channel, GetLastEngineError());
    return false;
  }
  if (voe->rtp()->SetLocalSSRC(channel, send_ssrc) == -1) {
    LOG_RTCERR2(SetSendSSRC, channel, send_ssrc, GetLastEngineError());
    return false;
  }
  voe->base()->AssociateSendChannel(channel, voe_channel_);
  LOG(LS_INFO) << "VoiceEngine channel #" << channel
               << " is associated with channel #" << voe_channel_ << ".";
  ResetRecvCodecs(channel);
  for (const AudioCodec& codec : recv_codecs_) {
    webrtc::CodecInst voe_codec;
    // A codec that the engine cannot match is skipped and does not fail the channel.
    if (!engine()->FindWebRtcCodec(codec, &voe_codec))
      continue;
    voe_codec.pltype = codec.id;
    voe_codec.rate = 0;
    // The default channel serves as the reference: a codec goes onto the new channel only if the
    // default one has it registered.
    if (voe->codec()->GetRecPayloadType(voe_channel_, voe_codec) != -1) {
      if (voe->codec()->SetRecPayloadType(channel, voe_codec) == -1) {
        LOG_RTCERR2(SetRecPayloadType, channel, VoeCodecText(voe_codec),
                    GetLastEngineError());
        return false;
      }
    }
  }
  // With no receive streams, the default channel is the one playing. In conference mode the first
  // stream gets its own channel, so the default one is silenced here; RemoveRecvStream starts it
  // again once the last stream is gone.
  if (InConferenceMode() && receive_channels_.empty() &&
      default_receive_ssrc_ == 0 && playout_) {
    LOG(LS_INFO) << "Disabling playback on the default voice channel";
    SetPlayout(voe_channel_, false);
  }
  SetNack(channel, nack_enabled_);
  if (!SetChannelRecvRtpHeaderExtensions(channel, receive_extensions_))
    return false;
  return SetPlayout(channel, playout_);
}

bool WebRtcVoiceMediaChannel::DeleteChannel(int channel) {
  VoEWrapper* voe = engine()->voe();
  // The transport is detached before the channel is deleted. A failure here is only logged, so the
  // deletion is still tried and alone decides the result.
  if (voe->network()->DeRegisterExternalTransport(channel) == -1)
    LOG_RTCERR1(DeRegisterExternalTransport, channel, GetLastEngineError());
  if (voe->base()->DeleteChannel(channel) == -1) {
    LOG_RTCERR1(DeleteChannel, channel, GetLastEngineError());
    return false;
  }
  return true;
}

// Header extensions --------------------------------------------------------

bool WebRtcVoiceMediaChannel::SetHeaderExtension(
    bool send,
    int channel,
    const std::vector<RtpHeaderExtension>& extensions) {
  // One routine serves both directions: `send` picks the pair of engine setters, and the loop runs
  // them through member function pointers.
  webrtc::VoERTP_RTCP* rtp = engine()->voe()->rtp();
  const RtpHeaderExtension* level = FindExtension(extensions, kAudioLevelUri);
  const RtpHeaderExtension* abs = FindExtension(extensions, kAbsSendTimeUri);
  struct Step {
    const RtpHeaderExtension* ext;
    const char* setter;
    int (webrtc::VoERTP_RTCP::*fn)(int, bool, uint8_t);
  };
  const Step steps[2] = {
      {level,
       send ? "SetSendAudioLevelIndicationStatus"
            : "SetReceiveAudioLevelIndicationStatus",
       send ? &webrtc::VoERTP_RTCP::SetSendAudioLevelIndicationStatus
            : &webrtc::VoERTP_RTCP::SetReceiveAudioLevelIndicationStatus},
      {abs,
       send ? "SetSendAbsoluteSenderTimeStatus"
            : "SetReceiveAbsoluteSenderTimeStatus",
       send ? &webrtc::VoERTP_RTCP::SetSendAbsoluteSenderTimeStatus
            : &webrtc::VoERTP_RTCP::SetReceiveAbsoluteSenderTimeStatus},
  };
  // Both setters run even for an extension missing from the list, which switches it off, so a new
  // list replaces the old one. If the list holds only abs-send-time with id 3, the calls are
  // (channel, false, 0) for the audio level and (channel, true, 3) for the send time.
  for (const Step& step : steps) {
    const bool on = step.ext != nullptr;
    const int id = on ? step.ext->id : 0;
    // The first failure ends the loop; a step that has already succeeded is not undone.
    if ((rtp->*step.fn)(channel, on, static_cast<uint8_t>(id)) != 0) {
      LOG(LS_WARNING) << step.setter << "(" << (on ? step.ext->uri : "")
                      << ", " << channel << ", " << on << ", " << id
                      << ") failed, err=" << GetLastEngineError();
      return false;
    }
  }
  return true;
}

bool WebRtcVoiceMediaChannel::SetChannelSendRtpHeaderExtensions(
    int channel,
    const std::vector<RtpHeaderExtension>& extensions) {
  return SetHeaderExtension(true, channel, extensions);
}

bool WebRtcVoiceMediaChannel::SetChannelRecvRtpHeaderExtensions(
    int channel,
    const std::vector<RtpHeaderExtension>& extensions) {
  return SetHeaderExtension(false, channel, extensions);
}

bool WebRtcVoiceMediaChannel::SetSendRtpHeaderExtensions(
    const std::vector<RtpHeaderExtension>& extensions) {
  // An unchanged list makes no engine calls.
  if (send_extensions_ == extensions)
    return true;
  if (!SetChannelSendRtpHeaderExtensions(voe_channel_, extensions))
    return false;
  for (const auto& ch : send_channels_) {
    if (!SetChannelSendRtpHeaderExtensions(ch.second->channel(), extensions))
      return false;
  }
  // Stored only once each channel has accepted it. After a failure, the same list is therefore not
  // mistaken for an unchanged one and can be tried again, and ConfigureSendChannel keeps giving
  // new channels the last list that worked.
  send_extensions_ = extensions;
  return true;
}

bool WebRtcVoiceMediaChannel::SetRecvRtpHeaderExtensions(
    const std::vector<RtpHeaderExtension>& extensions) {
  if (receive_extensions_ == extensions)
    return true;
  if (!SetChannelRecvRtpHeaderExtensions(voe_channel_, extensions))
    return false;
  for (const auto& ch : receive_channels_) {
    if (!SetChannelRecvRtpHeaderExtensions(ch.second->channel(), extensions))
      return false;
  }
  receive_extensions_ = extensions;
  // Keeps the two known extensions in the form the call's receive streams take; other entries in
  // the list are left out.
  recv_rtp_extensions_.clear();
  if (const RtpHeaderExtension* level =
          FindExtension(extensions, kAudioLevelUri))
    recv_rtp_extensions_.push_back(
        webrtc::RtpExtension(kAudioLevelUri, level->id));
  if (const RtpHeaderExtension* abs =
          FindExtension(extensions, kAbsSendTimeUri))
    recv_rtp_extensions_.push_back(
        webrtc::RtpExtension(kAbsSendTimeUri, abs->id));
  // The streams get their extensions when they are created, so a new list reaches them only by
  // building them again.
  RecreateAudioReceiveStreams();
  return true;
}

// The call -----------------------------------------------------------------

void WebRtcVoiceMediaChannel::SetCall(webrtc::Call* call) {
  // The old streams must go while call_ still points to the call that made them, because
  // RemoveAudioReceiveStream destroys them through call_. With a null new call the second loop
  // adds nothing.
  for (const auto& ch : receive_channels_)
    RemoveAudioReceiveStream(ch.first);
  call_ = call;
  for (const auto& ch : receive_channels_)
    AddAudioReceiveStream(ch.first);
}

void WebRtcVoiceMediaChannel::RecreateAudioReceiveStreams() {
  // Setting the same call again destroys each receive stream and builds it anew from the current
  // options and extensions.
  SetCall(call_);
}

void WebRtcVoiceMediaChannel::AddAudioReceiveStream(uint32_t ssrc) {
  if (!call_)
    return;
  // The engine channel's number comes from this map and the sync label from
  // receive_stream_params_, so callers must fill in both before calling.
  auto it = receive_channels_.find(ssrc);
  if (it == receive_channels_.end())
    return;
  webrtc::AudioReceiveStream::Config config;
  config.rtp.remote_ssrc = ssrc;
  // Without combined bandwidth estimation the stream gets no header extensions, even when some
  // have been negotiated.
  if (options_.combined_audio_video_bwe.GetWithDefaultIfUnset(false))
    config.rtp.extensions = recv_rtp_extensions_;
  config.voe_channel_id = it->second->channel();
  auto params = receive_stream_params_.find(ssrc);
  if (params != receive_stream_params_.end())
    config.sync_group = params->second.sync_label;
  receive_streams_[ssrc] = call_->CreateAudioReceiveStream(config);
}

void WebRtcVoiceMediaChannel::RemoveAudioReceiveStream(uint32_t ssrc) {
  auto it = receive_streams_.find(ssrc);
  if (it == receive_streams_.end())
    return;
  if (call_)
    call_->DestroyAudioReceiveStream(it->second);
  // The entry is dropped even without a call, so the map holds no stream that has been removed.
  receive_streams_.erase(it);
}

// Options ------------------------------------------------------------------

bool WebRtcVoiceMediaChannel::SetOptions(const AudioOptions& options) {
  LOG(LS_INFO) << "Setting voice channel options: " << options.ToString();
  // Must be read before SetAll merges the new options in, since the old value is gone after that.
  const bool dscp_option_changed = (options_.dscp != options.dscp);
  options_.SetAll(options);
  VoEWrapper* voe = engine()->voe();

  // The overrides act on the engine itself, so they are pushed only while this channel sends.
  // Otherwise the merged options wait in options_, and ChangeSend applies them when sending
  // starts.
  if (send_ != SEND_NOTHING) {
    if (!engine()->SetOptionOverrides(options_)) {
      LOG(LS_WARNING)
          << "Failed to engine SetOptionOverrides during channel SetOptions.";
      return false;
    }
  }

  bool rx_agc = false;
  // Looks at the options passed in, not the merged ones, so receive gain control is touched only
  // when this call mentions it.
  if (options.rx_auto_gain_control.Get(&rx_agc)) {
    if (voe->processing()->SetRxAgcStatus(voe_channel_, rx_agc,
                                          webrtc::kAgcFixedDigital) == -1) {
      LOG_RTCERR1(SetRxAgcStatus, rx_agc, GetLastEngineError());
      return false;
    }
    LOG(LS_VERBOSE) << "Rx auto gain set to " << rx_agc << " with mode "
                    << static_cast<int>(webrtc::kAgcFixedDigital);
  }
  if (options.rx_agc_target_dbov.IsSet() ||
      options.rx_agc_digital_compression_gain.IsSet() ||
      options.rx_agc_limiter.IsSet()) {
    webrtc::AgcConfig config;
    memset(&config, 0, sizeof(config));
    // The engine takes the three settings as one struct. If any is missing, the current values are
    // read first and the given ones laid over them: with only a target of 5, gain and limiter stay
    // as they were. If the read fails, nothing is written, as the missing fields would go in as
    // zero.
    if (!options.rx_agc_target_dbov.IsSet() ||
        !options.rx_agc_digital_compression_gain.IsSet() ||
        !options.rx_agc_limiter.IsSet()) {
      if (voe->processing()->GetRxAgcConfig(voe_channel_, config) == -1) {
        LOG(LS_ERROR) << "Failed to get default rx agc configuration for "
                      << "channel " << voe_channel_ << ". Since not all rx "
                      << "agc options are specified, unable to safely set rx "
                      << "agc options.";
        return false;
      }
    }
    options.rx_agc_target_dbov.Get(&config.targetLeveldBOv);
    options.rx_agc_digital_compression_gain.Get(
        &config.digitalCompressionGaindB);
    options.rx_agc_limiter.Get(&config.limiterEnable);
    if (voe->processing()->SetRxAgcConfig(voe_channel_, config) == -1) {
      LOG_RTCERR5(SetRxAgcConfig, voe_channel_, config.targetLeveldBOv,
                  config.digitalCompressionGaindB, config.limiterEnable, "",
                  GetLastEngineError());
      return false;
    }
  }

  if (dscp_option_changed) {
    // 46 is the expedited forwarding code point; 0 is ordinary best-effort traffic.
    const int dscp = options_.dscp.GetWithDefaultIfUnset(false)
                         ? kDscpExpedited
                         : 0;
    int ret = MediaChannel::SetOption(NetworkInterface::ST_RTP,
                                      rtc::Socket::OPT_DSCP, dscp);
    // RTCP is marked only if marking RTP worked. A failure is logged and does not fail SetOptions.
    if (ret == 0)
      ret = MediaChannel::SetOption(NetworkInterface::ST_RTCP,
                                    rtc::Socket::OPT_DSCP, dscp);
    if (ret != 0)
      LOG(LS_WARNING) << "Failed to set DSCP settings for audio channel";
  }
  // combined_audio_video_bwe decides what the receive streams are created with, so they are
  // rebuilt to pick up a change.
  RecreateAudioReceiveStreams();
  drop_receive_media_ = options_.drop_receive_media.GetWithDefaultIfUnset(false);
  return true;
}

// Playout and sending ------------------------------------------------------

bool WebRtcVoiceMediaChannel::SetPlayout(int channel, bool playout) {
  webrtc::VoEBase* base = engine()->voe()->base();
  if (playout) {
    LOG(LS_INFO) << "Starting playout for channel #" << channel;
    if (base->StartPlayout(channel) == -1) {
      LOG_RTCERR1(StartPlayout, channel, GetLastEngineError());
      return false;
    }
  } else {
    LOG(LS_INFO) << "Stopping playout for channel #" << channel;
    // The result of stopping is not looked at, so only a failed start makes this method return
    // false.
    base->StopPlayout(channel);
  }
  return true;
}

bool WebRtcVoiceMediaChannel::SetPlayout(bool playout) {
  // Remembers what the caller wants apart from what is playing. After SetPlayout(true),
  // PausePlayout sets playout_ to false but leaves this at true, so ResumePlayout knows to start
  // again.
  desired_playout_ = playout;
  return ChangePlayout(desired_playout_);
}

bool WebRtcVoiceMediaChannel::PausePlayout() {
  return ChangePlayout(false);
}

bool WebRtcVoiceMediaChannel::ResumePlayout() {
  return ChangePlayout(desired_playout_);
}

bool WebRtcVoiceMediaChannel::ChangePlayout(bool playout) {
  if (playout_ == playout)
    return true;
  bool result = true;
  // Without receive streams the default channel does the playing; otherwise only the streams' own
  // channels are switched.
  if (receive_channels_.empty())
    result = SetPlayout(voe_channel_, playout);
  for (const auto& ch : receive_channels_) {
    if (!SetPlayout(ch.second->channel(), playout)) {
      LOG(LS_ERROR) << "SetPlayout " << playout << " on channel "
                    << ch.second->channel() << " failed";
      result = false;
      break;
    }
  }
  // After a failure the old state is kept, so the next call with the same value is not skipped as
  // already done. Channels switched before the failure stay switched.
  if (result)
    playout_ = playout;
  return result;
}

bool WebRtcVoiceMediaChannel::SetSend(bool send) {
  desired_send_ = send ? SEND_MICROPHONE : SEND_NOTHING;
  // Without a send stream there is nothing to start yet. The wish stays in desired_send_, and
  // AddSendStream acts on it.
  if (!send_channels_.empty())
    return ChangeSend(desired_send_);
  return true;
}

bool WebRtcVoiceMediaChannel::PauseSend() {
  return ChangeSend(SEND_NOTHING);
}

bool WebRtcVoiceMediaChannel::ResumeSend() {
  return ChangeSend(desired_send_);
}

bool WebRtcVoiceMediaChannel::ChangeSend(SendFlags send) {
  if (send_ == send)
    return true;
  // The overrides go in before any channel starts, so the first audio sent is already processed
  // with this channel's options.
  if (send == SEND_MICROPHONE)
    engine()->SetOptionOverrides(options_);
  for (const auto& ch : send_channels_) {
    if (!ChangeSend(ch.second->channel(), send))
      return false;
  }
  // Withdrawn only after each channel has stopped; an earlier failure returns first and leaves the
  // overrides in place.
  if (send == SEND_NOTHING)
    engine()->ResetOptionOverrides();
  rtc::CritScope lock(&receive_channels_cs_);  // read by the error callback
  send_ = send;
  return true;
}

bool WebRtcVoiceMediaChannel::ChangeSend(int channel, SendFlags send) {
  VoEWrapper* voe = engine()->voe();
  if (send == SEND_MICROPHONE) {
    if (voe->base()->StartSend(channel) == -1) {
      LOG_RTCERR1(StartSend, channel, GetLastEngineError());
      return false;
    }
    // Ends a file that is being played in place of the microphone, so that live input is what gets
    // sent. The file interface may be null, in which case the step is skipped.
    if (voe->file() &&
        voe->file()->StopPlayingFileAsMicrophone(channel) == -1) {
      LOG_RTCERR1(StopPlayingFileAsMicrophone, channel, GetLastEngineError());
      return false;
    }
  } else {
    if (voe->base()->StopSend(channel) == -1) {
      LOG_RTCERR1(StopSend, channel, GetLastEngineError());
      return false;
    }
  }
  return true;
}

// Streams ------------------------------------------------------------------

bool WebRtcVoiceMediaChannel::AddSendStream(const StreamParams& sp) {
  const uint32_t ssrc = sp.first_ssrc();
  if (send_channels_.count(ssrc)) {
    LOG(LS_ERROR) << "Stream already exists with ssrc " << ssrc;
    return false;
  }
  VoEWrapper* voe = engine()->voe();
  bool default_in_use = false;
  // Looks for the default channel itself instead of asking whether the map is empty. Say A uses
  // the default channel and B its own: once A is removed, a new stream C takes the default channel
  // although B is still there.
  for (const auto& ch : send_channels_) {
    if (IsDefaultChannel(ch.second->channel()))
      default_in_use = true;
  }
  int channel = voe_channel_;
  if (default_in_use) {
    channel = voe->base()->CreateChannel(engine()->voe_config());
    if (channel == -1) {
      LOG_RTCERR0(CreateChannel, GetLastEngineError());
      return false;
    }
    ConfigureSendChannel(channel);
  }
  {
    // The error callback reads the send map on the engine's threads.
    rtc::CritScope lock(&receive_channels_cs_);
    send_channels_[ssrc] =
        new VoiceStreamChannel(channel, voe->base()->audio_transport());
  }
  if (voe->rtp()->SetLocalSSRC(channel, ssrc) == -1) {
    LOG_RTCERR2(SetSendSSRC, channel, ssrc, GetLastEngineError());
    return false;
  }
  // The other receive channels borrow the default channel's SSRC, so they must follow when it
  // changes. A receive stream on the default channel itself is skipped, as that channel was set
  // just above.
  if (IsDefaultChannel(channel)) {
    for (const auto& ch : receive_channels_) {
      if (IsDefaultChannel(ch.second->channel()))
        continue;
      if (voe->rtp()->SetLocalSSRC(ch.second->channel(), ssrc) == -1) {
        LOG_RTCERR2(SetLocalSSRC, ch.second->channel(), ssrc,
                    GetLastEngineError());
        return false;
      }
    }
  }
  if (voe->rtp()->SetRTCP_CNAME(channel, sp.cname.c_str()) == -1) {
    LOG_RTCERR2(SetRTCP_CNAME, channel, sp.cname, GetLastEngineError());
    return false;
  }
  // Before any codecs are negotiated there is nothing to set, and the channel keeps what the
  // engine gave it.
  if (!send_codecs_.empty() && !SetSendCodecs(channel, send_codecs_))
    return false;
  // Brings the new channel in line with the last SetSend, which may have come before this stream
  // existed.
  return ChangeSend(channel, desired_send_);
}

bool WebRtcVoiceMediaChannel::RemoveSendStream(uint32_t ssrc) {
  auto it = send_channels_.find(ssrc);
  if (it == send_channels_.end()) {
    LOG(LS_WARNING) << "Try to remove stream with ssrc " << ssrc
                    << " which doesn't exist.";
    return false;
  }
  const int channel = it->second->channel();
  ChangeSend(channel, SEND_NOTHING);
  // The pointer is taken out so the object can be deleted after the lock is released: its
  // destructor calls the renderer, which has a lock of its own.
  VoiceStreamChannel* stream = it->second;
  {
    rtc::CritScope lock(&receive_channels_cs_);
    send_channels_.erase(it);
  }
  delete stream;
  // The default channel outlives its streams and is only stopped; a channel made for this stream
  // is deleted.
  if (IsDefaultChannel(channel)) {
    if (!ChangeSend(channel, SEND_NOTHING))
      return false;
  } else {
    LOG(LS_INFO) << "Removing audio send stream " << ssrc
                 << " with VoiceEngine channel #" << channel << ".";
    if (!DeleteChannel(channel))
      return false;
  }
  // With the last stream gone, this sets send_ back and withdraws the engine overrides.
  // desired_send_ is kept, so a stream added later starts sending again.
  if (send_channels_.empty())
    ChangeSend(SEND_NOTHING);
  return true;
}

bool WebRtcVoiceMediaChannel::AddRecvStream(const StreamParams& sp) {
  rtc::CritScope lock(&receive_channels_cs_);
  const uint32_t ssrc = sp.first_ssrc();
  // Zero is reserved: default_receive_ssrc_ uses it for "no stream on the default channel", and
  // the volume and ringback methods take it to mean no particular stream.
  if (ssrc == 0) {
    LOG(LS_WARNING) << "AddRecvStream with 0 ssrc is not supported.";
    return false;
  }
  if (receive_channels_.count(ssrc)) {
    LOG(LS_ERROR) << "Stream already exists with ssrc " << ssrc;
    return false;
  }
  VoEWrapper* voe = engine()->voe();
  // Outside conference mode the first stream takes over the default channel, which also receives
  // packets with unknown SSRCs. Later streams, and every stream in conference mode, get channels
  // of their own.
  if (!InConferenceMode() && default_receive_ssrc_ == 0) {
    LOG(LS_INFO) << "Recv stream " << ssrc << " reuse default channel";
    default_receive_ssrc_ = ssrc;
    receive_channels_[ssrc] =
        new VoiceStreamChannel(voe_channel_, voe->base()->audio_transport());
    // Stored before AddAudioReceiveStream, which reads the sync label from here.
    receive_stream_params_[ssrc] = sp;
    AddAudioReceiveStream(ssrc);
    return SetPlayout(voe_channel_, playout_);
  }
  const int channel = voe->base()->CreateChannel(engine()->voe_config());
  if (channel == -1) {
    LOG_RTCERR0(CreateChannel, GetLastEngineError());
    return false;
  }
  // The channel is not in any map yet, so it has to be deleted here; nothing else would find it
  // later.
  if (!ConfigureRecvChannel(channel)) {
    DeleteChannel(channel);
    return false;
  }
  receive_channels_[ssrc] =
      new VoiceStreamChannel(channel, voe->base()->audio_transport());
  receive_stream_params_[ssrc] = sp;
  AddAudioReceiveStream(ssrc);
  LOG(LS_INFO) << "New audio stream " << ssrc
               << " registered to VoiceEngine channel #" << channel << ".";
  return true;
}

bool WebRtcVoiceMediaChannel::RemoveRecvStream(uint32_t ssrc) {
  rtc::CritScope lock(&receive_channels_cs_);
  auto it = receive_channels_.find(ssrc);
  if (it == receive_channels_.end()) {
    LOG(LS_WARNING) << "Try to remove stream with ssrc " << ssrc
                    << " which doesn't exist.";
    return false;
  }
  // Must come before the channel is deleted, because the call's receive stream refers to that
  // engine channel by number.
  RemoveAudioReceiveStream(ssrc);
  receive_stream_params_.erase(ssrc);
  const int channel = it->second->channel();
  delete it->second;
  receive_channels_.erase(it);
  // The default channel is not deleted but silenced and marked free, so the next stream outside
  // conference mode can use it again.
  if (ssrc == default_receive_ssrc_) {
    if (playout_)
      SetPlayout(voe_channel_, false);
    default_receive_ssrc_ = 0;
    return true;
  }
  LOG(LS_INFO) << "Removing audio stream " << ssrc
               << " with VoiceEngine channel #" << channel << ".";
  if (!DeleteChannel(channel))
    return false;
  // After a stream with its own channel is gone, the default channel is started again in two
  // cases: no streams are left, or, outside conference mode, the one left is the stream on the
  // default channel.
  if (playout_ &&
      (receive_channels_.empty() ||
       (!InConferenceMode() && receive_channels_.size() == 1 &&
        default_receive_ssrc_ != 0))) {
    LOG(LS_INFO) << "Enabling playback on the default voice channel";
    SetPlayout(voe_channel_, true);
  }
  return true;
}

// Renderers ----------------------------------------------------------------

bool WebRtcVoiceMediaChannel::SetRemoteRenderer(
    uint32_t ssrc,
    AudioRendererInterface* renderer) {
  auto it = receive_channels_.find(ssrc);
  if (it == receive_channels_.end()) {
    // Attaching to an unknown SSRC is an error, but detaching from one succeeds, since nothing is
    // attached. That lets callers clear a renderer after its stream has been removed.
    if (renderer) {
      LOG(LS_ERROR) << "SetRemoteRenderer failed with ssrc " << ssrc;
      return false;
    }
    return true;
  }
  if (renderer)
    it->second->Start(renderer);
  else
    it->second->Stop();
  return true;
}

bool WebRtcVoiceMediaChannel::SetLocalRenderer(
    uint32_t ssrc,
    AudioRendererInterface* renderer) {
  auto it = send_channels_.find(ssrc);
  if (it == send_channels_.end()) {
    // The same rule as for remote renderers, applied to send streams: only a non-null renderer
    // makes an unknown SSRC an error.
    if (renderer) {
      LOG(LS_ERROR) << "SetLocalRenderer failed with ssrc " << ssrc;
      return false;
    }
    return true;
  }
  if (renderer)
    it->second->Start(renderer);
  else
    it->second->Stop();
  return true;
}

// Volume, levels, typing ---------------------------------------------------

bool WebRtcVoiceMediaChannel::GetActiveStreams(
    std::vector<std::pair<uint32_t, int>>* actives) {
  actives->clear();
  for (const auto& ch : receive_channels_) {
    unsigned int level = 0;
    int out = -1;
    if (engine()->voe()->volume()->GetSpeechOutputLevel(ch.second->channel(),
                                                        level) != -1)
      out = static_cast<int>(level);
    // Leaves out silent streams, at level 0, as well as those whose level could not be read, at
    // -1.
    if (out > 0)
      actives->push_back(std::make_pair(ch.first, out));
  }
  return true;
}

int WebRtcVoiceMediaChannel::GetOutputLevel() {
  auto level_of = [this](int channel) {
    unsigned int level = 0;
    return engine()->voe()->volume()->GetSpeechOutputLevel(channel, level) ==
                   -1
               ? -1
               : static_cast<int>(level);
  };
  // The search starts from the default channel, so there is a value even without streams. With -1
  // there and streams at 0 and 3 the result is 3; it is -1 only if each read fails.
  int highest = level_of(voe_channel_);
  for (const auto& ch : receive_channels_)
    highest = std::max(highest, level_of(ch.second->channel()));
  return highest;
}

int WebRtcVoiceMediaChannel::GetTimeSinceLastTyping() {
  int seconds = 0;
  if (engine()->voe()->processing()->TimeSinceLastTyping(seconds) == -1) {
    LOG_RTCERR0(TimeSinceLastTyping, GetLastEngineError());
    return -1;
  }
  // The engine counts in seconds and callers get milliseconds, so 2 becomes 2000. A failed read
  // gives -1, which no real time can equal.
  return seconds * 1000;
}

void WebRtcVoiceMediaChannel::SetTypingDetectionParameters(
    int time_window,
    int cost_per_typing,
    int reporting_threshold,
    int penalty_decay,
    int type_event_delay) {
  if (engine()->voe()->processing()->SetTypingDetectionParameters(
          time_window, cost_per_typing, reporting_threshold, penalty_decay,
          type_event_delay) == -1) {
    LOG_RTCERR5(SetTypingDetectionParameters, time_window, cost_per_typing,
                reporting_threshold, penalty_decay, type_event_delay,
                GetLastEngineError());
  }
}

bool WebRtcVoiceMediaChannel::MuteStream(uint32_t ssrc, bool muted) {
  int channel = -1;
  auto it = send_channels_.find(ssrc);
  if (it != send_channels_.end())
    channel = it->second->channel();
  else if (ssrc == 0)
    channel = voe_channel_;
  if (channel == -1) {
    LOG(LS_WARNING) << "The specified ssrc " << ssrc << " is not in use.";
    return false;
  }
  webrtc::VoEVolumeControl* volume = engine()->voe()->volume();
  if (volume->SetInputMute(channel, muted) == -1) {
    LOG_RTCERR2(SetInputMute, channel, muted, GetLastEngineError());
    return false;
  }
  bool all_muted = muted;
  for (const auto& ch : send_channels_) {
    if (!all_muted)
      break;
    if (volume->GetInputMute(ch.second->channel(), all_muted) == -1) {
      LOG_RTCERR1(GetInputMute, ch.second->channel(), GetLastEngineError());
      return false;
    }
  }
  return true;
}

bool WebRtcVoiceMediaChannel::SetOutputScaling(uint32_t ssrc,
                                               double left,
                                               double right) {
  rtc::CritScope lock(&receive_channels_cs_);
  std::vector<int> channels;
  if (ssrc == 0) {
    // SSRC 0 means all channels. The default one is added here only when no receive stream uses
    // it, as the loop below would otherwise list it twice.
    if (default_receive_ssrc_ == 0)
      channels.push_back(voe_channel_);
    for (const auto& ch : receive_channels_)
      channels.push_back(ch.second->channel());
  } else {
    auto it = receive_channels_.find(ssrc);
    if (it == receive_channels_.end()) {
      LOG(LS_WARNING) << "Cannot find channel for ssrc:" << ssrc;
      return false;
    }
    channels.push_back(it->second->channel());
  }
  // The engine takes one volume and a left and right pan, so the larger gain becomes the volume
  // and both sides are divided by it. Left 0.5 and right 2 give volume 2 with pans 0.25 and 1.
  const float scale = static_cast<float>(std::max(left, right));
  // Avoids dividing by zero or nearly zero when both sides are muted; the pans then go through as
  // they were given.
  if (scale > 0.0001f) {
    left /= scale;
    right /= scale;
  }
  webrtc::VoEVolumeControl* volume = engine()->voe()->volume();
  for (int channel : channels) {
    if (volume->SetChannelOutputVolumeScaling(channel, scale) == -1) {
      LOG_RTCERR2(SetChannelOutputVolumeScaling, channel, scale,
                  GetLastEngineError());
      return false;
    }
    // A failed pan is only logged, and the volume set just before stays. A failed volume ends the
    // call, leaving later channels unchanged.
    if (volume->SetOutputVolumePan(channel, static_cast<float>(left),
                                   static_cast<float>(right)) == -1) {
      LOG_RTCERR3(SetOutputVolumePan, channel, left, right,
                  GetLastEngineError());
    }
    LOG(LS_INFO) << "SetOutputScaling to left=" << scale * left
                 << " right=" << scale * right << " for channel " << channel
                 << " and ssrc " << ssrc;
  }
  return true;
}

bool WebRtcVoiceMediaChannel::GetOutputScaling(uint32_t ssrc,
                                               double* left,
                                               double* right) {
  if (!left || !right)
    return false;
  rtc::CritScope lock(&receive_channels_cs_);
  int channel = -1;
  auto it = receive_channels_.find(ssrc);
  if (it != receive_channels_.end())
    channel = it->second->channel();
  else if (ssrc == 0)
    channel = voe_channel_;
  if (channel == -1) {
    LOG(LS_WARNING) << "Cannot find channel for ssrc:" << ssrc;
    return false;
  }
  webrtc::VoEVolumeControl* volume = engine()->voe()->volume();
  float scaling = 0;
  // Reads back the volume and pans that SetOutputScaling wrote and multiplies them: volume 2 with
  // pans 0.25 and 1 gives left 0.5 and right 2.
  if (volume->GetChannelOutputVolumeScaling(channel, scaling) == -1) {
    LOG_RTCERR2(GetChannelOutputVolumeScaling, channel, scaling,
                GetLastEngineError());
    return false;
  }
  float left_pan = 0;
  float right_pan = 0;
  if (volume->GetOutputVolumePan(channel, left_pan, right_pan) == -1) {
    LOG_RTCERR3(GetOutputVolumePan, channel, left_pan, right_pan,
                GetLastEngineError());
    // If the pan cannot be read, both sides count as unpanned: a volume of 2 is then returned as 2
    // and 2.
    left_pan = 1.0f;
    right_pan = 1.0f;
  }
  *left = scaling * left_pan;
  *right = scaling * right_pan;
  return true;
}

// Ringback and DTMF --------------------------------------------------------

bool WebRtcVoiceMediaChannel::SetRingbackTone(const char* buf, int len) {
  // A null buffer is accepted only without a positive length and gives an empty tone. A negative
  // length counts as zero.
  if (!buf && len > 0)
    return false;
  ringback_tone_.reset(
      new RingbackStream(buf, len > 0 ? static_cast<size_t>(len) : 0));
  return true;
}

bool WebRtcVoiceMediaChannel::PlayRingbackTone(uint32_t ssrc,
                                               bool play,
                                               bool loop) {
  webrtc::VoEFile* file = engine()->voe()->file();
  // SetRingbackTone must have been called first, and the engine must offer its file interface.
  if (!ringback_tone_ || !file)
    return false;
  int channel = -1;
  auto it = receive_channels_.find(ssrc);
  if (it != receive_channels_.end())
    channel = it->second->channel();
  else if (ssrc == 0)
    channel = voe_channel_;
  if (channel == -1)
    return false;
  if (play) {
    // The loop flag decides whether the stream lets itself be rewound at its end. The restart is
    // needed because an earlier play may have left the position there.
    ringback_tone_->set_loop(loop);
    ringback_tone_->Restart();
    if (file->StartPlayingFileLocally(
            channel, ringback_tone_.get(),
            static_cast<webrtc::FileFormats>(kRingbackFileFormat), 1.0f, 0,
            0) == -1) {
      LOG_RTCERR2(StartPlayingFileLocally, channel, ringback_tone_.get(),
                  GetLastEngineError());
      LOG(LS_ERROR) << "Unable to start ringback tone";
      return false;
    }
    // Remembered so that OnPacketReceived can stop the tone as soon as real media arrives on this
    // channel.
    ringback_channels_.insert(channel);
    LOG(LS_INFO) << "Started ringback on channel " << channel;
  } else {
    // Only a tone that is still playing is stopped, so stopping one that has already ended counts
    // as success.
    if (file->IsPlayingFileLocally(channel) == 1 &&
        file->StopPlayingFileLocally(channel) == -1) {
      LOG_RTCERR1(StopPlayingFileLocally, channel, GetLastEngineError());
      return false;
    }
    LOG(LS_INFO) << "Stopped ringback on channel " << channel;
    ringback_channels_.erase(channel);
  }
  return true;
}

bool WebRtcVoiceMediaChannel::InsertDtmf(uint32_t ssrc,
                                         int event,
                                         int duration,
                                         int flags) {
  // Starts out false, so tones are refused until something has allowed them.
  if (!dtmf_allowed_)
    return false;
  VoEWrapper* voe = engine()->voe();
  // Bit 2 sends the event to the other side and bit 1 plays the tone locally. Flags of 3 do both,
  // sending first, and a failed send returns before the local tone. With neither bit set nothing
  // happens and the result is true.
  if (flags & 2) {
    int channel = -1;
    if (ssrc == 0) {
      bool default_used = false;
      for (const auto& ch : send_channels_) {
        if (IsDefaultChannel(ch.second->channel()))
          default_used = true;
      }
      // For SSRC 0 the default channel is preferred if a send stream uses it, otherwise the first
      // stream in the map is taken. Without send streams the channel stays -1 and the call is
      // refused.
      if (default_used)
        channel = voe_channel_;
      else if (!send_channels_.empty())
        channel = send_channels_.begin()->second->channel();
    } else {
      auto it = send_channels_.find(ssrc);
      if (it != send_channels_.end())
        channel = it->second->channel();
    }
    if (channel == -1) {
      LOG(LS_WARNING) << "InsertDtmf - The specified ssrc " << ssrc
                      << " is not in use.";
      return false;
    }
    if (voe->dtmf()->SendTelephoneEvent(channel, event, true, duration,
                                        kDtmfAttenuationDb) == -1) {
      LOG_RTCERR3(SendTelephoneEvent, channel, event, duration,
                  GetLastEngineError());
      return false;
    }
  }
  if (flags & 1) {
    if (voe->dtmf()->PlayDtmfTone(event, duration, kDtmfAttenuationDb) == -1) {
      LOG_RTCERR2(PlayDtmfTone, event, duration, GetLastEngineError());
      return false;
    }
  }
  return true;
}

// Packets ------------------------------------------------------------------

void WebRtcVoiceMediaChannel::OnPacketReceived(
    rtc::Buffer* packet,
    const rtc::PacketTime& packet_time) {
  // Checked first, so a dropped packet reaches neither the call nor the engine and does not stop a
  // ringback tone.
  if (drop_receive_media_)
    return;
  const uint8_t* data = packet->data();
  const size_t len = packet->size();
  if (call_)
    call_->Receiver()->DeliverPacket(webrtc::DeliveryMediaType::kAudio, data,
                                     len);
  // The fixed RTP header is 12 bytes long, with the SSRC in bytes 8 to 11. A shorter packet gets
  // 0, which no receive stream can have, so it ends up on the default channel.
  const uint32_t ssrc = len >= 12 ? GetBE32(data + 8) : 0;
  int channel = -1;
  {
    // Held for the lookup only, so the engine is called below without this lock.
    rtc::CritScope lock(&receive_channels_cs_);
    auto it = receive_channels_.find(ssrc);
    if (it != receive_channels_.end())
      channel = it->second->channel();
  }
  if (channel == -1)
    channel = voe_channel_;
  VoEWrapper* voe = engine()->voe();
  // The first media packet ends the ringback on its channel. The tone may already have finished by
  // itself, hence the second check. Erasing the entry spares later packets the query.
  if (voe->file() && ringback_channels_.count(channel)) {
    if (voe->file()->IsPlayingFileLocally(channel) == 1) {
      voe->file()->StopPlayingFileLocally(channel);
      LOG(LS_INFO) << "Stopped ringback on channel " << channel
                   << " due to incoming media";
    }
    ringback_channels_.erase(channel);
  }
  voe->network()->ReceivedRTPPacket(channel, data, len, packet_time);
}

void WebRtcVoiceMediaChannel::OnRtcpReceived(
    rtc::Buffer* packet,
    const rtc::PacketTime& /*packet_time*/) {
  const uint8_t* data = packet->data();
  const size_t len = packet->size();
  if (call_)
    call_->Receiver()->DeliverPacket(webrtc::DeliveryMediaType::kAudio, data,
                                     len);
  int type = 0;
  if (!GetRtcpType(data, len, &type)) {
    LOG(LS_WARNING) << "Failed to parse type from received RTCP packet";
    return;
  }
  VoEWrapper* voe = engine()->voe();
  bool has_sent_to_default_channel = false;
  // 200 is a sender report, whose sender's SSRC is in bytes 4 to 7. It goes to the receive channel
  // for that SSRC, if there is one.
  if (type == 200 && len >= 8) {
    const uint32_t ssrc = GetBE32(data + 4);
    int channel = -1;
    {
      rtc::CritScope lock(&receive_channels_cs_);
      auto it = receive_channels_.find(ssrc);
      if (it != receive_channels_.end())
        channel = it->second->channel();
    }
    if (channel != -1) {
      voe->network()->ReceivedRTCPPacket(channel, data, len);
      if (IsDefaultChannel(channel))
        has_sent_to_default_channel = true;
    }
  }
  for (const auto& ch : send_channels_) {
    // RTCP can carry feedback about any stream sent from here, so each send channel gets the
    // packet. The default channel is left out if it has just had it as a receive channel, so that
    // it does not process the same report twice.
    if (IsDefaultChannel(ch.second->channel()) && has_sent_to_default_channel)
      continue;
    voe->network()->ReceivedRTCPPacket(ch.second->channel(), data, len);
  }
}

int WebRtcVoiceMediaChannel::SendPacket(int /*channel*/,
                                        const void* data,
                                        size_t len) {
  // The engine's channel number is ignored, because all channels share one network path and the
  // packet carries its own SSRC. Success is reported as the length, failure as -1.
  return CopyAndSendPacket(data, len) ? static_cast<int>(len) : -1;
}

int WebRtcVoiceMediaChannel::SendRTCPPacket(int /*channel*/,
                                            const void* data,
                                            size_t len) {
  return CopyAndSendRtcp(data, len) ? static_cast<int>(len) : -1;
}

// Errors and lookups -------------------------------------------------------

bool WebRtcVoiceMediaChannel::FindSsrc(int channel_num, uint32_t* ssrc) {
  rtc::CritScope lock(&receive_channels_cs_);
  // Channel -1 stands for an error not tied to one channel. A media channel that is sending claims
  // it and reports SSRC 0.
  if (channel_num == -1 && send_ != SEND_NOTHING) {
    *ssrc = 0;
    return true;
  }
  // Send streams are searched first. When the default channel carries a stream in each direction,
  // the answer is therefore the local SSRC and not the remote one.
  for (const auto& ch : send_channels_) {
    if (ch.second->channel() == channel_num) {
      uint32_t local = 0;
      if (engine()->voe()->rtp()->GetLocalSSRC(channel_num, local) != -1)
        *ssrc = local;
      return true;
    }
  }
  for (const auto& ch : receive_channels_) {
    if (ch.second->channel() == channel_num) {
      *ssrc = ch.first;
      return true;
    }
  }
  return false;
}

void WebRtcVoiceMediaChannel::OnError(uint32_t ssrc, int error) {
  // 8107 sets the typing flag and 8116 clears it; other codes leave it alone. The error is
  // signalled in each case, after being mapped to a channel error.
  if (error == 8107)
    typing_noise_detected_ = true;
  else if (error == 8116)
    typing_noise_detected_ = false;
  SignalMediaError(ssrc, static_cast<VoiceMediaChannel::Error>(
                             ChannelErrorFromEngineError(error)));
}

void WebRtcVoiceMediaChannel::GetLastMediaError(
    uint32_t* ssrc,
    VoiceMediaChannel::Error* error) {
  // Only the default channel is looked up, while the error code is the engine's latest, whichever
  // channel caused it.
  FindSsrc(voe_channel_, ssrc);
  *error = static_cast<VoiceMediaChannel::Error>(
      ChannelErrorFromEngineError(GetLastEngineError()));
}

int WebRtcVoiceMediaChannel::GetReceiveChannelNum(uint32_t ssrc) const {
  rtc::CritScope lock(&receive_channels_cs_);
  auto it = receive_channels_.find(ssrc);
  return it != receive_channels_.end() ? it->second->channel() : -1;
}

int WebRtcVoiceMediaChannel::GetSendChannelNum(uint32_t ssrc) const {
  auto it = send_channels_.find(ssrc);
  return it != send_channels_.end() ? it->second->channel() : -1;
}

int WebRtcVoiceMediaChannel::VoeChannelForSsrc(uint32_t ssrc) {
  // Receive streams are tried before send streams, and an SSRC known to neither gives the default
  // channel. Callers therefore cannot tell from the result whether the SSRC was found.
  int channel = GetReceiveChannelNum(ssrc);
  if (channel == -1)
    channel = GetSendChannelNum(ssrc);
  return channel == -1 ? voe_channel_ : channel;
}

}  // namespace cricket
