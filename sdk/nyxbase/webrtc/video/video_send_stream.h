#pragma once

// One outgoing video stream of a call: its configuration, and what the
// media engine does with it (frames in, start, stop, encoder changes,
// statistics).

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/config.h"
#include "webrtc/video_engine/send_statistics_proxy.h"

namespace webrtc {

class EncodedFrameObserver;
class I420FrameCallback;
class VideoEncoder;
class VideoRenderCallback;

namespace internal {
class VideoCaptureInput;
}

class VideoSendStream {
 public:
  typedef VideoSendStreamStats Stats;

  struct Config {
    std::string ToString() const;

    struct EncoderSettings {
      std::string ToString() const;
      std::string payload_name;
      int payload_type = -1;
      // Owned by the media engine.
      VideoEncoder* encoder = nullptr;
    } encoder_settings;

    static const size_t kDefaultMaxPacketSize = 1500 - 40;
    struct Rtp {
      std::string ToString() const;
      // One per simulcast layer.
      std::vector<uint32_t> ssrcs;
      // Bytes of an RTP packet without IP and UDP headers.
      size_t max_packet_size = kDefaultMaxPacketSize;
      std::vector<RtpExtension> extensions;
      struct Nack {
        // Above 0 turns NACK on.
        int rtp_history_ms = 0;
      } nack;
      FecConfig fec;
      struct Rtx {
        std::string ToString() const;
        // One per simulcast layer, or none.
        std::vector<uint32_t> ssrcs;
        int payload_type = -1;
      } rtx;
      std::string c_name;
    } rtp;

    I420FrameCallback* pre_encode_callback = nullptr;
    EncodedFrameObserver* post_encode_callback = nullptr;
    // Local preview; null for none.
    VideoRenderCallback* local_renderer = nullptr;
    int render_delay_ms = 0;
    int target_delay_ms = 0;
    bool suspend_below_min_bitrate = false;
  };

  // Where the media engine delivers captured frames.
  virtual internal::VideoCaptureInput* Input() = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual bool ReconfigureVideoEncoder(const VideoEncoderConfig& config) = 0;
  // Puts the RTP header extensions of |extensions| on the stream's packets
  // from now on, in place of the configured ones; the encoder is kept.
  virtual void SetRtpExtensions(const std::vector<RtpExtension>& extensions) = 0;
  // Replaces the encoded-frame observer and asks for a key frame.
  virtual bool SetPostEncodeCallback(EncodedFrameObserver* observer) = 0;
  virtual VideoEncoderConfig GetEncoderConfig() = 0;
  virtual Stats GetStats() = 0;

 protected:
  virtual ~VideoSendStream() {}
};

}  // namespace webrtc
