#include "talk/media/webrtc/webrtcvideoreceivestream.h"

#include "talk/media/base/videorenderer.h"
#include "talk/media/webrtc/webrtcvideoengine2.h"
#include "talk/media/webrtc/webrtcvideoframe.h"
#include "webrtc/base/logging.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"
#include "webrtc/video/video_decoder_fallback.h"

namespace cricket {

namespace {

const int kNackHistoryMs = 1000;
const int64_t kNanosecsPerMillisec = 1000000;
const char kSetRecvCodecs[] =
    "cricket::WebRtcVideoChannel2::WebRtcVideoReceiveStream::SetRecvCodecs";

bool FecEqual(const webrtc::FecConfig& a, const webrtc::FecConfig& b) {
  return a.ulpfec_payload_type == b.ulpfec_payload_type &&
         a.red_payload_type == b.red_payload_type &&
         a.red_rtx_payload_type == b.red_rtx_payload_type;
}

}  // namespace

WebRtcVideoReceiveStream::WebRtcVideoReceiveStream(
    webrtc::Call* call,
    const StreamParams& sp,
    WebRtcVideoDecoderFactory* external_decoder_factory,
    bool default_stream,
    const webrtc::VideoReceiveStream::Config& config,
    const std::vector<VideoCodecSettings>& recv_codecs)
    : call_(call),
      ssrcs_(sp.ssrcs),
      ssrc_groups_(sp.ssrc_groups),
      stream_(nullptr),
      default_stream_(default_stream),
      config_(config),
      external_decoder_factory_(external_decoder_factory),
      pre_decode_callback_(nullptr),
      continue_decoding_(true),
      recreations_(0),
      renderer_(nullptr),
      last_width_(-1),
      last_height_(-1),
      first_frame_timestamp_(-1),
      estimated_remote_start_ntp_time_ms_(0) {
  config_.renderer = this;
  SetRecvCodecs(recv_codecs);
}

WebRtcVideoReceiveStream::~WebRtcVideoReceiveStream() {
  if (stream_ != nullptr)
    call_->DestroyVideoReceiveStream(stream_);
  ClearDecoders(&allocated_decoders_);
}

WebRtcVideoReceiveStream::AllocatedDecoder
WebRtcVideoReceiveStream::CreateOrReuseVideoDecoder(
    std::vector<AllocatedDecoder>* old_decoders,
    const VideoCodec& codec) {
  const webrtc::VideoCodecType type = CodecTypeFromName(codec.name);
  for (size_t i = 0; i < old_decoders->size(); ++i) {
    if ((*old_decoders)[i].type == type) {
      AllocatedDecoder decoder = (*old_decoders)[i];
      (*old_decoders)[i] = old_decoders->back();
      old_decoders->pop_back();
      return decoder;
    }
  }
  if (external_decoder_factory_ != nullptr) {
    webrtc::VideoDecoder* decoder =
        external_decoder_factory_->CreateVideoDecoder(type);
    if (decoder != nullptr) {
      AllocatedDecoder allocated(
          new webrtc::VideoDecoderSoftwareFallbackWrapper(type, decoder), type,
          true);
      allocated.external_decoder = decoder;
      return allocated;
    }
  }
  if (type == webrtc::kVideoCodecUnknown)
    return AllocatedDecoder(nullptr, webrtc::kVideoCodecUnknown, false);
  return AllocatedDecoder(
      webrtc::VideoDecoder::Create(webrtc::DecoderTypeOf(type)), type, false);
}

void WebRtcVideoReceiveStream::DestroyDecoder(const AllocatedDecoder& decoder) {
  if (decoder.external)
    external_decoder_factory_->DestroyVideoDecoder(decoder.external_decoder);
  delete decoder.decoder;
}

void WebRtcVideoReceiveStream::ClearDecoders(
    std::vector<AllocatedDecoder>* allocated_decoders) {
  for (const AllocatedDecoder& decoder : *allocated_decoders)
    DestroyDecoder(decoder);
  allocated_decoders->clear();
}

void WebRtcVideoReceiveStream::SetRecvCodecs(
    const std::vector<VideoCodecSettings>& recv_codecs) {
  if (recv_codecs.empty())
    return;
  const int new_history =
      HasNack(recv_codecs[0].codec) ? kNackHistoryMs : 0;
  if (recv_codecs.size() == allocated_decoders_.size()) {
    std::vector<AllocatedDecoder> working = allocated_decoders_;
    bool decoders_same = true;
    for (const VideoCodecSettings& settings : recv_codecs) {
      const size_t before = working.size();
      AllocatedDecoder decoder =
          CreateOrReuseVideoDecoder(&working, settings.codec);
      const bool reused = working.size() < before;
      bool found = false;
      for (const webrtc::VideoReceiveStream::Decoder& d : config_.decoders) {
        if (d.decoder == decoder.decoder &&
            d.payload_type == settings.codec.id &&
            d.payload_name == settings.codec.name) {
          found = true;
          break;
        }
      }
      if (!found) {
        if (!reused)
          DestroyDecoder(decoder);
        LOG(LS_INFO) << this << ": " << kSetRecvCodecs << ": "
                     << "decoder changed, will RecreateWebRtcStream. "
                        "playload type:"
                     << settings.codec.id << ",name:" << settings.codec.name;
        decoders_same = false;
        break;
      }
    }
    if (decoders_same) {
      if (!FecEqual(config_.rtp.fec, recv_codecs[0].fec)) {
        LOG(LS_INFO) << this << ": " << kSetRecvCodecs << ": "
                     << "fec changed, will RecreateWebRtcStream. fec old:"
                     << config_.rtp.fec.ToString()
                     << ",new:" << recv_codecs[0].fec.ToString();
      } else if (config_.rtp.nack.rtp_history_ms == new_history) {
        return;
      } else {
        LOG(LS_INFO) << this << ": " << kSetRecvCodecs << ": "
                     << "rtp_history_ms changed, will RecreateWebRtcStream. "
                        "rtp_history_ms old:"
                     << config_.rtp.nack.rtp_history_ms
                     << ",new:" << new_history;
      }
    }
  }

  std::vector<AllocatedDecoder> old_decoders = allocated_decoders_;
  allocated_decoders_.clear();
  config_.decoders.clear();
  for (const VideoCodecSettings& settings : recv_codecs) {
    AllocatedDecoder decoder =
        CreateOrReuseVideoDecoder(&old_decoders, settings.codec);
    allocated_decoders_.push_back(decoder);
    webrtc::VideoReceiveStream::Decoder config_decoder;
    config_decoder.decoder = decoder.decoder;
    config_decoder.payload_type = settings.codec.id;
    config_decoder.payload_name = settings.codec.name;
    config_.decoders.push_back(config_decoder);
  }
  config_.rtp.fec = recv_codecs[0].fec;
  config_.rtp.nack.rtp_history_ms = new_history;
  // The call stream still uses the old decoders until it is gone.
  if (stream_ != nullptr) {
    call_->DestroyVideoReceiveStream(stream_);
    stream_ = nullptr;
  }
  ClearDecoders(&old_decoders);
  RecreateWebRtcStream();
}

void WebRtcVideoReceiveStream::SetLocalSsrc(uint32_t local_ssrc) {
  if (local_ssrc == config_.rtp.remote_ssrc)
    return;
  config_.rtp.local_ssrc = local_ssrc;
  if (stream_ != nullptr)
    stream_->SetLocalSsrc(local_ssrc);
}

void WebRtcVideoReceiveStream::SetNackAndRemb(bool nack_enabled,
                                              bool remb_enabled) {
  const int history = nack_enabled ? kNackHistoryMs : 0;
  if (config_.rtp.nack.rtp_history_ms == history &&
      config_.rtp.remb == remb_enabled) {
    return;
  }
  config_.rtp.nack.rtp_history_ms = history;
  config_.rtp.remb = remb_enabled;
  RecreateWebRtcStream();
}

void WebRtcVideoReceiveStream::SetRtpExtensions(
    const std::vector<webrtc::RtpExtension>& extensions) {
  config_.rtp.extensions = extensions;
  RecreateWebRtcStream();
}

void WebRtcVideoReceiveStream::RecreateWebRtcStream() {
  if (stream_ != nullptr)
    call_->DestroyVideoReceiveStream(stream_);
  stream_ = call_->CreateVideoReceiveStream(config_);
  ++recreations_;
  // The observer belongs to this stream, not to one call stream.
  if (pre_decode_callback_ != nullptr)
    stream_->SetPreDecodeCallback(pre_decode_callback_, continue_decoding_);
  stream_->Start();
}

bool WebRtcVideoReceiveStream::SetPreDecodeCallback(
    webrtc::EncodedFrameObserver* observer,
    bool continue_decoding) {
  pre_decode_callback_ = observer;
  continue_decoding_ = continue_decoding;
  if (stream_ != nullptr)
    stream_->SetPreDecodeCallback(observer, continue_decoding);
  return true;
}

void WebRtcVideoReceiveStream::RenderFrame(const webrtc::VideoFrame& frame,
                                           int /*time_to_render_ms*/) {
  rtc::CritScope cs(&renderer_lock_);
  const int64_t timestamp =
      timestamp_wraparound_handler_.Unwrap(frame.timestamp());
  if (first_frame_timestamp_ < 0)
    first_frame_timestamp_ = timestamp;
  const int64_t elapsed_ms = (timestamp - first_frame_timestamp_) / 90;
  if (frame.ntp_time_ms() > 0)
    estimated_remote_start_ntp_time_ms_ = frame.ntp_time_ms() - elapsed_ms;
  if (renderer_ == nullptr) {
    LOG(LS_WARNING) << "VideoReceiveStream not connected to a VideoRenderer.";
    return;
  }
  if (frame.width() != last_width_ || frame.height() != last_height_)
    SetSize(frame.width(), frame.height());
  const WebRtcVideoFrame render_frame(
      frame.video_frame_buffer(), elapsed_ms * kNanosecsPerMillisec,
      frame.render_time_ms() * kNanosecsPerMillisec, frame.rotation());
  renderer_->RenderFrame(&render_frame);
}

void WebRtcVideoReceiveStream::SetRenderer(cricket::VideoRenderer* renderer) {
  rtc::CritScope cs(&renderer_lock_);
  renderer_ = renderer;
  if (renderer_ != nullptr && last_width_ != -1)
    SetSize(last_width_, last_height_);
}

void WebRtcVideoReceiveStream::SetSize(int width, int height) {
  rtc::CritScope cs(&renderer_lock_);
  if (renderer_ != nullptr && !renderer_->SetSize(width, height, 0))
    LOG(LS_ERROR) << "Could not set renderer size.";
  last_width_ = width;
  last_height_ = height;
}

VideoReceiverInfo WebRtcVideoReceiveStream::GetVideoReceiverInfo() {
  VideoReceiverInfo info;
  info.ssrc_groups = ssrc_groups_;
  VideoSsrcInfo ssrc_info;
  ssrc_info.ssrc = config_.rtp.remote_ssrc;
  info.local_ssrcs.push_back(ssrc_info);
  if (stream_ != nullptr) {
    const webrtc::VideoReceiveStream::Stats stats = stream_->GetStats();
    info.bytes_received = stats.rtp_stats.transmitted.TotalBytes();
    info.packets_received =
        static_cast<int32_t>(stats.rtp_stats.transmitted.packets);
    info.packets_lost = static_cast<int32_t>(stats.rtcp_stats.cumulative_lost);
    info.fraction_lost =
        static_cast<float>(stats.rtcp_stats.fraction_lost) / 256;
    info.fir_requests_sent = stats.rtcp_packet_type_counts.fir_packets;
    info.pli_requests_sent = stats.rtcp_packet_type_counts.pli_packets;
    info.nack_packets_sent = stats.rtcp_packet_type_counts.nack_packets;
    info.network_frame_rate = stats.network_frame_rate;
    info.decode_frame_rate = stats.decode_frame_rate;
    info.render_frame_rate = stats.render_frame_rate;
    info.decode_ms = stats.decode_ms;
    info.max_decode_ms = stats.max_decode_ms;
    info.jitter_buffer_ms = stats.jitter_buffer_ms;
    info.min_playout_delay_ms = stats.min_playout_delay_ms;
    info.render_delay_ms = stats.render_delay_ms;
    info.target_delay_ms = stats.target_delay_ms;
    info.current_delay_ms = stats.current_delay_ms;
  }
  rtc::CritScope cs(&renderer_lock_);
  info.rendered_width = last_width_;
  info.rendered_height = last_height_;
  info.capture_start_ntp_time_ms = estimated_remote_start_ntp_time_ms_;
  return info;
}

}  // namespace cricket
