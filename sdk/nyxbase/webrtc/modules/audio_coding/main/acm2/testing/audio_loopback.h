#pragma once

// An audio call looped back on the simulated clock: tone in, measurements
// out. A sending module feeds the RTP audio sender, whose packets cross a
// loopback link (delay, a per-packet jitter trace, losses) into a receiving
// module that plays 10 ms at a time:
//
//   SimulatedClock clock(0);
//   AudioLoopbackConfig config;
//   config.send_codec = {0, "PCMU", 8000, 160, 1, 64000};
//   AudioLoopback loopback(config, &clock);
//   ASSERT_TRUE(loopback.ok());
//   loopback.RunTone(1000, 8000, 2000);
//   double snr = ToneSnrDb(loopback.output(), ...);

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/common_types.h"
#include "webrtc/modules/audio_coding/main/acm2/audio_coding_module.h"

namespace webrtc {

class RTPSender;
class RtpHeaderParser;
class SimulatedClock;

namespace test {

struct AudioLoopbackConfig {
  CodecInst send_codec = {0, "PCMU", 8000, 160, 1, 64000};
  bool red = false;  // RED through the module and the sender
  // Comfort noise around the speech codec; Opus's own DTX for Opus.
  bool dtx = false;
  int input_rate_hz = 48000;
  int input_channels = 1;
  int playout_rate_hz = 48000;
  int network_delay_ms = 20;
  // Extra delay of packet n: jitter_trace_ms[n % size] (empty: none).
  std::vector<int> jitter_trace_ms;
  // Every |loss_every|-th packet is lost (0: none).
  int loss_every = 0;
};

class AudioLoopback : public Transport {
 public:
  AudioLoopback(const AudioLoopbackConfig& config, SimulatedClock* clock);
  ~AudioLoopback() override;

  // Whether both modules and the sender took their settings.
  bool ok() const { return ok_; }

  // One 10 ms step: |input| (input rate / 100 samples per channel,
  // interleaved) is captured, due packets arrive, 10 ms are played.
  void Step(const int16_t* input);
  // |ms| of a sine (amplitude 0: silence), continuing the phase. With
  // |tremolo_hz| the amplitude swings between 10% and 100% at that rate, so
  // that a voice activity detector hears speech rather than a steady noise.
  void RunTone(double frequency_hz, double amplitude, int ms,
               double tremolo_hz = 0);

  // Channel 0 of everything played, at the playout rate.
  const std::vector<int16_t>& output() const { return output_; }
  // The receiver's statistics, read once a second.
  const std::vector<AudioNetworkStatistics>& stats() const { return stats_; }
  int packets_sent() const { return packets_sent_; }
  int packets_lost() const { return packets_lost_; }
  // Payloads handed to the sender, by frame type (empty, speech, CN).
  int frames_of_type(FrameType type) const { return frame_counts_[type]; }
  // Every payload handed to the sender, in order.
  struct SentFrame {
    FrameType type;
    uint32_t timestamp;
    std::vector<uint8_t> payload;
  };
  const std::vector<SentFrame>& sent_frames() const { return sent_frames_; }
  int64_t elapsed_ms() const { return steps_ * 10; }

  AudioCodingModule* sender() { return send_acm_.get(); }
  AudioCodingModule* receiver() { return receive_acm_.get(); }

  // Transport of the RTP sender: the loopback link.
  int SendPacket(int channel, const void* data, size_t len) override;
  int SendRTCPPacket(int channel, const void* data, size_t len) override;

 private:
  class SenderTap;
  struct InFlight {
    int64_t arrival_ms;
    std::vector<uint8_t> packet;
  };

  void DeliverDuePackets();

  const AudioLoopbackConfig config_;
  SimulatedClock* const clock_;
  bool ok_ = false;
  std::unique_ptr<AudioCodingModule> send_acm_;
  std::unique_ptr<AudioCodingModule> receive_acm_;
  std::unique_ptr<RTPSender> rtp_sender_;
  std::unique_ptr<SenderTap> tap_;
  std::unique_ptr<RtpHeaderParser> parser_;
  std::vector<InFlight> in_flight_;
  std::vector<int16_t> output_;
  std::vector<AudioNetworkStatistics> stats_;
  int packets_sent_ = 0;
  int packets_lost_ = 0;
  int frame_counts_[3] = {0, 0, 0};
  std::vector<SentFrame> sent_frames_;
  int64_t steps_ = 0;
  uint32_t input_timestamp_ = 0;
  double phase_ = 0;
  double tremolo_phase_ = 0;
};

// Signal-to-noise ratio of a sine of |frequency_hz| in s[from, to): each
// 20 ms window is fitted with the sine of its best amplitude and phase (the
// jitter buffer's time stretching moves the phase), and the fitted energy is
// set against what is left over.
double ToneSnrDb(const std::vector<int16_t>& s, size_t from, size_t to,
                 int rate_hz, double frequency_hz);
// The amplitude of the sine of |frequency_hz| that best fits s[from, from +
// length) (least squares over amplitude and phase).
double FittedToneAmplitude(const std::vector<int16_t>& s, size_t from,
                           size_t length, int rate_hz, double frequency_hz);
// The first sample at or after |from| whose magnitude reaches |level|, or
// -1.
long FirstSampleAbove(const std::vector<int16_t>& s, size_t from, int level);

}  // namespace test
}  // namespace webrtc
