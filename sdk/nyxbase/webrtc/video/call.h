#pragma once

// The call of one peer connection: creates, wires and destroys its video
// send and receive streams and its audio receive streams, routes received
// packets to them by SSRC, pairs audio and video for lip sync and holds the
// bitrate limits and network state shared by all of them.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/video/audio_receive_stream.h"
#include "webrtc/video/call_transport.h"
#include "webrtc/video/frame_callbacks.h"
#include "webrtc/video/video_receive_stream.h"
#include "webrtc/video/video_send_stream.h"

namespace webrtc {

class AudioSendStream;
class Clock;
class ProcessThread;
class VoiceEngine;

enum class DeliveryMediaType { kAny = 0, kAudio = 1, kVideo = 2 };

enum NetworkState { kNetworkUp = 0, kNetworkDown = 1 };

class PacketReceiver {
 public:
  enum DeliveryStatus {
    kDeliveryOk = 0,
    kDeliveryUnknownSsrc = 1,
    kDeliveryPacketError = 2,
  };

  virtual DeliveryStatus DeliverPacket(DeliveryMediaType media_type,
                                       const uint8_t* packet,
                                       size_t length) = 0;

 protected:
  virtual ~PacketReceiver() {}
};

class Call {
 public:
  struct BitrateConfig {
    int min_bitrate_bps = 0;
    // 0 or below: keep the current start rate.
    int start_bitrate_bps = -1;
    // -1: no maximum.
    int max_bitrate_bps = -1;
  };

  struct Config {
    newapi::Transport* send_transport = nullptr;
    // Null: no audio/video synchronisation.
    VoiceEngine* voice_engine = nullptr;
    LoadObserver* overuse_callback = nullptr;
    BitrateConfig bitrate_config;
  };

  struct Stats {
    int send_bandwidth_bps = 0;
    int recv_bandwidth_bps = 0;
    int64_t pacer_delay_ms = 0;
    int64_t rtt_ms = -1;
  };

  static Call* Create(const Call::Config& config);
  // A call whose modules, pacer and estimators run on |clock| and whose
  // periodic work runs on the given process threads instead of its own
  // (both may be one test stepper; not owned). For simulations and tests.
  static Call* Create(const Call::Config& config, Clock* clock,
                      ProcessThread* module_process_thread,
                      ProcessThread* pacer_thread);

  // Audio is sent by the voice engine itself: no stream.
  virtual AudioSendStream* CreateAudioSendStream() = 0;
  virtual void DestroyAudioSendStream(AudioSendStream* send_stream) = 0;

  virtual AudioReceiveStream* CreateAudioReceiveStream(
      const AudioReceiveStream::Config& config) = 0;
  virtual void DestroyAudioReceiveStream(
      AudioReceiveStream* receive_stream) = 0;

  virtual VideoSendStream* CreateVideoSendStream(
      const VideoSendStream::Config& config,
      const VideoEncoderConfig& encoder_config) = 0;
  virtual void DestroyVideoSendStream(VideoSendStream* send_stream) = 0;

  virtual VideoReceiveStream* CreateVideoReceiveStream(
      const VideoReceiveStream::Config& config) = 0;
  virtual void DestroyVideoReceiveStream(
      VideoReceiveStream* receive_stream) = 0;

  virtual PacketReceiver* Receiver() = 0;
  virtual Stats GetStats() const = 0;

  // Limits of one send SSRC's estimate, applied as given.
  virtual void SetBitrateConfig(uint32_t ssrc,
                                const BitrateConfig& bitrate_config) = 0;
  // Call-wide limits, applied only when they changed.
  virtual void SetBitrateConfig(const BitrateConfig& bitrate_config) = 0;
  virtual void SetPacerBitrate(int target_bitrate_bps, int min_bitrate_bps,
                               int max_bitrate_bps) = 0;
  virtual void SignalNetworkState(NetworkState state) = 0;

  virtual ~Call() {}
};

}  // namespace webrtc
