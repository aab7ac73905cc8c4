#pragma once

#include <stdint.h>

#include <memory>

#include "webrtc/base/constructormagic.h"
#include "webrtc/modules/video_render/video_render_defines.h"
#include "webrtc/video/call.h"
#include "webrtc/video/encoded_frame_callback_adapter.h"
#include "webrtc/video/transport_adapter.h"
#include "webrtc/video/video_receive_stream.h"
#include "webrtc/video_engine/i420_frame_callback.h"

namespace webrtc {

class ChannelGroup;
class Clock;
class IncomingVideoStream;
class ReceiveStatisticsCollector;
class ViEChannel;
class VoiceEngine;

namespace internal {

class VideoReceiveStream : public webrtc::VideoReceiveStream,
                           public I420FrameCallback,
                           public VideoRenderCallback {
 public:
  VideoReceiveStream(int num_cpu_cores, int base_channel_id,
                     ChannelGroup* channel_group, int channel_id,
                     const webrtc::VideoReceiveStream::Config& config,
                     newapi::Transport* transport, VoiceEngine* voice_engine,
                     Clock* clock = nullptr);
  ~VideoReceiveStream() override;

  void Start() override;
  void Stop() override;
  // Receives as Start does but runs neither the decoding nor the render
  // thread: the caller steps the channel's coding module and the incoming
  // video stream itself (simulations on simulated time). Stop ends it.
  void StartStepped();
  bool SetPreDecodeCallback(EncodedFrameObserver* observer,
                            bool continue_decoding) override;
  Stats GetStats() const override;
  void SetLocalSsrc(uint32_t ssrc) override;

  // Decoded frames from the video channel.
  void FrameCallback(VideoFrame* video_frame) override;
  // Frames due for rendering from the incoming video stream.
  int32_t RenderFrame(const uint32_t stream_id,
                      const VideoFrame& video_frame) override;

  // Used by the call.
  bool DeliverRtcp(const uint8_t* packet, size_t length);
  bool DeliverRtp(const uint8_t* packet, size_t length);
  void SignalNetworkState(NetworkState state);
  void SetSyncChannel(VoiceEngine* voice_engine, int audio_channel_id);
  const webrtc::VideoReceiveStream::Config& config() const { return config_; }
  // The voice channel the stream keeps lip sync with; -1 none.
  int sync_audio_channel_id() const { return sync_audio_channel_id_; }

  // The receive codec record made from a decoder entry.
  static VideoCodecSettings CreateDecoderVideoCodec(
      const webrtc::VideoReceiveStream::Decoder& decoder);
  ViEChannel* vie_channel() const { return vie_channel_; }
  IncomingVideoStream* incoming_video_stream() const {
    return incoming_video_stream_.get();
  }
  int channel_id() const { return channel_id_; }

 private:
  RtcpMode ConfiguredRtcpMode() const;

  TransportAdapter transport_adapter_;
  EncodedFrameCallbackAdapter encoded_frame_proxy_;
  webrtc::VideoReceiveStream::Config config_;
  Clock* const clock_;

  ChannelGroup* const channel_group_;
  const int channel_id_;
  ViEChannel* vie_channel_;
  std::unique_ptr<IncomingVideoStream> incoming_video_stream_;
  std::unique_ptr<ReceiveStatisticsCollector> stats_proxy_;
  int sync_audio_channel_id_;

  RTC_DISALLOW_COPY_AND_ASSIGN(VideoReceiveStream);
};

}  // namespace internal
}  // namespace webrtc
