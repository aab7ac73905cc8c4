#include <vpx/vpx_encoder.h>

#include <string.h>

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/video_coding/codecs/vp8/default_temporal_layers.h"
#include "webrtc/modules/video_coding/codecs/vp8/reference_picture_selection.h"
#include "webrtc/modules/video_coding/codecs/vp8/screenshare_layers.h"

namespace webrtc {
namespace {

CodecFrameInfoVP8 Fill(TemporalLayers* layers, bool sync, uint32_t ts) {
  CodecFrameInfoVP8 info;
  memset(&info, 0, sizeof info);
  layers->FillFrameInfo(sync, &info, ts);
  return info;
}

TEST(DefaultTemporalLayersTest, PatternsPerLayerCount) {
  struct Case {
    int layers;
    std::vector<int> ids;
    std::vector<int> flags;
    std::vector<unsigned> rates;  // of 1000 kbit/s
  } cases[] = {
      {1, {0, 0, 0, 0}, {0xC00000, 0xC00000, 0xC00000, 0xC00000}, {1000}},
      {2, {0, 1, 0, 1, 0, 1, 0, 1},
       {0x820000, 0x860000, 0xC20000, 0x840000, 0xC20000, 0x840000, 0xC20000,
        0xD40000},
       {600, 1000}},
      {3, {0, 2, 1, 2, 0, 2, 1, 2},
       {0x820000, 0xD60000, 0x860000, 0xD40000, 0xC20000, 0xD40000, 0x840000,
        0xD40000},
       {400, 600, 1000}},
      {4, {0, 3, 2, 3, 1, 3, 2, 3, 0},
       {0xE20000, 0xD40000, 0x660000, 0xD40000, 0xA60000, 0xD40000, 0x440000,
        0xD40000, 0xE20000},
       {250, 400, 600, 1000}},
  };
  for (const Case& c : cases) {
    DefaultTemporalLayers layers(c.layers, 0);
    vpx_codec_enc_cfg_t cfg;
    memset(&cfg, 0, sizeof cfg);
    ASSERT_TRUE(layers.ConfigureBitrates(1000, 1000, 30, &cfg));
    EXPECT_EQ(static_cast<unsigned>(c.layers), cfg.ts_number_layers);
    for (size_t i = 0; i < c.rates.size(); ++i)
      EXPECT_EQ(c.rates[i], cfg.ts_target_bitrate[i]) << c.layers;
    for (size_t i = 0; i < c.ids.size(); ++i) {
      EXPECT_EQ(c.flags[i], layers.EncodeFlags(i * 3000)) << c.layers << " " << i;
      EXPECT_EQ(c.ids[i], layers.CurrentLayerId()) << c.layers << " " << i;
    }
  }
  DefaultTemporalLayers five(5, 0);
  EXPECT_FALSE(five.ConfigureBitrates(1000, 1000, 30, nullptr));
}

TEST(DefaultTemporalLayersTest, FrameInfoCarriesSyncAndTl0Index) {
  DefaultTemporalLayers layers(4, 200);
  ASSERT_TRUE(layers.ConfigureBitrates(500, 500, 30, nullptr));
  struct Expect {
    int temporal_idx;
    bool sync;
    int tl0;
  } expected[] = {
      // Key frame: base-layer sync.
      {0, true, 201},
      // Right after a base-layer sync an upper layer frame syncs.
      {3, true, 201},
      {2, true, 201},  // entry 3
      {3, true, 201},  // entry 5 with four layers
      {1, true, 201},  // entry 1
      {3, true, 201},
      {2, false, 201},  // entry 4
      {3, true, 201},
      {0, false, 202},
  };
  for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i) {
    layers.EncodeFlags(i * 3000);
    const CodecFrameInfoVP8 info = Fill(&layers, i == 0, 3000 * (i + 1));
    EXPECT_EQ(expected[i].temporal_idx, info.temporal_idx) << i;
    EXPECT_EQ(expected[i].sync, info.layer_sync) << i;
    EXPECT_EQ(expected[i].tl0, info.tl0_pic_idx) << i;
  }
  DefaultTemporalLayers one(1, 0);
  one.ConfigureBitrates(500, 500, 30, nullptr);
  one.EncodeFlags(0);
  const CodecFrameInfoVP8 info = Fill(&one, true, 0);
  EXPECT_EQ(255, info.temporal_idx);
  EXPECT_FALSE(info.layer_sync);
  EXPECT_EQ(-1, info.tl0_pic_idx);
}

TEST(ScreenshareLayersTest, DebtsChooseTheLayerOrDropTheFrame) {
  ScreenshareLayers layers(2, 0);
  // 100 kbit/s at 5 fps: a maximum debt of 4 × 2500 bytes.
  ASSERT_TRUE(layers.ConfigureBitrates(100, 1000, 5, nullptr));
  struct Step {
    uint32_t ts;
    int flags;
    size_t size;  // encoded, when not dropped
    int debt0, debt1;  // after the frame is encoded
  } steps[] = {
      {0, 0xE20000, 12000, 12000, 12000},
      // Both layers over the limit: dropped; layer 1 pays off 12500 bytes.
      {9000, -1, 0, 10750, 0},
      // Layer 1 has never been sent: a sync frame.
      {18000, 0xA60000, 3000, 9500, 3000},
      {27000, 0xE20000, 1000, 9250, 1000},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(s.flags, layers.EncodeFlags(s.ts)) << s.ts;
    if (s.flags >= 0)
      layers.FrameEncoded(s.size, s.ts, 30);
    EXPECT_EQ(s.debt0, layers.debt_bytes(0)) << s.ts;
    EXPECT_EQ(s.debt1, layers.debt_bytes(1)) << s.ts;
  }
}

TEST(ScreenshareLayersTest, QualityBoostAfterADroppedFrameRaisesTheQpCap) {
  ScreenshareLayers layers(2, 0);
  vpx_codec_enc_cfg_t cfg;
  memset(&cfg, 0, sizeof cfg);
  cfg.rc_min_quantizer = 10;
  cfg.rc_max_quantizer = 50;
  ASSERT_TRUE(layers.ConfigureBitrates(200, 1000, 5, &cfg));
  // min(2.5 × 200, 1000 / 2) = 500.
  EXPECT_EQ(500u, cfg.rc_target_bitrate);
  EXPECT_FALSE(layers.UpdateConfiguration(&cfg));
  layers.EncodeFlags(0);
  layers.FrameEncoded(0, 0, -1);  // the encoder dropped it
  layers.EncodeFlags(9000);
  layers.FrameEncoded(100, 9000, 20);  // now in quality boost
  ASSERT_TRUE(layers.UpdateConfiguration(&cfg));
  EXPECT_EQ(10u + 40 * 80 / 100, cfg.rc_max_quantizer);
  // Back to normal: the plain maximum again.
  ASSERT_TRUE(layers.UpdateConfiguration(&cfg));
  EXPECT_EQ(50u, cfg.rc_max_quantizer);
}

TEST(ReferencePictureSelectionTest, AcknowledgedReferencesAlternate) {
  ReferencePictureSelection rps;
  rps.Init();
  // Nothing acknowledged: keep references, golden not established.
  EXPECT_EQ(0xC20000, rps.EncodeFlags(1, false, 100));
  rps.EncodedKeyFrame(5);
  rps.ReceivedRPSI(5 + 0x4000);  // only 14 bits compared
  // Golden established; the next reference goes to alt-ref.
  EXPECT_EQ(0x1610000, rps.EncodeFlags(6, false, 1000));
  rps.SetRtt(10);  // 900 ticks
  EXPECT_TRUE(rps.ReceivedSLI(2000));
  EXPECT_FALSE(rps.ReceivedSLI(2500));
  // Refresh from golden; too soon for a new reference.
  EXPECT_EQ(0x10000 | 0x200000 | 0xE00000, rps.EncodeFlags(7, true, 2000));
  // A wrong acknowledgement changes nothing.
  rps.ReceivedRPSI(99);
  EXPECT_EQ(0xE00000, rps.EncodeFlags(8, false, 2100));
  // Alt-ref acknowledged: golden is next.
  rps.ReceivedRPSI(6);
  EXPECT_EQ(0x8B0000, rps.EncodeFlags(9, false, 4000));
}

}  // namespace
}  // namespace webrtc
