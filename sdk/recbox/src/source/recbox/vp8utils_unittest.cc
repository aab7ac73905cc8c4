/*
 * Checks the VP8 header reader against hand-built frames: first a table of good and bad inputs,
 * then partitions cut short by one byte, then a null pointer. Most inputs come from Vp8Frame, some
 * patched or truncated afterwards. Refused table entries must also leave the caller's FrameInfo
 * untouched.
 */
#include "recbox/vp8utils.h"

#include "gtest/gtest.h"
#include "recbox/testing/vp8_builder.h"

namespace {

using recbox_testing::Vp8Frame;
using Bytes = std::vector<uint8_t>;

TEST(Vp8FrameTest, HeadersOfGoodAndBadFrames) {
  Bytes scaled = Vp8Frame(true, 320, 240);
  // The 2-bit scale above each side is not part of the size.
  scaled[7] |= 0xC0;
  // Byte 9 is the height's high byte: 0x00F0 becomes 0x40F0, and the low 14 bits still give 240.
  scaled[9] |= 0x40;
  Bytes cutHeader = Vp8Frame(true, 64, 64);
  // One byte less than the 10-byte key frame header.
  cutHeader.resize(9);
  Bytes noStartCode = Vp8Frame(true, 320, 240);
  noStartCode[4] = 0x02;
  const struct Case {
    const char* what;
    Bytes frame;
    bool ok;
    bool key;
    int width;
    int height;
  } cases[] = {
      {"key frame", Vp8Frame(true, 640, 480), true, true, 640, 480},
      {"largest sides", Vp8Frame(true, 16383, 16383), true, true, 16383, 16383},
      {"scaled sides", scaled, true, true, 320, 240},
      {"inter frame", Vp8Frame(false, 0, 0), true, false, 0, 0},
      {"inter frame of its tag only", Vp8Frame(false, 0, 0, 0, 0), true, false,
       0, 0},
      {"version 3", Vp8Frame(false, 0, 0, 20, 10, 3), true, false, 0, 0},
      {"first partition filling the frame", Vp8Frame(true, 8, 8, 20, 0), true,
       true, 8, 8},
      {"empty", Bytes(), false, false, 0, 0},
      {"shorter than the tag", Bytes{0x31, 0x00}, false, false, 0, 0},
      {"key frame cut in its header", cutHeader, false, false, 0, 0},
      {"version 4", Vp8Frame(false, 0, 0, 20, 10, 4), false, false, 0, 0},
      {"no start code", noStartCode, false, false, 0, 0},
      {"width 0", Vp8Frame(true, 0, 240), false, false, 0, 0},
      {"height 0", Vp8Frame(true, 320, 0), false, false, 0, 0},
      // An Annex-B H.264 unit: a key frame tag without the start code.
      {"H.264", Bytes{0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1F, 0, 0, 0}, false,
       false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vp8::FrameInfo info;
    // A value ParseFrame never stores, so a write on a refused frame would show.
    info.width = -1;
    EXPECT_EQ(c.ok, vp8::ParseFrame(c.frame.data(), c.frame.size(), &info));
    if (!c.ok) {
      EXPECT_EQ(-1, info.width) << "left as it was";
      continue;
    }
    EXPECT_EQ(c.key, info.keyFrame);
    EXPECT_EQ(c.width, info.width);
    EXPECT_EQ(c.height, info.height);
  }
  // A first partition one byte longer than the frame holds.
  for (bool key : {false, true}) {
    // The key frame is 10 + 40 bytes and the inter frame 3 + 40; dropping one leaves 39 for a
    // partition of 40.
    Bytes cut = Vp8Frame(key, 64, 64, 40, 0);
    cut.pop_back();
    EXPECT_FALSE(vp8::ParseFrame(cut.data(), cut.size(), nullptr)) << key;
  }
  // A length of 10 would cover a key frame's header, so the null pointer is what gets this
  // refused.
  EXPECT_FALSE(vp8::ParseFrame(nullptr, 10, nullptr));
}

}  // namespace
