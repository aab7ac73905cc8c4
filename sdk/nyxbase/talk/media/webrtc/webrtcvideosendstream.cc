#include "talk/media/webrtc/webrtcvideosendstream.h"

#include <string.h>

#include <algorithm>

#include "talk/media/base/constants.h"
#include "talk/media/base/videocapturer.h"
#include "talk/media/base/videoframe.h"
#include "talk/media/webrtc/simulcast.h"
#include "talk/media/webrtc/webrtcvideoengine2.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"
#include "webrtc/modules/video_coding/main/source/codec_database.h"
#include "webrtc/video/video_encoder_fallback.h"
#include "webrtc/video_engine/vie_capturer.h"

namespace cricket {

namespace {

const int kMinVideoBitrateBps = 300000;
const int kMaxVideoBitrateBps = 2000000;
const int kDefaultQpMax = 30;
const int kDefaultFramerate = 30;
const size_t kVideoMtu = 1200;

// Pre-encoded frames carry these payload types.
const uint8_t kPreEncodedH264PayloadType = 120;
const uint8_t kPreEncodedH265PayloadType = 119;
// Larger than any frame of the supported sizes; guards the call against
// a capturer's corrupt length.
const size_t kMaxPreEncodedFrameBytes = 8 * 1024 * 1024;
// A frame held while not sending is sent at the start only when younger
// than this: an older picture would show a moment long gone.
const int kHeldFrameMaxAgeMs = 500;


}  // namespace

WebRtcVideoSendStream::WebRtcVideoSendStream(
    webrtc::Call* call,
    WebRtcVideoEncoderFactory* external_encoder_factory,
    const VideoOptions& options,
    int max_bitrate_bps,
    const Settable<VideoCodecSettings>& codec_settings,
    const StreamParams& sp,
    const std::vector<webrtc::RtpExtension>& rtp_extensions)
    : ssrcs_(sp.ssrcs),
      ssrc_groups_(sp.ssrc_groups),
      call_(call),
      external_encoder_factory_(external_encoder_factory),
      stream_(nullptr),
      capturer_(nullptr),
      sending_(false),
      stream_started_(false),
      held_frame_ms_(0),
      muted_(false),
      old_adapt_changes_(0),
      payload_(sp.payload),
      post_encode_callback_(nullptr),
      recreations_(0) {
  parameters_.options = options;
  parameters_.max_bitrate_bps = max_bitrate_bps;
  parameters_.config.rtp.max_packet_size = kVideoMtu;
  sp.GetPrimarySsrcs(&parameters_.config.rtp.ssrcs);
  sp.GetFidSsrcs(parameters_.config.rtp.ssrcs,
                 &parameters_.config.rtp.rtx.ssrcs);
  parameters_.config.rtp.c_name = sp.cname;
  parameters_.config.rtp.extensions = rtp_extensions;

  VideoCodecSettings params;
  if (codec_settings.Get(&params)) {
    last_dimensions_.width = params.codec.width;
    last_dimensions_.height = params.codec.height;
    last_dimensions_.is_screencast = false;
    rtc::CritScope cs(&lock_);
    SetCodecAndOptions(params, options);
  }
  LOG(LS_INFO) << this << ": "
               << "cricket::WebRtcVideoChannel2::WebRtcVideoSendStream::"
                  "WebRtcVideoSendStream"
               << ": codec:" << params.codec.ToString();
}

WebRtcVideoSendStream::~WebRtcVideoSendStream() {
  LOG(LS_INFO) << this << ": "
               << "cricket::WebRtcVideoChannel2::WebRtcVideoSendStream::"
                  "~WebRtcVideoSendStream";
  DisconnectCapturer();
  if (stream_)
    call_->DestroyVideoSendStream(stream_);
  DestroyVideoEncoder(&allocated_encoder_);
}

void WebRtcVideoSendStream::CreateBlackFrame(webrtc::VideoFrame* video_frame,
                                             int width,
                                             int height) {
  const int chroma_stride = (width + 1) / 2;
  video_frame->CreateEmptyFrame(width, height, width, chroma_stride,
                                chroma_stride);
  rtc::scoped_refptr<webrtc::VideoFrameBuffer> buffer =
      video_frame->video_frame_buffer();
  memset(buffer->MutableData(webrtc::kYPlane), 16,
         static_cast<size_t>(width) * height);
  const size_t chroma = static_cast<size_t>(chroma_stride) * ((height + 1) / 2);
  memset(buffer->MutableData(webrtc::kUPlane), 128, chroma);
  memset(buffer->MutableData(webrtc::kVPlane), 128, chroma);
}

void WebRtcVideoSendStream::InputFrame(VideoCapturer* capturer,
                                       const VideoFrame* frame) {
  webrtc::VideoFrame video_frame(frame->GetVideoFrameBuffer(), 0, 0,
                                 frame->GetVideoRotation());
  rtc::CritScope cs(&lock_);
  if (!sending_) {
    held_frame_ = video_frame;
    held_frame_ms_ = rtc::Time();
    return;
  }
  if (!parameters_.codec_settings.IsSet())
    return;
  SendFrameLocked(capturer, video_frame, static_cast<int>(frame->GetWidth()),
                  static_cast<int>(frame->GetHeight()));
}

void WebRtcVideoSendStream::SendFrameLocked(VideoCapturer* capturer,
                                            webrtc::VideoFrame video_frame,
                                            int width,
                                            int height) {
  if (format_.width == 0) {
    LOG(LS_VERBOSE) << "VideoFormat 0x0 set, Dropping frame.";
    return;
  }
  if (muted_)
    CreateBlackFrame(&video_frame, width, height);
  const VideoFormat* desired = capturer->GetDesiredFormat();
  if (desired) {
    UseKnownSize(desired->width, desired->height, capturer->IsScreencast());
  } else {
    // No format asked of the capturer: encode the size it gave.
    UseKnownSize(width, height, capturer->IsScreencast());
  }
  if (stream_ == nullptr)
    return;
  stream_->Input()->IncomingCapturedFrame(video_frame);
}

void WebRtcVideoSendStream::InputEncodedFrame(
    VideoCapturer* /*capturer*/,
    uint8_t payload_type,
    const webrtc::EncodedImage* encoded_image,
    const webrtc::RTPFragmentationHeader* fragmentation,
    const webrtc::RtpVideoHeader* video_header) {
  if (encoded_image == nullptr || fragmentation == nullptr)
    return;
  if ((payload_type != kPreEncodedH264PayloadType &&
       payload_type != kPreEncodedH265PayloadType) ||
      encoded_image->_buffer == nullptr || encoded_image->_length == 0 ||
      encoded_image->_length > encoded_image->_size ||
      encoded_image->_length > kMaxPreEncodedFrameBytes) {
    LOG(LS_WARNING) << "Dropping pre-encoded frame of payload type "
                    << static_cast<int>(payload_type) << " and "
                    << encoded_image->_length << " bytes.";
    return;
  }
  for (size_t i = 0; i < fragmentation->fragmentationVectorSize; ++i) {
    if (fragmentation->fragmentationOffset[i] > encoded_image->_length ||
        fragmentation->fragmentationLength[i] >
            encoded_image->_length - fragmentation->fragmentationOffset[i]) {
      LOG(LS_WARNING) << "Dropping pre-encoded frame whose fragment " << i
                      << " lies outside its " << encoded_image->_length
                      << " bytes.";
      return;
    }
  }
  rtc::CritScope cs(&lock_);
  if (!parameters_.codec_settings.IsSet() || muted_ || !sending_)
    return;
  if (format_.width == 0) {
    LOG(LS_VERBOSE) << "VideoFormat 0x0 set, Dropping frame.";
    return;
  }
  // Frames encoded elsewhere tell no size: the encoder, which they pass by,
  // keeps the one it has.
  if (stream_ == nullptr) {
    UseKnownSize(last_dimensions_.width, last_dimensions_.height,
                 last_dimensions_.is_screencast);
    if (stream_ == nullptr)
      return;
  }
  stream_->Input()->IncomingEncodedFrame(payload_type, *encoded_image,
                                         *fragmentation, video_header);
}

bool WebRtcVideoSendStream::SetCapturer(VideoCapturer* capturer) {
  if (!DisconnectCapturer() && capturer == nullptr)
    return false;
  if (capturer == nullptr) {
    rtc::CritScope cs(&lock_);
    if (stream_ != nullptr) {
      LOG(LS_VERBOSE) << "Disabling capturer, sending black frame.";
      webrtc::VideoFrame black_frame;
      CreateBlackFrame(&black_frame, last_dimensions_.width,
                       last_dimensions_.height);
      stream_->Input()->IncomingCapturedFrame(black_frame);
    }
    capturer_ = nullptr;
    return true;
  }
  {
    rtc::CritScope cs(&lock_);
    capturer_ = capturer;
    held_frame_.Reset();  // a late frame of the capturer before
    // The size the capturer was asked for, else the one it runs at: the
    // encoder is ready before the first frame.
    const VideoFormat* format = capturer->GetDesiredFormat();
    if (format == nullptr)
      format = capturer->GetCaptureFormat();
    if (format != nullptr && format->width > 0 && format->height > 0 &&
        parameters_.codec_settings.IsSet()) {
      UseKnownSize(format->width, format->height, capturer->IsScreencast());
    }
  }
  capturer->SignalVideoFrame.connect(this, &WebRtcVideoSendStream::InputFrame);
  capturer->SignalEncodedFrame.connect(
      this, &WebRtcVideoSendStream::InputEncodedFrame);
  return true;
}

bool WebRtcVideoSendStream::DisconnectCapturer() {
  VideoCapturer* capturer;
  {
    rtc::CritScope cs(&lock_);
    if (capturer_ == nullptr)
      return false;
    old_adapt_changes_ += capturer_->video_adapter()->cpu_steps();
    capturer = capturer_;
    capturer_ = nullptr;
    held_frame_.Reset();
  }
  capturer->SignalVideoFrame.disconnect(this);
  capturer->SignalEncodedFrame.disconnect(this);
  return true;
}

bool WebRtcVideoSendStream::SetVideoFormat(const VideoFormat& format) {
  return ApplyVideoFormat(format, true);
}

bool WebRtcVideoSendStream::SetCodecVideoFormat(const VideoFormat& format) {
  return ApplyVideoFormat(format, false);
}

bool WebRtcVideoSendStream::ApplyVideoFormat(const VideoFormat& format,
                                             bool size_known) {
  if ((format.width == 0 && format.height != 0) ||
      (format.height == 0 && format.width != 0)) {
    LOG(LS_ERROR) << "Can't set VideoFormat, width or height is zero (but not "
                     "both, 0x0 drops frames).";
    return false;
  }
  rtc::CritScope cs(&lock_);
  if (format.width == 0 && format.height == 0) {
    LOG(LS_INFO) << "0x0 resolution selected. Captured frames will be dropped "
                    "for ssrc: "
                 << (ssrcs_.empty() ? 0 : ssrcs_[0]) << ".";
  } else {
    const int frame_rate =
        format.interval > 0
            ? static_cast<int>(1000000000LL / format.interval)
            : 0;
    if (!parameters_.encoder_config.streams.empty())
      parameters_.encoder_config.streams.back().max_framerate = frame_rate;
    VideoCodecSettings settings;
    parameters_.codec_settings.Get(&settings);
    settings.codec.width = format.width;
    settings.codec.height = format.height;
    settings.codec.framerate = frame_rate;
    parameters_.codec_settings.Set(settings);
    if (size_known) {
      UseKnownSize(format.width, format.height, false);
    } else if (!size_known_) {
      SetDimensions(format.width, format.height, false);
    } else {
      // The size stays; the codec's frame rate is taken up.
      const Dimensions last = last_dimensions_;
      last_dimensions_.width = 0;
      SetDimensions(last.width, last.height, last.is_screencast);
    }
  }
  format_ = format;
  return true;
}

void WebRtcVideoSendStream::MuteStream(bool mute) {
  rtc::CritScope cs(&lock_);
  muted_ = mute;
}

void WebRtcVideoSendStream::SetOptions(const VideoOptions& options) {
  rtc::CritScope cs(&lock_);
  VideoCodecSettings codec_settings;
  if (parameters_.codec_settings.Get(&codec_settings))
    SetCodecAndOptions(codec_settings, options);
  else
    parameters_.options = options;
}

void WebRtcVideoSendStream::SetRtpExtensions(
    const std::vector<webrtc::RtpExtension>& extensions) {
  rtc::CritScope cs(&lock_);
  parameters_.config.rtp.extensions = extensions;
  if (!stream_)
    return;
  // A renegotiation brings its extensions before sending starts: a call
  // stream never started takes them in place, keeping its encoder (whose
  // initialisation would delay the first frame). One that has been started
  // is made again, so that no packet of its history goes out again under
  // ids the far end no longer knows.
  if (!stream_started_) {
    stream_->SetRtpExtensions(extensions);
    return;
  }
  RecreateWebRtcStream();
}

void WebRtcVideoSendStream::SetMaxBitrate(int max_bitrate_bps) {
  rtc::CritScope cs(&lock_);
  // The same limit again (each renegotiation brings one) leaves the encoder
  // as it is.
  if (max_bitrate_bps == parameters_.max_bitrate_bps)
    return;
  parameters_.max_bitrate_bps = max_bitrate_bps;
  if (!parameters_.encoder_config.streams.empty()) {
    const Dimensions last = last_dimensions_;
    last_dimensions_.width = 0;
    SetDimensions(last.width, last.height, last.is_screencast);
  }
}

void WebRtcVideoSendStream::ReconfigureForCurrentDimensions() {
  rtc::CritScope cs(&lock_);
  const Dimensions last = last_dimensions_;
  last_dimensions_.width = 0;
  SetDimensions(last.width, last.height, last.is_screencast);
}

WebRtcVideoSendStream::AllocatedEncoder
WebRtcVideoSendStream::CreateVideoEncoder(const VideoCodec& codec) {
  const webrtc::VideoCodecType type = CodecTypeFromName(codec.name);
  if (type == allocated_encoder_.type && allocated_encoder_.encoder != nullptr)
    return allocated_encoder_;
  if (external_encoder_factory_ != nullptr) {
    webrtc::VideoEncoder* encoder =
        external_encoder_factory_->CreateVideoEncoder(type);
    if (encoder != nullptr) {
      AllocatedEncoder allocated(
          new webrtc::VideoEncoderSoftwareFallbackWrapper(type, encoder), type,
          true);
      allocated.external_encoder = encoder;
      return allocated;
    }
  }
  if (type == webrtc::kVideoCodecUnknown)
    return AllocatedEncoder(nullptr, webrtc::kVideoCodecUnknown, false);
  return AllocatedEncoder(
      webrtc::VideoEncoder::Create(webrtc::EncoderTypeOf(type)), type, false);
}

void WebRtcVideoSendStream::DestroyVideoEncoder(AllocatedEncoder* encoder) {
  if (encoder->external)
    external_encoder_factory_->DestroyVideoEncoder(encoder->external_encoder);
  delete encoder->encoder;
  *encoder = AllocatedEncoder();
}

void* WebRtcVideoSendStream::ConfigureVideoEncoderSettings(
    const VideoCodec& codec,
    bool is_screencast) {
  bool denoising = false;
  if (!is_screencast)
    parameters_.options.noise_reduction.Get(&denoising);
  if (CodecNamesEq(codec.name, kVp8CodecName)) {
    webrtc::VCMCodecDataBase::DefaultVp8Settings(&vp8_settings_);
    // RTX SSRCs count: a stream with RTX never resizes itself.
    vp8_settings_.automaticResizeOn = !is_screencast && ssrcs_.size() == 1;
    vp8_settings_.denoisingOn = denoising;
    vp8_settings_.frameDroppingOn = !is_screencast;
    return &vp8_settings_;
  }
  if (CodecNamesEq(codec.name, kVp9CodecName)) {
    webrtc::VCMCodecDataBase::DefaultVp9Settings(&vp9_settings_);
    vp9_settings_.denoisingOn = denoising;
    vp9_settings_.frameDroppingOn = !is_screencast;
    return &vp9_settings_;
  }
  return nullptr;
}

std::vector<webrtc::VideoStream> WebRtcVideoSendStream::CreateVideoStreams(
    const VideoCodec& codec,
    size_t num_streams) {
  int max_bitrate_bps = parameters_.max_bitrate_bps;
  int min_bitrate_bps = parameters_.min_bitrate_bps;
  int kbps = 0;
  if (max_bitrate_bps <= 0 && codec.GetParam(kCodecParamMaxBitrate, &kbps))
    max_bitrate_bps = kbps * 1000;
  if (min_bitrate_bps <= 0 && codec.GetParam(kCodecParamMinBitrate, &kbps))
    min_bitrate_bps = kbps * 1000;
  int max_qp = kDefaultQpMax;
  codec.GetParam(kCodecParamMaxQuantization, &max_qp);
  const int max_framerate =
      codec.framerate != 0 ? codec.framerate : kDefaultFramerate;

  if (num_streams != 1) {
    return GetSimulcastConfig(num_streams,
                              GetSimulcastBitrateMode(parameters_.options),
                              codec.width, codec.height, max_bitrate_bps,
                              max_qp, max_framerate);
  }

  webrtc::VideoStream stream;
  stream.width = codec.width;
  stream.height = codec.height;
  stream.max_framerate = max_framerate;
  stream.min_bitrate_bps =
      min_bitrate_bps > 0 ? min_bitrate_bps : kMinVideoBitrateBps;
  stream.max_bitrate_bps =
      max_bitrate_bps > 0 ? max_bitrate_bps : kMaxVideoBitrateBps;
  stream.max_bitrate_bps = std::max(stream.max_bitrate_bps,
                                    stream.min_bitrate_bps);
  int start_kbps = 0;
  if (codec.GetParam(kCodecParamStartBitrate, &start_kbps)) {
    stream.target_bitrate_bps =
        start_kbps == 0
            ? stream.max_bitrate_bps
            : std::min(std::max(start_kbps * 1000, stream.min_bitrate_bps),
                       stream.max_bitrate_bps);
  } else {
    stream.target_bitrate_bps = stream.min_bitrate_bps;
  }
  stream.max_qp = max_qp;
  return std::vector<webrtc::VideoStream>(1, stream);
}

webrtc::VideoEncoderConfig WebRtcVideoSendStream::CreateVideoEncoderConfig(
    const Dimensions& dimensions,
    const VideoCodec& codec) {
  webrtc::VideoEncoderConfig encoder_config;
  if (dimensions.is_screencast) {
    int screencast_min_bitrate = 0;
    parameters_.options.screencast_min_bitrate.Get(&screencast_min_bitrate);
    encoder_config.min_transmit_bitrate_bps = screencast_min_bitrate * 1000;
    encoder_config.content_type =
        webrtc::VideoEncoderConfig::ContentType::kScreenshare;
  } else {
    encoder_config.min_transmit_bitrate_bps = 0;
    encoder_config.content_type =
        webrtc::VideoEncoderConfig::ContentType::kRealtimeVideo;
  }
  VideoCodec clamped_codec = codec;
  clamped_codec.width = dimensions.width;
  clamped_codec.height = dimensions.height;
  const size_t stream_count =
      dimensions.is_screencast ? 1 : parameters_.config.rtp.ssrcs.size();
  encoder_config.streams = CreateVideoStreams(clamped_codec, stream_count);

  bool conference_mode = false;
  if (parameters_.options.conference_mode.Get(&conference_mode) &&
      conference_mode && dimensions.is_screencast &&
      encoder_config.streams.size() == 1) {
    const ScreenshareLayerConfig config = ScreenshareLayerConfig::GetDefault();
    webrtc::VideoStream& stream = encoder_config.streams[0];
    stream.target_bitrate_bps = config.tl0_bitrate_kbps * 1000;
    stream.max_bitrate_bps = config.tl1_bitrate_kbps * 1000;
    stream.temporal_layer_thresholds_bps.clear();
    stream.temporal_layer_thresholds_bps.push_back(config.tl0_bitrate_kbps *
                                                   1000);
  }
  return encoder_config;
}

void WebRtcVideoSendStream::SetDimensions(int width,
                                          int height,
                                          bool is_screencast) {
  if (last_dimensions_.width == width && last_dimensions_.height == height &&
      last_dimensions_.is_screencast == is_screencast) {
    return;
  }
  LOG(LS_INFO) << "SetDimensions: " << width << "x" << height
               << (is_screencast ? " (screencast)" : " (not screencast)");
  last_dimensions_.width = width;
  last_dimensions_.height = height;
  last_dimensions_.is_screencast = is_screencast;

  VideoCodecSettings settings;
  parameters_.codec_settings.Get(&settings);
  webrtc::VideoEncoderConfig encoder_config =
      CreateVideoEncoderConfig(last_dimensions_, settings.codec);
  if (encoder_config.streams.empty())
    return;
  if (stream_ == nullptr) {
    // Kept for the call stream that a known size will make.
    parameters_.encoder_config = encoder_config;
    return;
  }
  encoder_config.encoder_specific_settings =
      ConfigureVideoEncoderSettings(settings.codec, is_screencast);
  const bool ok = stream_->ReconfigureVideoEncoder(encoder_config);
  encoder_config.encoder_specific_settings = nullptr;
  if (!ok) {
    LOG(LS_WARNING) << "Failed to reconfigure video encoder for dimensions: "
                    << width << "x" << height;
    return;
  }
  ++reconfigurations_;
  parameters_.encoder_config = encoder_config;
}

void WebRtcVideoSendStream::UseKnownSize(int width,
                                         int height,
                                         bool is_screencast) {
  if (size_known_ && stream_ != nullptr) {
    SetDimensions(width, height, is_screencast);
    return;
  }
  size_known_ = true;
  last_dimensions_.width = width;
  last_dimensions_.height = height;
  last_dimensions_.is_screencast = is_screencast;
  VideoCodecSettings settings;
  // A format alone gives no codec to encode with.
  if (!parameters_.codec_settings.Get(&settings) ||
      parameters_.config.encoder_settings.payload_name.empty())
    return;
  webrtc::VideoEncoderConfig encoder_config =
      CreateVideoEncoderConfig(last_dimensions_, settings.codec);
  if (encoder_config.streams.empty())
    return;
  LOG(LS_INFO) << "SetDimensions: " << width << "x" << height
               << (is_screencast ? " (screencast)" : " (not screencast)");
  parameters_.encoder_config = encoder_config;
  RecreateWebRtcStream();
}

void WebRtcVideoSendStream::SetCodecAndOptions(
    const VideoCodecSettings& codec_settings,
    const VideoOptions& options) {
  // An answer re-applies the negotiated codec on every renegotiation. Making
  // the call stream again would stop it, and stopping sends an RTCP BYE for
  // a source that goes on: receivers take that as the source having left.
  VideoCodecSettings applied;
  if (stream_ != nullptr && applied_codec_.Get(&applied) &&
      applied == codec_settings && parameters_.options == options)
    return;
  applied_codec_.Set(codec_settings);
  parameters_.options = options;
  webrtc::VideoEncoderConfig encoder_config =
      CreateVideoEncoderConfig(last_dimensions_, codec_settings.codec);
  if (encoder_config.streams.empty())
    return;
  parameters_.encoder_config = encoder_config;

  format_ = VideoFormat(codec_settings.codec.width,
                        codec_settings.codec.height,
                        VideoFormat::FpsToInterval(kDefaultFramerate),
                        FOURCC_I420);

  AllocatedEncoder new_encoder = CreateVideoEncoder(codec_settings.codec);
  parameters_.config.encoder_settings.encoder = new_encoder.encoder;
  parameters_.config.encoder_settings.payload_name = codec_settings.codec.name;
  parameters_.config.encoder_settings.payload_type = codec_settings.codec.id;
  parameters_.config.rtp.fec = codec_settings.fec;
  if (!parameters_.config.rtp.rtx.ssrcs.empty()) {
    if (codec_settings.rtx_payload_type == -1) {
      LOG(LS_WARNING) << "RTX SSRCs configured but there's no configured RTX "
                         "payload type. Ignoring.";
      parameters_.config.rtp.rtx.ssrcs.clear();
    } else {
      parameters_.config.rtp.rtx.payload_type = codec_settings.rtx_payload_type;
    }
  }
  parameters_.config.rtp.nack.rtp_history_ms =
      HasNack(codec_settings.codec) ? 1000 : 0;
  bool suspend = false;
  options.suspend_below_min_bitrate.Get(&suspend);
  parameters_.config.suspend_below_min_bitrate = suspend;

  parameters_.codec_settings.Set(codec_settings);
  RecreateWebRtcStream();
  if (allocated_encoder_.encoder != new_encoder.encoder) {
    DestroyVideoEncoder(&allocated_encoder_);
    allocated_encoder_ = new_encoder;
  }
}

void WebRtcVideoSendStream::RecreateWebRtcStream() {
  if (stream_ != nullptr) {
    call_->DestroyVideoSendStream(stream_);
    stream_ = nullptr;
  }
  if (!size_known_)
    return;
  VideoCodecSettings settings;
  parameters_.codec_settings.Get(&settings);
  parameters_.encoder_config.encoder_specific_settings =
      ConfigureVideoEncoderSettings(
          settings.codec,
          parameters_.encoder_config.content_type ==
              webrtc::VideoEncoderConfig::ContentType::kScreenshare);

  webrtc::VideoSendStream::Config config = parameters_.config;
  if (!config.rtp.rtx.ssrcs.empty() && config.rtp.rtx.payload_type == -1) {
    LOG(LS_WARNING) << "RTX SSRCs configured but there's no configured RTX "
                       "payload type the set codec. Ignoring RTX.";
    config.rtp.rtx.ssrcs.clear();
  }
  stream_ = call_->CreateVideoSendStream(config, parameters_.encoder_config);
  stream_started_ = false;
  ++recreations_;
  parameters_.encoder_config.encoder_specific_settings = nullptr;
  // The observer belongs to the stream, not to one call stream.
  if (post_encode_callback_ != nullptr)
    stream_->SetPostEncodeCallback(post_encode_callback_);
  if (sending_) {
    stream_->Start();
    stream_started_ = true;
  }
}

void WebRtcVideoSendStream::SetMinMaxBitrate(int min_bitrate_bps,
                                             int max_bitrate_bps,
                                             int start_bitrate_bps,
                                             bool apply) {
  rtc::CritScope cs(&lock_);
  VideoCodecSettings settings;
  parameters_.codec_settings.Get(&settings);
  if (min_bitrate_bps > 0) {
    parameters_.min_bitrate_bps = min_bitrate_bps;
    settings.codec.SetParam(kCodecParamMinBitrate, min_bitrate_bps / 1000);
  }
  if (max_bitrate_bps > 0) {
    parameters_.max_bitrate_bps = max_bitrate_bps;
    settings.codec.SetParam(kCodecParamMaxBitrate, max_bitrate_bps / 1000);
  }
  if (start_bitrate_bps > 0)
    settings.codec.SetParam(kCodecParamStartBitrate, start_bitrate_bps / 1000);
  parameters_.codec_settings.Set(settings);
  if (apply && !parameters_.encoder_config.streams.empty()) {
    const Dimensions last = last_dimensions_;
    last_dimensions_.width = 0;
    SetDimensions(last.width, last.height, last.is_screencast);
  }
}

void WebRtcVideoSendStream::SetFrameRate(int frame_rate) {
  LOG(LS_INFO) << "SetFrameRate: " << frame_rate;
  rtc::CritScope cs(&lock_);
  VideoCodecSettings settings;
  parameters_.codec_settings.Get(&settings);
  settings.codec.framerate = frame_rate;
  parameters_.codec_settings.Set(settings);
  // Without a call stream the rate waits in the codec for its creation.
  if (stream_ == nullptr)
    return;
  webrtc::VideoEncoderConfig encoder_config =
      CreateVideoEncoderConfig(last_dimensions_, settings.codec);
  encoder_config.encoder_specific_settings = ConfigureVideoEncoderSettings(
      settings.codec, last_dimensions_.is_screencast);
  const bool ok = !encoder_config.streams.empty() &&
                  stream_->ReconfigureVideoEncoder(encoder_config);
  encoder_config.encoder_specific_settings = nullptr;
  if (!ok) {
    LOG(LS_WARNING) << "Failed to reconfigure video encoder for SetFrameRate: "
                    << frame_rate;
    return;
  }
  ++reconfigurations_;
  parameters_.encoder_config = encoder_config;
}

void WebRtcVideoSendStream::Start() {
  rtc::CritScope cs(&lock_);
  // A renegotiation starts the channel's streams again: a call stream that
  // already sends goes on as it is (starting it again would pause its
  // encoder).
  if (sending_ && (stream_ == nullptr || stream_started_))
    return;
  if (stream_ != nullptr) {
    stream_->Start();
    stream_started_ = true;
  }
  sending_ = true;
  // The capturer's last frame, if it is recent, goes out now: the far end
  // sees a picture a frame interval sooner (at a start, after an answer).
  webrtc::VideoFrame held = held_frame_;
  held_frame_.Reset();
  if (held.IsZeroSize() || capturer_ == nullptr ||
      !parameters_.codec_settings.IsSet() ||
      rtc::TimeSince(held_frame_ms_) > kHeldFrameMaxAgeMs) {
    return;
  }
  SendFrameLocked(capturer_, held, held.width(), held.height());
}

void WebRtcVideoSendStream::Stop() {
  rtc::CritScope cs(&lock_);
  if (stream_ != nullptr)
    stream_->Stop();
  sending_ = false;
}

bool WebRtcVideoSendStream::SetPostEncodeCallback(
    webrtc::EncodedFrameObserver* observer) {
  rtc::CritScope cs(&lock_);
  post_encode_callback_ = observer;
  if (stream_ != nullptr)
    stream_->SetPostEncodeCallback(observer);
  return true;
}

VideoSenderInfo WebRtcVideoSendStream::GetSenderInfo() {
  VideoSenderInfo info;
  webrtc::VideoSendStream::Stats stats;
  {
    rtc::CritScope cs(&lock_);
    for (uint32_t ssrc : parameters_.config.rtp.ssrcs) {
      VideoSsrcInfo ssrc_info;
      ssrc_info.ssrc = ssrc;
      info.local_ssrcs.push_back(ssrc_info);
    }
    VideoCodecSettings settings;
    if (parameters_.codec_settings.Get(&settings))
      info.codec_name = settings.codec.name;
    const std::vector<webrtc::VideoStream>& streams =
        parameters_.encoder_config.streams;
    for (size_t i = 0; i < streams.size(); ++i) {
      info.wanted_bitrate += i + 1 == streams.size()
                                 ? streams[i].max_bitrate_bps
                                 : streams[i].target_bitrate_bps;
    }
    if (stream_ == nullptr)
      return info;
    stats = stream_->GetStats();
    info.adaptation_changes = old_adapt_changes_;
    if (capturer_ != nullptr) {
      if (!muted_) {
        VideoFormat last_captured_frame_format;
        capturer_->GetStats(&info.adapter_drops, &info.effect_drops,
                            &info.capture_frame_time,
                            &last_captured_frame_format);
        info.input_width = last_captured_frame_format.width;
        info.input_height = last_captured_frame_format.height;
      }
      info.adaptation_changes += capturer_->video_adapter()->cpu_steps();
      info.adaptation_reason = capturer_->video_adapter()->adapt_reason();
    }
  }
  info.ssrc_groups = ssrc_groups_;
  info.input_frame_rate = stats.input_frame_rate;
  info.sent_frame_rate = stats.encode_frame_rate;
  info.media_bitrate = stats.media_bitrate_bps;
  info.average_encode_ms = stats.avg_encode_time_ms;
  info.encode_usage = stats.encode_usage_percent;
  bool first = true;
  for (const auto& entry : stats.substreams) {
    const auto& s = entry.second;
    info.bytes_sent += s.rtp_stats.transmitted.TotalBytes();
    info.packets_sent += s.rtp_stats.transmitted.packets;
    info.packets_lost += s.rtcp_stats.cumulative_lost;
    info.sent_width = std::max(info.sent_width, s.width);
    info.sent_height = std::max(info.sent_height, s.height);
    info.fir_requests_received += s.rtcp_packet_type_counts.fir_packets;
    info.pli_requests_received += s.rtcp_packet_type_counts.pli_packets;
    info.nack_packets_received += s.rtcp_packet_type_counts.nack_packets;
    if (first) {
      info.fraction_lost = static_cast<float>(s.rtcp_stats.fraction_lost) / 256;
      first = false;
    }
  }
  return info;
}

void WebRtcVideoSendStream::AddToBandwidthEstimation(
    BandwidthEstimationInfo* bwe) {
  rtc::CritScope cs(&lock_);
  if (stream_ == nullptr)
    return;
  webrtc::VideoSendStream::Stats stats = stream_->GetStats();
  for (const auto& entry : stats.substreams) {
    bwe->transmit_bitrate += entry.second.total_bitrate_bps;
    bwe->retransmit_bitrate += entry.second.retransmit_bitrate_bps;
  }
  bwe->target_encoder_bitrate += stats.target_media_bitrate_bps;
  bwe->actual_encoder_bitrate += stats.media_bitrate_bps;
}

void WebRtcVideoSendStream::AddBitrateSums(int* target, int* min, int* max) {
  rtc::CritScope cs(&lock_);
  if (stream_ == nullptr)
    return;
  for (const webrtc::VideoStream& s : stream_->GetEncoderConfig().streams) {
    *target += s.target_bitrate_bps;
    *min += s.min_bitrate_bps;
    *max += s.max_bitrate_bps;
  }
}

webrtc::VideoEncoderConfig WebRtcVideoSendStream::encoder_config() {
  rtc::CritScope cs(&lock_);
  return parameters_.encoder_config;
}

webrtc::VideoSendStream::Config WebRtcVideoSendStream::config() {
  rtc::CritScope cs(&lock_);
  return parameters_.config;
}

bool WebRtcVideoSendStream::GetCodecSettings(VideoCodecSettings* settings) {
  rtc::CritScope cs(&lock_);
  return parameters_.codec_settings.Get(settings);
}

VideoFormat WebRtcVideoSendStream::format() {
  rtc::CritScope cs(&lock_);
  return format_;
}

}  // namespace cricket
