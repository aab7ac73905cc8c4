#pragma once

// The video half of the media engine: the offered video codecs and header
// extensions, the application's encoder and decoder factories, and the
// video media channels, each over a call of its own.

#include <memory>
#include <string>
#include <vector>

#include "talk/media/base/codec.h"
#include "talk/media/base/rtpheaderextension.h"
#include "talk/media/base/videooptions.h"
#include "talk/media/webrtc/webrtcvideoencoderfactory.h"
#include "webrtc/video/call.h"

namespace cricket {

class VoiceMediaChannel;
class WebRtcSimulcastEncoderFactory;
class WebRtcVideoChannel2;

// The three URIs of this system's own layer extensions.
extern const char kRtpVideoTemporalLayerHeaderExtension[];
extern const char kRtpVideoSpatialLayerHeaderExtension[];
extern const char kRtpVideoSvcLayerHeaderExtension[];
extern const char kRtpTimestampOffsetHeaderExtension[];
extern const char kRtpAbsoluteSenderTimeHeaderExtension[];
extern const char kRtpVideoRotationHeaderExtension[];

// VP8 0, VP9 1, H264 2, H265 3, anything else 8; names in any case.
webrtc::VideoCodecType CodecTypeFromName(const std::string& name);
// VP9 only under the "WebRTC-SupportVP9" trial.
bool CodecIsInternallySupported(const std::string& codec_name);
void AddDefaultFeedbackParams(VideoCodec* codec);
VideoCodec MakeVideoCodecWithDefaultFeedbackParams(int payload_type,
                                                   const char* name);
std::vector<VideoCodec> DefaultVideoCodecList();

// Makes the call of each channel; tests give one over a simulated clock.
class WebRtcCallFactory {
 public:
  virtual ~WebRtcCallFactory() {}
  virtual webrtc::Call* CreateCall(const webrtc::Call::Config& config);
};

class WebRtcVideoEngine2 {
 public:
  // |voice_engine| (may be null) pairs audio with video in each call.
  explicit WebRtcVideoEngine2(webrtc::VoiceEngine* voice_engine = nullptr);
  ~WebRtcVideoEngine2();

  bool Init();
  void SetCallFactory(WebRtcCallFactory* call_factory);

  // Both are the application's and must outlive every channel.
  void SetExternalDecoderFactory(WebRtcVideoDecoderFactory* decoder_factory);
  void SetExternalEncoderFactory(WebRtcVideoEncoderFactory* encoder_factory);

  // Owned by the caller; it can already receive every codec listed here.
  WebRtcVideoChannel2* CreateChannel(const VideoOptions& options,
                                     VoiceMediaChannel* voice_channel);

  const std::vector<VideoCodec>& codecs() const { return video_codecs_; }
  std::vector<VideoCodec>* mutable_codecs() { return &video_codecs_; }
  const std::vector<RtpHeaderExtension>& rtp_header_extensions() const {
    return rtp_header_extensions_;
  }
  WebRtcVideoEncoderFactory* encoder_factory() const {
    return external_encoder_factory_;
  }

 private:
  std::vector<VideoCodec> GetSupportedCodecs() const;

  webrtc::VoiceEngine* const voice_engine_;
  std::vector<VideoCodec> video_codecs_;
  std::vector<RtpHeaderExtension> rtp_header_extensions_;
  WebRtcCallFactory default_call_factory_;
  WebRtcCallFactory* call_factory_;
  WebRtcVideoDecoderFactory* external_decoder_factory_;
  WebRtcVideoEncoderFactory* external_encoder_factory_;
  std::unique_ptr<WebRtcSimulcastEncoderFactory> simulcast_encoder_factory_;
};

}  // namespace cricket
