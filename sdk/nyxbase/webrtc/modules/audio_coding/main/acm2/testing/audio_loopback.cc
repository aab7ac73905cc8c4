/*
 * Runs a sending and a receiving audio module against each other in simulated time and measures
 * the sound that comes out. Step feeds 10 ms to the sender, whose payloads pass through SenderTap
 * to the RTP sender and come back as packets in SendPacket. There they are dropped or queued in
 * in_flight_ with an arrival time, until DeliverDuePackets hands them to the receiver. Played
 * samples collect in output_, and the clock moves on at the end of the step. The free functions at
 * the end work on such samples by fitting a sine or searching for a level.
 */
#include "webrtc/modules/audio_coding/main/acm2/testing/audio_loopback.h"

#include <math.h>
#include <string.h>
#include <strings.h>

#include <algorithm>

#include "webrtc/modules/audio_coding/main/acm2/acm_codec_database.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace test {

// Hands the sending module's payloads to the RTP sender and counts them.
class AudioLoopback::SenderTap : public AudioPacketizationCallback {
 public:
  SenderTap(AudioLoopback* loopback) : loopback_(loopback) {}
  int32_t SendData(FrameType frame_type, uint8_t payload_type,
                   uint32_t timestamp, const uint8_t* payload_data,
                   size_t payload_len_bytes,
                   const RTPFragmentationHeader* fragmentation) override {
    // The type is used directly as an index into three counters, so it must be 0 to 2. Counting
    // and recording come before sending, so a payload the RTP sender refuses is still included.
    ++loopback_->frame_counts_[frame_type];
    loopback_->sent_frames_.push_back(SentFrame{
        frame_type, timestamp,
        std::vector<uint8_t>(payload_data, payload_data + payload_len_bytes)});
    return loopback_->rtp_sender_->SendOutgoingData(
        frame_type, static_cast<int8_t>(payload_type), timestamp,
        loopback_->clock_->TimeInMilliseconds(), payload_data,
        payload_len_bytes, fragmentation);
  }

 private:
  AudioLoopback* const loopback_;
};

AudioLoopback::AudioLoopback(const AudioLoopbackConfig& config,
                             SimulatedClock* clock)
    : config_(config), clock_(clock) {
  send_acm_.reset(AudioCodingModule::Create(1, clock));
  AudioCodingModule::Config receive_config;
  receive_config.id = 2;
  receive_config.clock = clock;
  receive_config.neteq_config.sample_rate_hz = 16000;
  receive_config.neteq_config.max_packets_in_buffer = 100;
  receive_config.neteq_config.max_delay_ms = 3000;
  receive_config.neteq_config.background_noise_mode = kBackgroundNoiseFade;
  receive_acm_.reset(AudioCodingModule::Create(receive_config));
  // Passing this as the transport is what routes outgoing packets into SendPacket.
  rtp_sender_.reset(new RTPSender(1, true, clock, this, nullptr, nullptr,
                                  nullptr, nullptr, nullptr));
  parser_.reset(RtpHeaderParser::Create());
  tap_.reset(new SenderTap(this));

  const CodecInst& codec = config.send_codec;
  rtp_sender_->SetSSRC(0x10AD);
  rtp_sender_->SetSequenceNumber(1000);
  rtp_sender_->SetStartTimestamp(0, true);
  rtp_sender_->SetSendingStatus(true);
  rtp_sender_->SetSendingMediaStatus(true);
  bool ok = rtp_sender_->RegisterSendPayload(codec.plname,
                                         static_cast<int8_t>(codec.pltype),
                                         codec.plfreq, codec.channels,
                                         codec.rate) == 0;
  // Comfort noise of every rate the stack may send.
  for (int row = 0; row < acm2::ACMCodecDB::kNumCodecs; ++row) {
    if (acm2::ACMCodecDB::IsNamed(row, "CN")) {
      CodecInst cn;
      acm2::ACMCodecDB::Codec(row, &cn);
      // The &= operator does not short-circuit, so the remaining setup calls still run after a
      // failure and ok() reports the combined outcome.
      ok &= rtp_sender_->RegisterSendPayload("CN", static_cast<int8_t>(cn.pltype),
                                         cn.plfreq, 1, 0) == 0;
    }
  }
  ok &= send_acm_->RegisterTransportCallback(tap_.get()) == 0;
  ok &= send_acm_->RegisterSendCodec(codec) == 0;
  ok &= receive_acm_->RegisterReceiveCodec(codec) == 0;
  if (config.red) {
    ok &= rtp_sender_->SetRed(127) == 0;
    ok &= send_acm_->SetREDStatus(true) == 0;
  }
  if (config.dtx) {
    // Matches the first four letters in either case. Opus uses its own DTX, while other codecs get
    // it together with voice activity detection.
    if (strncasecmp(codec.plname, "opus", 4) == 0)
      ok &= send_acm_->EnableOpusDtx() == 0;
    else
      ok &= send_acm_->SetVAD(true, true, VADNormal) == 0;
  }
  ok_ = ok;
}

AudioLoopback::~AudioLoopback() {}

int AudioLoopback::SendPacket(int, const void* data, size_t len) {
  // Lost packets are counted too, so they also use up their place in the jitter trace.
  const int index = packets_sent_++;
  // With loss_every 5, indexes 4, 9 and 14 are lost; with 1, everything is. The first test keeps 0
  // out of the modulo.
  if (config_.loss_every > 0 && index % config_.loss_every ==
                                    config_.loss_every - 1) {
    ++packets_lost_;
    // Reports success, so the sender cannot tell that the packet was lost.
    return static_cast<int>(len);
  }
  int64_t delay = config_.network_delay_ms;
  if (!config_.jitter_trace_ms.empty())
    delay += config_.jitter_trace_ms[index % config_.jitter_trace_ms.size()];
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // Arrival is an absolute time, so jitter can reorder packets: one sent at 0 with 50 ms delay
  // arrives after one sent at 20 with 20 ms.
  in_flight_.push_back(InFlight{clock_->TimeInMilliseconds() + delay,
                                std::vector<uint8_t>(bytes, bytes + len)});
  return static_cast<int>(len);
}

int AudioLoopback::SendRTCPPacket(int, const void*, size_t len) {
  return static_cast<int>(len);
}

void AudioLoopback::DeliverDuePackets() {
  const int64_t now = clock_->TimeInMilliseconds();
  // In arrival order; equal arrival times keep their sending order.
  std::stable_sort(in_flight_.begin(), in_flight_.end(),
                   [](const InFlight& a, const InFlight& b) {
                     return a.arrival_ms < b.arrival_ms;
                   });
  // Counts the due packets at the front of the sorted queue. Those skipped with continue are
  // counted as well, so the erase below removes them instead of trying them again.
  size_t delivered = 0;
  for (; delivered < in_flight_.size() &&
         in_flight_[delivered].arrival_ms <= now;
       ++delivered) {
    const std::vector<uint8_t>& p = in_flight_[delivered].packet;
    WebRtcRTPHeader rtp;
    memset(&rtp.type, 0, sizeof(rtp.type));
    rtp.frameType = kAudioFrameSpeech;
    if (!parser_->Parse(p.data(), p.size(), &rtp.header))
      continue;
    const size_t header = static_cast<size_t>(rtp.header.headerLength);
    const size_t padding = static_cast<size_t>(rtp.header.paddingLength);
    // Keeps the unsigned payload length below from wrapping around when the header claims more
    // padding than the packet holds.
    if (header + padding > p.size())
      continue;
    rtp.type.Audio.channel = static_cast<uint8_t>(config_.send_codec.channels);
    receive_acm_->IncomingPacket(p.data() + header, p.size() - header - padding,
                                 rtp);
  }
  in_flight_.erase(in_flight_.begin(), in_flight_.begin() + delivered);
}

void AudioLoopback::Step(const int16_t* input) {
  AudioFrame frame;
  frame.sample_rate_hz_ = config_.input_rate_hz;
  frame.num_channels_ = config_.input_channels;
  frame.samples_per_channel_ = static_cast<size_t>(config_.input_rate_hz / 100);
  frame.timestamp_ = input_timestamp_;
  // The caller must supply a full 10 ms for all channels, 960 values for 48 kHz stereo, and that
  // amount must fit the frame's buffer.
  memcpy(frame.data_, input,
         frame.samples_per_channel_ * frame.num_channels_ * sizeof(int16_t));
  send_acm_->Add10MsData(frame);
  // Advances by samples per channel, not by interleaved values: 480 per step at 48 kHz.
  input_timestamp_ += static_cast<uint32_t>(frame.samples_per_channel_);

  // Runs after capture and before playout at the same clock time, so a packet queued with no delay
  // can still be heard in this step.
  DeliverDuePackets();
  AudioFrame out;
  if (receive_acm_->PlayoutData10Ms(config_.playout_rate_hz, &out) == 0) {
    for (size_t i = 0; i < out.samples_per_channel_; ++i)
      output_.push_back(out.data_[i * out.num_channels_]);
  } else {
    // Silence of the same length fills in for failed playout, so that positions in output_ keep
    // matching elapsed time.
    output_.insert(output_.end(),
                   static_cast<size_t>(config_.playout_rate_hz / 100), 0);
  }
  clock_->AdvanceTimeMilliseconds(10);
  ++steps_;
  // A hundred steps of 10 ms make one second.
  if (steps_ % 100 == 0) {
    AudioNetworkStatistics s;
    receive_acm_->GetNetworkStatistics(&s);
    stats_.push_back(s);
  }
}

void AudioLoopback::RunTone(double frequency_hz, double amplitude, int ms,
                            double tremolo_hz) {
  const size_t frames = static_cast<size_t>(config_.input_rate_hz / 100);
  std::vector<int16_t> block(frames * config_.input_channels);
  const double step = 2 * M_PI * frequency_hz / config_.input_rate_hz;
  const double tremolo_step = 2 * M_PI * tremolo_hz / config_.input_rate_hz;
  // Works in whole blocks, so 25 ms produces three of them, 30 ms in total.
  for (int t = 0; t < ms; t += 10) {
    for (size_t i = 0; i < frames; ++i) {
      const double gain =
          tremolo_hz > 0 ? 0.55 + 0.45 * sin(tremolo_phase_) : 1.0;
      // The amplitude must stay within the 16-bit range, as nothing clips the value before the
      // cast.
      const int16_t v =
          static_cast<int16_t>(lround(amplitude * gain * sin(phase_)));
      // Wrapping at a full turn keeps the phase small, so precision does not fade on long runs.
      phase_ = fmod(phase_ + step, 2 * M_PI);
      tremolo_phase_ = fmod(tremolo_phase_ + tremolo_step, 2 * M_PI);
      for (int c = 0; c < config_.input_channels; ++c)
        block[i * config_.input_channels + c] = v;
    }
    Step(block.data());
  }
}

namespace {

// Least squares for a sin(w i) + b cos(w i) over x[0, n); false when the
// window is too short to tell the two apart.
bool FitSine(const int16_t* x, size_t n, double w, double* a, double* b) {
  // Sums for the two normal equations, which are then solved for a and b through their
  // determinant.
  double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
  for (size_t i = 0; i < n; ++i) {
    const double sn = sin(w * i), cs = cos(w * i);
    ss += sn * sn;
    cc += cs * cs;
    sc += sn * cs;
    xs += x[i] * sn;
    xc += x[i] * cs;
  }
  // A single sample gives 0 here, because sin(0) is 0 and so are ss and sc.
  const double det = ss * cc - sc * sc;
  *a = *b = 0;
  if (det == 0)
    return false;
  *a = (xs * cc - xc * sc) / det;
  *b = (xc * ss - xs * sc) / det;
  return true;
}

}  // namespace

double ToneSnrDb(const std::vector<int16_t>& s, size_t from, size_t to,
                 int rate_hz, double frequency_hz) {
  to = std::min(to, s.size());
  const size_t window = static_cast<size_t>(rate_hz / 50);
  const double w = 2 * M_PI * frequency_hz / rate_hz;
  double fitted = 0, residual = 0;
  // A remainder shorter than a window is left out. At 48 kHz a window is 960 samples, so 2000
  // samples give two.
  for (size_t start = from; start + window <= to; start += window) {
    double a, b;
    if (!FitSine(&s[start], window, w, &a, &b))
      continue;
    for (size_t i = 0; i < window; ++i) {
      const double model = a * sin(w * i) + b * cos(w * i);
      const double d = s[start + i] - model;
      fitted += model * model;
      residual += d * d;
    }
  }
  // No whole window, or nothing of the tone in them, yields -100 dB rather than the logarithm of
  // 0.
  if (fitted == 0)
    return -100;
  // A perfect fit is reported as 200 dB to avoid dividing by zero. A fitted energy 1000 times the
  // residual gives 30 dB.
  return residual == 0 ? 200 : 10 * log10(fitted / residual);
}

double FittedToneAmplitude(const std::vector<int16_t>& s, size_t from,
                           size_t length, int rate_hz, double frequency_hz) {
  // Also keeps s.size() - from below from wrapping around.
  if (from >= s.size())
    return 0;
  double a, b;
  // The result can be ignored, since a failed fit leaves a and b at 0 and the amplitude becomes 0.
  FitSine(&s[from], std::min(length, s.size() - from),
          2 * M_PI * frequency_hz / rate_hz, &a, &b);
  // A sine part of 3 and a cosine part of 4 combine to one sine of amplitude 5.
  return hypot(a, b);
}

long FirstSampleAbove(const std::vector<int16_t>& s, size_t from, int level) {
  for (size_t i = from; i < s.size(); ++i) {
    // The sample is widened to int first, so -32768 has the magnitude 32768 without overflow.
    if (abs(s[i]) >= level)
      return static_cast<long>(i);
  }
  return -1;
}

}  // namespace test
}  // namespace webrtc
