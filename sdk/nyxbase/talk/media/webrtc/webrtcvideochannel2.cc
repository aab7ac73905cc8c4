/*
 * Runs the video half of a call: negotiated codecs, header extensions, bitrates and options come
 * in here, and send and receive streams are built from them on one shared webrtc::Call. Settings
 * are stored in the channel first and then pushed to the existing streams, so a stream added later
 * starts from the same state. stream_crit_ guards the stream maps and the SSRC sets, while
 * capturer_crit_ guards the capturers and the CPU adaptation flag. An incoming packet goes to the
 * call first, and one with an unknown SSRC may bring up a default receive stream before it is
 * delivered again. Outgoing packets come back from the call through SendRtp and SendRtcp. The call
 * is used by the streams and the voice channel, so it is the last to be torn down.
 */
#include "talk/media/webrtc/webrtcvideochannel2.h"

#include <algorithm>
#include <sstream>

#include "talk/media/base/constants.h"
#include "talk/media/base/rtputils.h"
#include "talk/media/base/videocapturer.h"
#include "talk/media/webrtc/webrtcvideoengine2.h"
#include "talk/media/webrtc/webrtcvideoreceivestream.h"
#include "talk/media/webrtc/webrtcvideosendstream.h"
#include "talk/media/webrtc/webrtcvoicemediachannel.h"
#include "webrtc/base/logging.h"

namespace cricket {

namespace {

// These three go into the call's configuration when it is created. bitrate_config_ starts from
// other values and replaces them with the first SetBitrateConfig.
const int kMinBandwidthBps = 300000;
const int kStartBandwidthBps = 300000;
const int kMaxBandwidthBps = 2000000;
// In bytes, asked for in both directions on the RTP socket by SetInterface.
const int kVideoRtpBufferSize = 65536;
// How many SSRCs of removed receive streams are remembered: late packets
// come within a second or so, and a stream holds two (its RTX too).
const size_t kEndedReceiveSsrcs = 64;
// AF41, interactive video.
const int kDscpAf41 = 34;
const int kDscpDefault = 0;
const char kSendCodecsName[] = "cricket::WebRtcVideoChannel2::SetSendCodecs";
const char kEncodedCallbackName[] =
    "cricket::WebRtcVideoChannel2::SetEccodedFrameCallback";

// Codec parameters carry rates in kbps, while the call and the streams take bps: 300 becomes
// 300000. A parameter that is missing, zero or negative gives the caller's absent value, so each
// caller picks its own way to say "not set".
int PositiveKbpsToBps(const VideoCodec& codec, const char* name, int absent) {
  int kbps = 0;
  if (codec.GetParam(name, &kbps) && kbps > 0)
    return kbps * 1000;
  return absent;
}

}  // namespace

// An SSRC of 0 stands for "no default stream yet".
DefaultUnsignalledSsrcHandler::DefaultUnsignalledSsrcHandler()
    : default_recv_ssrc_(0), default_renderer_(nullptr) {}

// Lets one unsignalled stream play at a time. The first unknown SSRC gets a default stream and
// kDeliverPacket, which makes OnPacketReceived deliver the packet again. Packets of further
// unknown SSRCs are dropped until OnDefaultStreamRemoved clears the recorded one.
UnsignalledSsrcHandler::Action DefaultUnsignalledSsrcHandler::OnUnsignalledSsrc(
    WebRtcVideoChannel2* channel,
    uint32_t ssrc) {
  if (default_recv_ssrc_ != 0) {
    LOG(LS_WARNING) << "Unknown SSRC, but default receive stream already set.";
    return kDropPacket;
  }
  LOG(LS_INFO) << "Creating default receive stream for SSRC=" << ssrc << ".";
  StreamParams sp;
  sp.ssrcs.push_back(ssrc);
  // The true marks the stream as a default one, which lets a later signalled stream with the same
  // SSRC replace it.
  if (!channel->AddRecvStream(sp, true))
    LOG(LS_WARNING) << "Could not create default receive stream.";
  // The renderer may have been set long before this packet came, so the stored one is handed over
  // now. It may still be null.
  channel->SetRenderer(ssrc, default_renderer_);
  default_recv_ssrc_ = ssrc;
  return kDeliverPacket;
}

// Keeps the renderer even when there is no default stream, for OnUnsignalledSsrc to attach later.
// An existing default stream gets it at once.
void DefaultUnsignalledSsrcHandler::SetDefaultRenderer(
    VideoMediaChannel* channel,
    VideoRenderer* renderer) {
  default_renderer_ = renderer;
  if (default_recv_ssrc_ != 0)
    channel->SetRenderer(default_recv_ssrc_, default_renderer_);
}

// Called for each receive stream that is removed or replaced, so an SSRC other than the default
// one must leave the record alone. Once it is 0, the next unknown SSRC may create a default stream
// again.
void DefaultUnsignalledSsrcHandler::OnDefaultStreamRemoved(uint32_t ssrc) {
  if (ssrc == default_recv_ssrc_)
    default_recv_ssrc_ = 0;
}

WebRtcVideoChannel2::WebRtcVideoChannel2(
    WebRtcCallFactory* call_factory,
    webrtc::VoiceEngine* voice_engine,
    VoiceMediaChannel* voice_channel,
    const VideoOptions& options,
    WebRtcVideoEncoderFactory* external_encoder_factory,
    WebRtcVideoDecoderFactory* external_decoder_factory)
    : rtcp_receiver_report_ssrc_(1),
      sending_(false),
      default_send_ssrc_(0),
      unsignalled_ssrc_handler_(&default_unsignalled_ssrc_handler_),
      voice_channel_(voice_channel),
      voice_channel_id_(voice_channel ? voice_channel->VoeChannelForSsrc(0)
                                      : -1),
      external_encoder_factory_(external_encoder_factory),
      external_decoder_factory_(external_decoder_factory) {
  // The defaults come first because the caller's options are then laid over them. In the reverse
  // order the defaults would overwrite what the caller chose.
  options_.cpu_overuse_detection.Set(true);
  options_.dscp.Set(false);
  options_.suspend_below_min_bitrate.Set(false);
  options_.noise_reduction.Set(true);
  options_.screencast_min_bitrate.Set(0);
  options_.SetAll(options);
  bool cpu_adaptation = false;
  options_.cpu_overuse_detection.Get(&cpu_adaptation);
  signal_cpu_adaptation_ = cpu_adaptation;

  // The call keeps this channel as its transport and overuse callback, so it must not outlive the
  // channel. The destructor resets it explicitly for that reason.
  webrtc::Call::Config config;
  config.send_transport = this;
  config.overuse_callback = this;
  config.voice_engine = voice_engine;
  config.bitrate_config.min_bitrate_bps = kMinBandwidthBps;
  config.bitrate_config.start_bitrate_bps = kStartBandwidthBps;
  config.bitrate_config.max_bitrate_bps = kMaxBandwidthBps;
  call_.reset(call_factory->CreateCall(config));
  // Audio and video share the call's bandwidth estimation and lip sync.
  WebRtcVoiceMediaChannel* webrtc_voice = WebRtcVoiceChannel();
  // Null when there is no voice channel or when it is of another type; video then has the call to
  // itself.
  if (webrtc_voice)
    webrtc_voice->SetCall(call_.get());

  // The channel's own record, not yet given to the call. In it -1 means no value:
  // SetMaxSendBandwidth and SetMinMaxBitrate store it for a maximum below 1.
  bitrate_config_.min_bitrate_bps = 0;
  bitrate_config_.start_bitrate_bps = kStartBandwidthBps;
  bitrate_config_.max_bitrate_bps = -1;
}

WebRtcVideoChannel2::~WebRtcVideoChannel2() {
  DetachVoiceChannel();
  // The streams were built with a bare pointer to the call, so they are deleted while it still
  // exists.
  for (auto& entry : send_streams_)
    delete entry.second;
  for (auto& entry : receive_streams_)
    delete entry.second;
  call_.reset();
}

// Passing null brings back the built-in handler. SetRenderer with SSRC 0 and the removal of
// receive streams go to the built-in handler whichever one is installed here.
void WebRtcVideoChannel2::SetUnsignalledSsrcHandler(
    UnsignalledSsrcHandler* handler) {
  unsignalled_ssrc_handler_ =
      handler ? handler : &default_unsignalled_ssrc_handler_;
}

void WebRtcVideoChannel2::DetachVoiceChannel() {
  // Its audio receive streams leave the call before the call can go.
  WebRtcVoiceMediaChannel* webrtc_voice = WebRtcVoiceChannel();
  // A second run does nothing: voice_channel_ is null by then and the cast of a null pointer gives
  // null. The owner may therefore detach early and the destructor can still call this.
  if (webrtc_voice)
    webrtc_voice->SetCall(nullptr);
  voice_channel_ = nullptr;
}

WebRtcVoiceMediaChannel* WebRtcVideoChannel2::WebRtcVoiceChannel() const {
  // Other voice media channels (test doubles) have no call to share.
  return dynamic_cast<WebRtcVoiceMediaChannel*>(voice_channel_);
}

// --- codecs ----------------------------------------------------------

std::string WebRtcVideoChannel2::CodecVectorToString(
    const std::vector<VideoCodec>& codecs) {
  std::ostringstream out;
  out << "{";
  for (size_t i = 0; i < codecs.size(); ++i) {
    out << codecs[i].ToString();
    if (i + 1 < codecs.size())
      out << ", ";
  }
  out << "}";
  return out.str();
}

// For the log: two extensions with ids 3 and 5 give "{{uri: 3}, {uri: 5}}", and an empty list
// gives "{}".
std::string WebRtcVideoChannel2::RtpExtensionsToString(
    const std::vector<RtpHeaderExtension>& extensions) {
  std::ostringstream out;
  out << "{";
  for (size_t i = 0; i < extensions.size(); ++i) {
    out << "{" << extensions[i].uri << ": " << extensions[i].id << "}";
    if (i + 1 < extensions.size())
      out << ", ";
  }
  out << "}";
  return out.str();
}

// One badly formed codec fails the whole list. So does a list without a real video codec, for
// example one with just RED and RTX, and therefore an empty list too.
bool WebRtcVideoChannel2::ValidateCodecFormats(
    const std::vector<VideoCodec>& codecs) {
  bool has_video = false;
  for (const VideoCodec& codec : codecs) {
    if (!codec.ValidateCodecFormat())
      return false;
    if (codec.GetCodecType() == VideoCodec::CODEC_VIDEO)
      has_video = true;
  }
  if (!has_video) {
    LOG(LS_ERROR) << "Setting codecs without a video codec is invalid: "
                  << CodecVectorToString(codecs);
    return false;
  }
  return true;
}

// Folds the flat codec list into one entry per video codec, in the order given, with its RTX and
// FEC payload types attached. For example video 100, RTX 96 associated with 100, RED 116 and
// ULPFEC 117 give a single entry: codec 100, rtx_payload_type 96, red 116, ulpfec 117. An invalid
// list gives an empty vector, which the callers treat as a failure.
std::vector<VideoCodecSettings> WebRtcVideoChannel2::MapCodecs(
    const std::vector<VideoCodec>& codecs) {
  std::vector<VideoCodecSettings> video_codecs;
  // Codec types kept as ints: a map over the exported codec's own enum
  // would be instantiated with default visibility and leak from the library.
  std::map<int, int> payload_codec_type;
  // Keyed by the payload type being protected, with the RTX payload type as the value: RTX 96 for
  // codec 100 is stored as {100: 96}. A second RTX for the same codec overwrites the first.
  std::map<int, int> rtx_mapping;
  webrtc::FecConfig fec_settings;

  for (const VideoCodec& in_codec : codecs) {
    const int payload_type = in_codec.id;
    // The lookups below identify a codec by its payload type alone, so a duplicate would make them
    // ambiguous and the whole list is refused.
    if (payload_codec_type.find(payload_type) != payload_codec_type.end()) {
      LOG(LS_ERROR) << "Payload type already registered: "
                    << in_codec.ToString();
      return std::vector<VideoCodecSettings>();
    }
    payload_codec_type[payload_type] = static_cast<int>(in_codec.GetCodecType());
    switch (in_codec.GetCodecType()) {
      case VideoCodec::CODEC_RED:
        fec_settings.red_payload_type = payload_type;
        break;
      case VideoCodec::CODEC_ULPFEC:
        fec_settings.ulpfec_payload_type = payload_type;
        break;
      case VideoCodec::CODEC_RTX: {
        // Starts out of range, so a parameter that can't be read can't pass for payload type 0.
        int associated_payload_type = -1;
        if (!in_codec.GetParam(kCodecParamAssociatedPayloadType,
                               &associated_payload_type) ||
            associated_payload_type < 0 || associated_payload_type > 127) {
          LOG(LS_ERROR)
              << "RTX codec with invalid or no associated payload type: "
              << in_codec.ToString();
          return std::vector<VideoCodecSettings>();
        }
        rtx_mapping[associated_payload_type] = payload_type;
        break;
      }
      case VideoCodec::CODEC_VIDEO: {
        VideoCodecSettings settings;
        settings.codec = in_codec;
        video_codecs.push_back(settings);
        break;
      }
    }
  }

  // Checked after the loop because an RTX entry may stand in the list before the codec it refers
  // to.
  for (const auto& mapping : rtx_mapping) {
    auto it = payload_codec_type.find(mapping.first);
    if (it == payload_codec_type.end()) {
      LOG(LS_ERROR) << "RTX mapped to payload not in codec list.";
      return std::vector<VideoCodecSettings>();
    }
    if (it->second != static_cast<int>(VideoCodec::CODEC_VIDEO) &&
        it->second != static_cast<int>(VideoCodec::CODEC_RED)) {
      LOG(LS_ERROR) << "RTX not mapped to regular video codec or RED codec.";
      return std::vector<VideoCodecSettings>();
    }
    // RTX for RED belongs to no single video codec, so it goes into the shared FEC settings. This
    // has to happen before those are copied into the entries below.
    if (mapping.first == fec_settings.red_payload_type)
      fec_settings.red_rtx_payload_type = mapping.second;
  }

  // RED and ULPFEC name no associated codec, so each video codec gets the same FEC settings.
  for (VideoCodecSettings& settings : video_codecs) {
    settings.fec = fec_settings;
    auto it = rtx_mapping.find(settings.codec.id);
    // A codec without RTX, or with an RTX payload type of 0, keeps the initial rtx_payload_type.
    // ConfigureReceiverRtp reads -1 there as no RTX.
    if (it != rtx_mapping.end() && it->second != 0 &&
        it->second != fec_settings.red_payload_type) {
      settings.rtx_payload_type = it->second;
    }
  }
  return video_codecs;
}

// Keeps the codecs that are built in or offered by the external encoder factory, matched by name.
// The order is preserved, which matters because SetSendCodecs takes the first one left as the
// default.
std::vector<VideoCodecSettings> WebRtcVideoChannel2::FilterSupportedCodecs(
    const std::vector<VideoCodecSettings>& mapped_codecs) const {
  std::vector<VideoCodecSettings> supported;
  for (const VideoCodecSettings& settings : mapped_codecs) {
    bool ok = CodecIsInternallySupported(settings.codec.name);
    if (!ok && external_encoder_factory_ != nullptr) {
      for (const auto& codec : external_encoder_factory_->codecs()) {
        if (CodecNamesEq(codec.name, settings.codec.name)) {
          ok = true;
          break;
        }
      }
    }
    if (ok)
      supported.push_back(settings);
  }
  return supported;
}

// Takes the whole list or nothing: a single unsupported codec fails the call and leaves
// recv_codecs_ as it was. SetSendCodecs differs in that it goes on with the codecs it can use.
bool WebRtcVideoChannel2::SetRecvCodecs(const std::vector<VideoCodec>& codecs) {
  LOG(LS_INFO) << "SetRecvCodecs: " << CodecVectorToString(codecs);
  if (!ValidateCodecFormats(codecs))
    return false;
  const std::vector<VideoCodecSettings> mapped_codecs = MapCodecs(codecs);
  if (mapped_codecs.empty()) {
    LOG(LS_ERROR) << "SetRecvCodecs called without any video codecs.";
    return false;
  }
  const std::vector<VideoCodecSettings> supported_codecs =
      FilterSupportedCodecs(mapped_codecs);
  // The filter can drop entries but not add or change them, so equal sizes mean that nothing was
  // dropped.
  if (mapped_codecs.size() != supported_codecs.size()) {
    LOG(LS_ERROR) << "SetRecvCodecs called with unsupported video codecs.";
    return false;
  }
  // An unchanged list is not pushed again, which leaves running receive streams alone during a
  // renegotiation. Streams added later read recv_codecs_ when they are built.
  if (supported_codecs != recv_codecs_) {
    recv_codecs_ = supported_codecs;
    rtc::CritScope stream_lock(&stream_crit_);
    for (auto& entry : receive_streams_)
      entry.second->SetRecvCodecs(recv_codecs_);
  }
  return true;
}

bool WebRtcVideoChannel2::SetSendCodecs(const std::vector<VideoCodec>& codecs) {
  LOG(LS_VERBOSE) << this << ": " << kSendCodecsName << ": "
                  << CodecVectorToString(codecs);
  if (!ValidateCodecFormats(codecs))
    return false;
  negotiated_codecs_ = FilterSupportedCodecs(MapCodecs(codecs));
  if (negotiated_codecs_.empty()) {
    LOG(LS_ERROR) << this << ": " << kSendCodecsName << ": "
                  << "No video codecs supported.";
    return false;
  }

  // The first supported codec is the preferred one and becomes the channel's default.
  const VideoCodecSettings& first = negotiated_codecs_.front();
  VideoCodecSettings current;
  bool default_changed = false;
  if (!send_codec_.Get(&current) || current != first) {
    send_codec_.Set(first);
    default_changed = true;
    LOG(LS_INFO) << this << ": " << kSendCodecsName << ": "
                 << "default codec changeTo: " << first.codec.ToString();
  }
  VideoCodecSettings send_codec;
  send_codec_.Get(&send_codec);
  // Rates that are not given become 0 for the streams, whereas the call's configuration at the end
  // of this method uses -1 for a missing start or maximum rate.
  const int start_bps =
      PositiveKbpsToBps(send_codec.codec, kCodecParamStartBitrate, 0);
  const int min_bps =
      PositiveKbpsToBps(send_codec.codec, kCodecParamMinBitrate, 0);
  const int max_bps =
      PositiveKbpsToBps(send_codec.codec, kCodecParamMaxBitrate, 0);

  {
    rtc::CritScope stream_lock(&stream_crit_);
    for (auto& entry : send_streams_) {
      WebRtcVideoSendStream* stream = entry.second;
      {
        // The stream's own lock is taken inside stream_crit_. Keep this order elsewhere, since
        // taking the two in reverse on another thread could deadlock.
        rtc::CritScope cs(stream->lock());
        bool own_codec = false;
        // A stream keeps its codec as long as that payload type is still negotiated, even if it
        // isn't the default. With 100 and 107 negotiated, a stream on 107 stays there; if the next
        // list has just 100, it is moved to 100.
        for (const VideoCodecSettings& s : negotiated_codecs_) {
          if (s.codec.id == stream->payload()) {
            own_codec = true;
            break;
          }
        }
        if (!own_codec) {
          stream->SetCodecAndOptions(send_codec, options_);
          LOG(LS_INFO) << this << ": " << kSendCodecsName << ": "
                       << "video send stream: " << entry.first
                       << " set codec: " << send_codec.codec.ToString();
        }
      }
      if (default_changed) {
        stream->SetMinMaxBitrate(min_bps, max_bps, start_bps, false);
        // The frame interval in nanoseconds: 30 frames per second give 33333333. A frame rate of 0
        // would divide by zero, so it gets a fixed interval instead.
        const int64_t interval =
            send_codec.codec.framerate != 0
                ? 1000000000LL / send_codec.codec.framerate
                : 100000;
        stream->SetCodecVideoFormat(VideoFormat(send_codec.codec.width,
                                                send_codec.codec.height,
                                                interval, 0));
      }
    }
    // NACK and REMB on the receiving side follow the default send codec. They are set again even
    // if that codec stayed the same.
    const bool nack = HasNack(send_codec.codec);
    const bool remb = HasRemb(send_codec.codec);
    for (auto& entry : receive_streams_)
      entry.second->SetNackAndRemb(nack, remb);
  }

  // Every renegotiation (a participant joining or leaving) hands the same
  // codec in again. Its rates given to the call again would restart the
  // call's estimate from the start rate and undo the limit set since
  // (SetMaxSendBandwidth), which the renegotiation's next step then puts
  // back by reconfiguring every send stream's encoder: the call keeps its
  // bitrate configuration until the codec changes.
  if (!default_changed)
    return true;
  // A codec that gives just a minimum of 300 kbps results in min 300000, start -1 and max -1.
  // Without a minimum the value is 0 rather than -1.
  bitrate_config_.min_bitrate_bps =
      PositiveKbpsToBps(send_codec.codec, kCodecParamMinBitrate, 0);
  bitrate_config_.start_bitrate_bps =
      PositiveKbpsToBps(send_codec.codec, kCodecParamStartBitrate, -1);
  bitrate_config_.max_bitrate_bps =
      PositiveKbpsToBps(send_codec.codec, kCodecParamMaxBitrate, -1);
  call_->SetBitrateConfig(bitrate_config_);
  return true;
}

// Returns the default codec of the channel; a single stream may be using another negotiated one.
// The output is left untouched when no codec has been set.
bool WebRtcVideoChannel2::GetSendCodec(VideoCodec* codec) {
  VideoCodecSettings settings;
  if (!send_codec_.Get(&settings)) {
    LOG(LS_VERBOSE) << "GetSendCodec: No send codec set.";
    return false;
  }
  *codec = settings.codec;
  return true;
}

// --- streams ---------------------------------------------------------

bool WebRtcVideoChannel2::ValidateStreamParams(const StreamParams& sp) {
  if (sp.ssrcs.empty()) {
    LOG(LS_ERROR) << "No SSRCs in stream parameters: " << sp.ToString();
    return false;
  }
  // FID groups pair a primary SSRC with its RTX SSRC. Simulcast SSRCs 1 and 2 with the pairs 1-11
  // and 2-12 pass if all four are listed. With just the pair 1-11 there are two primaries against
  // one RTX SSRC, and the stream is refused.
  std::vector<uint32_t> primary_ssrcs;
  sp.GetPrimarySsrcs(&primary_ssrcs);
  std::vector<uint32_t> rtx_ssrcs;
  sp.GetFidSsrcs(primary_ssrcs, &rtx_ssrcs);
  for (uint32_t rtx_ssrc : rtx_ssrcs) {
    if (std::find(sp.ssrcs.begin(), sp.ssrcs.end(), rtx_ssrc) ==
        sp.ssrcs.end()) {
      LOG(LS_ERROR) << "RTX SSRC '" << rtx_ssrc
                    << "' missing from StreamParams ssrcs: " << sp.ToString();
      return false;
    }
  }
  // A stream without RTX is fine; it is partial coverage that isn't supported.
  if (!rtx_ssrcs.empty() && primary_ssrcs.size() != rtx_ssrcs.size()) {
    LOG(LS_ERROR)
        << "RTX SSRCs exist, but don't cover all SSRCs (unsupported): "
        << sp.ToString();
    return false;
  }
  return true;
}

// Looks at the RTX SSRCs as well as the primary ones. The caller holds stream_crit_ from this
// check until the SSRCs are inserted, so two additions can't both find the same SSRC free.
bool WebRtcVideoChannel2::ValidateSendSsrcAvailability(
    const StreamParams& sp) const {
  for (uint32_t ssrc : sp.ssrcs) {
    if (send_ssrcs_.count(ssrc) != 0) {
      LOG(LS_ERROR) << "Send stream with SSRC '" << ssrc << "' already exists.";
      return false;
    }
  }
  return true;
}

// The same check against the receive side, which has its own set: one SSRC may be in use for
// sending and for receiving. Call it with stream_crit_ held.
bool WebRtcVideoChannel2::ValidateReceiveSsrcAvailability(
    const StreamParams& sp) const {
  for (uint32_t ssrc : sp.ssrcs) {
    if (receive_ssrcs_.count(ssrc) != 0) {
      LOG(LS_ERROR) << "Receive stream with SSRC '" << ssrc
                    << "' already exists.";
      return false;
    }
  }
  return true;
}

// Reserves the SSRCs, picks a codec and creates the stream from the stored options, maximum
// bitrate and extensions. The checks come first, so a refused stream leaves no SSRC reserved.
bool WebRtcVideoChannel2::AddSendStream(const StreamParams& sp) {
  LOG(LS_INFO) << this << ": cricket::WebRtcVideoChannel2::AddSendStream: "
               << "AddSendStream: " << sp.ToString();
  if (!ValidateStreamParams(sp))
    return false;
  rtc::CritScope stream_lock(&stream_crit_);
  if (!ValidateSendSsrcAvailability(sp))
    return false;
  for (uint32_t ssrc : sp.ssrcs)
    send_ssrcs_.insert(ssrc);

  // The stream starts from the default codec, which is still unset if SetSendCodecs hasn't
  // succeeded yet. A negotiated codec whose payload type matches sp.payload takes its place;
  // without a match the default stays.
  Settable<VideoCodecSettings> codec = send_codec_;
  for (const VideoCodecSettings& settings : negotiated_codecs_) {
    if (settings.codec.id == sp.payload) {
      codec.Set(settings);
      break;
    }
  }
  // The map entry owns the stream and is keyed by its first SSRC, so the other methods don't find
  // it by an RTX or a second simulcast SSRC. RemoveSendStream or the destructor deletes it.
  WebRtcVideoSendStream* stream = new WebRtcVideoSendStream(
      call_.get(), external_encoder_factory_, options_,
      bitrate_config_.max_bitrate_bps, codec, sp, send_rtp_extensions_);
  const uint32_t ssrc = sp.first_ssrc();
  send_streams_[ssrc] = stream;

  // 1 is the initial value, used while nothing has been sent. The first send stream supplies a
  // real SSRC for the receivers' RTCP, and existing receive streams are switched over to it. Later
  // streams don't change it again unless it is still 1.
  if (rtcp_receiver_report_ssrc_ == 1) {
    rtcp_receiver_report_ssrc_ = ssrc;
    for (auto& entry : receive_streams_)
      entry.second->SetLocalSsrc(ssrc);
  }
  // Remembered so that RemoveSendStream(0) knows which stream is meant.
  if (default_send_ssrc_ == 0)
    default_send_ssrc_ = ssrc;
  // A stream added after SetSend(true) has missed StartAllSendStreams and is started here; one
  // added earlier waits for that call.
  if (sending_)
    stream->Start();
  return true;
}

bool WebRtcVideoChannel2::RemoveSendStream(uint32_t ssrc) {
  LOG(LS_INFO) << "RemoveSendStream: " << ssrc;
  // 0 stands for the default send stream. RemoveRecvStream has no such shortcut.
  if (ssrc == 0) {
    if (default_send_ssrc_ == 0) {
      LOG(LS_ERROR) << "No default send stream active.";
      return false;
    }
    LOG(LS_VERBOSE) << "Removing default stream: " << default_send_ssrc_;
    ssrc = default_send_ssrc_;
  }
  WebRtcVideoSendStream* removed;
  {
    // The entry is taken out of the map under the lock and the stream deleted after it is
    // released. No other thread can find the stream any more by then, and the teardown doesn't
    // hold up users of stream_crit_.
    rtc::CritScope stream_lock(&stream_crit_);
    auto it = send_streams_.find(ssrc);
    if (it == send_streams_.end())
      return false;
    // The stream's whole set of SSRCs is freed, RTX included, or adding the same stream again
    // would be refused as a duplicate.
    for (uint32_t old_ssrc : it->second->GetSsrcs())
      send_ssrcs_.erase(old_ssrc);
    removed = it->second;
    send_streams_.erase(it);
  }
  delete removed;
  // No remaining stream takes over as default; the next one added will.
  if (ssrc == default_send_ssrc_)
    default_send_ssrc_ = 0;
  return true;
}

// Copies the payload types that are set in source over those in target, where -1 means not set. If
// target has RED 116 and source has 120, a warning is logged and 120 wins; if source has -1, 116
// stays.
void WebRtcVideoChannel2::MergeFecConfig(const webrtc::FecConfig& source,
                                         webrtc::FecConfig* target) {
  const struct {
    int source;
    int* target;
    const char* name;
  } fields[] = {
      {source.ulpfec_payload_type, &target->ulpfec_payload_type,
       "ulpfec_payload_type"},
      {source.red_payload_type, &target->red_payload_type, "red_payload_type"},
      {source.red_rtx_payload_type, &target->red_rtx_payload_type,
       "red_rtx_payload_type"},
  };
  for (const auto& field : fields) {
    if (field.source == -1)
      continue;
    if (*field.target != -1 && *field.target != field.source) {
      LOG(LS_WARNING) << "Conflict merging " << field.name
                      << " configs: " << *field.target << " and "
                      << field.source;
    }
    *field.target = field.source;
  }
}

// Fills the RTP part of a new receive stream's configuration from the stored codecs, extensions
// and local SSRC. AddRecvStream calls it with stream_crit_ held.
void WebRtcVideoChannel2::ConfigureReceiverRtp(
    webrtc::VideoReceiveStream::Config* config,
    const StreamParams& sp) const {
  const uint32_t ssrc = sp.first_ssrc();
  config->rtp.remote_ssrc = ssrc;
  // Normally the SSRC of our first send stream. If the remote side uses the same one, it is
  // replaced: 5000 against 5000 gives 1, and 1 against 1 gives 2.
  config->rtp.local_ssrc = rtcp_receiver_report_ssrc_;
  // Our RTCP must not carry the sender's own SSRC.
  if (config->rtp.local_ssrc == ssrc)
    config->rtp.local_ssrc = config->rtp.local_ssrc == 1 ? 2 : 1;
  config->rtp.extensions = recv_rtp_extensions_;
  // The entries come from one MapCodecs run and so share the same FEC settings; merging them
  // raises no conflict.
  for (const VideoCodecSettings& settings : recv_codecs_)
    MergeFecConfig(settings.fec, &config->rtp.fec);
  // RTX needs both a negotiated payload type and an RTX SSRC in the stream parameters. The entry
  // is keyed by the payload type of the media: codec 100 with RTX 96 and the pair 1-11 gives
  // rtx[100] = {ssrc 11, payload type 96}.
  for (const VideoCodecSettings& settings : recv_codecs_) {
    uint32_t rtx_ssrc = 0;
    if (settings.rtx_payload_type != -1 && sp.GetFidSsrc(ssrc, &rtx_ssrc)) {
      webrtc::VideoReceiveStream::Config::Rtp::Rtx& rtx =
          config->rtp.rtx[settings.codec.id];
      rtx.ssrc = rtx_ssrc;
      rtx.payload_type = settings.rtx_payload_type;
    }
  }
}

// The entry point for signalled streams; default ones come from the unsignalled SSRC handler
// through the overload below.
bool WebRtcVideoChannel2::AddRecvStream(const StreamParams& sp) {
  return AddRecvStream(sp, false);
}

// Creates the stream and reserves its SSRCs. An SSRC seen in packets before it was signalled
// already has a default stream, which a signalled one may replace, since it brings the full
// parameters such as RTX and the sync label.
bool WebRtcVideoChannel2::AddRecvStream(const StreamParams& sp,
                                        bool default_stream) {
  LOG(LS_INFO) << "AddRecvStream"
               << (default_stream ? " (default stream)" : "") << ": "
               << sp.ToString();
  if (!ValidateStreamParams(sp))
    return false;
  const uint32_t ssrc = sp.first_ssrc();
  rtc::CritScope stream_lock(&stream_crit_);
  auto prev = receive_streams_.find(ssrc);
  if (prev != receive_streams_.end()) {
    // Two signalled streams with one SSRC are an error, and a default stream doesn't displace an
    // existing one of either kind.
    if (default_stream || !prev->second->IsDefaultStream()) {
      LOG(LS_ERROR) << "Receive stream for SSRC '" << ssrc
                    << "' already exists.";
      return false;
    }
    // A signalled stream replaces the default one of the same SSRC.
    DeleteReceiveStream(prev->second);
    receive_streams_.erase(prev);
    default_unsignalled_ssrc_handler_.OnDefaultStreamRemoved(ssrc);
  }
  // Has to come after the replacement above, which frees the SSRCs of the old default stream;
  // before it, the new stream would collide with the one it replaces.
  if (!ValidateReceiveSsrcAvailability(sp))
    return false;
  // An SSRC that is in use again no longer counts as ended. It is removed from that list here, and
  // a later RemoveRecvStream puts it back at the end as a recent one.
  for (uint32_t used_ssrc : sp.ssrcs) {
    receive_ssrcs_.insert(used_ssrc);
    ended_receive_ssrcs_.erase(
        std::remove(ended_receive_ssrcs_.begin(), ended_receive_ssrcs_.end(),
                    used_ssrc),
        ended_receive_ssrcs_.end());
  }

  webrtc::VideoReceiveStream::Config config;
  ConfigureReceiverRtp(&config, sp);
  config.sync_group = sp.sync_label;
  VideoCodecSettings send_codec;
  // Follows the send codec, as SetSendCodecs does for existing streams. It is off while no send
  // codec is set.
  config.rtp.remb = send_codec_.Get(&send_codec) && HasRemb(send_codec.codec);

  receive_streams_[ssrc] = new WebRtcVideoReceiveStream(
      call_.get(), sp, external_decoder_factory_, default_stream, config,
      recv_codecs_);
  return true;
}

// Frees the SSRCs and then deletes the stream, in that order because the list is read from the
// stream itself. The caller holds stream_crit_ and must erase the map entry, which points to
// deleted memory after this. The SSRCs are not marked as ended here, since a stream being replaced
// comes back at once.
void WebRtcVideoChannel2::DeleteReceiveStream(
    WebRtcVideoReceiveStream* stream) {
  for (uint32_t old_ssrc : stream->GetSsrcs())
    receive_ssrcs_.erase(old_ssrc);
  delete stream;
}

bool WebRtcVideoChannel2::RemoveRecvStream(uint32_t ssrc) {
  LOG(LS_INFO) << "RemoveRecvStream: " << ssrc;
  if (ssrc == 0) {
    LOG(LS_ERROR) << "RemoveRecvStream with 0 ssrc is not supported.";
    return false;
  }
  rtc::CritScope stream_lock(&stream_crit_);
  auto it = receive_streams_.find(ssrc);
  if (it == receive_streams_.end()) {
    LOG(LS_ERROR) << "Stream not found for ssrc: " << ssrc;
    return false;
  }
  // Packets of the stream still on their way (sent before its publisher
  // stopped, resent by a server answering a NACK) must not bring up the
  // default stream in its place, which nothing would remove.
  for (uint32_t old_ssrc : it->second->GetSsrcs()) {
    // The oldest entry falls out when the list exceeds 64, so with two SSRCs per stream the last
    // 32 removed streams are covered. The loop must run before the deletion below, because the
    // SSRCs are read from the stream.
    ended_receive_ssrcs_.push_back(old_ssrc);
    if (ended_receive_ssrcs_.size() > kEndedReceiveSsrcs)
      ended_receive_ssrcs_.pop_front();
  }
  DeleteReceiveStream(it->second);
  receive_streams_.erase(it);
  // If this was the default stream, another unknown SSRC may now bring up a new one.
  default_unsignalled_ssrc_handler_.OnDefaultStreamRemoved(ssrc);
  return true;
}

// A linear search, but over at most kEndedReceiveSsrcs entries and just for packets the call
// couldn't assign. The caller holds stream_crit_.
bool WebRtcVideoChannel2::IsEndedReceiveSsrc(uint32_t ssrc) const {
  return std::find(ended_receive_ssrcs_.begin(), ended_receive_ssrcs_.end(),
                   ssrc) != ended_receive_ssrcs_.end();
}

// Applies to an existing stream alone: nothing is remembered for one added later, and SSRC 0
// doesn't stand for the default stream here.
bool WebRtcVideoChannel2::MuteStream(uint32_t ssrc, bool mute) {
  LOG(LS_VERBOSE) << "MuteStream: " << ssrc << " -> "
                  << (mute ? "mute" : "unmute");
  rtc::CritScope stream_lock(&stream_crit_);
  auto it = send_streams_.find(ssrc);
  if (it == send_streams_.end()) {
    LOG(LS_ERROR) << "No sending stream on ssrc " << ssrc;
    return false;
  }
  it->second->MuteStream(mute);
  return true;
}

// --- header extensions -----------------------------------------------

bool WebRtcVideoChannel2::ValidateRtpHeaderExtensionIds(
    const std::vector<RtpHeaderExtension>& extensions) {
  // One-byte RTP header extensions have four bits for the id, with 0 used for padding and 15
  // reserved, which leaves 1 to 14. insert() reports false for an id already seen, so 3 and 3
  // fail. An empty list passes and clears the extensions.
  std::set<int> ids;
  for (const RtpHeaderExtension& extension : extensions) {
    if (extension.id < 1 || extension.id > 14 ||
        !ids.insert(extension.id).second) {
      LOG(LS_ERROR) << "RTP extensions are with incorrect or duplicate ids.";
      return false;
    }
  }
  return true;
}

std::vector<webrtc::RtpExtension> WebRtcVideoChannel2::FilterRtpExtensions(
    const std::vector<RtpHeaderExtension>& extensions) {
  std::vector<webrtc::RtpExtension> kept;
  for (const RtpHeaderExtension& extension : extensions) {
    // An unsupported extension is left out with a warning and doesn't fail the negotiation.
    if (webrtc::RtpExtension::IsSupported(extension.uri)) {
      kept.push_back(webrtc::RtpExtension(extension.uri, extension.id));
    } else {
      LOG(LS_WARNING) << "Unsupported RTP extension: " << extension.uri;
    }
  }
  // Sorting by id makes the result independent of the signalled order: ids 2, 5 and 5, 2 both end
  // up as 5, 2. RtpExtensionsHaveChanged relies on this, and as the ids are unique there are no
  // ties.
  std::sort(kept.begin(), kept.end(),
            [](const webrtc::RtpExtension& a, const webrtc::RtpExtension& b) {
              return a.id > b.id;
            });
  return kept;
}

// Compares position by position, so both lists must come from FilterRtpExtensions, or a mere
// reordering would count as a change.
bool WebRtcVideoChannel2::RtpExtensionsHaveChanged(
    const std::vector<webrtc::RtpExtension>& before,
    const std::vector<webrtc::RtpExtension>& after) {
  // Also keeps the index below within the bounds of the second list.
  if (before.size() != after.size())
    return true;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i].id != after[i].id || before[i].name != after[i].name)
      return true;
  }
  return false;
}

// Stores the extensions for streams still to come and pushes them to the existing ones. A repeated
// list returns true without touching a stream.
bool WebRtcVideoChannel2::SetRecvRtpHeaderExtensions(
    const std::vector<RtpHeaderExtension>& extensions) {
  LOG(LS_INFO) << "SetRecvRtpHeaderExtensions: "
               << RtpExtensionsToString(extensions);
  if (!ValidateRtpHeaderExtensionIds(extensions))
    return false;
  std::vector<webrtc::RtpExtension> filtered = FilterRtpExtensions(extensions);
  if (!RtpExtensionsHaveChanged(recv_rtp_extensions_, filtered))
    return true;
  recv_rtp_extensions_ = filtered;
  rtc::CritScope stream_lock(&stream_crit_);
  for (auto& entry : receive_streams_)
    entry.second->SetRtpExtensions(recv_rtp_extensions_);
  return true;
}

// Reads the stored list, so a caller that changes the extensions must store them before asking.
bool WebRtcVideoChannel2::SendRotationExtension() const {
  for (const webrtc::RtpExtension& extension : send_rtp_extensions_) {
    if (extension.name == kRtpVideoRotationHeaderExtension)
      return true;
  }
  return false;
}

bool WebRtcVideoChannel2::SetSendRtpHeaderExtensions(
    const std::vector<RtpHeaderExtension>& extensions) {
  LOG(LS_INFO) << "SetSendRtpHeaderExtensions: "
               << RtpExtensionsToString(extensions);
  if (!ValidateRtpHeaderExtensionIds(extensions))
    return false;
  std::vector<webrtc::RtpExtension> filtered = FilterRtpExtensions(extensions);
  if (!RtpExtensionsHaveChanged(send_rtp_extensions_, filtered))
    return true;
  send_rtp_extensions_ = filtered;
  // If the rotation travels in an RTP extension, the receiver turns the picture and the capturer
  // must leave it alone. Without the extension the capturer has to rotate the frames itself.
  // SetCapturer applies the same rule to capturers set later.
  const bool apply_rotation = !SendRotationExtension();
  rtc::CritScope stream_lock(&stream_crit_);
  for (auto& entry : send_streams_) {
    entry.second->SetRtpExtensions(send_rtp_extensions_);
    // The stream's lock covers just the reading of the pointer and is released before the capturer
    // is called.
    VideoCapturer* capturer;
    {
      rtc::CritScope cs(entry.second->lock());
      capturer = entry.second->capturer();
    }
    if (capturer != nullptr)
      capturer->SetApplyRotation(apply_rotation);
  }
  return true;
}

// --- bitrates --------------------------------------------------------

bool WebRtcVideoChannel2::SetMaxSendBandwidth(int max_bitrate_bps) {
  LOG(LS_INFO) << "SetMaxSendBandwidth: " << max_bitrate_bps << "bps.";
  if (max_bitrate_bps == bitrate_config_.max_bitrate_bps)
    return true;
  // -1 leaves the running estimate where it is; a start rate here would restart it whenever the
  // limit changes.
  bitrate_config_.start_bitrate_bps = -1;
  // Zero or a negative limit means no maximum.
  bitrate_config_.max_bitrate_bps = max_bitrate_bps < 1 ? -1 : max_bitrate_bps;
  // The minimum must not exceed the maximum: with a minimum of 300000, a limit of 200000 brings
  // both to 200000. Raising the limit later does not raise the minimum again.
  if (max_bitrate_bps > 0 && bitrate_config_.min_bitrate_bps > max_bitrate_bps)
    bitrate_config_.min_bitrate_bps = max_bitrate_bps;
  call_->SetBitrateConfig(bitrate_config_);
  rtc::CritScope stream_lock(&stream_crit_);
  for (auto& entry : send_streams_)
    entry.second->SetMaxBitrate(bitrate_config_.max_bitrate_bps);
  return true;
}

// Sets rates for one send stream in three steps: the stored configuration is passed to the call
// for this SSRC, the stream gets its new range, and the pacer gets new totals over the send
// streams.
bool WebRtcVideoChannel2::SetMinMaxBitrate(uint32_t ssrc,
                                           int min_bitrate_bps,
                                           int max_bitrate_bps,
                                           bool apply) {
  LOG(LS_INFO) << "SetMinMaxBitrate: " << min_bitrate_bps << "bps, "
               << max_bitrate_bps << "bps.,apply=" << apply;
  if (min_bitrate_bps == bitrate_config_.min_bitrate_bps &&
      max_bitrate_bps == bitrate_config_.max_bitrate_bps) {
    return true;
  }
  bitrate_config_.min_bitrate_bps = min_bitrate_bps;
  bitrate_config_.start_bitrate_bps = -1;
  bitrate_config_.max_bitrate_bps = max_bitrate_bps < 1 ? -1 : max_bitrate_bps;
  // Same rule as in SetMaxSendBandwidth: 500000 against a maximum of 400000 is lowered to 400000
  // in the stored configuration.
  if (max_bitrate_bps > 0 && max_bitrate_bps < bitrate_config_.min_bitrate_bps)
    bitrate_config_.min_bitrate_bps = max_bitrate_bps;

  {
    rtc::CritScope stream_lock(&stream_crit_);
    VideoCodecSettings send_codec;
    // With at most one send stream the rates also become those of the default codec, which later
    // streams may start from. With more streams they belong to one of them and the default is left
    // alone. The parameters are in whole kbps, so 1500999 is stored as 1500. A maximum of -1
    // becomes 0, which PositiveKbpsToBps reads as not set.
    if (send_streams_.size() <= 1 && send_codec_.Get(&send_codec)) {
      send_codec.codec.SetParam(kCodecParamMaxBitrate,
                                bitrate_config_.max_bitrate_bps / 1000);
      send_codec.codec.SetParam(kCodecParamMinBitrate, min_bitrate_bps / 1000);
      send_codec_.Set(send_codec);
      LOG(LS_INFO) << this
                   << ": cricket::WebRtcVideoChannel2::SetMinMaxBitrate: "
                   << "default codec changeTo: " << send_codec.codec.ToString();
    }
  }
  call_->SetBitrateConfig(ssrc, bitrate_config_);

  // The pacer serves the streams together, so it needs the sums. In the loop below the addressed
  // stream gets its new rates before it is added, which is why the sums can't be taken earlier.
  int target_sum = 0, min_sum = 0, max_sum = 0;
  {
    rtc::CritScope stream_lock(&stream_crit_);
    for (auto& entry : send_streams_) {
      if (entry.first == ssrc) {
        entry.second->SetMinMaxBitrate(min_bitrate_bps,
                                       bitrate_config_.max_bitrate_bps, -1,
                                       apply);
      }
      entry.second->AddBitrateSums(&target_sum, &min_sum, &max_sum);
    }
  }
  call_->SetPacerBitrate(target_sum, min_sum, max_sum);
  return true;
}

// An SSRC without a send stream is ignored and still reported as success.
bool WebRtcVideoChannel2::SetFrameRate(uint32_t ssrc, int frame_rate) {
  LOG(LS_INFO) << "SetFrameRate: " << ssrc << ", framerate = " << frame_rate;
  rtc::CritScope stream_lock(&stream_crit_);
  auto it = send_streams_.find(ssrc);
  if (it != send_streams_.end())
    it->second->SetFrameRate(frame_rate);
  return true;
}

// The flags are logged and have no other effect.
bool WebRtcVideoChannel2::SetVideoChannelFlags(bool first, bool second) {
  LOG(LS_INFO) << "SetVideoChannelFlags: " << first << ", " << second;
  return true;
}

// --- sending and rendering -------------------------------------------

bool WebRtcVideoChannel2::SetSendStreamFormat(uint32_t ssrc,
                                              const VideoFormat& format) {
  LOG(LS_VERBOSE) << "SetSendStreamFormat:" << ssrc << " -> "
                  << format.ToString();
  rtc::CritScope stream_lock(&stream_crit_);
  auto it = send_streams_.find(ssrc);
  // Unlike in SetFrameRate, an unknown SSRC is a failure here.
  if (it == send_streams_.end())
    return false;
  return it->second->SetVideoFormat(format);
}

// Rendering isn't switched by this call; frames go where SetRenderer has sent them.
bool WebRtcVideoChannel2::SetRender(bool render) {
  LOG(LS_VERBOSE) << "SetRender: " << (render ? "true" : "false");
  return true;
}

void WebRtcVideoChannel2::StartAllSendStreams() {
  rtc::CritScope stream_lock(&stream_crit_);
  for (auto& entry : send_streams_)
    entry.second->Start();
}

void WebRtcVideoChannel2::StopAllSendStreams() {
  rtc::CritScope stream_lock(&stream_crit_);
  for (auto& entry : send_streams_)
    entry.second->Stop();
}

bool WebRtcVideoChannel2::SetSend(bool send) {
  LOG(LS_VERBOSE) << "SetSend: " << (send ? "true" : "false");
  // Starting needs a default codec, so SetSendCodecs must have succeeded first. Stopping is
  // accepted at any time.
  if (send && !send_codec_.IsSet()) {
    LOG(LS_ERROR) << "SetSend(true) called before setting codec.";
    return false;
  }
  if (send)
    StartAllSendStreams();
  else
    StopAllSendStreams();
  // AddSendStream reads this to decide whether a new stream starts at once.
  sending_ = send;
  return true;
}

bool WebRtcVideoChannel2::SetRenderer(uint32_t ssrc, VideoRenderer* renderer) {
  LOG(LS_INFO) << "SetRenderer: ssrc:" << ssrc << " "
               << (renderer ? "(ptr)" : "NULL");
  if (ssrc == 0) {
    // 0 addresses the default stream, whether or not it exists yet. The handler calls back into
    // this method with the real SSRC once there is one, so the calls don't go round in circles.
    default_unsignalled_ssrc_handler_.SetDefaultRenderer(this, renderer);
    return true;
  }
  rtc::CritScope stream_lock(&stream_crit_);
  auto it = receive_streams_.find(ssrc);
  if (it == receive_streams_.end())
    return false;
  it->second->SetRenderer(renderer);
  return true;
}

// Records the capturer for CPU adaptation and attaches it to the send stream. Null detaches the
// current one.
bool WebRtcVideoChannel2::SetCapturer(uint32_t ssrc, VideoCapturer* capturer) {
  LOG(LS_INFO) << "SetCapturer: " << ssrc << " -> "
               << (capturer != nullptr ? "(capturer)" : "NULL");
  {
    // The two locks are taken one after the other and not nested, so no lock order between them
    // has to be kept.
    rtc::CritScope lock(&capturer_crit_);
    capturers_[ssrc] = capturer;
  }
  {
    rtc::CritScope stream_lock(&stream_crit_);
    auto it = send_streams_.find(ssrc);
    if (it == send_streams_.end()) {
      LOG(LS_ERROR) << "No sending stream on ssrc " << ssrc;
      return false;
    }
    if (!it->second->SetCapturer(capturer))
      return false;
  }
  // The extensions may have been negotiated before this capturer was set, so it is given the
  // current rotation rule here.
  if (capturer != nullptr)
    capturer->SetApplyRotation(!SendRotationExtension());
  return true;
}

// Send streams are searched first, so an SSRC used in both directions gets its callback on the
// sending side. There the observer sees frames after encoding; on a receive stream it sees them
// before decoding. continue_decoding has a meaning for receive streams alone.
bool WebRtcVideoChannel2::SetEccodedFrameCallback(
    uint32_t ssrc,
    webrtc::EncodedFrameObserver* callback,
    bool continue_decoding) {
  LOG(LS_INFO) << kEncodedCallbackName << ": ssrc=" << ssrc << ",cb="
               << static_cast<void*>(callback)
               << ", cont Decode:" << continue_decoding;
  rtc::CritScope stream_lock(&stream_crit_);
  auto send = send_streams_.find(ssrc);
  if (send != send_streams_.end())
    return send->second->SetPostEncodeCallback(callback);
  auto recv = receive_streams_.find(ssrc);
  if (recv != receive_streams_.end())
    return recv->second->SetPreDecodeCallback(callback, continue_decoding);
  LOG(LS_WARNING) << kEncodedCallbackName
                  << ": Not found stream by ssrc. ssrc=" << ssrc
                  << ",cb=" << static_cast<void*>(callback)
                  << ", cont Decode:" << continue_decoding;
  return false;
}

// Logs the request and reports success; no key frame is produced by this call.
bool WebRtcVideoChannel2::SendIntraFrame() {
  LOG(LS_VERBOSE) << "SendIntraFrame().";
  return true;
}

bool WebRtcVideoChannel2::RequestIntraFrame() {
  LOG(LS_VERBOSE) << "SendIntraFrame().";
  return true;
}

// --- options ---------------------------------------------------------

void WebRtcVideoChannel2::SetDscp(bool enable) {
  const int value = enable ? kDscpAf41 : kDscpDefault;
  // If the RTP socket refuses the marking, RTCP is not tried either, so it isn't marked on its
  // own.
  if (MediaChannel::SetOption(NetworkInterface::ST_RTP, rtc::Socket::OPT_DSCP,
                              value) != 0) {
    return;
  }
  MediaChannel::SetOption(NetworkInterface::ST_RTCP, rtc::Socket::OPT_DSCP,
                          value);
}

bool WebRtcVideoChannel2::SetOptions(const VideoOptions& options) {
  LOG(LS_INFO) << "SetOptions: " << options.ToString();
  // The options passed in may be partial, so the comparison is between the merged result and this
  // copy, not with the argument. If nothing changed, the sockets and encoders are left alone.
  const VideoOptions old_options = options_;
  options_.SetAll(options);
  if (options_ == old_options)
    return true;
  {
    // OnLoadUpdate reads the flag under this lock. The scope ends before stream_crit_ is taken
    // below.
    rtc::CritScope lock(&capturer_crit_);
    bool cpu_adaptation = false;
    options_.cpu_overuse_detection.Get(&cpu_adaptation);
    signal_cpu_adaptation_ = cpu_adaptation;
  }
  bool dscp = false;
  // An option that isn't set counts as off and resets the marking to the default.
  SetDscp(options_.dscp.Get(&dscp) && dscp);
  rtc::CritScope stream_lock(&stream_crit_);
  for (auto& entry : send_streams_)
    entry.second->SetOptions(options_);
  return true;
}

bool WebRtcVideoChannel2::GetOptions(VideoOptions* options) const {
  *options = options_;
  return true;
}

// The call reports CPU load here because the constructor registered the channel as its
// overuse_callback. The request goes to the capturers, so a camera's frames are adapted before
// they reach the encoder.
void WebRtcVideoChannel2::OnLoadUpdate(Load load) {
  rtc::CritScope lock(&capturer_crit_);
  if (!signal_cpu_adaptation_)
    return;
  for (auto& entry : capturers_) {
    VideoCapturer* capturer = entry.second;
    // Null entries are left behind by SetCapturer with a null capturer. Screencasts are passed
    // over and keep their format under load.
    if (capturer == nullptr || capturer->IsScreencast())
      continue;
    // A load other than kOveruse is taken as room to go up again.
    capturer->video_adapter()->OnCpuRequest(
        load == kOveruse ? ConstrainedVideoAdapter::CPU_DOWNGRADE
                         : ConstrainedVideoAdapter::CPU_UPGRADE);
  }
}

// --- packets ---------------------------------------------------------

void WebRtcVideoChannel2::SetInterface(NetworkInterface* iface) {
  // The base class must have the interface first, since the options below are set through it.
  MediaChannel::SetInterface(iface);
  MediaChannel::SetOption(NetworkInterface::ST_RTP, rtc::Socket::OPT_RCVBUF,
                          kVideoRtpBufferSize);
  MediaChannel::SetOption(NetworkInterface::ST_RTP, rtc::Socket::OPT_SNDBUF,
                          kVideoRtpBufferSize);
}

// Tries the call first and falls back to the unsignalled SSRC handler when no stream matches.
// Known streams thus pay nothing for the extra lookups.
void WebRtcVideoChannel2::OnPacketReceived(rtc::Buffer* packet,
                                           const rtc::PacketTime& /*time*/) {
  bool drop = false;
  // drop stays false when the option was never set, so packets are processed by default.
  if (options_.drop_receive_media.Get(&drop) && drop)
    return;
  const webrtc::PacketReceiver::DeliveryStatus status =
      call_->Receiver()->DeliverPacket(webrtc::DeliveryMediaType::kVideo,
                                       packet->data(), packet->size());
  // Success ends here, and so does a malformed packet; a missing stream is the one case that
  // something can be done about.
  if (status != webrtc::PacketReceiver::kDeliveryUnknownSsrc)
    return;
  uint32_t ssrc = 0;
  if (!GetRtpSsrc(packet->data(), packet->size(), &ssrc))
    return;
  {
    // The lock is released before the handler runs. The handler creates streams through
    // AddRecvStream, which takes the lock itself.
    rtc::CritScope stream_lock(&stream_crit_);
    if (IsEndedReceiveSsrc(ssrc))
      return;
  }
  if (unsignalled_ssrc_handler_->OnUnsignalledSsrc(this, ssrc) ==
      UnsignalledSsrcHandler::kDropPacket) {
    return;
  }
  // The first delivery reached no stream, so the same packet is sent in again for the one just
  // created; otherwise the start of the stream would be lost. If this fails too, the packet is
  // given up with a warning.
  if (call_->Receiver()->DeliverPacket(webrtc::DeliveryMediaType::kVideo,
                                       packet->data(), packet->size()) !=
      webrtc::PacketReceiver::kDeliveryOk) {
    LOG(LS_WARNING) << "Failed to deliver RTP packet on re-delivery.";
  }
}

// The delivery status is ignored on purpose of the flow here: RTCP with an unknown SSRC does not
// bring up a default stream, unlike RTP.
void WebRtcVideoChannel2::OnRtcpReceived(rtc::Buffer* packet,
                                         const rtc::PacketTime& /*time*/) {
  bool drop = false;
  if (options_.drop_receive_media.Get(&drop) && drop)
    return;
  call_->Receiver()->DeliverPacket(webrtc::DeliveryMediaType::kVideo,
                                   packet->data(), packet->size());
}

void WebRtcVideoChannel2::OnReadyToSend(bool ready) {
  LOG(LS_VERBOSE) << "OnReadyToSend: " << (ready ? "Ready." : "Not ready.");
  call_->SignalNetworkState(ready ? webrtc::kNetworkUp : webrtc::kNetworkDown);
}

// Called by the call for its outgoing media, because the channel is its send_transport.
bool WebRtcVideoChannel2::SendRtp(const uint8_t* data, size_t len) {
  return MediaChannel::CopyAndSendPacket(data, len);
}

bool WebRtcVideoChannel2::SendRtcp(const uint8_t* data, size_t len) {
  return MediaChannel::CopyAndSendRtcp(data, len);
}

// --- statistics ------------------------------------------------------

bool WebRtcVideoChannel2::GetStats(VideoMediaInfo* info) {
  info->Clear();
  {
    rtc::CritScope stream_lock(&stream_crit_);
    for (auto& entry : send_streams_)
      info->senders.push_back(entry.second->GetSenderInfo());
    for (auto& entry : receive_streams_)
      info->receivers.push_back(entry.second->GetVideoReceiverInfo());
  }
  // The call is queried without stream_crit_ held, and the lock is taken again afterwards. A
  // stream removed in between is listed in the senders but not counted in the bandwidth figures.
  const webrtc::Call::Stats stats = call_->GetStats();
  BandwidthEstimationInfo bwe;
  bwe.send_bandwidth = stats.send_bandwidth_bps;
  bwe.receive_bandwidth = stats.recv_bandwidth_bps;
  bwe.pacer_delay_ms = stats.pacer_delay_ms;
  {
    rtc::CritScope stream_lock(&stream_crit_);
    for (auto& entry : send_streams_)
      entry.second->AddToBandwidthEstimation(&bwe);
  }
  info->bw_estimations.push_back(bwe);
  // -1 means that no round trip time is known yet, and the senders keep what they reported.
  // Otherwise they share the call's single value.
  if (stats.rtt_ms != -1) {
    for (VideoSenderInfo& sender : info->senders)
      sender.rtt_ms = stats.rtt_ms;
  }
  return true;
}

// Returns null for an unknown SSRC. The channel keeps ownership and the lock is gone on return, so
// the pointer must not be used after RemoveSendStream or the channel's destruction.
WebRtcVideoSendStream* WebRtcVideoChannel2::send_stream(uint32_t ssrc) {
  rtc::CritScope stream_lock(&stream_crit_);
  auto it = send_streams_.find(ssrc);
  return it == send_streams_.end() ? nullptr : it->second;
}

// The same rules hold as for send_stream. A default stream can also disappear through
// AddRecvStream, when a signalled one takes its place.
WebRtcVideoReceiveStream* WebRtcVideoChannel2::receive_stream(uint32_t ssrc) {
  rtc::CritScope stream_lock(&stream_crit_);
  auto it = receive_streams_.find(ssrc);
  return it == receive_streams_.end() ? nullptr : it->second;
}

}  // namespace cricket
