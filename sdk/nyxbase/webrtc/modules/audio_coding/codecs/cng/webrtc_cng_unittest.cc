#include "webrtc/modules/audio_coding/codecs/cng/webrtc_cng.h"

#include <math.h>

#include <string.h>

#include <vector>

#include <gtest/gtest.h>

namespace webrtc {
namespace {

const int32_t kDbov[] = {1081109975, 858756178, 682134279, 541838517, 430397633,
                         341876992,  271562548, 215709799, 171344384, 136103682,
                         108110997,  85875618,  68213428,  54183852,  43039763,
                         34187699,   27156255,  21570980,  17134438,  13610368,
                         10811100,   8587562,   6821343,   5418385,   4303976,
                         3418770,    2715625,   2157098,   1713444,   1361037,
                         1081110};

std::vector<int16_t> WhiteNoise(size_t n, double rms, unsigned seed) {
  std::vector<int16_t> out(n);
  for (auto& s : out) {
    // Uniform noise: RMS is amplitude / sqrt(3).
    seed = seed * 1103515245u + 12345u;
    const double u = ((seed >> 8) & 0xFFFF) / 65535.0 * 2 - 1;
    s = static_cast<int16_t>(lround(u * rms * sqrt(3.0)));
  }
  return out;
}

class CngEncoder {
 public:
  CngEncoder(int order, int interval_ms) {
    EXPECT_EQ(0, WebRtcCng_CreateEnc(&inst_));
    init_result_ = WebRtcCng_InitEnc(inst_, 16000, interval_ms, order);
  }
  ~CngEncoder() { WebRtcCng_FreeEnc(inst_); }
  CNG_enc_inst* get() { return inst_; }
  int init_result() const { return init_result_; }

 private:
  CNG_enc_inst* inst_ = nullptr;
  int init_result_;
};

class CngDecoder {
 public:
  CngDecoder() {
    EXPECT_EQ(0, WebRtcCng_CreateDec(&inst_));
    EXPECT_EQ(0, WebRtcCng_InitDec(inst_));
  }
  ~CngDecoder() { WebRtcCng_FreeDec(inst_); }
  CNG_dec_inst* get() { return inst_; }

 private:
  CNG_dec_inst* inst_ = nullptr;
};

TEST(CngTest, OrderAndBlockLengthErrors) {
  const struct {
    int order;
    int result;
  } cases[] = {{0, -1}, {13, -1}, {1, 0}, {12, 0}, {-1, -1}};
  for (const auto& c : cases) {
    CngEncoder enc(c.order, 100);
    EXPECT_EQ(c.result, enc.init_result()) << c.order;
    if (c.result < 0) {
      EXPECT_EQ(CNG_DISALLOWED_LPC_ORDER, WebRtcCng_GetErrorCodeEnc(enc.get()));
    }
  }
  CngEncoder enc(8, 100);
  std::vector<int16_t> block(641);
  uint8_t sid[13];
  int16_t bytes = -1;
  EXPECT_EQ(-1, WebRtcCng_Encode(enc.get(), block.data(), 641, sid, &bytes, 1));
  EXPECT_EQ(CNG_DISALLOWED_FRAME_SIZE, WebRtcCng_GetErrorCodeEnc(enc.get()));
  CngDecoder dec;
  EXPECT_EQ(-1, WebRtcCng_Generate(dec.get(), block.data(), 641, 0));
  EXPECT_EQ(CNG_DISALLOWED_FRAME_SIZE, WebRtcCng_GetErrorCodeDec(dec.get()));

  CNG_enc_inst* uninitialised = nullptr;
  ASSERT_EQ(0, WebRtcCng_CreateEnc(&uninitialised));
  EXPECT_EQ(-1, WebRtcCng_Encode(uninitialised, block.data(), 160, sid, &bytes, 1));
  EXPECT_EQ(CNG_ENCODER_NOT_INITIATED, WebRtcCng_GetErrorCodeEnc(uninitialised));
  WebRtcCng_FreeEnc(uninitialised);
  CNG_dec_inst* dec_uninitialised = nullptr;
  ASSERT_EQ(0, WebRtcCng_CreateDec(&dec_uninitialised));
  EXPECT_EQ(-1, WebRtcCng_UpdateSid(dec_uninitialised, sid, 9));
  EXPECT_EQ(CNG_DECODER_NOT_INITIATED, WebRtcCng_GetErrorCodeDec(dec_uninitialised));
  WebRtcCng_FreeDec(dec_uninitialised);
}

TEST(CngTest, SidIntervalAndForcedSid) {
  CngEncoder enc(8, 100);
  const std::vector<int16_t> noise = WhiteNoise(160 * 40, 1000, 1);
  uint8_t sid[13];
  int16_t bytes = -1;
  std::vector<int> sid_blocks;
  for (int i = 0; i < 31; ++i) {
    const int r = WebRtcCng_Encode(enc.get(), &noise[160 * i], 160, sid, &bytes, 0);
    EXPECT_EQ(r, bytes);
    if (r > 0) {
      EXPECT_EQ(9, r);
      sid_blocks.push_back(i + 1);
    }
  }
  // Blocks 1 to 10 only count time; the 11th finds 100 ms passed.
  EXPECT_EQ((std::vector<int>{11, 21, 31}), sid_blocks);
  EXPECT_EQ(9, WebRtcCng_Encode(enc.get(), noise.data(), 160, sid, &bytes, 1));
}

TEST(CngTest, SilenceGivesTheQuietestLevelAndFlatCoefficients) {
  for (int order : {8, 12}) {
    CngEncoder enc(order, 100);
    const std::vector<int16_t> silence(160, 0);
    uint8_t sid[13];
    int16_t bytes;
    ASSERT_EQ(order + 1, WebRtcCng_Encode(enc.get(), silence.data(), 160, sid, &bytes, 1));
    EXPECT_EQ(94, sid[0]);
    for (int i = 1; i <= order; ++i)
      EXPECT_EQ(order == 12 ? 0 : 127, sid[i]) << i;
  }
}

// The level index counts dB below full scale: noise of RMS r gives the first
// index i with mean square > kDbov[i].
TEST(CngTest, LevelIndexFollowsTheNoiseLevel) {
  for (double db : {-10.0, -20.0, -26.0}) {
    const double rms = 32768 * pow(10, db / 20);
    const std::vector<int16_t> noise = WhiteNoise(160, rms, 3);
    double mean_square = 0;
    for (int16_t s : noise)
      mean_square += static_cast<double>(s) * s;
    mean_square /= noise.size();
    int expected = 94;
    for (int i = 1; i <= 30; ++i) {
      if (mean_square > kDbov[i]) {
        expected = i;
        break;
      }
    }
    CngEncoder enc(8, 100);
    uint8_t sid[13];
    int16_t bytes;
    ASSERT_EQ(9, WebRtcCng_Encode(enc.get(), noise.data(), 160, sid, &bytes, 1));
    // The fixed-point mean square may land one step off at an edge.
    EXPECT_NEAR(expected, sid[0], 1) << db;
  }
}

// A one-pole colouring gives a first reflection coefficient of about -0.9;
// the byte is (k + 128) >> 8, plus 127 unless the order is 12.
TEST(CngTest, ReflectionCoefficientBytes) {
  std::vector<int16_t> coloured(160);
  const std::vector<int16_t> noise = WhiteNoise(160, 1000, 5);
  double y = 0;
  for (size_t i = 0; i < coloured.size(); ++i) {
    y = 0.9 * y + noise[i];
    coloured[i] = static_cast<int16_t>(y);
  }
  // The first reflection coefficient of the windowed block, in double.
  std::vector<double> w(160);
  for (int i = 0; i < 80; ++i) {
    const double s = sin(M_PI * (i + 0.5) / 160);
    w[i] = w[159 - i] = s * s;
  }
  double r0 = 0, r1 = 0;
  for (int i = 0; i < 160; ++i) {
    const double a = coloured[i] * w[i];
    r0 += a * a;
    if (i + 1 < 160)
      r1 += a * coloured[i + 1] * w[i + 1];
  }
  const double k1 = -r1 / r0 * 32702 / 32768;  // with the lag window
  const int q = static_cast<int>(floor((k1 * 32768 + 128) / 256));
  for (int order : {8, 12}) {
    CngEncoder enc(order, 100);
    uint8_t sid[13];
    int16_t bytes;
    ASSERT_EQ(order + 1, WebRtcCng_Encode(enc.get(), coloured.data(), 160, sid, &bytes, 1));
    const int got = order == 12 ? static_cast<int8_t>(sid[1]) : sid[1] - 127;
    EXPECT_NEAR(q, got, 1) << order;
    EXPECT_LT(got, -100) << order;
  }
}

TEST(CngTest, CoefficientBytes) {
  const struct {
    int16_t k;
    int order;
    uint8_t byte;
  } cases[] = {
      // The ends saturate: near +1 stays +1 (0x7F, 0xFF), near -1 stays -1
      // (0x80, 0x00) instead of wrapping.
      {-16384, 12, 0xC0}, {-16384, 8, 0x3F}, {0, 12, 0x00},
      {0, 8, 0x7F},       {32767, 12, 0x7F}, {32767, 8, 0xFF},
      {-32768, 12, 0x80}, {-32768, 1, 0x00}, {16384, 5, 0xBF},
      {32639, 12, 0x7F},  {-32640, 8, 0x00}};
  for (const auto& c : cases)
    EXPECT_EQ(c.byte, WebRtcCng_SidCoefficientByte(c.k, c.order)) << c.k << " " << c.order;
}

TEST(CngTest, UpdateSidClampsTheLevelInACopyAndRefusesEmpty) {
  CngDecoder dec;
  uint8_t sid[9] = {94, 127, 127, 127, 127, 127, 127, 127, 127};
  EXPECT_EQ(0, WebRtcCng_UpdateSid(dec.get(), sid, sizeof sid));
  EXPECT_EQ(94, sid[0]);  // the received buffer is not rewritten
  EXPECT_EQ(-1, WebRtcCng_UpdateSid(dec.get(), sid, 0));
  // A level of 94 reads as 93, the same noise as 93.
  CngDecoder a, b;
  uint8_t sid93[9] = {93, 127, 127, 127, 127, 127, 127, 127, 127};
  WebRtcCng_UpdateSid(a.get(), sid, sizeof sid);
  WebRtcCng_UpdateSid(b.get(), sid93, sizeof sid93);
  int16_t out_a[160], out_b[160];
  WebRtcCng_Generate(a.get(), out_a, 160, 1);
  WebRtcCng_Generate(b.get(), out_b, 160, 1);
  EXPECT_EQ(0, memcmp(out_a, out_b, sizeof out_a));
}

// The order comes from the length: 13 bytes or more give 12, 5 give 4.
// Seen through the noise: a SID with extra bytes generates what the
// 13-byte SID does.
TEST(CngTest, OrderFromTheSidLength) {
  uint8_t long_sid[20];
  long_sid[0] = 40;
  for (int i = 1; i < 20; ++i)
    long_sid[i] = static_cast<uint8_t>(i < 13 ? 0x10 : 0x70);
  CngDecoder a, b;
  WebRtcCng_UpdateSid(a.get(), long_sid, 20);
  WebRtcCng_UpdateSid(b.get(), long_sid, 13);
  int16_t out_a[160], out_b[160];
  WebRtcCng_Generate(a.get(), out_a, 160, 1);
  WebRtcCng_Generate(b.get(), out_b, 160, 1);
  EXPECT_EQ(0, memcmp(out_a, out_b, sizeof out_a));

  // Five bytes: four coefficients, the rest zero, like a nine-byte SID whose
  // bytes 5 to 8 stand for 0 (127).
  uint8_t five[5] = {40, 150, 100, 140, 120};
  uint8_t nine[9] = {40, 150, 100, 140, 120, 127, 127, 127, 127};
  CngDecoder c, d;
  WebRtcCng_UpdateSid(c.get(), five, 5);
  WebRtcCng_UpdateSid(d.get(), nine, 9);
  WebRtcCng_Generate(c.get(), out_a, 160, 1);
  WebRtcCng_Generate(d.get(), out_b, 160, 1);
  EXPECT_EQ(0, memcmp(out_a, out_b, sizeof out_a));
}

TEST(CngTest, GenerationBeforeAnySidIsSilent) {
  CngDecoder dec;
  int16_t out[160];
  ASSERT_EQ(0, WebRtcCng_Generate(dec.get(), out, 160, 1));
  for (int16_t s : out)
    EXPECT_EQ(0, s);
}

// With flat coefficients the excitation gain is 1.5 sqrt(8192) * 64 / 4096
// times sqrt(energy) and the excitation N(0, 8192) / 2 scaled by gain / 8192:
// the noise's RMS settles at 1.0547 sqrt(0.625 kDbov[level]).
TEST(CngTest, GeneratedNoiseHasTheSidLevel) {
  for (int level : {20, 30, 45}) {
    CngDecoder dec;
    uint8_t sid[9] = {static_cast<uint8_t>(level), 127, 127, 127, 127, 127, 127, 127, 127};
    ASSERT_EQ(0, WebRtcCng_UpdateSid(dec.get(), sid, sizeof sid));
    std::vector<int16_t> out(160);
    double sum = 0;
    size_t n = 0;
    for (int block = 0; block < 200; ++block) {
      ASSERT_EQ(0, WebRtcCng_Generate(dec.get(), out.data(), 160, block == 0));
      if (block < 20)
        continue;  // the used energy converges first
      for (int16_t s : out)
        sum += static_cast<double>(s) * s;
      n += out.size();
    }
    const double kDbovLevel = 1081109975.0 * pow(10, -level / 10.0);
    const double expected = 1.0547 * sqrt(0.625 * kDbovLevel);
    EXPECT_NEAR(expected, sqrt(sum / n), expected * 0.05) << level;
  }
}

// The encoder follows the noise smoothly: its energy keeps 3/4 of the old
// value each block, so after loud noise stops the SID level index climbs by
// 10 log10(4/3) = 1.25 dB a block rather than jumping to silence.
TEST(CngTest, EncoderEnergyDecaysByAQuarterPerBlock) {
  CngEncoder enc(8, 10);  // a SID after every block but the first
  const std::vector<int16_t> noise = WhiteNoise(160 * 30, 3000, 5);
  const std::vector<int16_t> silence(160, 0);
  uint8_t sid[13];
  int16_t bytes;
  for (int i = 0; i < 30; ++i)
    WebRtcCng_Encode(enc.get(), &noise[160 * i], 160, sid, &bytes, 0);
  const int loud = sid[0];
  std::vector<int> levels;
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(9, WebRtcCng_Encode(enc.get(), silence.data(), 160, sid, &bytes, 0));
    levels.push_back(sid[0]);
  }
  EXPECT_NEAR(loud + 1.25, levels[0], 1);
  EXPECT_NEAR(loud + 10, levels[7], 1);
  // The reflection coefficients are smoothed the same way (0.6 old, 0.4
  // new): a first coefficient of -0.9 learnt over many blocks is still
  // 0.6^3 of itself three silent blocks later.
  CngEncoder coloured(8, 10);
  std::vector<int16_t> pole(160 * 30);
  double y = 0;
  for (size_t n = 0; n < pole.size(); ++n) {
    y = 0.9 * y + noise[n % noise.size()] * 0.3;
    pole[n] = static_cast<int16_t>(lround(y));
  }
  for (int i = 0; i < 30; ++i)
    WebRtcCng_Encode(coloured.get(), &pole[160 * i], 160, sid, &bytes, 0);
  const int k_learnt = sid[1] - 127;
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(9, WebRtcCng_Encode(coloured.get(), silence.data(), 160, sid, &bytes, 0));
  EXPECT_LT(k_learnt, -100);
  EXPECT_NEAR(k_learnt * 0.216, sid[1] - 127, 1.5);
}

// The decoder moves its used values toward the SID's: energy half-way per
// block, coefficients 0.4 of the way on a new period and 0.2 after. With a
// flat spectrum the excitation gain follows sqrt(used energy); with a first
// coefficient x it carries sqrt(1 - used^2) of the flat gain.
TEST(CngTest, DecoderSmoothsEnergyAndCoefficientsTowardTheSid) {
  CngDecoder flat;
  const uint8_t flat_sid[9] = {20, 127, 127, 127, 127, 127, 127, 127, 127};
  ASSERT_EQ(0, WebRtcCng_UpdateSid(flat.get(), flat_sid, sizeof flat_sid));
  int16_t out[160];
  std::vector<double> scales;
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(0, WebRtcCng_Generate(flat.get(), out, 160, i == 0));
    scales.push_back(WebRtcCng_DecoderScale(flat.get()));
  }
  const double settled = scales.back();
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(sqrt(1 - pow(0.5, i + 1)), scales[i] / settled, 0.015) << i;

  // The same level with a first coefficient of (242 - 127) / 128 = 0.898.
  CngDecoder shaped;
  const uint8_t shaped_sid[9] = {20, 242, 127, 127, 127, 127, 127, 127, 127};
  ASSERT_EQ(0, WebRtcCng_UpdateSid(shaped.get(), flat_sid, sizeof flat_sid));
  for (int i = 0; i < 40; ++i)
    WebRtcCng_Generate(shaped.get(), out, 160, i == 0);
  ASSERT_EQ(0, WebRtcCng_UpdateSid(shaped.get(), shaped_sid, sizeof shaped_sid));
  const double x = 115.0 / 128;
  const double used[] = {0.4 * x, 0.8 * 0.4 * x + 0.2 * x,
                         0.8 * (0.8 * 0.4 * x + 0.2 * x) + 0.2 * x};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(0, WebRtcCng_Generate(shaped.get(), out, 160, i == 0));
    EXPECT_NEAR(sqrt(1 - used[i] * used[i]),
                WebRtcCng_DecoderScale(shaped.get()) / settled, 0.015)
        << i;
  }
  // Settled on the shape, then flat again: 0.6 of the old coefficient is
  // kept on the new period, then 0.8 of it per block.
  for (int i = 0; i < 40; ++i)
    WebRtcCng_Generate(shaped.get(), out, 160, 0);
  ASSERT_EQ(0, WebRtcCng_UpdateSid(shaped.get(), flat_sid, sizeof flat_sid));
  const double kept[] = {0.6 * x, 0.8 * 0.6 * x, 0.8 * 0.8 * 0.6 * x};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(0, WebRtcCng_Generate(shaped.get(), out, 160, i == 0));
    EXPECT_NEAR(sqrt(1 - kept[i] * kept[i]),
                WebRtcCng_DecoderScale(shaped.get()) / settled, 0.015)
        << "back to flat " << i;
  }
}

TEST(CngTest, DecodersInitialisedAlikeMakeTheSameNoise) {
  uint8_t sid[9] = {30, 100, 140, 127, 127, 120, 127, 127, 127};
  CngDecoder a, b;
  WebRtcCng_UpdateSid(a.get(), sid, 9);
  WebRtcCng_UpdateSid(b.get(), sid, 9);
  int16_t out_a[480], out_b[480];
  for (int i = 0; i < 3; ++i) {
    WebRtcCng_Generate(a.get(), out_a, 480, i == 0);
    WebRtcCng_Generate(b.get(), out_b, 480, i == 0);
    EXPECT_EQ(0, memcmp(out_a, out_b, sizeof out_a));
  }
}

}  // namespace
}  // namespace webrtc
