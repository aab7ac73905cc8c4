/*
 * Drives one outgoing video stream: captured frames enter through the capture input, pass to the
 * encoder and leave through the channel and the transport adapter, with statistics gathered on the
 * way. Channel and encoder come from the channel group under one channel id, and the destructor
 * gives them back. Encoder settings follow a single path, in the constructor and later:
 * ReconfigureVideoEncoder turns them into a codec record with CodecFromConfig and applies it with
 * SetCodec. RTCP coming back from the receiver enters through DeliverRtcp.
 */
#include "webrtc/video/video_send_stream_impl.h"

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/trace_event.h"
#include "webrtc/modules/video_coding/main/source/codec_database.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/video_engine/intra_frame_feedback_router.h"
#include "webrtc/video_engine/send_statistics_proxy.h"
#include "webrtc/video_engine/vie_capturer.h"
#include "webrtc/video_engine/vie_channel.h"
#include "webrtc/video_engine/vie_channel_group.h"
#include "webrtc/video_engine/vie_encoder.h"

namespace webrtc {
namespace internal {

namespace {

// IP and UDP headers on top of an RTP packet.
const size_t kIpUdpHeaderBytes = 28;

SendStatisticsProxy::Config StatsConfig(
    const webrtc::VideoSendStream::Config& config) {
  SendStatisticsProxy::Config stats_config;
  stats_config.ssrcs = config.rtp.ssrcs;
  stats_config.rtx_ssrcs = config.rtp.rtx.ssrcs;
  return stats_config;
}

// Extension ids come from negotiation with the remote peer: an id the RTP
// modules refuse leaves that extension off instead of ending the process.
void EnableSendExtension(ViEChannel* channel, const RtpExtension& ext) {
  int result = 0;
  if (ext.name == RtpExtension::kTOffset)
    result = channel->SetSendTimestampOffsetStatus(true, ext.id);
  else if (ext.name == RtpExtension::kAbsSendTime)
    result = channel->SetSendAbsoluteSendTimeStatus(true, ext.id);
  else if (ext.name == RtpExtension::kVideoRotation)
    result = channel->SetSendVideoRotationStatus(true, ext.id);
  else if (ext.name == RtpExtension::kSvcLayer)
    result = channel->SetSendVideoSvcLayerStatus(true, ext.id);
  else
    return;
  // Names outside the four above have already returned, so the warning is about known extensions
  // only.
  if (result != 0) {
    LOG(LS_WARNING) << "VideoSendStream: extension " << ext.name
                    << " refused with id " << ext.id << ", left off.";
  }
}

// Takes an extension the stream knows off its packets.
void DisableSendExtension(ViEChannel* channel, const std::string& name) {
  if (name == RtpExtension::kTOffset)
    channel->SetSendTimestampOffsetStatus(false, 0);
  else if (name == RtpExtension::kAbsSendTime)
    channel->SetSendAbsoluteSendTimeStatus(false, 0);
  else if (name == RtpExtension::kVideoRotation)
    channel->SetSendVideoRotationStatus(false, 0);
  else if (name == RtpExtension::kSvcLayer)
    channel->SetSendVideoSvcLayerStatus(false, 0);
}

// Rounds down: 1999 bps becomes 1 kbps, and anything from 1 to 999 bps becomes 0.
int KbpsOf(int bps) {
  return bps / 1000;
}

}  // namespace

VideoSendStream::VideoSendStream(
    newapi::Transport* transport, CpuOveruseObserver* overuse_observer,
    int num_cpu_cores, ProcessThread* module_process_thread,
    ChannelGroup* channel_group, int channel_id,
    const webrtc::VideoSendStream::Config& config,
    const VideoEncoderConfig& encoder_config,
    const RtpStateMap& suspended_ssrcs, Clock* clock)
    : transport_adapter_(transport),
      encoded_frame_proxy_(config.post_encode_callback),
      config_(config),
      suspended_ssrcs_(suspended_ssrcs),
      module_process_thread_(module_process_thread),
      channel_group_(channel_group),
      channel_id_(channel_id),
      clock_(clock ? clock : Clock::GetRealTimeClock()),
      vie_channel_(nullptr),
      vie_encoder_(nullptr),
      ssrcs_applied_(false),
      stats_proxy_(new SendStatisticsProxy(clock_, StatsConfig(config))) {
  // ConfigureSsrcs reads the first SSRC without looking at the size, so an empty list must not get
  // past this point.
  RTC_CHECK(!config_.rtp.ssrcs.empty());
  RTC_CHECK(channel_group->CreateSendChannel(channel_id_, 0,
                                             &transport_adapter_,
                                             num_cpu_cores, true));
  vie_channel_ = channel_group_->GetChannel(channel_id_);
  vie_encoder_ = channel_group_->GetEncoder(channel_id_);

  // Remembers the set in force, so that SetRtpExtensions can tell which ones to take off. An
  // extension that was refused stays in the list as well.
  send_extensions_ = config_.rtp.extensions;
  for (const RtpExtension& ext : send_extensions_)
    EnableSendExtension(vie_channel_, ext);

  channel_group_->SetChannelRembStatus(true, false, vie_channel_);

  // RED's payload type alone decides whether FEC is on; -1 means off. A history of 1000 ms with
  // RED configured takes the combined call, RED with a history of 0 takes plain FEC, and without
  // RED only NACK is set, on or off. The encoder is then told the same two flags.
  bool enable_nack = config_.rtp.nack.rtp_history_ms > 0;
  bool enable_fec = config_.rtp.fec.red_payload_type != -1;
  if (enable_fec) {
    unsigned char red = static_cast<unsigned char>(
        config_.rtp.fec.red_payload_type);
    unsigned char ulpfec = static_cast<unsigned char>(
        config_.rtp.fec.ulpfec_payload_type);
    if (enable_nack)
      vie_channel_->SetNackAndFecStatus(true, red, ulpfec);
    else
      vie_channel_->SetFECStatus(true, red, ulpfec);
  } else {
    vie_channel_->SetNACKStatus(enable_nack);
  }
  vie_encoder_->UpdateProtectionMethod(enable_nack, enable_fec);

  ConfigureSsrcs();
  vie_channel_->SetRTCPCName(config_.rtp.c_name.c_str());

  // Needs vie_encoder_, which it feeds; from here on Input() returns something to deliver frames
  // to.
  input_.reset(new VideoCaptureInput(module_process_thread_, vie_encoder_,
                                     config_.local_renderer,
                                     stats_proxy_.get(), overuse_observer,
                                     clock_));

  // The channel wants the size with IP and UDP headers, in 16 bits: the default 1460 gives 1488.
  // The first limit keeps the addition from overflowing on a huge setting, the second keeps the
  // sum in range: 65535 + 28 = 65563 is cut to 65535.
  size_t mtu = std::min<size_t>(config_.rtp.max_packet_size, 0xFFFF) +
               kIpUdpHeaderBytes;
  vie_channel_->SetMTU(static_cast<uint16_t>(std::min<size_t>(mtu, 0xFFFF)));

  // The encoder is registered before the first configuration below, under the payload type that
  // CodecFromConfig also writes into the codec record. The destructor deregisters it by that same
  // number.
  RTC_CHECK(0 == vie_encoder_->RegisterExternalEncoder(
                     config.encoder_settings.encoder,
                     static_cast<uint8_t>(config.encoder_settings.payload_type),
                     false));
  // A first configuration that fails ends the process, whereas later calls just return false.
  RTC_CHECK(ReconfigureVideoEncoder(encoder_config));

  vie_channel_->RegisterSendSideDelayObserver(stats_proxy_.get());
  vie_encoder_->RegisterSendStatisticsProxy(stats_proxy_.get());
  vie_encoder_->RegisterPreEncodeCallback(config_.pre_encode_callback);
  if (config_.post_encode_callback) {
    encoded_frame_proxy_.set_decode(0);
    vie_encoder_->RegisterPostEncodeImageCallback(&encoded_frame_proxy_);
  }

  if (config_.suspend_below_min_bitrate) {
    vie_encoder_->SuspendBelowMinBitrate();
    vie_channel_->SetPacingStatus(true);
  }

  vie_channel_->RegisterSendChannelRtcpStatisticsCallback(stats_proxy_.get());
  vie_channel_->RegisterSendChannelRtpStatisticsCallback(stats_proxy_.get());
  vie_channel_->RegisterRtcpPacketTypeCounterObserver(stats_proxy_.get());
  vie_channel_->RegisterSendBitrateObserver(stats_proxy_.get());
  vie_channel_->RegisterSendFrameCountObserver(stats_proxy_.get());
  vie_encoder_->RegisterCodecObserver(stats_proxy_.get());
}

VideoSendStream::~VideoSendStream() {
  // The observers are unhooked while channel and encoder still exist, so neither reports into this
  // object while it is being taken apart.
  vie_encoder_->RegisterCodecObserver(nullptr);
  vie_channel_->RegisterSendFrameCountObserver(nullptr);
  vie_channel_->RegisterSendBitrateObserver(nullptr);
  vie_channel_->RegisterRtcpPacketTypeCounterObserver(nullptr);
  vie_channel_->RegisterSendChannelRtpStatisticsCallback(nullptr);
  vie_channel_->RegisterSendChannelRtcpStatisticsCallback(nullptr);
  vie_encoder_->RegisterPreEncodeCallback(nullptr);
  vie_encoder_->RegisterPostEncodeImageCallback(nullptr);

  // The capture thread may be handing a frame to the pipeline: it stops
  // before the pipeline goes.
  input_.reset();

  // Done before the channel is deleted, since vie_encoder_ was obtained from the group under this
  // channel's id and is not used after that.
  vie_encoder_->DeRegisterExternalEncoder(
      static_cast<uint8_t>(config_.encoder_settings.payload_type));
  channel_group_->DeleteChannel(channel_id_);
}

VideoCaptureInput* VideoSendStream::Input() {
  return input_.get();
}

void VideoSendStream::Start() {
  transport_adapter_.Enable();
  // The encoder is held while sending is switched on. The key frame gives receivers a point from
  // which they can decode, and is asked for only if sending started; the encoder resumes in either
  // case.
  vie_encoder_->Pause();
  if (vie_channel_->StartSend() == 0)
    vie_encoder_->SendKeyFrame();
  vie_encoder_->Restart();
  // A sending channel receives too: RTCP about this stream comes in through DeliverRtcp.
  vie_channel_->StartReceive();
}

void VideoSendStream::Stop() {
  vie_channel_->StopSend();
  vie_channel_->StopReceive();
  transport_adapter_.Disable();
}

// Builds the codec record from its arguments alone, without touching the stream. Rates come in as
// bits per second and go out as kilobits. At least one stream is required, or the process ends;
// ReconfigureVideoEncoder tests for that beforehand.
VideoCodecSettings VideoSendStream::CodecFromConfig(
    const webrtc::VideoSendStream::Config& config,
    const VideoEncoderConfig& encoder_config) {
  const std::vector<VideoStream>& streams = encoder_config.streams;
  RTC_CHECK(!streams.empty());
  VideoCodecSettings video_codec;  // zeroed by its constructor
  const std::string& name = config.encoder_settings.payload_name;
  if (name == "VP8")
    video_codec.codecType = kVideoCodecVP8;
  else if (name == "VP9")
    video_codec.codecType = kVideoCodecVP9;
  else if (name == "H264")
    video_codec.codecType = kVideoCodecH264;
  else if (name == "H265")
    video_codec.codecType = kVideoCodecH265;
  else
    video_codec.codecType = kVideoCodecGeneric;

  switch (encoder_config.content_type) {
    case VideoEncoderConfig::ContentType::kRealtimeVideo:
      video_codec.mode = kRealtimeVideo;
      break;
    case VideoEncoderConfig::ContentType::kScreenshare:
      video_codec.mode = kScreensharing;
      // One threshold means two temporal layers. Only a lone screenshare stream of that kind gets
      // a target rate for the whole codec: a threshold of 100000 bps gives 100.
      if (streams.size() == 1 &&
          streams[0].temporal_layer_thresholds_bps.size() == 1) {
        video_codec.targetBitrate =
            streams[0].temporal_layer_thresholds_bps[0] / 1000;
      }
      break;
  }

  // This pointer carries no type: it must refer to the settings struct of the codec the payload
  // name selects, which is VideoCodecH264 for H265 too. Null selects the defaults, and a generic
  // codec ignores it.
  const void* specific = encoder_config.encoder_specific_settings;
  if (video_codec.codecType == kVideoCodecVP8) {
    if (specific)
      video_codec.codecSpecific.VP8 =
          *static_cast<const VideoCodecVP8*>(specific);
    else
      VCMCodecDataBase::DefaultVp8Settings(&video_codec.codecSpecific.VP8);
    // Thresholds lie between layers, so two of them make three layers. The last stream's count
    // replaces whatever the settings copied above contained; VP9 below works the same way.
    video_codec.codecSpecific.VP8.numberOfTemporalLayers =
        static_cast<unsigned char>(
            streams.back().temporal_layer_thresholds_bps.size() + 1);
  } else if (video_codec.codecType == kVideoCodecVP9) {
    if (specific)
      video_codec.codecSpecific.VP9 =
          *static_cast<const VideoCodecVP9*>(specific);
    else
      VCMCodecDataBase::DefaultVp9Settings(&video_codec.codecSpecific.VP9);
    video_codec.codecSpecific.VP9.numberOfTemporalLayers =
        static_cast<unsigned char>(
            streams.back().temporal_layer_thresholds_bps.size() + 1);
  } else if (video_codec.codecType == kVideoCodecH264 ||
             video_codec.codecType == kVideoCodecH265) {
    if (specific)
      video_codec.codecSpecific.H264 =
          *static_cast<const VideoCodecH264*>(specific);
    else
      VCMCodecDataBase::DefaultH264Settings(&video_codec.codecSpecific.H264);
  }

  // A name too long for the field is cut, and the last byte is set so that it still ends properly.
  strncpy(video_codec.plName, name.c_str(), kPayloadNameSize - 1);
  video_codec.plName[kPayloadNameSize - 1] = '\0';
  video_codec.plType =
      static_cast<unsigned char>(config.encoder_settings.payload_type);

  // Streams beyond the record's fixed array are left out, of the totals below as well.
  size_t num_streams = std::min<size_t>(streams.size(), kMaxSimulcastStreams);
  video_codec.numberOfSimulcastStreams =
      static_cast<unsigned char>(num_streams);
  // Starts from a real value: left at the constructor's zero, the minimum taken in the loop would
  // remain zero.
  video_codec.minBitrate = KbpsOf(streams[0].min_bitrate_bps);
  for (size_t i = 0; i < num_streams; ++i) {
    SimulcastStream* sim = &video_codec.simulcastStream[i];
    const VideoStream& stream = streams[i];
    sim->width = static_cast<unsigned short>(stream.width);
    sim->height = static_cast<unsigned short>(stream.height);
    sim->maxBitrate = KbpsOf(stream.max_bitrate_bps);
    sim->targetBitrate = KbpsOf(stream.target_bitrate_bps);
    sim->minBitrate = KbpsOf(stream.min_bitrate_bps);
    sim->qpMax = stream.max_qp;
    sim->numberOfTemporalLayers = static_cast<unsigned char>(
        stream.temporal_layer_thresholds_bps.size() + 1);

    // The codec as a whole takes the largest size and highest QP limit, the smallest minimum, and
    // the sums of maximum and target rates. Streams of 320x180 at 50/150/200 kbps (min/target/max)
    // and 640x360 at 150/500/700 give 640x360, minimum 50, start 650 and maximum 900.
    video_codec.width = std::max(video_codec.width,
                                 static_cast<unsigned short>(stream.width));
    video_codec.height = std::max(video_codec.height,
                                  static_cast<unsigned short>(stream.height));
    video_codec.minBitrate =
        std::min(video_codec.minBitrate,
                 static_cast<unsigned int>(KbpsOf(stream.min_bitrate_bps)));
    video_codec.maxBitrate += KbpsOf(stream.max_bitrate_bps);
    video_codec.startBitrate += KbpsOf(stream.target_bitrate_bps);
    video_codec.qpMax = std::max(video_codec.qpMax,
                                 static_cast<unsigned int>(stream.max_qp));
  }

  // Not the minimum: a start below it means the targets were not set.
  if (video_codec.startBitrate < video_codec.minBitrate)
    video_codec.startBitrate = 300;
  // The codec holds the rate in a byte: a faster stream is capped there
  // rather than wrapped into a slow one. An unset rate (-1) stays the
  // byte's largest value, as before.
  video_codec.maxFramerate =
      static_cast<unsigned char>(std::min(streams[0].max_framerate, 255));
  return video_codec;
}

void VideoSendStream::SetRtpExtensions(
    const std::vector<RtpExtension>& extensions) {
  // Dropped extensions go first, so that an id they held is free when a new one claims it. One
  // whose name stays is not switched off, only set again below, which picks up a changed id.
  for (const RtpExtension& old : send_extensions_) {
    const bool kept = std::any_of(
        extensions.begin(), extensions.end(),
        [&](const RtpExtension& ext) { return ext.name == old.name; });
    if (!kept)
      DisableSendExtension(vie_channel_, old.name);
  }
  for (const RtpExtension& ext : extensions)
    EnableSendExtension(vie_channel_, ext);
  send_extensions_ = extensions;
}

bool VideoSendStream::ReconfigureVideoEncoder(
    const VideoEncoderConfig& config) {
  TRACE_EVENT0("webrtc", "VideoSendStream::(Re)configureVideoEncoder");
  LOG(LS_INFO) << "(Re)configureVideoEncoder: " << config.ToString();
  // Must come before CodecFromConfig, where an empty list would end the process instead of
  // returning false.
  if (config.streams.empty()) {
    LOG(LS_ERROR) << "(Re)configureVideoEncoder: no streams.";
    return false;
  }
  VideoCodecSettings video_codec = CodecFromConfig(config_, config);
  if (!SetCodec(video_codec))
    return false;

  // SSRCs without a stream in this configuration are reported as inactive: with three SSRCs and
  // one stream, those at index 1 and 2.
  for (size_t i = config.streams.size(); i < config_.rtp.ssrcs.size(); ++i)
    stats_proxy_->OnInactiveSsrc(config_.rtp.ssrcs[i]);
  // Reached even if SetCodec found the codec unchanged, since this rate is not part of the codec
  // record.
  vie_encoder_->SetMinTransmitBitrate(config.min_transmit_bitrate_bps / 1000);
  // Stored only after success, so GetEncoderConfig keeps returning the last configuration that was
  // accepted.
  encoder_config_ = config;
  return true;
}

bool VideoSendStream::SetCodec(VideoCodecSettings video_codec) {
  // No maximum given: one is derived from the picture at one bit per pixel. 640x360 at 30 frames
  // per second gives 230400 * 30 / 1000 = 6912 kbps.
  if (video_codec.maxBitrate == 0) {
    video_codec.maxBitrate = video_codec.width * video_codec.height *
                             video_codec.maxFramerate / 1000;
  }
  // Neither limit goes below 30 kbps. The adjustments are made on this copy of the record, before
  // the comparison, so that what is compared is what would be set.
  if (video_codec.minBitrate < 30)
    video_codec.minBitrate = 30;
  if (video_codec.maxBitrate < 30)
    video_codec.maxBitrate = 30;

  VideoCodecSettings current;
  // An identical codec returns here without pausing the encoder. A GetEncoder that fails counts as
  // a difference.
  if (vie_encoder_->GetEncoder(&current) == 0 && current == video_codec)
    return true;

  // Frames are held off while encoder, send codec and SSRCs change one after another; Restart at
  // the end of the method lets them in again.
  vie_encoder_->Pause();
  if (vie_encoder_->SetEncoder(video_codec) != 0) {
    LOG(LS_ERROR) << "Failed to set encoder.";
    return false;
  }
  if (vie_channel_->SetSendCodec(video_codec, false) != 0) {
    LOG(LS_ERROR) << "Failed to set send codec.";
    return false;
  }

  // One SSRC per simulcast stream, taken from the front: three SSRCs with one stream leave the
  // first. Taking the smaller count also keeps resize from adding zeros when there are fewer SSRCs
  // than streams.
  std::vector<uint32_t> used_ssrcs = config_.rtp.ssrcs;
  used_ssrcs.resize(std::min(used_ssrcs.size(),
                             static_cast<size_t>(
                                 video_codec.numberOfSimulcastStreams)));
  vie_encoder_->SetSsrcs(used_ssrcs);
  if (!ssrcs_applied_) {
    // The pipeline joined the bitrate allocator before it knew an SSRC
    // (it can take them only once it has a codec): once more, so that the
    // allocator keys it by its first SSRC, the one REMB estimates name.
    // Otherwise no estimate would ever reach the encoder.
    ssrcs_applied_ = true;
    vie_encoder_->SetEncoder(video_codec);
  }
  // Key frame requests name an SSRC; the router needs the current list to find this encoder for
  // them.
  channel_group_->GetIntraFrameFeedbackRouter()->UpdateSsrcs(used_ssrcs,
                                                             vie_encoder_);
  // Both flags are read back from the encoder and the channel as they stand now, not from the
  // configuration.
  vie_encoder_->UpdateProtectionMethod(vie_encoder_->nack_enabled(),
                                       vie_channel_->IsSendingFecEnabled());
  vie_encoder_->Restart();
  return true;
}

void VideoSendStream::ConfigureSsrcs() {
  vie_channel_->SetSSRC(config_.rtp.ssrcs[0], kViEStreamTypeNormal, 0);
  for (size_t i = 0; i < config_.rtp.ssrcs.size(); ++i) {
    uint32_t ssrc = config_.rtp.ssrcs[i];
    // The position in the list is the simulcast index, for media and RTX alike, so the order of
    // the two lists must match.
    vie_channel_->SetSSRC(ssrc, kViEStreamTypeNormal,
                          static_cast<uint8_t>(i));
    // An SSRC that was in use before continues from its saved RTP state rather than starting
    // afresh. GetRtpStates produces such a map.
    RtpStateMap::const_iterator it = suspended_ssrcs_.find(ssrc);
    if (it != suspended_ssrcs_.end())
      vie_channel_->SetRtpStateForSsrc(ssrc, it->second);
  }
  // Without RTX SSRCs the RTX payload type is not set either.
  if (config_.rtp.rtx.ssrcs.empty())
    return;
  for (size_t i = 0; i < config_.rtp.rtx.ssrcs.size(); ++i) {
    uint32_t ssrc = config_.rtp.rtx.ssrcs[i];
    vie_channel_->SetSSRC(ssrc, kViEStreamTypeRtx, static_cast<uint8_t>(i));
    RtpStateMap::const_iterator it = suspended_ssrcs_.find(ssrc);
    if (it != suspended_ssrcs_.end())
      vie_channel_->SetRtpStateForSsrc(ssrc, it->second);
  }
  vie_channel_->SetRtxSendPayloadType(config_.rtp.rtx.payload_type,
                                      config_.encoder_settings.payload_type);
}

bool VideoSendStream::SetPostEncodeCallback(EncodedFrameObserver* observer) {
  encoded_frame_proxy_.set_observer(observer);
  encoded_frame_proxy_.set_decode(0);
  if (!vie_encoder_)
    return false;
  vie_encoder_->RegisterPostEncodeImageCallback(&encoded_frame_proxy_);
  // The new observer starts with a key frame, as the frames after it cannot be decoded without
  // one.
  vie_encoder_->SendKeyFrame();
  return true;
}

VideoEncoderConfig VideoSendStream::GetEncoderConfig() {
  return encoder_config_;
}

webrtc::VideoSendStream::Stats VideoSendStream::GetStats() {
  return stats_proxy_->GetStats();
}

bool VideoSendStream::DeliverRtcp(const uint8_t* packet, size_t length) {
  return vie_channel_->ReceivedRTCPPacket(packet, length) == 0;
}

void VideoSendStream::SignalNetworkState(NetworkState state) {
  // The two branches mirror each other: RTCP comes on before the encoder may transmit, and goes
  // off after the encoder has been told to cease.
  if (state == kNetworkUp) {
    vie_channel_->SetRTCPMode(kRtcpModeCompound);
    vie_encoder_->SetNetworkTransmissionState(true);
  } else {
    vie_encoder_->SetNetworkTransmissionState(false);
    vie_channel_->SetRTCPMode(kRtcpModeOff);
  }
}

// Covers media and RTX SSRCs in one map, in the form the constructor takes as suspended_ssrcs, so
// a later stream with the same SSRCs can carry on from it.
VideoSendStream::RtpStateMap VideoSendStream::GetRtpStates() const {
  RtpStateMap rtp_states;
  for (uint32_t ssrc : config_.rtp.ssrcs)
    rtp_states[ssrc] = vie_channel_->GetRtpStateForSsrc(ssrc);
  for (uint32_t ssrc : config_.rtp.rtx.ssrcs)
    rtp_states[ssrc] = vie_channel_->GetRtpStateForSsrc(ssrc);
  return rtp_states;
}

int64_t VideoSendStream::GetRtt() const {
  uint16_t frac_lost;
  uint32_t cumulative_lost;
  uint32_t extended_max_sequence_number;
  uint32_t jitter;
  int64_t rtt_ms;
  // The call fills five values, of which only the round-trip time is used. When it fails they are
  // not read, and -1 tells the caller there is no measurement.
  if (vie_channel_->GetSendRtcpStatistics(&frac_lost, &cumulative_lost,
                                          &extended_max_sequence_number,
                                          &jitter, &rtt_ms) == 0) {
    return rtt_ms;
  }
  return -1;
}

}  // namespace internal
}  // namespace webrtc
