#pragma once

// One local video stream of a video channel: takes raw frames or
// pre-encoded H.264/H.265 frames from its capturer, owns the encoder, turns
// codec, options, frame size and bitrate limits into the encoder
// configuration of its call stream, and reports sender statistics.

#include <stdint.h>

#include <vector>

#include "talk/media/base/codec.h"
#include "talk/media/base/settable.h"
#include "talk/media/base/streamparams.h"
#include "talk/media/base/videocommon.h"
#include "talk/media/base/videomediainfo.h"
#include "talk/media/base/videooptions.h"
#include "talk/media/webrtc/videocodecsettings.h"
#include "talk/media/webrtc/webrtcvideoencoderfactory.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/common_types.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/video/call.h"

namespace webrtc {
class VideoFrame;
class VideoEncoder;
class EncodedImage;
class RTPFragmentationHeader;
struct RtpVideoHeader;
}  // namespace webrtc

namespace cricket {

class VideoCapturer;
class VideoFrame;

class WebRtcVideoSendStream : public sigslot::has_slots<> {
 public:
  // |codec_settings| may be unset: the stream then waits for a codec.
  WebRtcVideoSendStream(webrtc::Call* call,
                        WebRtcVideoEncoderFactory* external_encoder_factory,
                        const VideoOptions& options,
                        int max_bitrate_bps,
                        const Settable<VideoCodecSettings>& codec_settings,
                        const StreamParams& sp,
                        const std::vector<webrtc::RtpExtension>& rtp_extensions);
  ~WebRtcVideoSendStream() override;

  // Call with lock() held.
  void SetCodecAndOptions(const VideoCodecSettings& codec,
                          const VideoOptions& options);
  void SetOptions(const VideoOptions& options);
  void SetRtpExtensions(const std::vector<webrtc::RtpExtension>& extensions);
  void SetMaxBitrate(int max_bitrate_bps);

  void InputFrame(VideoCapturer* capturer, const VideoFrame* frame);
  void InputEncodedFrame(VideoCapturer* capturer,
                         uint8_t payload_type,
                         const webrtc::EncodedImage* encoded_image,
                         const webrtc::RTPFragmentationHeader* fragmentation,
                         const webrtc::RtpVideoHeader* video_header);
  bool SetCapturer(VideoCapturer* capturer);
  bool DisconnectCapturer();
  // A size asked for the stream: the encoder takes it.
  bool SetVideoFormat(const VideoFormat& format);
  // The negotiated codec's size, only the most it may send: the encoder
  // keeps a size the capturer or a frame gave, and waits for one.
  bool SetCodecVideoFormat(const VideoFormat& format);
  void SetMinMaxBitrate(int min_bitrate_bps, int max_bitrate_bps,
                        int start_bitrate_bps, bool apply);
  void SetFrameRate(int frame_rate);
  void MuteStream(bool mute);
  // Forces an encoder reconfiguration for the current size.
  void ReconfigureForCurrentDimensions();

  void Start();
  void Stop();

  VideoSenderInfo GetSenderInfo();
  void AddToBandwidthEstimation(BandwidthEstimationInfo* bwe);
  // Survives the recreation of the call stream.
  bool SetPostEncodeCallback(webrtc::EncodedFrameObserver* observer);
  // Sums of the simulcast streams' target, minimum and maximum bitrates.
  void AddBitrateSums(int* target, int* min, int* max);

  const std::vector<uint32_t>& GetSsrcs() const { return ssrcs_; }
  int payload() const { return payload_; }
  VideoCapturer* capturer() const { return capturer_; }
  rtc::CriticalSection* lock() { return &lock_; }

  // For tests.
  webrtc::VideoSendStream* call_stream() const { return stream_; }
  int recreations() const { return recreations_; }
  // Encoder reconfigurations of the running call stream (size, frame rate,
  // bitrates).
  int reconfigurations() const { return reconfigurations_; }
  webrtc::VideoEncoderConfig encoder_config();
  webrtc::VideoSendStream::Config config();
  bool GetCodecSettings(VideoCodecSettings* settings);
  VideoFormat format();

  static void CreateBlackFrame(webrtc::VideoFrame* video_frame,
                               int width,
                               int height);

 private:
  struct AllocatedEncoder {
    AllocatedEncoder() : encoder(nullptr), external_encoder(nullptr),
                         type(webrtc::kVideoCodecUnknown), external(false) {}
    AllocatedEncoder(webrtc::VideoEncoder* e, webrtc::VideoCodecType t,
                     bool ext)
        : encoder(e), external_encoder(nullptr), type(t), external(ext) {}
    webrtc::VideoEncoder* encoder;
    webrtc::VideoEncoder* external_encoder;
    webrtc::VideoCodecType type;
    bool external;
  };
  struct Dimensions {
    int width = 176;
    int height = 144;
    bool is_screencast = false;
  };
  struct Parameters {
    webrtc::VideoSendStream::Config config;
    VideoOptions options;
    int max_bitrate_bps = -1;
    int min_bitrate_bps = 0;
    Settable<VideoCodecSettings> codec_settings;
    webrtc::VideoEncoderConfig encoder_config;
  };

  std::vector<webrtc::VideoStream> CreateVideoStreams(const VideoCodec& codec,
                                                      size_t num_streams);
  void* ConfigureVideoEncoderSettings(const VideoCodec& codec,
                                      bool is_screencast);
  AllocatedEncoder CreateVideoEncoder(const VideoCodec& codec);
  void DestroyVideoEncoder(AllocatedEncoder* encoder);
  webrtc::VideoEncoderConfig CreateVideoEncoderConfig(
      const Dimensions& dimensions,
      const VideoCodec& codec);
  void SetDimensions(int width, int height, bool is_screencast);
  // A size taken from the capturer, a format or a frame: the first one
  // creates the call stream, later ones reconfigure it.
  void UseKnownSize(int width, int height, bool is_screencast);
  // InputFrame's work on a frame to send, with lock_ held.
  void SendFrameLocked(VideoCapturer* capturer,
                       webrtc::VideoFrame video_frame,
                       int width,
                       int height);
  bool ApplyVideoFormat(const VideoFormat& format, bool size_known);
  void RecreateWebRtcStream();

  const std::vector<uint32_t> ssrcs_;
  const std::vector<SsrcGroup> ssrc_groups_;
  webrtc::Call* const call_;
  WebRtcVideoEncoderFactory* const external_encoder_factory_;

  rtc::CriticalSection lock_;
  webrtc::VideoSendStream* stream_;
  Parameters parameters_;
  webrtc::VideoCodecVP8 vp8_settings_;
  webrtc::VideoCodecVP9 vp9_settings_;
  AllocatedEncoder allocated_encoder_;
  Dimensions last_dimensions_;
  // The codec's size is only the most that was negotiated (up to 3840x2160
  // from a description); an encoder set up at it costs hundreds of
  // milliseconds for nothing. So the call stream waits for a real size.
  bool size_known_ = false;
  // The codec as last handed in, before this stream's own bitrate and frame
  // rate changes went into parameters_.codec_settings.
  Settable<VideoCodecSettings> applied_codec_;
  VideoCapturer* capturer_;
  bool sending_;
  // The call stream has been started: its RTP history may hold packets.
  bool stream_started_;
  // The capturer's newest frame while not sending, and when it came
  // (rtc::Time): sending starts with it instead of waiting for the next.
  webrtc::VideoFrame held_frame_;
  uint32_t held_frame_ms_;
  bool muted_;
  VideoFormat format_;
  int old_adapt_changes_;
  const int payload_;
  webrtc::EncodedFrameObserver* post_encode_callback_;
  int recreations_;
  int reconfigurations_ = 0;
};

}  // namespace cricket
