// The FAAC calls checked through FAAD2, an independent AAC decoder: what the
// layer writes must decode to the tone that went in, frame for frame.

#include "faac/faac.h"

#include <math.h>
#include <neaacdec.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Closer {
  void operator()(void* h) const { faacEncClose(h); }
};
using EncoderPtr = std::unique_ptr<void, Closer>;

// Interleaved tones, one frequency per channel, at `amplitude` of full scale.
std::vector<int16_t> Tones(unsigned long rate,
                           const std::vector<double>& freqs,
                           double amplitude,
                           size_t samples_per_channel) {
  std::vector<int16_t> out(samples_per_channel * freqs.size());
  for (size_t i = 0; i < samples_per_channel; ++i) {
    for (size_t ch = 0; ch < freqs.size(); ++ch) {
      out[i * freqs.size() + ch] = static_cast<int16_t>(lround(
          amplitude * 32767 * sin(2 * kPi * freqs[ch] * i / rate)));
    }
  }
  return out;
}

// RMS level in dB relative to full scale of one channel's component at
// `freq` (Goertzel over whole samples), from `from` to the end.
double ToneLevelDb(const std::vector<int16_t>& s,
                   size_t channels,
                   size_t channel,
                   size_t from,
                   unsigned long rate,
                   double freq) {
  double re = 0, im = 0;
  size_t n = 0;
  for (size_t i = from; i * channels + channel < s.size(); ++i, ++n) {
    const double v = s[i * channels + channel] / 32768.0;
    re += v * cos(2 * kPi * freq * i / rate);
    im += v * sin(2 * kPi * freq * i / rate);
  }
  const double amplitude = 2 * sqrt(re * re + im * im) / n;
  return 20 * log10(amplitude / sqrt(2.0));
}

struct Encoded {
  std::vector<std::vector<uint8_t>> frames;
  size_t frames_before_drain = 0;
  int max_frames_per_call = 0;
};

// Feeds `pcm` frame by frame, then drains the look-ahead.
Encoded EncodeAll(faacEncHandle enc,
                  const std::vector<int16_t>& pcm,
                  unsigned long input_samples,
                  unsigned long max_output) {
  Encoded e;
  std::vector<uint8_t> out(max_output);
  std::vector<int16_t> frame(input_samples);
  for (size_t at = 0; at < pcm.size(); at += input_samples) {
    const size_t n = std::min<size_t>(input_samples, pcm.size() - at);
    std::copy(pcm.begin() + at, pcm.begin() + at + n, frame.begin());
    const int bytes =
        faacEncEncode(enc, reinterpret_cast<int32_t*>(frame.data()),
                      static_cast<unsigned>(n), out.data(),
                      static_cast<unsigned>(out.size()));
    EXPECT_GE(bytes, 0);
    if (bytes > 0)
      e.frames.emplace_back(out.begin(), out.begin() + bytes);
  }
  e.frames_before_drain = e.frames.size();
  for (int calls = 0; calls < 16; ++calls) {
    const int bytes = faacEncEncode(enc, nullptr, 0, out.data(),
                                    static_cast<unsigned>(out.size()));
    EXPECT_GE(bytes, 0);
    if (bytes <= 0)
      break;
    e.frames.emplace_back(out.begin(), out.begin() + bytes);
  }
  return e;
}

struct Decoded {
  std::vector<int16_t> pcm;  // interleaved
  unsigned long rate = 0;
  size_t channels = 0;
  size_t frames_with_samples = 0;
};

// Decodes every frame with FAAD2; fails the test on any decoding error.
// FAAD2 turns mono into two equal channels (it cannot rule out parametric
// stereo), so the channel count is what its frames report.
Decoded DecodeWithFaad(const std::vector<std::vector<uint8_t>>& frames,
                       const uint8_t* asc,
                       unsigned long asc_size) {
  Decoded d;
  NeAACDecHandle dec = NeAACDecOpen();
  // Without this FAAD2 assumes implicit SBR below 32 kHz and doubles the rate.
  NeAACDecConfigurationPtr config = NeAACDecGetCurrentConfiguration(dec);
  config->dontUpSampleImplicitSBR = 1;
  NeAACDecSetConfiguration(dec, config);
  unsigned long rate = 0;
  unsigned char channels = 0;
  std::vector<uint8_t> first = frames.at(0);
  if (asc) {
    std::vector<uint8_t> copy(asc, asc + asc_size);
    EXPECT_EQ(0, NeAACDecInit2(dec, copy.data(), asc_size, &rate, &channels));
  } else {
    EXPECT_GE(NeAACDecInit(dec, first.data(), first.size(), &rate, &channels),
              0);
  }
  std::vector<int16_t> out(2048 * 2);
  for (const auto& f : frames) {
    std::vector<uint8_t> copy = f;
    NeAACDecFrameInfo info{};
    void* buffer = out.data();
    NeAACDecDecode2(dec, &info, copy.data(), copy.size(), &buffer,
                    out.size() * sizeof(int16_t));
    EXPECT_EQ(0, info.error) << NeAACDecGetErrorMessage(info.error);
    EXPECT_EQ(f.size(), info.bytesconsumed);
    if (info.samples > 0) {
      d.rate = info.samplerate;
      d.channels = info.channels;
      ++d.frames_with_samples;
      EXPECT_EQ(1024u * info.channels, info.samples);
    }
    d.pcm.insert(d.pcm.end(), out.begin(), out.begin() + info.samples);
  }
  NeAACDecClose(dec);
  return d;
}

TEST(FaacOpenTest, ReportsFrameSizeAndRefusesWhatItCannotEncode) {
  const struct {
    unsigned long rate;
    unsigned channels;
    bool opens;
  } cases[] = {{8000, 1, true},  {16000, 1, true},  {44100, 2, true},
               {48000, 2, true}, {96000, 1, true},  {7350, 1, true},
               {22000, 1, false}, {0, 1, false},    {48000, 0, false},
               {48000, 3, false}};
  for (const auto& c : cases) {
    unsigned long input = 0, max_out = 0;
    EncoderPtr enc(faacEncOpen(c.rate, c.channels, &input, &max_out));
    EXPECT_EQ(c.opens, enc != nullptr) << c.rate << " Hz " << c.channels;
    if (enc) {
      EXPECT_EQ(1024u * c.channels, input);
      // Room for the largest AAC frame (6144 bits a channel) and a header.
      EXPECT_GE(max_out, 768u * c.channels + 7);
    }
  }
}

TEST(FaacConfigurationTest, DefaultsAndRefusals) {
  unsigned long input = 0, max_out = 0;
  EncoderPtr enc(faacEncOpen(48000, 1, &input, &max_out));
  ASSERT_TRUE(enc);
  faacEncConfigurationPtr cfg = faacEncGetCurrentConfiguration(enc.get());
  ASSERT_NE(nullptr, cfg);
  EXPECT_EQ(unsigned{FAAC_OBJECT_LOW}, cfg->aacObjectType);
  EXPECT_EQ(unsigned{FAAC_ADTS_STREAM}, cfg->outputFormat);
  EXPECT_EQ(unsigned{FAAC_INPUT_16BIT}, cfg->inputFormat);

  faacEncConfiguration bad = *cfg;
  bad.aacObjectType = 1;  // Main profile is not offered
  EXPECT_EQ(0, faacEncSetConfiguration(enc.get(), &bad));
  bad = *cfg;
  bad.inputFormat = 3;  // float input is not offered
  EXPECT_EQ(0, faacEncSetConfiguration(enc.get(), &bad));
  EXPECT_EQ(unsigned{FAAC_OBJECT_LOW}, cfg->aacObjectType);

  // A band width above half the sample rate is clamped, not refused.
  cfg->bandWidth = 48000;
  cfg->allowMidside = 0;
  EXPECT_EQ(1, faacEncSetConfiguration(enc.get(), cfg));

  // Once encoding has started the configuration is fixed.
  std::vector<int16_t> pcm(input);
  std::vector<uint8_t> out(max_out);
  ASSERT_GE(faacEncEncode(enc.get(), reinterpret_cast<int32_t*>(pcm.data()),
                          input, out.data(), max_out),
            0);
  EXPECT_EQ(0, faacEncSetConfiguration(enc.get(), cfg));
}

TEST(FaacEncodeTest, RefusesOversizedInputAndAFrameThatDoesNotFit) {
  unsigned long input = 0, max_out = 0;
  EncoderPtr enc(faacEncOpen(16000, 1, &input, &max_out));
  ASSERT_TRUE(enc);
  std::vector<int16_t> pcm = Tones(16000, {440}, 0.5, input * 4);
  std::vector<uint8_t> out(max_out);
  EXPECT_EQ(-1, faacEncEncode(enc.get(), reinterpret_cast<int32_t*>(pcm.data()),
                              input + 1, out.data(), max_out));
  EXPECT_EQ(-1, faacEncEncode(enc.get(), nullptr, input, out.data(), max_out));
  // A frame that does not fit the buffer is kept for the next call.
  int got = 0;
  size_t at = 0;
  for (; at < pcm.size() && got == 0; at += input) {
    got = faacEncEncode(enc.get(), reinterpret_cast<int32_t*>(&pcm[at]), input,
                        out.data(), 8);
  }
  ASSERT_EQ(-1, got);
  EXPECT_GT(faacEncEncode(enc.get(), nullptr, 0, out.data(), max_out), 8);
}

struct RoundTripCase {
  unsigned long rate;
  std::vector<double> freqs;
  unsigned long bit_rate_per_channel;
};

class FaacRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

// Every frame is one ADTS frame of the configured stream; the stream decodes
// to the tones at their level, frame for frame.
TEST_P(FaacRoundTripTest, AdtsFramesDecodeToTheTones) {
  const RoundTripCase& c = GetParam();
  const unsigned channels = static_cast<unsigned>(c.freqs.size());
  unsigned long input = 0, max_out = 0;
  EncoderPtr enc(faacEncOpen(c.rate, channels, &input, &max_out));
  ASSERT_TRUE(enc);
  faacEncConfigurationPtr cfg = faacEncGetCurrentConfiguration(enc.get());
  cfg->bitRate = c.bit_rate_per_channel;
  cfg->bandWidth = c.bit_rate_per_channel;  // as the audio encoder sets it
  cfg->allowMidside = 0;
  ASSERT_EQ(1, faacEncSetConfiguration(enc.get(), cfg));

  const size_t kFrames = 40;
  const double kAmplitude = 0.5;  // -9.03 dB RMS
  const std::vector<int16_t> pcm =
      Tones(c.rate, c.freqs, kAmplitude, 1024 * kFrames);
  Encoded e = EncodeAll(enc.get(), pcm, input, max_out);

  // One input frame gives at most one output frame; the look-ahead holds a
  // frame or two, and draining gives back at least every frame that went in.
  EXPECT_LE(e.frames_before_drain, kFrames);
  EXPECT_GE(e.frames_before_drain, kFrames - 2);
  EXPECT_GE(e.frames.size(), kFrames);
  EXPECT_LE(e.frames.size(), kFrames + 2);

  const int index = c.rate == 48000 ? 3 : c.rate == 44100 ? 4
                    : c.rate == 32000 ? 5 : c.rate == 16000 ? 8 : 11;
  for (const auto& f : e.frames) {
    ASSERT_GE(f.size(), 7u);
    EXPECT_LE(f.size(), max_out);
    EXPECT_EQ(0xFF, f[0]);
    EXPECT_EQ(0xF1, f[1]);  // MPEG-4, no CRC
    EXPECT_EQ(1, f[2] >> 6);  // AAC LC
    EXPECT_EQ(index, (f[2] >> 2) & 0xF);
    EXPECT_EQ(channels, ((f[2] & 1u) << 2) | (f[3] >> 6));
    const size_t length = ((f[3] & 3u) << 11) | (f[4] << 3) | (f[5] >> 5);
    EXPECT_EQ(f.size(), length);
  }

  const Decoded d = DecodeWithFaad(e.frames, nullptr, 0);
  EXPECT_EQ(c.rate, d.rate);
  ASSERT_EQ(2u, d.channels);
  // The decoder's first frame only fills its overlap.
  EXPECT_EQ(e.frames.size() - 1, d.frames_with_samples);
  const double expected_db = 20 * log10(kAmplitude / sqrt(2.0));
  for (size_t ch = 0; ch < channels; ++ch) {
    // Skip the encoder's delay and the decoder's first overlap.
    const double level =
        ToneLevelDb(d.pcm, d.channels, ch, 4096, c.rate, c.freqs[ch]);
    EXPECT_NEAR(expected_db, level, 1.0) << "channel " << ch;
    // The other channel's tone does not leak in.
    if (channels == 2) {
      const double other =
          ToneLevelDb(d.pcm, d.channels, ch, 4096, c.rate, c.freqs[1 - ch]);
      EXPECT_LT(other, level - 30) << "channel " << ch;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    RatesAndChannels,
    FaacRoundTripTest,
    ::testing::Values(RoundTripCase{16000, {1000}, 24000},
                      RoundTripCase{8000, {500}, 16000},
                      RoundTripCase{44100, {1000, 2500}, 64000},
                      RoundTripCase{48000, {1500}, 64000},
                      RoundTripCase{32000, {700, 3000}, 32000}));

TEST(FaacRawTest, RawFramesDecodeWithTheDecoderSpecificInfo) {
  unsigned long input = 0, max_out = 0;
  EncoderPtr enc(faacEncOpen(16000, 1, &input, &max_out));
  ASSERT_TRUE(enc);
  faacEncConfigurationPtr cfg = faacEncGetCurrentConfiguration(enc.get());
  cfg->outputFormat = FAAC_RAW_STREAM;
  cfg->bitRate = 16000;
  cfg->bandWidth = 10666;
  cfg->allowMidside = 0;
  ASSERT_EQ(1, faacEncSetConfiguration(enc.get(), cfg));
  unsigned char* asc = nullptr;
  unsigned long asc_size = 0;
  ASSERT_EQ(0, faacEncGetDecoderSpecificInfo(enc.get(), &asc, &asc_size));
  ASSERT_EQ(2u, asc_size);
  EXPECT_EQ(0x14, asc[0]);
  EXPECT_EQ(0x08, asc[1]);

  const std::vector<int16_t> pcm = Tones(16000, {1000}, 0.5, 1024 * 30);
  Encoded e = EncodeAll(enc.get(), pcm, input, max_out);
  ASSERT_GE(e.frames.size(), 30u);
  for (const auto& f : e.frames)
    EXPECT_FALSE(f.size() >= 2 && f[0] == 0xFF && (f[1] & 0xF0) == 0xF0);
  const Decoded d = DecodeWithFaad(e.frames, asc, asc_size);
  free(asc);
  EXPECT_EQ(16000u, d.rate);
  ASSERT_EQ(2u, d.channels);
  // At 16 kbit/s over the full 8 kHz band the encoder spends few bits on the
  // tone; its level lands within one AAC scale-factor step (1.5 dB).
  EXPECT_NEAR(20 * log10(0.5 / sqrt(2.0)),
              ToneLevelDb(d.pcm, 2, 0, 4096, 16000, 1000), 1.5);
}

// A short last frame is padded with silence, as FAAC does.
TEST(FaacEncodeTest, ShortLastFrameIsPadded) {
  unsigned long input = 0, max_out = 0;
  EncoderPtr enc(faacEncOpen(48000, 2, &input, &max_out));
  ASSERT_TRUE(enc);
  const std::vector<int16_t> pcm = Tones(48000, {440, 880}, 0.3, 1024 * 5 + 100);
  Encoded e = EncodeAll(enc.get(), pcm, input, max_out);
  EXPECT_GE(e.frames.size(), 6u);
  const Decoded d = DecodeWithFaad(e.frames, nullptr, 0);
  EXPECT_EQ(2u, d.channels);
  EXPECT_EQ(e.frames.size() - 1, d.frames_with_samples);
}

}  // namespace
