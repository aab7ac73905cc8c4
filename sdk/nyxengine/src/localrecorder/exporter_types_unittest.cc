/*
 * Checks the plain value types of the stream exporter: what their constructors set, which fields
 * equality looks at and the exact text that toString gives. The expected strings are compared
 * whole, so a changed space, precision or field order fails here. The cases share no state and can
 * run in any order.
 */
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_stream_exporter.h"

namespace {

using vexo::nyx::IMStreamExporter;
typedef IMStreamExporter::VideoInfo VideoInfo;
typedef IMStreamExporter::ViewInfo ViewInfo;

TEST(ExporterTypesTest, ConstructorsSetTheirDefaults) {
  const ViewInfo empty;
  EXPECT_EQ(0, empty.width);
  EXPECT_EQ(0, empty.height);
  EXPECT_EQ(0, empty.reserved);
  EXPECT_EQ(0, empty.bitrate);
  EXPECT_EQ(0, empty.fps);

  // The three-argument form sets 15 frames per second by itself, while a default-constructed view
  // has 0.
  const ViewInfo view(1280, 720, 500);
  EXPECT_EQ(1280, view.width);
  EXPECT_EQ(720, view.height);
  EXPECT_EQ(0, view.reserved);
  EXPECT_EQ(500, view.bitrate);
  EXPECT_EQ(15, view.fps);

  const VideoInfo none;
  EXPECT_EQ("", none.videoId);
  EXPECT_EQ(0.f, none.x + none.y + none.w + none.h);
  EXPECT_EQ(0, none.zorder);
  EXPECT_EQ(0, none.reserved);
  EXPECT_EQ(2, none.scaleType);

  // scaleType is no argument of this constructor and stays at its default of 2.
  const VideoInfo placed("u1_cam", 0.1f, 0.2f, 0.3f, 0.4f, 7);
  EXPECT_EQ("u1_cam", placed.videoId);
  EXPECT_EQ(0.4f, placed.h);
  EXPECT_EQ(7, placed.zorder);
  EXPECT_EQ(2, placed.scaleType);

  const vexo::nyx::ExporterInfo info;
  EXPECT_TRUE(info.exporterId.empty() && info.destUrl.empty() &&
              info.playUrls.empty());
  EXPECT_EQ(0, info.reservedInt);
  EXPECT_EQ(0, info.reservedInt64);
}

// Two videos are equal when x, y, w, h and zorder match. The id, the reserved value and the scale
// type may all differ, as they do between base and other.
TEST(ExporterTypesTest, EqualityIsThePlacementAlone) {
  const VideoInfo base("a", 0.1f, 0.2f, 0.3f, 0.4f, 1);
  VideoInfo other = base;
  other.videoId = "b";
  other.reserved = 9;
  other.scaleType = 3;
  EXPECT_TRUE(base == other);
  EXPECT_FALSE(base != other);

  struct Change {
    const char* name;
    void (*apply)(VideoInfo&);
  };
  // Each row changes one field of a fresh copy, so a field left out of the comparison shows up
  // under its name. The steps of 0.01 also rule out a comparison that treats such close positions
  // as equal.
  const Change changes[] = {
      {"x", [](VideoInfo& v) { v.x = 0.11f; }},
      {"y", [](VideoInfo& v) { v.y = 0.21f; }},
      {"w", [](VideoInfo& v) { v.w = 0.31f; }},
      {"h", [](VideoInfo& v) { v.h = 0.41f; }},
      {"zorder", [](VideoInfo& v) { v.zorder = 2; }},
  };
  for (const Change& change : changes) {
    VideoInfo moved = base;
    change.apply(moved);
    EXPECT_FALSE(base == moved) << change.name;
    EXPECT_TRUE(base != moved) << change.name;
  }
}

TEST(ExporterTypesTest, TextForms) {
  struct Case {
    VideoInfo video;
    const char* text;
  };
  // The height 0.125 is exactly representable in binary, so two decimals are a true tie; it rounds
  // to the even digit and prints as 0.12, not 0.13.
  VideoInfo scaled("u2_screen", 1, 0.5f, 0.25f, 0.125f, 10);
  scaled.scaleType = 3;
  const Case cases[] = {
      {VideoInfo(), "vid: (0.00 0.00 0.00 0.00 z-0) r-2 "},
      {VideoInfo("u1_cam", 0.1f, 0.2f, 0.3f, 0.4f, 3),
       "vid:u1_cam (0.10 0.20 0.30 0.40 z-3) r-2 "},
      {scaled, "vid:u2_screen (1.00 0.50 0.25 0.12 z-10) r-3 "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, vexo::nyx::toString(c.video));

  EXPECT_EQ("mix:[1280 x 720 15 fps  500 bps]",
            vexo::nyx::toString(ViewInfo(1280, 720, 500)));
  EXPECT_EQ("mix:[0 x 0 0 fps  0 bps]", vexo::nyx::toString(ViewInfo()));

  // The space after the count is there even when no video follows.
  EXPECT_EQ("videos:0 ", vexo::nyx::toString(std::vector<VideoInfo>()));
  EXPECT_EQ(
      "videos:2 vid:a (0.00 0.00 0.00 0.00 z-0) r-2 "
      "vid:b (0.50 0.50 0.50 0.50 z-1) r-2 ",
      vexo::nyx::toString(
          std::vector<VideoInfo>{VideoInfo("a", 0, 0, 0, 0, 0),
                                 VideoInfo("b", .5f, .5f, .5f, .5f, 1)}));
}

// The buffer for a video holds 512 bytes, one of them the terminator: 4 characters of "vid:" and
// 507 of the 600 in the id make the 511 that remain.
TEST(ExporterTypesTest, LongTextsAreCutToTheirBuffer) {
  const VideoInfo video(std::string(600, 'v'), 0, 0, 0, 0, 0);
  const std::string text = vexo::nyx::toString(video);
  EXPECT_EQ(511u, text.size());
  EXPECT_EQ("vid:" + std::string(507, 'v'), text);

  ViewInfo huge;
  // The lowest 32-bit value has the longest decimal form, 11 characters, so four of them give the
  // longest view text: 64 characters, well within its 256-byte buffer. It is written as a
  // subtraction because 2147483648 itself does not fit an int.
  huge.width = huge.height = huge.fps = huge.bitrate = -2147483647 - 1;
  EXPECT_EQ("mix:[-2147483648 x -2147483648 -2147483648 fps  -2147483648 bps]",
            vexo::nyx::toString(huge));
}

}  // namespace
