#pragma once

// One incoming video stream of a call: its configuration and what the
// media engine does with it.

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "webrtc/config.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_defines.h"
#include "webrtc/video_engine/video_receive_stats.h"

namespace webrtc {

class EncodedFrameObserver;
class I420FrameCallback;
class VideoDecoder;
class VideoRenderer;

class VideoReceiveStream {
 public:
  typedef VideoReceiveStats Stats;

  struct Decoder {
    std::string ToString() const;
    // Owned by the media engine.
    VideoDecoder* decoder = nullptr;
    int payload_type = 0;
    std::string payload_name;
    // The decoder renders itself after buffering: its expected delay
    // replaces the configured render delay.
    bool is_renderer = false;
    int expected_delay_ms = 0;
  };

  struct Config {
    std::string ToString() const;

    std::vector<Decoder> decoders;

    struct Rtp {
      std::string ToString() const;
      enum RtcpMode { kRtcpCompound = 0, kRtcpReducedSize = 1 };
      uint32_t remote_ssrc = 0;
      uint32_t local_ssrc = 0;
      RtcpMode rtcp_mode = kRtcpCompound;
      struct RtcpXr {
        bool receiver_reference_time_report = false;
      } rtcp_xr;
      bool remb = false;
      struct Nack {
        int rtp_history_ms = 0;
      } nack;
      FecConfig fec;
      struct Rtx {
        uint32_t ssrc = 0;
        int payload_type = 0;
      };
      // Media payload type to its RTX stream.
      typedef std::map<int, Rtx> RtxMap;
      RtxMap rtx;
      std::vector<RtpExtension> extensions;
    } rtp;

    VideoRenderer* renderer = nullptr;
    int render_delay_ms = 10;
    // Empty: not synchronised with audio.
    std::string sync_group;
    EncodedFrameObserver* pre_decode_callback = nullptr;
    I420FrameCallback* pre_render_callback = nullptr;
    int target_delay_ms = 0;
  };

  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual bool SetPreDecodeCallback(EncodedFrameObserver* observer,
                                    bool continue_decoding) = 0;
  virtual Stats GetStats() const = 0;
  virtual void SetLocalSsrc(uint32_t ssrc) = 0;

 protected:
  virtual ~VideoReceiveStream() {}
};

}  // namespace webrtc
