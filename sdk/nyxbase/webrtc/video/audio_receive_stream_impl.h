/*
 * Declares the call's side of an incoming audio stream: a parser of its own and a borrowed
 * bandwidth estimator, joined in DeliverRtp.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/base/constructormagic.h"
#include "webrtc/video/audio_receive_stream.h"

namespace webrtc {

class RemoteBitrateEstimator;
class RtpHeaderParser;

namespace internal {

class AudioReceiveStream : public webrtc::AudioReceiveStream {
 public:
  AudioReceiveStream(RemoteBitrateEstimator* remote_bitrate_estimator,
                     const webrtc::AudioReceiveStream::Config& config);
  ~AudioReceiveStream() override;

  webrtc::AudioReceiveStream::Stats GetStats() const override;

  // false when the packet is not RTP.
  bool DeliverRtp(const uint8_t* packet, size_t length);
  const webrtc::AudioReceiveStream::Config& config() const { return config_; }

 private:
  // Not owned; it has to outlive the stream.
  RemoteBitrateEstimator* const remote_bitrate_estimator_;
  // A copy, so config() stays valid after the caller's object is gone, until the stream is
  // deleted.
  const webrtc::AudioReceiveStream::Config config_;
  std::unique_ptr<RtpHeaderParser> rtp_header_parser_;

  RTC_DISALLOW_COPY_AND_ASSIGN(AudioReceiveStream);
};

}  // namespace internal
}  // namespace webrtc
