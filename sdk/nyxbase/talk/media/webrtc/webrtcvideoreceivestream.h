#pragma once

// One remote video stream of a video channel: owns the decoders of the
// receive codecs, recreates its call stream only when decoders, FEC or
// NACK really change, and hands decoded frames to its renderer with their
// elapsed time.

#include <stdint.h>

#include <vector>

#include "talk/media/base/streamparams.h"
#include "talk/media/base/videomediainfo.h"
#include "talk/media/webrtc/videocodecsettings.h"
#include "talk/media/webrtc/webrtcvideoencoderfactory.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/common_types.h"
#include "webrtc/video/call.h"

namespace cricket {

class VideoRenderer;

class WebRtcVideoReceiveStream : public webrtc::VideoRenderer {
 public:
  WebRtcVideoReceiveStream(webrtc::Call* call,
                           const StreamParams& sp,
                           WebRtcVideoDecoderFactory* external_decoder_factory,
                           bool default_stream,
                           const webrtc::VideoReceiveStream::Config& config,
                           const std::vector<VideoCodecSettings>& recv_codecs);
  ~WebRtcVideoReceiveStream() override;

  const std::vector<uint32_t>& GetSsrcs() const { return ssrcs_; }
  void SetLocalSsrc(uint32_t local_ssrc);
  // Writes NACK and REMB into the configuration; recreates when they
  // changed.
  void SetNackAndRemb(bool nack_enabled, bool remb_enabled);
  void SetRecvCodecs(const std::vector<VideoCodecSettings>& recv_codecs);
  void SetRtpExtensions(const std::vector<webrtc::RtpExtension>& extensions);

  void RenderFrame(const webrtc::VideoFrame& frame,
                   int time_to_render_ms) override;
  bool IsTextureSupported() const { return true; }
  bool IsDefaultStream() const { return default_stream_; }

  void SetRenderer(cricket::VideoRenderer* renderer);
  void SetSize(int width, int height);
  // Survives the recreation of the call stream.
  bool SetPreDecodeCallback(webrtc::EncodedFrameObserver* observer,
                            bool continue_decoding);

  VideoReceiverInfo GetVideoReceiverInfo();

  // For tests.
  webrtc::VideoReceiveStream* call_stream() const { return stream_; }
  const webrtc::VideoReceiveStream::Config& config() const { return config_; }
  int recreations() const { return recreations_; }

 private:
  struct AllocatedDecoder {
    AllocatedDecoder(webrtc::VideoDecoder* d, webrtc::VideoCodecType t,
                     bool ext)
        : decoder(d), external_decoder(nullptr), type(t), external(ext) {}
    webrtc::VideoDecoder* decoder;
    webrtc::VideoDecoder* external_decoder;
    webrtc::VideoCodecType type;
    bool external;
  };

  void RecreateWebRtcStream();
  AllocatedDecoder CreateOrReuseVideoDecoder(
      std::vector<AllocatedDecoder>* old_decoders,
      const VideoCodec& codec);
  void ClearDecoders(std::vector<AllocatedDecoder>* allocated_decoders);
  void DestroyDecoder(const AllocatedDecoder& decoder);

  webrtc::Call* const call_;
  const std::vector<uint32_t> ssrcs_;
  const std::vector<SsrcGroup> ssrc_groups_;
  webrtc::VideoReceiveStream* stream_;
  const bool default_stream_;
  webrtc::VideoReceiveStream::Config config_;
  WebRtcVideoDecoderFactory* const external_decoder_factory_;
  std::vector<AllocatedDecoder> allocated_decoders_;
  webrtc::EncodedFrameObserver* pre_decode_callback_;
  bool continue_decoding_;
  int recreations_;

  rtc::CriticalSection renderer_lock_;
  cricket::VideoRenderer* renderer_;
  int last_width_;
  int last_height_;
  rtc::TimestampWrapAroundHandler timestamp_wraparound_handler_;
  int64_t first_frame_timestamp_;
  int64_t estimated_remote_start_ntp_time_ms_;
};

}  // namespace cricket
