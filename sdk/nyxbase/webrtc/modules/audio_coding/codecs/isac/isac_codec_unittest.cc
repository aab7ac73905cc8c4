#include "webrtc/modules/audio_coding/codecs/isac/isac_codec.h"

#include <math.h>

#include <vector>

#include "gtest/gtest.h"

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
    x[n] = static_cast<int16_t>(4000 * syllable * v);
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

}  // namespace
}  // namespace isac
}  // namespace webrtc
