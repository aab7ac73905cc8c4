#include "webrtc/modules/audio_coding/codecs/isac/isac_codec.h"

#include <math.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/codecs/isac/crc.h"

namespace webrtc {
namespace isac {
namespace {

std::vector<int16_t> Tone(int rate, double hz, double amplitude, int samples) {
  std::vector<int16_t> x(samples);
  for (int n = 0; n < samples; ++n)
    x[n] = static_cast<int16_t>(amplitude * sin(2 * M_PI * hz * n / rate));
  return x;
}

// Least-squares fit of a tone of known frequency: its power against the
// power of what is left.
double ToneSnrDb(const std::vector<int16_t>& y, size_t from, int rate, double hz,
                 double* amplitude) {
  double cc = 0, ss = 0, cs = 0, yc = 0, ys = 0;
  for (size_t n = from; n < y.size(); ++n) {
    const double c = cos(2 * M_PI * hz * n / rate), s = sin(2 * M_PI * hz * n / rate);
    cc += c * c;
    ss += s * s;
    cs += c * s;
    yc += y[n] * c;
    ys += y[n] * s;
  }
  const double det = cc * ss - cs * cs;
  const double a = (yc * ss - ys * cs) / det, b = (ys * cc - yc * cs) / det;
  double signal = 0, noise = 0;
  for (size_t n = from; n < y.size(); ++n) {
    const double fit = a * cos(2 * M_PI * hz * n / rate) + b * sin(2 * M_PI * hz * n / rate);
    signal += fit * fit;
    noise += (y[n] - fit) * (y[n] - fit);
  }
  *amplitude = sqrt(a * a + b * b);
  return 10 * log10(signal / (noise + 1e-9));
}

struct CodecRun {
  std::vector<int16_t> out;
  int packets = 0;
  int bytes = 0;
  int max_packet = 0;
};

CodecRun EncodeDecode(int rate, int mode, int bit_rate, int frame_ms, const std::vector<int16_t>& in) {
  CodecRun run;
  IsacInstance* inst = nullptr;
  EXPECT_EQ(0, IsacFloat::Create(&inst));
  EXPECT_EQ(0, IsacFloat::SetEncSampRate(inst, rate));
  EXPECT_EQ(0, IsacFloat::EncoderInit(inst, mode));
  if (mode == 1)
    EXPECT_EQ(0, IsacFloat::Control(inst, bit_rate, frame_ms));
  else
    EXPECT_EQ(0, IsacFloat::ControlBwe(inst, bit_rate, frame_ms, false));
  EXPECT_EQ(0, IsacFloat::SetDecSampRate(inst, rate == 16000 ? 16000 : 32000));
  EXPECT_EQ(0, IsacFloat::DecoderInit(inst));
  const int block = rate / 100;
  uint8_t packet[600];
  int16_t decoded[1920];
  for (size_t b = 0; b + block <= in.size(); b += block) {
    const int r = IsacFloat::Encode(inst, in.data() + b, packet);
    EXPECT_GE(r, 0) << IsacFloat::LastError(inst);
    if (r <= 0)
      continue;
    ++run.packets;
    run.bytes += r;
    if (r > run.max_packet)
      run.max_packet = r;
    int16_t type;
    const int d = IsacFloat::Decode(inst, packet, r, decoded, &type);
    EXPECT_GT(d, 0) << IsacFloat::LastError(inst);
    if (d > 0)
      run.out.insert(run.out.end(), decoded, decoded + d);
  }
  IsacFloat::Free(inst);
  return run;
}

// Harmonics of a gliding pitch under a moving formant-like envelope, with
// syllable-rate amplitude changes and pauses.
std::vector<int16_t> SpeechLike(int rate, int samples) {
  std::vector<int16_t> x(samples);
  double phase = 0;
  uint32_t seed = 12345;
  for (int n = 0; n < samples; ++n) {
    const double t = static_cast<double>(n) / rate;
    const double f0 = 120 + 40 * sin(2 * M_PI * 0.7 * t);
    phase += 2 * M_PI * f0 / rate;
    const double formant = 700 + 500 * sin(2 * M_PI * 0.3 * t);
    double v = 0;
    for (int h = 1; h * f0 < 0.45 * rate && h < 40; ++h) {
      const double d = (h * f0 - formant) / 600;
      v += exp(-d * d) * sin(h * phase) + 0.1 * sin(h * phase) / h;
    }
    seed = seed * 1103515245u + 12345u;
    v += 0.05 * ((seed >> 16) / 32768.0 - 1.0);
    const double syllable = 0.5 + 0.5 * sin(2 * M_PI * 3 * t);
    // The harmonics' sum peaks past full scale now and then: it clips, as a
    // converter would, rather than reaching a cast out of range.
    x[n] = static_cast<int16_t>(
        std::min(32767.0, std::max(-32768.0, 4000 * syllable * v)));
  }
  return x;
}

std::vector<int16_t> Noise(int samples, double amplitude) {
  std::vector<int16_t> x(samples);
  uint32_t seed = 99;
  for (int n = 0; n < samples; ++n) {
    seed = seed * 1664525u + 1013904223u;
    x[n] = static_cast<int16_t>(amplitude * ((seed >> 8) / 8388608.0 - 1.0));
  }
  return x;
}

double RmsDb(const std::vector<int16_t>& x, size_t from, size_t to) {
  double e = 0;
  for (size_t n = from; n < to; ++n)
    e += static_cast<double>(x[n]) * x[n];
  return 10 * log10(e / (to - from) + 1e-9);
}

// Tones through every rate, mode and frame size: the tone comes back at its
// level with the stated SNR. The upper band (8 to 16 kHz) has a coarser
// model and far fewer bits, hence its lower bar.
TEST(IsacCodecTest, TonesComeBackAtLevelAndSnr) {
  struct Case {
    int rate, mode, bit_rate, frame_ms;
    double hz, min_snr_db;
  };
  const Case cases[] = {
      {16000, 1, 32000, 30, 440, 15},  {16000, 1, 32000, 30, 1000, 15},
      {16000, 1, 32000, 30, 3000, 15}, {16000, 1, 32000, 30, 6000, 12},
      {16000, 1, 16000, 60, 1000, 14}, {16000, 1, 10000, 60, 440, 12},
      {16000, 0, 32000, 30, 1000, 15}, {16000, 0, 20000, 60, 1000, 14},
      {32000, 1, 56000, 30, 1000, 14}, {32000, 1, 56000, 30, 10000, 5},
      {32000, 1, 56000, 30, 14000, 5}, {32000, 1, 44000, 30, 10000, 5},
      {32000, 1, 30000, 30, 1000, 14}, {48000, 1, 56000, 30, 1000, 13},
      {48000, 1, 56000, 30, 10000, 5}, {32000, 0, 56000, 30, 1000, 14},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "case " << i);
    const std::vector<int16_t> in = Tone(c.rate, c.hz, 8000, c.rate * 3);
    const CodecRun run = EncodeDecode(c.rate, c.mode, c.bit_rate, c.frame_ms, in);
    const int out_rate = c.rate == 16000 ? 16000 : 32000;
    ASSERT_EQ(static_cast<size_t>(out_rate * 3), run.out.size());
    double amplitude = 0;
    const double snr = ToneSnrDb(run.out, run.out.size() / 3, out_rate, c.hz, &amplitude);
    EXPECT_GT(snr, c.min_snr_db);
    EXPECT_GT(amplitude, 8000 * 0.63);  // -4 dB
    EXPECT_LT(amplitude, 8000 * 1.26);  // +2 dB
  }
}

// Speech-like audio and white noise keep their level within 3 dB, segment
// by segment, with adaptive and fixed rates.
TEST(IsacCodecTest, SpeechLikeAndNoiseKeepTheirLevel) {
  struct Case {
    int rate, mode, bit_rate;
    bool noise;
  };
  const Case cases[] = {{16000, 1, 32000, false}, {16000, 0, 32000, false},
                        {16000, 1, 20000, false}, {32000, 1, 56000, false},
                        {32000, 0, 56000, false}, {48000, 1, 48000, false},
                        {16000, 1, 32000, true},  {32000, 1, 56000, true},
                        {48000, 0, 56000, true}};
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "case " << i);
    const std::vector<int16_t> in =
        c.noise ? Noise(c.rate * 36 / 10, 6000) : SpeechLike(c.rate, c.rate * 36 / 10);
    const CodecRun run = EncodeDecode(c.rate, c.mode, c.bit_rate, 30, in);
    const int out_rate = c.rate == 16000 ? 16000 : 32000;
    ASSERT_EQ(static_cast<size_t>(out_rate * 36 / 10), run.out.size());
    // Compare half-second segments after the first; the output lags the
    // input by a few ms, which does not matter at this length.
    for (int s = 1; s < 7; ++s) {
      const double in_db = RmsDb(in, s * c.rate / 2, (s + 1) * c.rate / 2);
      const double out_db = RmsDb(run.out, s * out_rate / 2, (s + 1) * out_rate / 2);
      EXPECT_NEAR(in_db, out_db, 3.0) << "segment " << s;
    }
    // No packet passes the instance's payload cap.
    EXPECT_LE(run.max_packet, c.rate == 16000 ? 400 : 600);
  }
}

struct InstanceDeleter {
  void operator()(IsacInstance* inst) const { IsacFloat::Free(inst); }
};
typedef std::unique_ptr<IsacInstance, InstanceDeleter> Instance;

Instance Make(int enc_rate, int mode, int bit_rate, int frame_ms, int dec_rate) {
  IsacInstance* inst = nullptr;
  EXPECT_EQ(0, IsacFloat::Create(&inst));
  EXPECT_EQ(0, IsacFloat::SetEncSampRate(inst, enc_rate));
  EXPECT_EQ(0, IsacFloat::EncoderInit(inst, mode));
  if (mode == 1)
    EXPECT_EQ(0, IsacFloat::Control(inst, bit_rate, frame_ms));
  else
    EXPECT_EQ(0, IsacFloat::ControlBwe(inst, bit_rate, frame_ms, false));
  EXPECT_EQ(0, IsacFloat::SetDecSampRate(inst, dec_rate));
  EXPECT_EQ(0, IsacFloat::DecoderInit(inst));
  return Instance(inst);
}

// Encodes |blocks| 10 ms blocks of |signal| (cycled), answering each
// packet.
std::vector<std::vector<uint8_t>> Packets(IsacInstance* inst, const std::vector<int16_t>& signal,
                                          int blocks) {
  const int block = IsacFloat::InputSampleRate(inst) / 100;
  std::vector<std::vector<uint8_t>> packets;
  uint8_t out[700];
  for (int b = 0; b < blocks; ++b) {
    const size_t at = (static_cast<size_t>(b) * block) % (signal.size() - block + 1);
    const int r = IsacFloat::Encode(inst, signal.data() + at, out);
    EXPECT_GE(r, 0);
    if (r > 0)
      packets.emplace_back(out, out + r);
  }
  return packets;
}

TEST(IsacCodecTest, SettingsAnswerTheirErrorCodes) {
  IsacInstance* raw = nullptr;
  ASSERT_EQ(-1, IsacFloat::Create(nullptr));
  ASSERT_EQ(0, IsacFloat::Create(&raw));
  Instance inst(raw);
  EXPECT_EQ(0, IsacFloat::LastError(raw));
  int16_t out[1920];
  int16_t type;
  const uint8_t payload[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  uint8_t packet[700];
  const int16_t audio[480] = {0};
  struct Step {
    int result, code;
  };
  // Before any init.
  const Step before[] = {
      {IsacFloat::ControlBwe(raw, 32000, 30, false), 6410},
      {IsacFloat::SetMaxPayloadSize(raw, 200), 6410},
      {IsacFloat::SetMaxRate(raw, 32000), 6410},
      {IsacFloat::Encode(raw, audio, packet), 6410},
      {IsacFloat::Decode(raw, payload, 12, out, &type), 6610},
      {IsacFloat::UpdateBandwidthEstimate(raw, payload, 12, 0, 0, 0), 6610},
      {IsacFloat::EncoderInit(raw, 2), 6420},
      {IsacFloat::SetEncSampRate(raw, 8000), 6050},
      {IsacFloat::SetDecSampRate(raw, 48000), 6050},
  };
  for (size_t i = 0; i < sizeof(before) / sizeof(before[0]); ++i) {
    EXPECT_EQ(-1, before[i].result) << i;
  }
  // Each failing call leaves its own code; replay them one at a time.
  EXPECT_EQ(-1, IsacFloat::ControlBwe(raw, 32000, 30, false));
  EXPECT_EQ(6410, IsacFloat::LastError(raw));
  EXPECT_EQ(-1, IsacFloat::Decode(raw, payload, 12, out, &type));
  EXPECT_EQ(6610, IsacFloat::LastError(raw));
  EXPECT_EQ(-1, IsacFloat::EncoderInit(raw, 2));
  EXPECT_EQ(6420, IsacFloat::LastError(raw));
  EXPECT_EQ(-1, IsacFloat::SetEncSampRate(raw, 8000));
  EXPECT_EQ(6050, IsacFloat::LastError(raw));

  ASSERT_EQ(0, IsacFloat::EncoderInit(raw, 0));
  ASSERT_EQ(0, IsacFloat::DecoderInit(raw));
  EXPECT_EQ(960, IsacFloat::FrameLengthSamples(raw));  // adaptive wideband
  EXPECT_EQ(-1, IsacFloat::Control(raw, 32000, 30));
  EXPECT_EQ(6020, IsacFloat::LastError(raw));
  EXPECT_EQ(-1, IsacFloat::ControlBwe(raw, 32000, 20, false));
  EXPECT_EQ(6040, IsacFloat::LastError(raw));
  EXPECT_EQ(-1, IsacFloat::Decode(raw, payload, 0, out, &type));
  EXPECT_EQ(6620, IsacFloat::LastError(raw));
  EXPECT_EQ(-1, IsacFloat::UpdateBandwidthEstimate(raw, payload, 9, 0, 0, 0));
  EXPECT_EQ(6620, IsacFloat::LastError(raw));

  ASSERT_EQ(0, IsacFloat::EncoderInit(raw, 1));
  EXPECT_EQ(-1, IsacFloat::ControlBwe(raw, 32000, 30, false));
  EXPECT_EQ(6020, IsacFloat::LastError(raw));
  EXPECT_EQ(-1, IsacFloat::Control(raw, 9999, 30));
  EXPECT_EQ(6030, IsacFloat::LastError(raw));
  EXPECT_EQ(-1, IsacFloat::Control(raw, 32000, 20));
  EXPECT_EQ(6040, IsacFloat::LastError(raw));
  EXPECT_EQ(0, IsacFloat::Control(raw, 20000, 60));
  EXPECT_EQ(960, IsacFloat::FrameLengthSamples(raw));

  // Payload caps: stored clamped, -1 outside.
  EXPECT_EQ(-1, IsacFloat::SetMaxPayloadSize(raw, 100));
  EXPECT_EQ(120, raw->payload_cap_bytes);
  EXPECT_EQ(120, raw->lower_encoder.limit_30ms_bytes);
  EXPECT_EQ(-1, IsacFloat::SetMaxPayloadSize(raw, 401));
  EXPECT_EQ(400, raw->payload_cap_bytes);
  EXPECT_EQ(-1, IsacFloat::SetMaxRate(raw, 53401));
  EXPECT_EQ(200, raw->rate_cap_bytes_30ms);
  EXPECT_EQ(-1, IsacFloat::SetMaxRate(raw, 31999));
  EXPECT_EQ(120, raw->rate_cap_bytes_30ms);
  EXPECT_EQ(0, IsacFloat::SetMaxRate(raw, 40000));
  EXPECT_EQ(150, raw->rate_cap_bytes_30ms);  // 40000 * 3 / 800
  EXPECT_EQ(150, raw->lower_encoder.limit_30ms_bytes);
  EXPECT_EQ(300, raw->lower_encoder.limit_60ms_bytes);

  // Super-wideband: 60 ms only where the allocation leaves the lower band
  // alone; the adaptive form refuses it without a code.
  ASSERT_EQ(0, IsacFloat::SetEncSampRate(raw, 32000));
  EXPECT_EQ(-1, IsacFloat::Control(raw, 56000, 60));
  EXPECT_EQ(6040, IsacFloat::LastError(raw));
  EXPECT_EQ(0, IsacFloat::Control(raw, 30000, 60));
  EXPECT_EQ(8, raw->coded_bandwidth_khz);
  EXPECT_EQ(0, IsacFloat::Control(raw, 56000, 30));
  EXPECT_EQ(16, raw->coded_bandwidth_khz);
  EXPECT_EQ(960, IsacFloat::FrameLengthSamples(raw));  // 480 x 2
  ASSERT_EQ(0, IsacFloat::EncoderInit(raw, 0));
  const int16_t last = IsacFloat::LastError(raw);
  EXPECT_EQ(-1, IsacFloat::ControlBwe(raw, 56000, 60, false));
  EXPECT_EQ(last, IsacFloat::LastError(raw));
  EXPECT_EQ(-1, IsacFloat::ControlBwe(raw, 56001, 30, false));
  ASSERT_EQ(0, IsacFloat::SetEncSampRate(raw, 48000));
  EXPECT_EQ(48000, IsacFloat::InputSampleRate(raw));
  EXPECT_EQ(1440, IsacFloat::FrameLengthSamples(raw));

  // Concealment writes at most two frames of zeros.
  ASSERT_EQ(0, IsacFloat::SetDecSampRate(raw, 32000));
  for (int16_t& v : out)
    v = 7;
  EXPECT_EQ(1920, IsacFloat::ConcealLoss(raw, out, 3));
  for (int16_t v : out)
    ASSERT_EQ(0, v);
  ASSERT_EQ(0, IsacFloat::SetDecSampRate(raw, 16000));
  EXPECT_EQ(480, IsacFloat::ConcealLoss(raw, out, 1));
}

TEST(IsacCodecTest, RateAllocationAndPayloadLimits) {
  struct Case {
    int total, lower, upper, bandwidth;
  };
  // Interpolated by hand from the two tables, with the step factors as
  // given (0.00083333333 lies just below 1/1200, so 53000 and 56000 land a
  // hair under their grid points and truncate).
  const Case cases[] = {{20000, 20000, 0, 8},      {37999, 32000, 0, 8},
                        {38000, 29000, 25000, 12}, {44000, 32000, 29428, 12},
                        {49999, 32000, 32000, 12}, {50000, 31000, 28000, 16},
                        {53000, 32000, 29499, 16}, {56000, 32000, 31999, 16}};
  for (const Case& c : cases) {
    int lower = 0, upper = 0, bandwidth = 0;
    ASSERT_EQ(0, AllocateRate(c.total, &lower, &upper, &bandwidth)) << c.total;
    EXPECT_EQ(c.lower, lower) << c.total;
    EXPECT_EQ(c.upper, upper) << c.total;
    EXPECT_EQ(c.bandwidth, bandwidth) << c.total;
  }
  int lower, upper, bandwidth;
  EXPECT_EQ(-1, AllocateRate(56001, &lower, &upper, &bandwidth));

  // With an upper band, the lower band gets a share of the 30 ms limit.
  Instance inst = Make(32000, 1, 56000, 30, 32000);
  struct Limit {
    int cap, upper, lower;
  };
  const Limit limits[] = {{300, 300, 240}, {250, 250, 200}, {220, 220, 188}, {150, 150, 130}};
  for (const Limit& l : limits) {
    IsacFloat::SetMaxPayloadSize(inst.get(), l.cap);
    EXPECT_EQ(l.upper, inst->upper_encoder.max_payload_bytes) << l.cap;
    EXPECT_EQ(l.lower, inst->lower_encoder.limit_30ms_bytes) << l.cap;
  }
}

TEST(IsacCodecTest, FramesCompleteOnTheirLastBlock) {
  const std::vector<int16_t> tone = Tone(16000, 500, 4000, 16000);
  for (int frame_ms : {30, 60}) {
    Instance inst = Make(16000, 1, 24000, frame_ms, 16000);
    uint8_t out[700];
    const int blocks = frame_ms / 10;
    for (int packet = 0; packet < 3; ++packet) {
      for (int b = 0; b < blocks; ++b) {
        const int r = IsacFloat::Encode(inst.get(), tone.data() + 160 * (packet * blocks + b), out);
        if (b + 1 < blocks)
          EXPECT_EQ(0, r);
        else
          EXPECT_GT(r, 0);
      }
    }
  }
}

// A budget far below what a frame needs: five scalings, then 6450 (or no
// packet when the last spectrum coding overflowed).
TEST(IsacCodecTest, ImpossibleBudgetFailsAfterFiveScalings) {
  Instance inst = Make(16000, 1, 32000, 30, 16000);
  inst->lower_encoder.limit_30ms_bytes = 20;
  const std::vector<int16_t> noise = Noise(16000, 20000);
  uint8_t out[700];
  int failures = 0, packets = 0;
  for (int b = 0; b < 30; ++b) {
    const int r = IsacFloat::Encode(inst.get(), noise.data() + 160 * b, out);
    if (r < 0) {
      ++failures;
      EXPECT_EQ(6450, IsacFloat::LastError(inst.get()));
    } else if (r > 0) {
      ++packets;
    }
  }
  EXPECT_LE(failures + packets, 10);
  EXPECT_GT(failures, 0);
}

TEST(IsacCodecTest, LayeredPacketsCarryTheirCheckSum) {
  Instance inst = Make(32000, 1, 56000, 30, 32000);
  const std::vector<int16_t> tone = Tone(32000, 11000, 8000, 32000);
  std::vector<std::vector<uint8_t>> packets = Packets(inst.get(), tone, 30);
  ASSERT_EQ(10u, packets.size());
  int16_t out[1920], type;
  for (const std::vector<uint8_t>& p : packets)
    ASSERT_EQ(960, IsacFloat::Decode(inst.get(), p.data(), p.size(), out, &type));
  double amplitude;
  std::vector<int16_t> good(out, out + 960);
  ToneSnrDb(good, 0, 32000, 11000, &amplitude);
  EXPECT_GT(amplitude, 3000);

  // Find the layer by decoding the lower band alone at 16 kHz: its byte
  // count is where the upper layer starts.
  const std::vector<uint8_t>& last = packets.back();
  Instance wide = Make(16000, 1, 32000, 30, 16000);
  LoadStream(&wide->lower_decoder.stream, last.data(), last.size());
  float lower[960];
  int samples = 0;
  const int lower_bytes = DecodeLowerBand(&wide->lower_decoder, wide->tables, lower, &samples);
  ASSERT_GT(lower_bytes, 0);
  ASSERT_LT(static_cast<size_t>(lower_bytes), last.size());
  EXPECT_EQ(last.size() - lower_bytes, last[lower_bytes]);  // the length byte
  uint32_t crc = 0;
  ComputeCrc(last.data() + lower_bytes + 1, last.size() - lower_bytes - 5, &crc);
  const size_t n = last.size();
  EXPECT_EQ(crc, (static_cast<uint32_t>(last[n - 4]) << 24) | (last[n - 3] << 16) |
                     (last[n - 2] << 8) | last[n - 1]);

  // A wrong check-sum silences the upper band; the packet still decodes.
  std::vector<uint8_t> bad_crc = last;
  bad_crc.back() ^= 0x01;
  ASSERT_EQ(960, IsacFloat::Decode(inst.get(), bad_crc.data(), bad_crc.size(), out, &type));
  std::vector<int16_t> silent(out, out + 960);
  ToneSnrDb(silent, 0, 32000, 11000, &amplitude);
  EXPECT_LT(amplitude, 300);

  // Layer lengths past the end, or a zero length, are refused.
  std::vector<uint8_t> long_layer = last;
  long_layer[lower_bytes] += 1;
  EXPECT_EQ(-1, IsacFloat::Decode(inst.get(), long_layer.data(), long_layer.size(), out, &type));
  EXPECT_EQ(6730, IsacFloat::LastError(inst.get()));
  std::vector<uint8_t> zero_layer = last;
  zero_layer[lower_bytes] = 0;
  EXPECT_EQ(-1, IsacFloat::Decode(inst.get(), zero_layer.data(), zero_layer.size(), out, &type));
  EXPECT_EQ(6730, IsacFloat::LastError(inst.get()));

  // A wideband decoder skips the upper layer.
  int16_t wb_out[960];
  EXPECT_EQ(480, IsacFloat::Decode(wide.get(), last.data(), last.size(), wb_out, &type));
}

// After a packet without an upper band, the 12 kHz upper band comes back
// silent for one packet and faded in over the next.
TEST(IsacCodecTest, TwelveKhzBandReturnsThroughItsHangOver) {
  const std::vector<int16_t> tone = Tone(32000, 10000, 8000, 32000);
  Instance swb = Make(32000, 1, 44000, 30, 32000);
  std::vector<std::vector<uint8_t>> packets = Packets(swb.get(), tone, 60);
  Instance wb = Make(16000, 1, 32000, 30, 16000);
  const std::vector<int16_t> low_tone = Tone(16000, 1000, 8000, 16000);
  std::vector<std::vector<uint8_t>> wide = Packets(wb.get(), low_tone, 3);
  ASSERT_EQ(1u, wide.size());

  Instance dec = Make(32000, 1, 56000, 30, 32000);
  int16_t out[1920], type;
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(960, IsacFloat::Decode(dec.get(), packets[i].data(), packets[i].size(), out, &type));
  ASSERT_EQ(960, IsacFloat::Decode(dec.get(), wide[0].data(), wide[0].size(), out, &type));
  EXPECT_EQ(2, dec->upper_band_hangover);
  double amplitude[3];
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(960, IsacFloat::Decode(dec.get(), packets[10 + i].data(), packets[10 + i].size(),
                                     out, &type));
    std::vector<int16_t> second_half(out + 480, out + 960);
    ToneSnrDb(second_half, 0, 32000, 10000, &amplitude[i]);
  }
  EXPECT_EQ(0, dec->upper_band_hangover);
  EXPECT_LT(amplitude[0], 300);                // silent
  EXPECT_GT(amplitude[1], 0.2 * amplitude[2]);  // fading in
  EXPECT_LT(amplitude[1], 0.9 * amplitude[2]);
  EXPECT_GT(amplitude[2], 3000);
}

// Adaptive mode pads its start-up packets to the rate model's minimum:
// filler whose first byte is its length. A wideband decoder skips it, a
// super-wideband one finds no valid layer and plays a silent upper band.
TEST(IsacCodecTest, FillerPadsStartUpPackets) {
  Instance inst = Make(16000, 0, 20000, 30, 16000);
  inst->lower_encoder.enforce_frame_size = true;
  const std::vector<int16_t> quiet(160 * 60, 0);
  std::vector<std::vector<uint8_t>> packets = Packets(inst.get(), quiet, 45);
  ASSERT_EQ(15u, packets.size());
  Instance dec32 = Make(32000, 1, 56000, 30, 32000);
  int16_t out[1920], type;
  for (size_t i = 0; i < packets.size(); ++i) {
    const std::vector<uint8_t>& p = packets[i];
    if (i >= 10) {
      // 480 samples at 20000 bit/s: 75 bytes.
      EXPECT_EQ(75u, p.size()) << i;
    }
    EXPECT_EQ(480, IsacFloat::Decode(inst.get(), p.data(), p.size(), out, &type)) << i;
    EXPECT_EQ(960, IsacFloat::Decode(dec32.get(), p.data(), p.size(), out, &type)) << i;
  }
}

// Cut, corrupted and over-long packets end in a decode error with a code,
// or in samples; never a read outside the payload (checked under ASan by
// the fuzz target as well).
TEST(IsacCodecTest, DamagedPacketsFailCleanly) {
  Instance inst = Make(32000, 1, 56000, 30, 32000);
  const std::vector<int16_t> speech = SpeechLike(32000, 32000);
  std::vector<std::vector<uint8_t>> packets = Packets(inst.get(), speech, 30);
  ASSERT_FALSE(packets.empty());
  int16_t out[1920], type;
  uint32_t seed = 5;
  for (const std::vector<uint8_t>& p : packets) {
    for (size_t cut = 1; cut < p.size(); ++cut) {
      std::vector<uint8_t> shorter(p.begin(), p.begin() + cut);
      const int r = IsacFloat::Decode(inst.get(), shorter.data(), shorter.size(), out, &type);
      if (r < 0)
        EXPECT_GE(IsacFloat::LastError(inst.get()), 6600);
      else
        EXPECT_EQ(960, r);
    }
    for (int flip = 0; flip < 20; ++flip) {
      std::vector<uint8_t> flipped = p;
      seed = seed * 1664525u + 1013904223u;
      flipped[(seed >> 8) % flipped.size()] ^= static_cast<uint8_t>(1 + (seed >> 24) % 255);
      const int r = IsacFloat::Decode(inst.get(), flipped.data(), flipped.size(), out, &type);
      if (r < 0) {
        EXPECT_GE(IsacFloat::LastError(inst.get()), 6600);
      }
    }
  }
  // Longer than the stream buffer of the rate: refused before copying.
  std::vector<uint8_t> huge(601, 0x55);
  EXPECT_EQ(-1, IsacFloat::Decode(inst.get(), huge.data(), huge.size(), out, &type));
  EXPECT_EQ(6730, IsacFloat::LastError(inst.get()));
  Instance wide = Make(16000, 1, 32000, 30, 16000);
  std::vector<uint8_t> over(401, 0x55);
  EXPECT_EQ(-1, IsacFloat::Decode(wide.get(), over.data(), over.size(), out, &type));
  EXPECT_EQ(6730, IsacFloat::LastError(wide.get()));
  // The next good packet decodes normally.
  EXPECT_EQ(960, IsacFloat::Decode(inst.get(), packets[0].data(), packets[0].size(), out, &type));
}

// The upper band scales itself into what the payload cap leaves it; when
// five scalings do not suffice the packet goes out without it.
TEST(IsacCodecTest, UpperBandKeepsToItsBudgetOrIsDropped) {
  for (int bit_rate : {44000, 56000}) {
    SCOPED_TRACE(bit_rate);
    Instance inst = Make(32000, 1, bit_rate, 30, 32000);
    const std::vector<int16_t> noise = Noise(32000, 12000);
    std::vector<std::vector<uint8_t>> roomy = Packets(inst.get(), noise, 30);
    ASSERT_EQ(10u, roomy.size());
    size_t roomy_bytes = 0;
    for (const std::vector<uint8_t>& p : roomy)
      roomy_bytes += p.size();

    EXPECT_EQ(0, IsacFloat::SetMaxPayloadSize(inst.get(), 160));
    std::vector<std::vector<uint8_t>> tight = Packets(inst.get(), noise, 60);
    ASSERT_EQ(20u, tight.size());
    int16_t out[1920], type;
    size_t tight_bytes = 0;
    for (const std::vector<uint8_t>& p : tight) {
      EXPECT_LE(p.size(), 160u);
      tight_bytes += p.size();
      EXPECT_EQ(960, IsacFloat::Decode(inst.get(), p.data(), p.size(), out, &type));
    }
    EXPECT_LT(tight_bytes / 20, roomy_bytes / 10);
  }
  // Direct: a budget below what the model alone takes ends in 6450.
  UpperBandEncoder enc;
  InitUpperBandEncoder(&enc, 16);
  enc.max_payload_bytes = 30;
  enc.bytes_used_before = 25;
  TransformTables tables;
  InitTransformTables(&tables);
  const std::vector<int16_t> noise = Noise(480, 12000);
  float block[160];
  int r = 0;
  for (int b = 0; b < 3; ++b) {
    for (int n = 0; n < 160; ++n)
      block[n] = noise[160 * b + n];
    r = EncodeUpperBand(&enc, tables, block, 0, 16);
  }
  EXPECT_EQ(-6450, r);
  EXPECT_EQ(-6460, EncodeUpperBand(&enc, tables, block, 0, 8));
}

// Adaptive mode picks 60 ms once the lower band's rate falls below 18000
// bit/s, and back to 30 ms at 27000.
TEST(IsacCodecTest, AdaptiveModeChoosesTheFrameLength) {
  Instance inst = Make(16000, 0, 15000, 30, 16000);
  EXPECT_EQ(480, IsacFloat::FrameLengthSamples(inst.get()));
  const std::vector<int16_t> tone = Tone(16000, 400, 5000, 16000);
  uint8_t out[700];
  for (int b = 0; b < 3; ++b)
    IsacFloat::Encode(inst.get(), tone.data() + 160 * b, out);
  EXPECT_EQ(960, IsacFloat::FrameLengthSamples(inst.get()));
  int zeros = 0;
  for (int b = 3; b < 9; ++b) {
    if (IsacFloat::Encode(inst.get(), tone.data() + 160 * b, out) == 0)
      ++zeros;
  }
  EXPECT_EQ(5, zeros);
  // An enforced frame size stays.
  Instance fixed_frames = Make(16000, 0, 15000, 30, 16000);
  ASSERT_EQ(0, IsacFloat::ControlBwe(fixed_frames.get(), 0, 0, true));
  for (int b = 0; b < 3; ++b)
    IsacFloat::Encode(fixed_frames.get(), tone.data() + 160 * b, out);
  EXPECT_EQ(480, IsacFloat::FrameLengthSamples(fixed_frames.get()));
}

// A 60 ms first half that misses its budget is kept and the second half
// still coded: the first call that completes a half returns 0.
TEST(IsacCodecTest, SixtyMsFirstHalfOverBudgetStillCodesTheSecond) {
  LowerBandEncoder enc;
  InitLowerBandEncoder(&enc, 1, 16);
  enc.next_frame_samples = 960;
  enc.limit_60ms_bytes = 24;
  TransformTables tables;
  InitTransformTables(&tables);
  const std::vector<int16_t> noise = Noise(960, 15000);
  float block[160];
  int results[6];
  for (int b = 0; b < 6; ++b) {
    for (int n = 0; n < 160; ++n)
      block[n] = noise[160 * b + n];
    results[b] = EncodeLowerBand(&enc, tables, block, 1, 0);
    if (b == 2) {
      EXPECT_EQ(1, enc.half_frame);
    }
  }
  for (int b = 0; b < 5; ++b)
    EXPECT_EQ(0, results[b]) << b;
  EXPECT_TRUE(results[5] == -6450 || results[5] == 0) << results[5];
  EXPECT_EQ(0, enc.half_frame);
}

}  // namespace
}  // namespace isac
}  // namespace webrtc
