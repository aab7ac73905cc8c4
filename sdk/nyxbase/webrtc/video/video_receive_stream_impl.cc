/*
 * Runs one incoming video stream on a channel it creates in a channel group. Packets enter through
 * DeliverRtp and DeliverRtcp; decoded frames come back through FrameCallback, and frames due for
 * display come through RenderFrame from the incoming video stream. The constructor does the whole
 * configuration, Start and Stop switch the flow, and the destructor unhooks what the constructor
 * registered before the objects behind it go. Both frame paths and GetStats use stats_proxy_,
 * which therefore lives as long as the channel does.
 */
#include "webrtc/video/video_receive_stream_impl.h"

#include <string.h>

#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/video_coding/main/source/codec_database.h"
#include "webrtc/modules/video_render/incoming_video_stream.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/video_engine/receive_statistics_collector.h"
#include "webrtc/video_engine/vie_channel.h"
#include "webrtc/video_engine/vie_channel_group.h"
#include "webrtc/video_engine/vie_receiver.h"
#include "webrtc/voice/include/voe_video_sync.h"

namespace webrtc {
namespace internal {

namespace {

// The RTP module's key-frame request by PLI in RTCP.
const int kPliKeyFrameRequestMethod = 2;

// Maps an extension's name to the channel's setter for it. A name outside these four returns
// early, without a warning, so unknown extensions are simply ignored.
void EnableReceiveExtension(ViEChannel* channel, const RtpExtension& ext) {
  int result = 0;
  if (ext.name == RtpExtension::kTOffset)
    result = channel->SetReceiveTimestampOffsetStatus(true, ext.id);
  else if (ext.name == RtpExtension::kAbsSendTime)
    result = channel->SetReceiveAbsoluteSendTimeStatus(true, ext.id);
  else if (ext.name == RtpExtension::kVideoRotation)
    result = channel->SetReceiveVideoRotationStatus(true, ext.id);
  else if (ext.name == RtpExtension::kSvcLayer)
    result = channel->SetReceiveVideoSvcLayerStatus(true, ext.id);
  else
    return;
  // Negotiated ids are the remote peer's choice; a refused one is left off.
  if (result != 0) {
    LOG(LS_WARNING) << "VideoReceiveStream: extension " << ext.name
                    << " refused with id " << ext.id << ", left off.";
  }
}

// Describes RED or ULPFEC as if it were a codec, because the channel learns receive payload types
// through SetReceiveCodec. Sizes and rates stay zero. The copy stops one byte short of the field,
// so the zeroed last byte ends the string.
VideoCodecSettings ProtectionCodec(VideoCodecType type, const char* name,
                                   int payload_type) {
  VideoCodecSettings codec;  // zeroed by its constructor
  codec.codecType = type;
  strncpy(codec.plName, name, kPayloadNameSize - 1);
  codec.plType = static_cast<unsigned char>(payload_type);
  return codec;
}

}  // namespace

// Names are compared exactly, case included; one that matches none of the three becomes a generic
// codec without specific settings. H265 has no settings of its own here and fills the H264 ones.
VideoCodecSettings VideoReceiveStream::CreateDecoderVideoCodec(
    const webrtc::VideoReceiveStream::Decoder& decoder) {
  VideoCodecSettings codec;  // zeroed by its constructor
  codec.plType = static_cast<unsigned char>(decoder.payload_type);
  strncpy(codec.plName, decoder.payload_name.c_str(), kPayloadNameSize - 1);
  if (decoder.payload_name == "VP8") {
    codec.codecType = kVideoCodecVP8;
    VCMCodecDataBase::DefaultVp8Settings(&codec.codecSpecific.VP8);
  } else if (decoder.payload_name == "H264") {
    codec.codecType = kVideoCodecH264;
    VCMCodecDataBase::DefaultH264Settings(&codec.codecSpecific.H264);
  } else if (decoder.payload_name == "H265") {
    codec.codecType = kVideoCodecH265;
    VCMCodecDataBase::DefaultH264Settings(&codec.codecSpecific.H264);
  } else {
    codec.codecType = kVideoCodecGeneric;
  }
  // Fixed starting figures, the same for every decoder; neither the decoder entry nor the stream's
  // real size enters here.
  codec.width = 320;
  codec.height = 180;
  codec.startBitrate = codec.maxBitrate = codec.minBitrate = 300;
  return codec;
}

VideoReceiveStream::VideoReceiveStream(
    int num_cpu_cores, int base_channel_id, ChannelGroup* channel_group,
    int channel_id, const webrtc::VideoReceiveStream::Config& config,
    newapi::Transport* transport, VoiceEngine* /* voice_engine */,
    Clock* clock)
    : transport_adapter_(transport),
      encoded_frame_proxy_(config.pre_decode_callback),
      config_(config),
      clock_(clock ? clock : Clock::GetRealTimeClock()),
      channel_group_(channel_group),
      channel_id_(channel_id),
      vie_channel_(nullptr),
      sync_audio_channel_id_(-1) {
  // A channel that cannot be created ends the process, and so does a decoder or receive codec
  // refused further down. The later code can thus use vie_channel_ without checking it.
  RTC_CHECK(channel_group_->CreateReceiveChannel(channel_id_, 0,
                                                 base_channel_id,
                                                 &transport_adapter_,
                                                 num_cpu_cores, true));
  vie_channel_ = channel_group_->GetChannel(channel_id_);

  // The history length doubles as the switch: 0 ms means NACK is off, any positive value turns it
  // on.
  vie_channel_->SetNACKStatus(config_.rtp.nack.rtp_history_ms > 0);
  vie_channel_->SetKeyFrameRequestMethod(kPliKeyFrameRequestMethod);
  vie_channel_->SetRTCPMode(ConfiguredRtcpMode());

  vie_channel_->SetSSRC(config_.rtp.local_ssrc, kViEStreamTypeNormal, 0);

  // The map goes from media payload type to RTX stream, while the channel's setter wants the RTX
  // type first. An entry 96 -> {ssrc 5, payload_type 97} becomes a call with 97, 96.
  for (const auto& entry : config_.rtp.rtx) {
    vie_channel_->SetRtxReceiveSsrc(kViEStreamTypeRtx, entry.second.ssrc);
    vie_channel_->SetRtxReceivePayloadType(entry.second.payload_type,
                                           entry.first);
  }
  // The channel keeps a single RTX SSRC, the last one given; the call routes
  // only the first entry's (the lowest media payload type) to this stream.
  // Left at the last, retransmissions the call delivers would not be
  // recognised as such and would be dropped.
  if (config_.rtp.rtx.size() > 1) {
    vie_channel_->SetRtxReceiveSsrc(kViEStreamTypeRtx,
                                    config_.rtp.rtx.begin()->second.ssrc);
  }

  // This is the receiving end, so the first flag is false and REMB follows the configuration; the
  // send stream passes true and false instead.
  channel_group_->SetChannelRembStatus(false, config_.rtp.remb, vie_channel_);

  for (const RtpExtension& ext : config_.rtp.extensions)
    EnableReceiveExtension(vie_channel_, ext);

  // -1 stands for "not configured" in the FEC payload types. RED and ULPFEC are looked at
  // separately, but the RTX type for RED counts only when RED itself is configured.
  if (config_.rtp.fec.ulpfec_payload_type != -1) {
    VideoCodecSettings codec = ProtectionCodec(
        kVideoCodecULPFEC, "ulpfec", config_.rtp.fec.ulpfec_payload_type);
    RTC_CHECK(0 == vie_channel_->SetReceiveCodec(codec));
  }
  if (config_.rtp.fec.red_payload_type != -1) {
    VideoCodecSettings codec = ProtectionCodec(
        kVideoCodecRED, "red", config_.rtp.fec.red_payload_type);
    RTC_CHECK(0 == vie_channel_->SetReceiveCodec(codec));
    if (config_.rtp.fec.red_rtx_payload_type != -1) {
      vie_channel_->SetRtxReceivePayloadType(
          config_.rtp.fec.red_rtx_payload_type,
          config_.rtp.fec.red_payload_type);
    }
  }

  if (config_.rtp.rtcp_xr.receiver_reference_time_report)
    vie_channel_->SetRtcpXrRrtrStatus(true);

  // Made before any of the registrations that hand out its address, and before the stream is
  // hooked up for frames, since FrameCallback and RenderFrame use it without a null check.
  stats_proxy_.reset(
      new ReceiveStatisticsCollector(config_.rtp.remote_ssrc, clock_));
  vie_channel_->RegisterReceiveChannelRtcpStatisticsCallback(
      stats_proxy_.get());
  vie_channel_->RegisterReceiveChannelRtpStatisticsCallback(
      stats_proxy_.get());
  vie_channel_->RegisterRtcpPacketTypeCounterObserver(stats_proxy_.get());
  vie_channel_->RegisterCodecObserver(stats_proxy_.get());
  vie_channel_->RegisterReceiveStatisticsProxy(stats_proxy_.get());

  // The delay given depends on who renders. With the default render delay of 10 ms, a plain
  // decoder is registered with 10, and one that renders itself and expects 60 ms is registered
  // with 60. The codec record set afterwards carries the same payload type as the registration.
  for (const Decoder& decoder : config_.decoders) {
    RTC_CHECK(0 == vie_channel_->RegisterExternalDecoder(
                       static_cast<uint8_t>(decoder.payload_type),
                       decoder.decoder, decoder.is_renderer,
                       decoder.is_renderer ? decoder.expected_delay_ms
                                           : config_.render_delay_ms));
    VideoCodecSettings codec = CreateDecoderVideoCodec(decoder);
    RTC_CHECK(0 == vie_channel_->SetReceiveCodec(codec));
  }

  incoming_video_stream_.reset(new IncomingVideoStream(0));
  incoming_video_stream_->SetExpectedRenderDelay(config_.render_delay_ms);
  // From here due frames arrive in RenderFrame; the pre-render registration at the end of the
  // constructor brings decoded frames to FrameCallback. Both hold a bare pointer to this object,
  // so the destructor has to cut them off.
  incoming_video_stream_->SetExternalCallback(this);
  vie_channel_->SetIncomingVideoStream(incoming_video_stream_.get());

  // Without a configured observer nothing is hooked in before decoding, until SetPreDecodeCallback
  // does it.
  if (config_.pre_decode_callback) {
    vie_channel_->RegisterPreDecodeImageCallback(
        &encoded_frame_proxy_, encoded_frame_proxy_.decode() != 0);
  }
  vie_channel_->RegisterPreRenderCallback(this);
}

VideoReceiveStream::~VideoReceiveStream() {
  // Rendering stops first, so that RenderFrame is not called on an object being taken apart; then
  // the callbacks that point into this object are cleared.
  incoming_video_stream_->Stop();
  vie_channel_->RegisterPreRenderCallback(nullptr);
  vie_channel_->RegisterPreDecodeImageCallback(nullptr, true);

  for (const Decoder& decoder : config_.decoders) {
    vie_channel_->DeRegisterExternalDecoder(
        static_cast<uint8_t>(decoder.payload_type));
  }

  vie_channel_->RegisterCodecObserver(nullptr);
  vie_channel_->RegisterReceiveChannelRtpStatisticsCallback(nullptr);
  vie_channel_->RegisterReceiveChannelRtcpStatisticsCallback(nullptr);
  vie_channel_->RegisterRtcpPacketTypeCounterObserver(nullptr);
  // The channel goes before the statistics it still reports into.
  channel_group_->DeleteChannel(channel_id_);
  vie_channel_ = nullptr;
  stats_proxy_.reset();
  // Freed after the channel, which was given a bare pointer to it in the constructor.
  incoming_video_stream_.reset();
}

// Translates the configuration's enum into the RTP module's. The constructor and
// SignalNetworkState share it, so a network that comes back gets the configured mode again.
RtcpMode VideoReceiveStream::ConfiguredRtcpMode() const {
  return config_.rtp.rtcp_mode == Config::Rtp::kRtcpReducedSize
             ? kRtcpModeReducedSize
             : kRtcpModeCompound;
}

void VideoReceiveStream::Start() {
  // The transport is enabled before anything starts and, in Stop, disabled after everything has
  // stopped, so packets the channel sends in between, such as RTCP, find it open.
  transport_adapter_.Enable();
  incoming_video_stream_->Start();
  vie_channel_->StartReceive();
}

void VideoReceiveStream::StartStepped() {
  transport_adapter_.Enable();
  incoming_video_stream_->StartStepped();
  vie_channel_->vie_receiver()->StartReceive();
}

void VideoReceiveStream::Stop() {
  incoming_video_stream_->Stop();
  vie_channel_->StopReceive();
  transport_adapter_.Disable();
}

bool VideoReceiveStream::SetPreDecodeCallback(EncodedFrameObserver* observer,
                                              bool continue_decoding) {
  // The adapter is updated before it is registered, so the channel does not call it with the old
  // observer once this registration is made.
  encoded_frame_proxy_.set_observer(observer);
  encoded_frame_proxy_.set_decode(continue_decoding ? 1 : 0);
  if (!vie_channel_)
    return false;
  vie_channel_->RegisterPreDecodeImageCallback(&encoded_frame_proxy_,
                                               continue_decoding);
  // A new observer needs a key frame to begin with, as other frames build on ones it has not seen.
  vie_channel_->RequestKeyFrame();
  return true;
}

webrtc::VideoReceiveStream::Stats VideoReceiveStream::GetStats() const {
  return stats_proxy_->GetStats();
}

void VideoReceiveStream::SetLocalSsrc(uint32_t ssrc) {
  // Stored as well as applied, so that config() reports the SSRC in use.
  config_.rtp.local_ssrc = ssrc;
  vie_channel_->SetSSRC(ssrc, kViEStreamTypeNormal, 0);
}

void VideoReceiveStream::FrameCallback(VideoFrame* video_frame) {
  // Counted before the handle check, so native frames appear in the statistics too.
  stats_proxy_->OnDecodedFrame();
  // Frames on native handles have no pixels in memory to show a callback.
  if (!video_frame->native_handle() && config_.pre_render_callback)
    config_.pre_render_callback->FrameCallback(video_frame);
}

int32_t VideoReceiveStream::RenderFrame(const uint32_t,
                                        const VideoFrame& video_frame) {
  if (config_.renderer) {
    // The renderer gets a wait relative to now, not a time: a frame due at 10050 ms, handled at
    // 10020 ms, gives 30. A late frame gives a negative number. Without a renderer the frame still
    // counts as rendered.
    int64_t time_to_render =
        video_frame.render_time_ms() - clock_->TimeInMilliseconds();
    config_.renderer->RenderFrame(video_frame,
                                  static_cast<int>(time_to_render));
  }
  stats_proxy_->OnRenderedFrame();
  return 0;
}

bool VideoReceiveStream::DeliverRtcp(const uint8_t* packet, size_t length) {
  return vie_channel_->ReceivedRTCPPacket(packet, length) == 0;
}

bool VideoReceiveStream::DeliverRtp(const uint8_t* packet, size_t length) {
  return vie_channel_->ReceivedRTPPacket(packet, length, -1) == 0;
}

void VideoReceiveStream::SignalNetworkState(NetworkState state) {
  // Turning RTCP off while the network is down leaves the configured mode untouched in config_.
  vie_channel_->SetRTCPMode(state == kNetworkUp ? ConfiguredRtcpMode()
                                                : kRtcpModeOff);
}

void VideoReceiveStream::SetSyncChannel(VoiceEngine* voice_engine,
                                        int audio_channel_id) {
  // A null engine or the id -1 both mean "no audio" and undo an earlier link. Otherwise the
  // interface obtained here is released once the channel has been given it, which balances
  // GetInterface.
  if (voice_engine && audio_channel_id != -1) {
    VoEVideoSync* voe_sync_interface = VoEVideoSync::GetInterface(voice_engine);
    vie_channel_->SetVoiceChannel(audio_channel_id, voe_sync_interface);
    if (voe_sync_interface)
      voe_sync_interface->Release();
    sync_audio_channel_id_ = audio_channel_id;
  } else {
    vie_channel_->SetVoiceChannel(-1, nullptr);
    sync_audio_channel_id_ = -1;
  }
}

}  // namespace internal
}  // namespace webrtc
