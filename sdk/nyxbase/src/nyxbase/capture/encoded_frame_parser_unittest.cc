/*
 * Feeds ParseEncodedFrame hand-built byte strings and compares its verdict, its key flag and the
 * position of each NAL unit with figures worked out by hand. Byte constants for start codes and
 * units are glued together by Join, so an expected offset is the sum of the pieces before it. One
 * table covers splitting, key detection and refusals; separate tests cover the unit limit and the
 * unescaping of slice headers.
 */
#include "src/nyxbase/capture/encoded_frame_parser.h"

#include <stdint.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace rtcimp {
namespace {

typedef std::vector<uint8_t> Bytes;

// The parser finds a 4-byte code as a 3-byte one with a zero before it. Every unit constant below
// therefore ends in a nonzero byte: a trailing zero followed by k3 would be counted into the start
// code and shorten the unit.
const Bytes k4{0, 0, 0, 1};
const Bytes k3{0, 0, 1};
// H.264 NAL units. Slice payload 0x88: first_mb_in_slice 0, slice_type 7
// (I); 0x9A: first_mb 0, slice_type 5 (P) ("1" "00110" "1").
const Bytes kSps{0x67, 0x42, 0xC0, 0x1E};
const Bytes kPps{0x68, 0xCE, 0x3C, 0x80};
const Bytes kIdrI{0x65, 0x88, 0x84, 0x21};
const Bytes kNonIdrI{0x41, 0x88, 0x84, 0x21};
const Bytes kNonIdrP{0x41, 0x9A, 0x21, 0x10};
// H.265 NAL units: VPS (32), IDR_W_RADL (19), CRA (21), TRAIL_R (1).
const Bytes kVps{0x40, 0x01, 0x0C};
const Bytes kIdr265{0x26, 0x01, 0xAF};
const Bytes kCra265{0x2A, 0x01, 0xAF};
const Bytes kTrail265{0x02, 0x01, 0xD0};

Bytes Join(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// When ok is false, key, offsets and lengths are not looked at.
struct Case {
  const char* name;
  EncodedCodec codec;
  Bytes data;
  bool ok;
  bool key;
  std::vector<size_t> offsets;
  std::vector<size_t> lengths;
};

TEST(EncodedFrameParserTest, SplitsAndClassifiesAccessUnits) {
  // In the first case each code and each unit takes 4 bytes, so the units start at 4, 4 + 4 + 4 =
  // 12 and 20.
  const Case cases[] = {
      {"sps pps idr, 4-byte codes", EncodedCodec::kH264,
       Join({k4, kSps, k4, kPps, k4, kIdrI}), true, true, {4, 12, 20},
       {4, 4, 4}},
      {"3-byte codes", EncodedCodec::kH264, Join({k3, kSps, k3, kIdrI}), true,
       true, {3, 10}, {4, 4}},
      {"3-byte code after a 4-byte one", EncodedCodec::kH264,
       Join({k4, kNonIdrP, k3, kNonIdrP}), true, false, {4, 11}, {4, 4}},
      {"non-IDR I slice is delta", EncodedCodec::kH264, Join({k4, kNonIdrI}),
       true, false, {4}, {4}},
      {"four IDR slices", EncodedCodec::kH264,
       Join({k4, kIdrI, k4, kIdrI, k4, kIdrI, k4, kIdrI}), true, true,
       {4, 12, 20, 28}, {4, 4, 4, 4}},
      {"IDR first, P last is still key", EncodedCodec::kH264,
       Join({k4, kIdrI, k4, kNonIdrP}), true, true, {4, 12}, {4, 4}},
      {"empty unit between codes is skipped", EncodedCodec::kH264,
       Join({k4, k4, kIdrI}), true, true, {8}, {4}},
      {"h265 IDR", EncodedCodec::kH265, Join({k4, kVps, k4, kIdr265}), true,
       true, {4, 11}, {3, 3}},
      {"h265 CRA", EncodedCodec::kH265, Join({k3, kCra265}), true, true, {3},
       {3}},
      {"h265 trailing", EncodedCodec::kH265, Join({k4, kTrail265}), true,
       false, {4}, {3}},
      {"3 bytes", EncodedCodec::kH264, Bytes{0, 0, 1}, false, false, {}, {}},
      {"empty", EncodedCodec::kH264, Bytes{}, false, false, {}, {}},
      {"no leading start code", EncodedCodec::kH264, Join({{0x09}, k4, kIdrI}),
       false, false, {}, {}},
      {"only a start code", EncodedCodec::kH264, Join({k4, k3}), false, false,
       {}, {}},
      {"slice header cut after the NAL byte", EncodedCodec::kH264,
       Join({k4, Bytes{0x65}}), false, false, {}, {}},
      {"slice header runs out inside slice_type", EncodedCodec::kH264,
       Join({k4, Bytes{0x41, 0x80}}), false, false, {}, {}},
      {"slice header of zeros only", EncodedCodec::kH264,
       Join({k4, Bytes{0x65, 0x00, 0x00, 0x00}}), false, false, {}, {}},
  };
  for (const Case& c : cases) {
    EncodedFrameLayout layout;
    const bool ok =
        ParseEncodedFrame(c.codec, c.data.data(), c.data.size(), &layout);
    ASSERT_EQ(c.ok, ok) << c.name;
    // A refused frame leaves the layout unspecified, so there is nothing further to compare.
    if (!ok)
      continue;
    EXPECT_EQ(c.key, layout.key) << c.name;
    // Fatal on a mismatch, because the loop below indexes the expected vectors up to layout.count.
    ASSERT_EQ(c.offsets.size(), layout.count) << c.name;
    for (size_t i = 0; i < layout.count; ++i) {
      EXPECT_EQ(c.offsets[i], layout.units[i].offset) << c.name << " " << i;
      EXPECT_EQ(c.lengths[i], layout.units[i].length) << c.name << " " << i;
    }
  }
  EncodedFrameLayout layout;
  // Size 8 passes the minimum-length test, so the refusal has to come from the null check.
  EXPECT_FALSE(ParseEncodedFrame(EncodedCodec::kH264, nullptr, 8, &layout));
}

TEST(EncodedFrameParserTest, HoldsAtMost32Units) {
  std::vector<Bytes> parts;
  for (int i = 0; i < 32; ++i) {
    parts.push_back(k4);
    parts.push_back(kNonIdrP);
  }
  Bytes data = Join(parts);
  EncodedFrameLayout layout;
  ASSERT_TRUE(
      ParseEncodedFrame(EncodedCodec::kH264, data.data(), data.size(), &layout));
  EXPECT_EQ(32u, layout.count);
  // 32 pairs of 8 bytes make 256, so the last 4-byte unit starts at 252.
  EXPECT_EQ(data.size() - 4, layout.units[31].offset);

  // A 33rd unit makes the parser refuse the whole frame instead of returning the first 32.
  data.insert(data.end(), k3.begin(), k3.end());
  data.insert(data.end(), kNonIdrP.begin(), kNonIdrP.end());
  EXPECT_FALSE(
      ParseEncodedFrame(EncodedCodec::kH264, data.data(), data.size(), &layout));
}

TEST(EncodedFrameParserTest, SliceHeaderSkipsEmulationPrevention) {
  // 00 00 03 80 00 40 unescapes to 00 00 80 00 40: first_mb_in_slice with 16
  // leading zeros (65535), then slice_type "1" (0). Read with the 03 as
  // data, the header would run out.
  const Bytes data = Join({k4, Bytes{0x41, 0x00, 0x00, 0x03, 0x80, 0x00, 0x40}});
  EncodedFrameLayout layout;
  // With the 03 kept, 22 zero bits would precede the first 1; the 22 bits after it leave three
  // zeros, too few for slice_type. Acceptance alone thus proves the byte was dropped.
  EXPECT_TRUE(
      ParseEncodedFrame(EncodedCodec::kH264, data.data(), data.size(), &layout));
}

}  // namespace
}  // namespace rtcimp
