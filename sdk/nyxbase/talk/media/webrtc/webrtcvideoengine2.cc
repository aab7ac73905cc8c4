#include "talk/media/webrtc/webrtcvideoengine2.h"

#include "talk/media/base/constants.h"
#include "talk/media/webrtc/webrtcsimulcastencoderfactory.h"
#include "talk/media/webrtc/webrtcvideochannel2.h"
#include "webrtc/base/logging.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace cricket {

const char kRtpTimestampOffsetHeaderExtension[] =
    "urn:ietf:params:rtp-hdrext:toffset";
const char kRtpAbsoluteSenderTimeHeaderExtension[] =
    "http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time";
const char kRtpVideoRotationHeaderExtension[] = "urn:3gpp:video-orientation";
const char kRtpVideoTemporalLayerHeaderExtension[] =
    "urn:vexa:video-temporal-layer";
const char kRtpVideoSpatialLayerHeaderExtension[] =
    "urn:vexa:video-spatial-layer";
const char kRtpVideoSvcLayerHeaderExtension[] = "urn:vexa:video-svc-layer";

namespace {

const int kDefaultVideoMaxWidth = 640;
const int kDefaultVideoMaxHeight = 480;
const int kDefaultVideoMaxFramerate = 30;

const int kDefaultVp9PlType = 101;
const int kDefaultVp8PlType = 100;
const int kDefaultH264PlType = 120;
const int kDefaultH265PlType = 119;
const int kDefaultRtxVp8PlType = 96;
const int kDefaultRedPlType = 116;
const int kDefaultUlpfecType = 117;
// External codecs are numbered from here by their place in the factory.
const int kExternalVideoPayloadTypeBase = 121;

bool IsVp9Enabled() {
  const std::string group =
      webrtc::field_trial::FindFullName("WebRTC-SupportVP9");
  return group == "Enabled" || group == "EnabledByFlag";
}

}  // namespace

webrtc::VideoCodecType CodecTypeFromName(const std::string& name) {
  if (CodecNamesEq(name, kVp8CodecName))
    return webrtc::kVideoCodecVP8;
  if (CodecNamesEq(name, kVp9CodecName))
    return webrtc::kVideoCodecVP9;
  if (CodecNamesEq(name, kH264CodecName))
    return webrtc::kVideoCodecH264;
  if (CodecNamesEq(name, "H265"))
    return webrtc::kVideoCodecH265;
  return webrtc::kVideoCodecUnknown;
}

bool CodecIsInternallySupported(const std::string& codec_name) {
  if (CodecNamesEq(codec_name, kVp8CodecName))
    return true;
  if (CodecNamesEq(codec_name, kVp9CodecName))
    return IsVp9Enabled();
  return CodecNamesEq(codec_name, kH264CodecName) ||
         CodecNamesEq(codec_name, "H265");
}

void AddDefaultFeedbackParams(VideoCodec* codec) {
  codec->AddFeedbackParam(FeedbackParam("ccm", "fir"));
  codec->AddFeedbackParam(FeedbackParam("nack", ""));
  codec->AddFeedbackParam(FeedbackParam("nack", "pli"));
  codec->AddFeedbackParam(FeedbackParam("goog-remb", ""));
}

VideoCodec MakeVideoCodecWithDefaultFeedbackParams(int payload_type,
                                                   const char* name) {
  VideoCodec codec(payload_type, name, kDefaultVideoMaxWidth,
                   kDefaultVideoMaxHeight, kDefaultVideoMaxFramerate, 0);
  AddDefaultFeedbackParams(&codec);
  return codec;
}

std::vector<VideoCodec> DefaultVideoCodecList() {
  std::vector<VideoCodec> codecs;
  if (CodecIsInternallySupported(kVp9CodecName)) {
    codecs.push_back(
        MakeVideoCodecWithDefaultFeedbackParams(kDefaultVp9PlType, "VP9"));
  }
  codecs.push_back(
      MakeVideoCodecWithDefaultFeedbackParams(kDefaultVp8PlType, "VP8"));
  if (CodecIsInternallySupported(kH264CodecName)) {
    codecs.push_back(
        MakeVideoCodecWithDefaultFeedbackParams(kDefaultH264PlType, "H264"));
  }
  if (CodecIsInternallySupported("H265")) {
    codecs.push_back(
        MakeVideoCodecWithDefaultFeedbackParams(kDefaultH265PlType, "H265"));
  }
  codecs.push_back(
      VideoCodec::CreateRtxCodec(kDefaultRtxVp8PlType, kDefaultVp8PlType));
  codecs.push_back(VideoCodec(kDefaultRedPlType, kRedCodecName));
  codecs.push_back(VideoCodec(kDefaultUlpfecType, kUlpfecCodecName));
  return codecs;
}

webrtc::Call* WebRtcCallFactory::CreateCall(
    const webrtc::Call::Config& config) {
  return webrtc::Call::Create(config);
}

WebRtcVideoEngine2::WebRtcVideoEngine2(webrtc::VoiceEngine* voice_engine)
    : voice_engine_(voice_engine),
      call_factory_(&default_call_factory_),
      external_decoder_factory_(nullptr),
      external_encoder_factory_(nullptr) {
  LOG(LS_INFO) << "WebRtcVideoEngine2::WebRtcVideoEngine2()";
  video_codecs_ = GetSupportedCodecs();
  rtp_header_extensions_.push_back(
      RtpHeaderExtension(kRtpTimestampOffsetHeaderExtension, 2));
  rtp_header_extensions_.push_back(
      RtpHeaderExtension(kRtpAbsoluteSenderTimeHeaderExtension, 3));
  rtp_header_extensions_.push_back(
      RtpHeaderExtension(kRtpVideoRotationHeaderExtension, 4));
  rtp_header_extensions_.push_back(
      RtpHeaderExtension(kRtpVideoTemporalLayerHeaderExtension, 5));
  rtp_header_extensions_.push_back(
      RtpHeaderExtension(kRtpVideoSpatialLayerHeaderExtension, 6));
  rtp_header_extensions_.push_back(
      RtpHeaderExtension(kRtpVideoSvcLayerHeaderExtension, 7));
}

WebRtcVideoEngine2::~WebRtcVideoEngine2() {
  LOG(LS_INFO) << "WebRtcVideoEngine2::~WebRtcVideoEngine2";
}

bool WebRtcVideoEngine2::Init() {
  LOG(LS_INFO) << "WebRtcVideoEngine2::Init";
  return true;
}

void WebRtcVideoEngine2::SetCallFactory(WebRtcCallFactory* call_factory) {
  call_factory_ = call_factory ? call_factory : &default_call_factory_;
}

void WebRtcVideoEngine2::SetExternalDecoderFactory(
    WebRtcVideoDecoderFactory* decoder_factory) {
  external_decoder_factory_ = decoder_factory;
}

void WebRtcVideoEngine2::SetExternalEncoderFactory(
    WebRtcVideoEncoderFactory* encoder_factory) {
  if (external_encoder_factory_ == encoder_factory)
    return;
  // Channels made before keep the old wrapper's pointer: the factory is
  // expected to be set before any channel exists.
  simulcast_encoder_factory_.reset();
  if (encoder_factory &&
      WebRtcSimulcastEncoderFactory::UseSimulcastEncoderFactory(
          encoder_factory->codecs())) {
    simulcast_encoder_factory_.reset(
        new WebRtcSimulcastEncoderFactory(encoder_factory));
    encoder_factory = simulcast_encoder_factory_.get();
  }
  external_encoder_factory_ = encoder_factory;
  video_codecs_ = GetSupportedCodecs();
}

WebRtcVideoChannel2* WebRtcVideoEngine2::CreateChannel(
    const VideoOptions& options,
    VoiceMediaChannel* voice_channel) {
  LOG(LS_INFO) << "CreateChannel: "
               << (voice_channel != nullptr ? "With" : "Without")
               << " voice channel. Options: " << options.ToString();
  WebRtcVideoChannel2* channel = new WebRtcVideoChannel2(
      call_factory_, voice_engine_, voice_channel, options,
      external_encoder_factory_, external_decoder_factory_);
  channel->SetRecvCodecs(video_codecs_);
  return channel;
}

std::vector<VideoCodec> WebRtcVideoEngine2::GetSupportedCodecs() const {
  std::vector<VideoCodec> supported_codecs = DefaultVideoCodecList();
  if (external_encoder_factory_ == nullptr)
    return supported_codecs;
  const std::vector<WebRtcVideoEncoderFactory::VideoCodec>& codecs =
      external_encoder_factory_->codecs();
  for (size_t i = 0; i < codecs.size(); ++i) {
    if (CodecIsInternallySupported(codecs[i].name))
      continue;
    VideoCodec codec(kExternalVideoPayloadTypeBase + static_cast<int>(i),
                     codecs[i].name, codecs[i].max_width, codecs[i].max_height,
                     codecs[i].max_fps, 0);
    AddDefaultFeedbackParams(&codec);
    supported_codecs.push_back(codec);
  }
  return supported_codecs;
}

}  // namespace cricket
