/*
 * Checks how publish options pack up to three streams, a ratio, a set of qualities and a rotation
 * into one 32-bit mask, and how they read them back. Tests set streams through setStreamOptions or
 * build the options from a bare mask, then compare getters and raw bits with positions spelled out
 * here. Capabilities are stored beside the mask, so rebuilding from the mask loses them; several
 * tests turn on that difference. The later tests take such options through normalize, which fits
 * the streams to a camera's offer, and through getPrioritySubscribeStream, which picks one stream.
 * The capability table and the hardware query are process-wide, so the fixture puts both back
 * around each test.
 */
#include <stdint.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/videooption.h"
#include "webrtc/base/testing/log_capture.h"

namespace vexo {
namespace nyx {
namespace {

// Shared between the tests and the query below. SetUp clears it, so a test that needs hardware
// h264 has to raise it itself before asking for a stream.
bool g_h264_in_hardware = false;
// Has the signature of CodecHWSupportQuery. It reads the flag at each call instead of capturing
// it, so a test can switch hardware on halfway through and see the next choice change.
bool QueryHW(VideoCodec codec) {
  return codec == codec_h264 && g_h264_in_hardware;
}

// Gives each test the table as it is at load and a hardware query under its control. Expected
// indexes such as 5 for 1280x720 or 13 for 640x480 hold only for that table.
class PublishVideoOptionsTest : public ::testing::Test {
 protected:
  // The reset matters even though TearDown also resets: tests of another fixture in the same
  // process may have changed the table before this one runs.
  void SetUp() override {
    ResetCapabilityTableForTesting();
    g_h264_in_hardware = false;
    SetCodecHWSupportQuery(&QueryHW);
  }
  // A null query brings back the default, which answers no for each codec, so later tests do not
  // depend on the flag of this file.
  void TearDown() override {
    SetCodecHWSupportQuery(nullptr);
    ResetCapabilityTableForTesting();
  }
};

// The order main, assist 1, assist 2 is also the index order of the per-stream arrays in Decoded.
// Reordering it would break the checks in EveryFieldSurvivesTheMask, which expect main at 0.
constexpr StreamType kStreams[] = {stream_main, stream_assist1, stream_assist2};

// The mask layout as the publish options document it, written out here
// rather than taken from the code: the C interface hands the mask alone
// across, so these positions are an external interface.
constexpr uint32_t kRatioMask = 0x3u;              // bits 0-1
// The enumerators low, normal and high are themselves the bits 1, 2 and 4, so a quality's place in
// the mask is its value shifted left by 2. High, for example, is 4 << 2 = 0x10.
constexpr uint32_t kQualityMask = 0x7u << 2;       // bits 2-4
constexpr int kMainStreamAt = 5;                   // bits 5-12
constexpr int kAssist1StreamAt = 13;               // bits 13-20
constexpr int kAssist2StreamAt = 21;               // bits 21-28
constexpr uint32_t kRotationMask = 0x3u << 29;     // bits 29-30

// A stream byte: the codec in its bits 0-1, the table index in bits 2-6.
uint32_t StreamBits(StreamType type, int index, int codec) {
  // A type other than main and assist 1 lands on assist 2, the same rule that
  // StreamTypesBeyondAssist2UseTheAssist2Byte expects of the options themselves.
  const int at = type == stream_main      ? kMainStreamAt
                 : type == stream_assist1 ? kAssist1StreamAt
                                          : kAssist2StreamAt;
  // The shift binds tighter than the or, so the index goes above the two codec bits. Index 13 with
  // codec 1 gives 13 << 2 | 1 = 0x35, and at the main stream's bit 5 that becomes 0x6A0. Index 31
  // with codec 3 gives 0x7F, which tests use as a mask over one stream's seven bits.
  return static_cast<uint32_t>(index << 2 | codec) << at;
}

// The bits stay at their place in the mask, so expected values must carry the same shift by 2, as
// in quality_high << 2.
uint32_t QualityBits(const PublishVideoOptions& options) {
  return options.getMask() & kQualityMask;
}

// The stream bytes are written as plain numbers and not through StreamBits, so an error in that
// helper cannot hide here. They work out as 5 << 2 | 1 = 0x15, 13 << 2 | 2 = 0x36 and 28 << 2 | 3
// = 0x73.
TEST_F(PublishVideoOptionsTest, MaskLayoutIsTheDocumentedOne) {
  // Ratio 2, quality bits 1 and 4, main index 5 codec 1, assist 1 index 13
  // codec 2, assist 2 index 28 codec 3, rotation 3 (270 degrees).
  const uint32_t mask = 0x2u | (0x5u << 2) | (0x15u << 5) | (0x36u << 13) |
                        (0x73u << 21) | (0x3u << 29);
  const PublishVideoOptions o(mask);
  EXPECT_EQ(2, o.getRatio());
  EXPECT_EQ(270, o.getRotation());
  EXPECT_EQ(1, o.getStreamCodec(stream_main));
  EXPECT_EQ(2, o.getStreamCodec(stream_assist1));
  EXPECT_EQ(3, o.getStreamCodec(stream_assist2));
  // Index 5 is of the high group, 13 of the normal, 28 of the low.
  EXPECT_EQ(quality_high, o.getStreamQuality(stream_main));
  // The stream's quality follows from its table index, not from the quality bits: normal is absent
  // from bits 2-4 of this mask, yet assist 1 reads as normal.
  EXPECT_EQ(quality_normal, o.getStreamQuality(stream_assist1));
  EXPECT_EQ(quality_low, o.getStreamQuality(stream_assist2));
  EXPECT_EQ(mask, o.getMask());
}

// Leaves out the rotation and the cut rectangle, so two capabilities that differ only there give
// the same text. Tests that care about those fields read them one by one.
std::string Text(const CameraCapability& c) {
  return std::to_string(c.width) + "x" + std::to_string(c.height) + "@" +
         std::to_string(c.maxFPS);
}

// Everything the mask says, read through the getters.
struct Decoded {
  int ratio;
  int rotation;
  // Indexed low, normal, high, unlike the other arrays here, which are indexed by stream in the
  // order of kStreams.
  bool quality[3];
  int stream_quality[3];
  int codec[3];
  int payload[3];

  // Compares decoded values and not stored capabilities, which is what lets options rebuilt from a
  // mask count as equal to the original.
  bool operator==(const Decoded& o) const {
    for (int i = 0; i < 3; ++i) {
      if (quality[i] != o.quality[i] ||
          stream_quality[i] != o.stream_quality[i] || codec[i] != o.codec[i] ||
          payload[i] != o.payload[i])
        return false;
    }
    return ratio == o.ratio && rotation == o.rotation;
  }
};

Decoded Decode(const PublishVideoOptions& o) {
  Decoded d;
  d.ratio = o.getRatio();
  d.rotation = o.getRotation();
  // Fixes the index order of Decoded::quality; it is unrelated to the stream order that the same
  // loop uses for the other arrays.
  const VideoQuality qualities[] = {quality_low, quality_normal, quality_high};
  for (int i = 0; i < 3; ++i) {
    d.quality[i] = o.hasQuality(qualities[i]);
    d.stream_quality[i] = o.getStreamQuality(kStreams[i]);
    d.codec[i] = o.getStreamCodec(kStreams[i]);
    d.payload[i] = o.getStreamPayload(kStreams[i]);
  }
  return d;
}

// Three streams, cif, rotated by 180 degrees.
PublishVideoOptions FullOptions() {
  // The three sizes fall into different groups: 1280x720 is index 5 (high), 640x480 index 13
  // (normal) and 320x180 index 24 (low). All three quality bits are therefore set, and a setter
  // that strays into them shows up.
  PublishVideoOptions o;
  o.setRatio(ratio_cif);
  o.setStreamOptions(stream_main, CameraCapability(1280, 720, 30), codec_h264);
  o.setStreamOptions(stream_assist1, CameraCapability(640, 480, 15), codec_vp9);
  o.setStreamOptions(stream_assist2, CameraCapability(320, 180, 15),
                     codec_h265);
  // The rotation has to come last, because setting a stream can rewrite it:
  // PortraitCapabilityIsPublishedTurned sees a main stream that is set again bring 90 back to 0.
  o.setRotation(180);
  return o;
}

// Options without streams still answer each getter with a value, so callers must ask hasMainStream
// and its siblings to learn whether a stream exists.
TEST_F(PublishVideoOptionsTest, DefaultAndUnsetStreams) {
  const PublishVideoOptions o;
  EXPECT_EQ(0u, o.getMask());
  EXPECT_EQ(ratio_4_3, o.getRatio());
  EXPECT_EQ(0, o.getRotation());
  for (StreamType t : kStreams) {
    // An empty stream byte reads as low, although qualityOfCapIndex puts index 0 in the high
    // group. The quality rules of setStreamOptions and normalize rest on this.
    EXPECT_EQ(quality_low, o.getStreamQuality(t));
    EXPECT_EQ(codec_vp8, o.getStreamCodec(t));
    EXPECT_EQ(100, o.getStreamPayload(t));  // Codec bits 0 read as vp8.
    EXPECT_EQ("0x0@0", Text(o.getStreamCapability(t)));
  }
  EXPECT_FALSE(o.hasMainStream());
  EXPECT_FALSE(o.hasAssist1());
  EXPECT_FALSE(o.hasAssist2());
  // With no candidate at all the choice falls back to main, even when an exact match was asked
  // for.
  EXPECT_EQ(stream_main, o.getPrioritySubscribeStream(quality_high, true));
}

// The masks hold no more than one stream byte, which shows that the getters work from the mask
// alone. Indexes 13 and 20 are the two ends of the normal group, and 21 is the first of the low
// one.
TEST_F(PublishVideoOptionsTest, GettersDecodeTheMaskLayout) {
  struct {
    uint32_t mask;
    StreamType type;
    VideoQuality quality;
    VideoCodec codec;
    int payload;
  } const cases[] = {
      {StreamBits(stream_main, 5, 0), stream_main, quality_high, codec_vp8,
       100},
      {StreamBits(stream_main, 13, 1), stream_main, quality_normal, codec_h264,
       120},
      {StreamBits(stream_assist1, 20, 2), stream_assist1, quality_normal,
       codec_vp9, 101},
      {StreamBits(stream_assist2, 21, 3), stream_assist2, quality_low,
       codec_h265, 119},
      {StreamBits(stream_assist2, 28, 1), static_cast<StreamType>(7),
       quality_low, codec_h264, 120},  // Any other type: assist 2.
  };
  for (const auto& c : cases) {
    const PublishVideoOptions o(c.mask);
    EXPECT_EQ(c.mask, o.getMask());
    EXPECT_EQ(c.quality, o.getStreamQuality(c.type)) << std::hex << c.mask;
    EXPECT_EQ(c.codec, o.getStreamCodec(c.type)) << std::hex << c.mask;
    EXPECT_EQ(c.payload, o.getStreamPayload(c.type)) << std::hex << c.mask;
  }
  EXPECT_EQ(ratio_cif, PublishVideoOptions(2u).getRatio());
  EXPECT_EQ(270, PublishVideoOptions(3u << 29).getRotation());
  // 0x8 is bit 3, which is quality_normal, value 2, shifted left by 2.
  EXPECT_TRUE(PublishVideoOptions(0x8u).hasQuality(quality_normal));
}

// Uses values that differ from the defaults in ratio, rotation and each codec, so a field that is
// lost on the way through the mask cannot pass by reading as 0.
TEST_F(PublishVideoOptionsTest, EveryFieldSurvivesTheMask) {
  const PublishVideoOptions full = FullOptions();
  const Decoded d = Decode(full);
  EXPECT_EQ(ratio_cif, d.ratio);
  EXPECT_EQ(180, d.rotation);
  EXPECT_EQ(quality_high, d.stream_quality[0]);
  EXPECT_EQ(quality_normal, d.stream_quality[1]);
  EXPECT_EQ(quality_low, d.stream_quality[2]);
  EXPECT_EQ((std::vector<int>{codec_h264, codec_vp9, codec_h265}),
            (std::vector<int>{d.codec[0], d.codec[1], d.codec[2]}));
  EXPECT_TRUE(d.quality[0] && d.quality[1] && d.quality[2]);

  // What the C interface does: rebuild from the mask alone. The mask's
  // fields come back, the stored capabilities do not.
  const PublishVideoOptions rebuilt(full.getMask());
  EXPECT_EQ(full.getMask(), rebuilt.getMask());
  EXPECT_TRUE(d == Decode(rebuilt));
  EXPECT_TRUE(full.hasMainStream());
  // hasMainStream goes by the stored capability. The rebuilt options carry the main stream's bits
  // and codec and still report no main stream.
  EXPECT_FALSE(rebuilt.hasMainStream());
  EXPECT_FALSE(rebuilt.hasAssist1());
  EXPECT_EQ("0x0@0", Text(rebuilt.getStreamCapability(stream_main)));
  EXPECT_EQ(0u, full.getMask() & 0x80000000u);  // Bit 31 stays unused.
}

// Values beyond the enumeration are cut to two bits: 5 & 3 = 1 and -1 & 3 = 3. Without the cut, 5
// would spill into bit 2, the quality_low bit.
TEST_F(PublishVideoOptionsTest, RatioSetterWritesOnlyItsBits) {
  struct {
    int ratio;
    int read_back;
  } const cases[] = {{ratio_4_3, 0}, {ratio_16_9, 1}, {ratio_cif, 2},
                     {3, 3},         {5, 1},          {-1, 3}};
  const PublishVideoOptions full = FullOptions();
  for (const auto& c : cases) {
    // A fresh copy for each case, so that a stray bit written by one case is not carried into the
    // next one's comparison.
    PublishVideoOptions o = full;
    o.setRatio(static_cast<VideoRatio>(c.ratio));
    EXPECT_EQ(c.read_back, o.getRatio()) << c.ratio;
    EXPECT_EQ(full.getMask() & ~kRatioMask,
              o.getMask() & ~kRatioMask)
        << c.ratio;
  }
}

// Degrees other than 0, 90, 180 and 270 are stored as 0. They are not wrapped: 360 and -90 both
// read back as 0.
TEST_F(PublishVideoOptionsTest, RotationSetterWritesOnlyItsBits) {
  struct {
    int degrees;
    int read_back;
  } const cases[] = {{0, 0},  {90, 90}, {180, 180}, {270, 270},
                     {45, 0}, {-90, 0}, {360, 0}};
  const PublishVideoOptions full = FullOptions();
  for (const auto& c : cases) {
    // The copy starts at 180 degrees, so a read-back of 0 shows that the setter really wrote the
    // field and did not skip the odd value.
    PublishVideoOptions o = full;
    o.setRotation(c.degrees);
    EXPECT_EQ(c.read_back, o.getRotation()) << c.degrees;
    EXPECT_EQ(full.getMask() & ~kRotationMask,
              o.getMask() & ~kRotationMask)
        << c.degrees;
  }
}

// The codec has two bits in the stream byte, so 4 is kept as 0 and 7, -1 and 0x7FFFFFFF are kept
// as 3. A wider value written whole would corrupt the index above it and the neighbouring streams.
TEST_F(PublishVideoOptionsTest, CodecOutsideTheEnumerationStaysInItsBits) {
  const int codecs[] = {4, 7, -1, 0x7FFFFFFF};
  for (int codec : codecs) {
    PublishVideoOptions o;
    o.setRatio(ratio_16_9);
    o.setStreamOptions(stream_assist1, CameraCapability(320, 240, 15),
                       codec_vp8);
    const uint32_t before = o.getMask();
    o.setStreamOptions(stream_main, CameraCapability(640, 480, 15),
                       static_cast<VideoCodec>(codec));
    EXPECT_EQ(codec & 3, o.getStreamCodec(stream_main)) << codec;
    EXPECT_EQ(quality_normal, o.getStreamQuality(stream_main)) << codec;
    // Ratio, assist 1 and assist 2 are as they were.
    const uint32_t others = kRatioMask |
                            StreamBits(stream_assist1, 31, 3) |
                            StreamBits(stream_assist2, 31, 3);
    EXPECT_EQ(before & others, o.getMask() & others) << codec;
  }
}

// A quality is tested by its bit, so an odd value shifted by 2 could reach beyond bits 2-4: 8 << 2
// is 0x20, bit 5, the lowest codec bit of the main stream.
TEST_F(PublishVideoOptionsTest, QualityOutsideTheEnumerationReadsNoStream) {
  PublishVideoOptions o;
  // An h264 main stream sets bit 5, the bit a quality of 8 would name.
  o.setStreamOptions(stream_main, CameraCapability(1280, 720, 15), codec_h264);
  // Asserts the premise first; if bit 5 were clear, the next check would pass without proving
  // anything.
  ASSERT_NE(0u, o.getMask() & (1u << 5));
  EXPECT_FALSE(o.hasQuality(static_cast<VideoQuality>(8)));
  EXPECT_FALSE(o.hasQuality(static_cast<VideoQuality>(0)));
  EXPECT_TRUE(o.hasQuality(quality_high));
}

// Such a type writes assist 2's bits but stores no capability, so the getters that read the mask
// answer while hasAssist2 stays false. 640x360 is at position 9 of the table, which makes its
// index 14.
TEST_F(PublishVideoOptionsTest, StreamTypesBeyondAssist2UseTheAssist2Byte) {
  const int types[] = {3, 100, -1};
  for (int type : types) {
    PublishVideoOptions o;
    const StreamType t = static_cast<StreamType>(type);
    EXPECT_EQ(
        0, o.setStreamOptions(t, CameraCapability(640, 360, 15), codec_h264));
    EXPECT_EQ(StreamBits(stream_assist2, 14, 1) | (quality_normal << 2),
              o.getMask())
        << type;
    EXPECT_EQ(codec_h264, o.getStreamCodec(t));
    EXPECT_EQ("0x0@0", Text(o.getStreamCapability(t)));  // Nothing stored.
    EXPECT_FALSE(o.hasAssist2());
  }
}

// A portrait request is published under its landscape entry with 90 degrees in the rotation bits,
// while the stored capability keeps its portrait size. 720x1280 has the area of 1280x720, hence
// index 5 and the value 1 at bit 29.
TEST_F(PublishVideoOptionsTest, PortraitCapabilityIsPublishedTurned) {
  PublishVideoOptions o;
  EXPECT_EQ(0, o.setStreamOptions(stream_main, CameraCapability(720, 1280, 15),
                                  codec_h264));
  EXPECT_EQ("720x1280@15", Text(o.getStreamCapability(stream_main)));
  EXPECT_EQ(StreamBits(stream_main, 5, 1) | (quality_high << 2) | (1u << 29),
            o.getMask());
  EXPECT_EQ(90, o.getRotation());

  // A capability that is already turned is not portrait once unturned.
  CameraCapability turned(720, 1280, 15);
  // With 90 degrees of its own, 720x1280 stands for a 1280x720 picture, so the options add no
  // rotation; the index still comes out in the high group.
  turned.rotation = 90;
  PublishVideoOptions t;
  t.setStreamOptions(stream_main, turned, codec_vp8);
  EXPECT_EQ(0, t.getRotation());
  EXPECT_EQ(quality_high, t.getStreamQuality(stream_main));

  // Setting the stream again starts from rotation 0.
  o.setStreamOptions(stream_main, CameraCapability(1280, 720, 15), codec_h264);
  EXPECT_EQ(0, o.getRotation());
}

// A zero size is taken from the cut rectangle, and an odd top is lowered to an even one. Missing
// cut sizes are filled up to the edge when left and evened top are both non-zero: left 8 and top 5
// give 1280 - 8 = 1272 and 720 - 4 = 716. A top of 1 becomes 0, so nothing is filled in, and a cut
// size that was given, such as 100, is kept.
TEST_F(PublishVideoOptionsTest, CapabilityIsCompletedFromItsCutRectangle) {
  struct {
    int32_t w, h, x, y, cw, ch;
    int32_t sw, sh, sx, sy, scw, sch;  // As stored.
  } const cases[] = {
      {0, 0, 0, 0, 640, 480, 640, 480, 0, 0, 640, 480},
      {1280, 720, 8, 5, 0, 0, 1280, 720, 8, 4, 1272, 716},  // Even top.
      {1280, 720, 0, 9, 0, 0, 1280, 720, 0, 8, 0, 0},
      {1280, 720, 8, 1, 0, 0, 1280, 720, 8, 0, 0, 0},  // Top becomes 0.
      {1280, 720, 8, 6, 100, 0, 1280, 720, 8, 6, 100, 714},
  };
  for (const auto& c : cases) {
    CameraCapability cap(c.w, c.h, 15);
    cap.catX = c.x;
    cap.catY = c.y;
    cap.catW = c.cw;
    cap.catH = c.ch;
    PublishVideoOptions o;
    o.setStreamOptions(stream_assist1, cap, codec_vp8);
    // The stored capability is read back, because the mask has no room for a cut rectangle.
    const CameraCapability s = o.getStreamCapability(stream_assist1);
    EXPECT_EQ(c.sw, s.width);
    EXPECT_EQ(c.sh, s.height);
    EXPECT_EQ(c.sx, s.catX);
    EXPECT_EQ(c.sy, s.catY) << c.y;
    EXPECT_EQ(c.scw, s.catW);
    EXPECT_EQ(c.sch, s.catH);
  }
}

// A size the table lacks is not refused: the call logs it, returns 0, stores it and publishes the
// nearest index. 1000x1000 has 1000000 pixels, 78400 from 1280x720 and 228800 from 1280x960, so
// index 5 is taken.
TEST_F(PublishVideoOptionsTest, UnsupportedCapabilityIsLoggedAndStored) {
  rtc::LogCapture log(rtc::LS_INFO);
  PublishVideoOptions o;
  EXPECT_EQ(0, o.setStreamOptions(stream_main, CameraCapability(1000, 1000, 15),
                                  codec_vp8));
  EXPECT_TRUE(
      log.Contains("vexo::nyx::PublishVideoOptions::setStreamOptions: "
                   "type=0,NotSupportResolution cap=1000x1000 this="));
  EXPECT_TRUE(o.hasMainStream());
  EXPECT_EQ(StreamBits(stream_main, 5, 0) | (quality_high << 2), o.getMask());

  // Without clearing, the line logged for the 1000x1000 request would still be found and the next
  // check would fail.
  log.Clear();
  o.setStreamOptions(stream_assist1, CameraCapability(640, 480, 15), codec_vp8);
  EXPECT_FALSE(log.Contains("NotSupportResolution"));
}

// When a stream is set again, its old quality bit goes unless a stream still reads as that
// quality. In the first case normal goes, as the empty streams read as low; in the third it stays,
// because assist 1 at 640x360 is index 14 and so normal.
TEST_F(PublishVideoOptionsTest, QualitySetFollowsTheStreams) {
  struct Step {
    StreamType type;
    CameraCapability cap;
  };
  struct {
    const char* name;
    std::vector<Step> steps;
    uint32_t quality_bits;
  } const cases[] = {
      {"normal replaced by high",
       {{stream_main, {640, 480, 15}}, {stream_main, {1280, 720, 15}}},
       quality_high << 2},
      // While the check runs the main stream's byte is empty, and an empty
      // byte reads as low: the low bit stays.
      {"low kept while checking",
       {{stream_main, {320, 240, 15}}, {stream_main, {1280, 720, 15}}},
       (quality_high | quality_low) << 2},
      {"still used by assist 1",
       {{stream_main, {640, 480, 15}},
        {stream_assist1, {640, 360, 15}},
        {stream_main, {1280, 720, 15}}},
       (quality_high | quality_normal) << 2},
      {"one stream per quality",
       {{stream_main, {1280, 720, 15}},
        {stream_assist1, {640, 360, 15}},
        {stream_assist2, {320, 180, 15}}},
       0x1Cu},
  };
  for (const auto& c : cases) {
    PublishVideoOptions o;
    for (const Step& s : c.steps)
      o.setStreamOptions(s.type, s.cap, codec_vp8);
    EXPECT_EQ(c.quality_bits, QualityBits(o)) << c.name;
  }
}

// This form derives the capability from the quality together with the ratio and rotation already
// set, so setRatio and setRotation must come first.
TEST_F(PublishVideoOptionsTest, QualityFormTakesTheDefaultCapability) {
  PublishVideoOptions wide;
  wide.setRatio(ratio_16_9);
  EXPECT_EQ(0, wide.setStreamOptions(stream_main, quality_normal, codec_vp8));
  EXPECT_EQ("640x360@15", Text(wide.getStreamCapability(stream_main)));
  EXPECT_EQ(quality_normal, wide.getStreamQuality(stream_main));

  PublishVideoOptions turned;
  turned.setRatio(ratio_cif);
  turned.setRotation(90);
  turned.setStreamOptions(stream_assist1, quality_high, codec_h264);
  // The high default for cif is 1280x960. At 90 degrees it is stored turned as 960x1280, and its
  // landscape entry at position 3 gives index 8.
  EXPECT_EQ("960x1280@15", Text(turned.getStreamCapability(stream_assist1)));
  EXPECT_EQ(90, turned.getRotation());
  EXPECT_EQ(StreamBits(stream_assist1, 8, 1),
            turned.getMask() & StreamBits(stream_assist1, 31, 3));

  // Ratio bits 3 name no ratio: the group's first entry is taken.
  PublishVideoOptions odd(3u);
  odd.setStreamOptions(stream_main, quality_normal, codec_vp8);
  EXPECT_EQ("640x480@15", Text(odd.getStreamCapability(stream_main)));
}

// An empty table has no nearest entry, so the quality and index mean nothing here. The test checks
// what must still hold: the call succeeds, the codec is kept and the stream is stored.
TEST_F(PublishVideoOptionsTest, EmptyTableLeavesTheStreamWithoutAnEntry) {
  setSupportedCapabilities({}, {}, {});
  PublishVideoOptions o;
  // A portrait request has no entry to be compared with.
  EXPECT_EQ(0, o.setStreamOptions(stream_main, CameraCapability(480, 640, 15),
                                  codec_h264));
  // The 90 degrees of a portrait request come from comparing it with its landscape entry; without
  // an entry the rotation stays 0.
  EXPECT_EQ(0, o.getRotation());
  EXPECT_EQ(codec_h264, o.getStreamCodec(stream_main));
  EXPECT_TRUE(o.hasMainStream());
}

// Builds what a camera would announce: bit n of the mask stands for table index n. Sizes the table
// lacks leave no bit, so callers should pass table sizes.
uint32_t OfferedMask(const std::vector<CameraCapability>& caps) {
  VideoDeviceOptions device;
  device.setCapabilities(caps);
  return device.getMask();
}

// 800x600 is in the table but not offered. By area, 480000, the offered 640x480 is 172800 away and
// 1280x720 is 441600 away, so main moves from index 12 to 13.
TEST_F(PublishVideoOptionsTest, NormalizeMovesStreamsToOfferedCapabilities) {
  const uint32_t offered =
      OfferedMask({{640, 480, 15}, {320, 240, 15}, {1280, 720, 15}});
  PublishVideoOptions o;
  o.setStreamOptions(stream_main, CameraCapability(800, 600, 30), codec_h264);
  o.setStreamOptions(stream_assist1, CameraCapability(320, 240, 30), codec_vp8);
  o.normalize(offered);
  // The moved stream takes the table entry's rate of 15 in place of the requested 30, while the
  // assist stream, which did not move, keeps its 30.
  EXPECT_EQ("640x480@15", Text(o.getStreamCapability(stream_main)));
  EXPECT_EQ(codec_h264, o.getStreamCodec(stream_main));
  EXPECT_EQ(quality_normal, o.getStreamQuality(stream_main));
  // 800x600 was of the high group. Its bit has to leave the set once the stream has moved to
  // normal, or the options would announce a quality that no stream carries.
  EXPECT_FALSE(o.hasQuality(quality_high));
  // An offered capability is kept as it was.
  EXPECT_EQ("320x240@30", Text(o.getStreamCapability(stream_assist1)));

  // A camera that offers nothing leaves the streams alone.
  PublishVideoOptions alone;
  alone.setStreamOptions(stream_main, CameraCapability(800, 600, 30),
                         codec_vp8);
  const uint32_t before = alone.getMask();
  alone.normalize(0);
  EXPECT_EQ(before, alone.getMask());
  EXPECT_EQ("800x600@30", Text(alone.getStreamCapability(stream_main)));
}

// Streams with the same table index and codec count as repeats. The later one is dropped, and a
// remaining assist 2 moves into a free assist 1, so no gap is left between them.
TEST_F(PublishVideoOptionsTest, NormalizeDropsRepeatedStreams) {
  // Offering the whole table keeps normalize from moving streams to other sizes, so the
  // differences seen below come from dropping repeats alone.
  const uint32_t offered = OfferedMask(getSupportedCapabilities());
  const CameraCapability vga(640, 480, 15), qvga(320, 240, 15),
      hd(1280, 720, 15);
  struct Stream {
    StreamType type;
    CameraCapability cap;
    VideoCodec codec;
  };
  struct {
    const char* name;
    std::vector<Stream> streams;
    uint32_t main, assist1, assist2;  // Stream bits after normalize.
  } const cases[] = {
      {"assist 1 repeats main; assist 2 moves up",
       {{stream_main, vga, codec_vp8},
        {stream_assist1, vga, codec_vp8},
        {stream_assist2, qvga, codec_vp8}},
       StreamBits(stream_main, 13, 0),
       StreamBits(stream_assist1, 22, 0),
       0},
      {"all equal: only main",
       {{stream_main, vga, codec_vp8},
        {stream_assist1, vga, codec_vp8},
        {stream_assist2, vga, codec_vp8}},
       StreamBits(stream_main, 13, 0),
       0,
       0},
      {"assist 2 alone moves to assist 1",
       {{stream_assist2, qvga, codec_h264}},
       0,
       StreamBits(stream_assist1, 22, 1),
       0},
      {"assist 2 repeats assist 1",
       {{stream_main, hd, codec_vp8},
        {stream_assist1, qvga, codec_vp8},
        {stream_assist2, qvga, codec_vp8}},
       StreamBits(stream_main, 5, 0),
       StreamBits(stream_assist1, 22, 0),
       0},
      {"another codec is another stream",
       {{stream_main, vga, codec_vp8}, {stream_assist1, vga, codec_h264}},
       StreamBits(stream_main, 13, 0),
       StreamBits(stream_assist1, 13, 1),
       0},
  };
  for (const auto& c : cases) {
    PublishVideoOptions o;
    for (const Stream& s : c.streams)
      o.setStreamOptions(s.type, s.cap, s.codec);
    o.normalize(offered);
    // The mask made from index 31 and codec 3 picks out all seven bits of a stream, so a dropped
    // stream has to compare as 0, codec included.
    EXPECT_EQ(c.main, o.getMask() & StreamBits(stream_main, 31, 3)) << c.name;
    EXPECT_EQ(c.assist1, o.getMask() & StreamBits(stream_assist1, 31, 3))
        << c.name;
    EXPECT_EQ(c.assist2, o.getMask() & StreamBits(stream_assist2, 31, 3))
        << c.name;
  }
}

// Four steps decide, in this order: an exact quality match if asked for; the first software stream
// of at least the wanted quality, from assist 2 to main; a hardware stream; main. The hardware
// step does not look at quality: wanting high, it settles for a low h264 stream.
TEST_F(PublishVideoOptionsTest, PrioritySubscribeStream) {
  const CameraCapability high(1280, 720, 15), normal(640, 480, 15),
      low(320, 240, 15);
  struct Stream {
    StreamType type;
    CameraCapability cap;
    VideoCodec codec;
  };
  struct {
    const char* name;
    std::vector<Stream> streams;
    bool hardware;
    VideoQuality wanted;
    bool exact;
    StreamType chosen;
  } const cases[] = {
      {"first software stream at least as good, from assist 2 down",
       {{stream_main, high, codec_vp8},
        {stream_assist1, normal, codec_vp8},
        {stream_assist2, low, codec_vp8}},
       false,
       quality_normal,
       false,
       stream_assist1},
      {"high wanted",
       {{stream_main, high, codec_vp8},
        {stream_assist1, normal, codec_vp8},
        {stream_assist2, low, codec_vp8}},
       false,
       quality_high,
       false,
       stream_main},
      {"low wanted",
       {{stream_main, high, codec_vp8},
        {stream_assist1, normal, codec_vp8},
        {stream_assist2, low, codec_vp8}},
       false,
       quality_low,
       false,
       stream_assist2},
      {"software streams are walked before hardware ones",
       {{stream_main, high, codec_vp8},
        {stream_assist1, normal, codec_vp8},
        {stream_assist2, low, codec_h264}},
       true,
       quality_high,
       false,
       stream_main},
      {"hardware stream when no software stream is good enough",
       {{stream_main, normal, codec_vp8}, {stream_assist1, low, codec_h264}},
       true,
       quality_high,
       false,
       stream_assist1},
      {"h264 without hardware is a software stream",
       {{stream_main, normal, codec_vp8}, {stream_assist1, low, codec_h264}},
       false,
       quality_high,
       false,
       stream_main},
      {"vp9 and h265 are never candidates",
       {{stream_main, low, codec_vp9}, {stream_assist1, high, codec_h265}},
       true,
       quality_low,
       false,
       stream_main},
      {"exact match first",
       {{stream_main, high, codec_vp8}, {stream_assist1, normal, codec_vp8}},
       false,
       quality_normal,
       true,
       stream_assist1},
      {"exact without a match falls back",
       {{stream_main, high, codec_vp8}, {stream_assist1, low, codec_vp8}},
       false,
       quality_normal,
       true,
       stream_main},
      {"exact match ahead of hardware",
       {{stream_main, high, codec_vp8}, {stream_assist1, low, codec_h264}},
       true,
       quality_high,
       true,
       stream_main},
  };
  for (const auto& c : cases) {
    // Set before the choice, since whether h264 counts as a software or a hardware stream depends
    // on this answer.
    g_h264_in_hardware = c.hardware;
    PublishVideoOptions o;
    for (const Stream& s : c.streams)
      o.setStreamOptions(s.type, s.cap, s.codec);
    EXPECT_EQ(c.chosen, o.getPrioritySubscribeStream(c.wanted, c.exact))
        << c.name;
  }
}

// Each log line names the step that decided, which tells apart choices that end in the same
// stream: assist 1 is reached here once by exact match and once as the hardware stream.
TEST_F(PublishVideoOptionsTest, PrioritySubscribeStreamIsLogged) {
  PublishVideoOptions o;
  o.setStreamOptions(stream_main, CameraCapability(640, 480, 15), codec_vp8);
  o.setStreamOptions(stream_assist1, CameraCapability(320, 240, 15),
                     codec_h264);
  rtc::LogCapture log(rtc::LS_INFO);
  const std::string prefix =
      "vexo::nyx::PublishVideoOptions::getPrioritySubscribeStream: ";
  EXPECT_EQ(stream_assist1, o.getPrioritySubscribeStream(quality_low, true));
  EXPECT_TRUE(log.Contains(prefix + "must stream=1 this="));
  EXPECT_EQ(stream_main, o.getPrioritySubscribeStream(quality_normal, false));
  EXPECT_TRUE(log.Contains(prefix + "quality stream=0 this="));
  // The streams were set while hardware was off and are not set again, so the next choice shows
  // that the query is asked at selection time. Main is only normal, too low for high, and the h264
  // stream wins.
  g_h264_in_hardware = true;
  EXPECT_EQ(stream_assist1, o.getPrioritySubscribeStream(quality_high, false));
  EXPECT_TRUE(log.Contains(prefix + "hw stream=1 this="));
  // Fresh options hold no stream, so each earlier step finds nothing and the default is logged.
  PublishVideoOptions().getPrioritySubscribeStream(quality_low, false);
  EXPECT_TRUE(log.Contains(prefix + "default stream=main"));
}

}  // namespace
}  // namespace nyx
}  // namespace vexo
