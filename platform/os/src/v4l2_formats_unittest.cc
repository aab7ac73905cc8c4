/*
 * Checks ReadV4l2Formats without a device, by letting a fake V4l2Ioctl answer the three
 * enumeration requests from tables that a test fills in. The fake keeps no position between calls:
 * each answer depends only on the index and keys in the request, as with the real ioctls. One test
 * compares the full flattened list, the other separates a read error from an empty list.
 */
#include "v4l2_formats.h"

#include <errno.h>
#include <linux/videodev2.h>
#include <string.h>

#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace nyx_os {
namespace {

// Answers a camera gave, as recorded: pixel formats, their sizes and the
// intervals of each size. Anything not recorded answers EINVAL, as a driver
// ends a list.
class RecordedCamera : public V4l2Ioctl {
 public:
  // One frame size and how its intervals answer. With both flags false and |intervals| empty, the
  // first query fails too, just as with |intervals_fail|.
  struct Size {
    uint32_t width, height;
    std::vector<v4l2_fract> intervals;  // discrete
    bool stepwise_intervals = false;
    bool intervals_fail = false;
  };
  struct Format {
    uint32_t pixelformat;
    std::vector<Size> sizes;
  };
  // Fill this before the read. Sizes are looked up by pixel format and the first match wins, so
  // list each pixel format once.
  std::vector<Format> formats;
  bool enum_fmt_fails = false;

  // Fills in only the fields that ReadV4l2Formats reads back; the rest of the struct stays as the
  // caller zeroed it.
  int Ioctl(unsigned long request, void* arg) override {
    if (request == VIDIOC_ENUM_FMT) {
      auto* d = static_cast<v4l2_fmtdesc*>(arg);
      if (enum_fmt_fails)
        return Fail(EIO);
      if (d->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || d->index >= formats.size())
        return Fail(EINVAL);
      d->pixelformat = formats[d->index].pixelformat;
      return 0;
    }
    if (request == VIDIOC_ENUM_FRAMESIZES) {
      auto* s = static_cast<v4l2_frmsizeenum*>(arg);
      const Format* f = Find(s->pixel_format);
      if (!f || s->index >= f->sizes.size())
        return Fail(EINVAL);
      s->type = V4L2_FRMSIZE_TYPE_DISCRETE;
      s->discrete.width = f->sizes[s->index].width;
      s->discrete.height = f->sizes[s->index].height;
      return 0;
    }
    if (request == VIDIOC_ENUM_FRAMEINTERVALS) {
      auto* i = static_cast<v4l2_frmivalenum*>(arg);
      const Size* size = FindSize(i->pixel_format, i->width, i->height);
      if (!size || size->intervals_fail)
        return Fail(EINVAL);
      // A range is one entry, so index 1 already ends the list. The shortest interval, 1/60 s, is
      // what the reader should report as the frame time.
      if (size->stepwise_intervals) {
        if (i->index > 0)
          return Fail(EINVAL);
        i->type = V4L2_FRMIVAL_TYPE_CONTINUOUS;
        i->stepwise.min = {1, 60};
        i->stepwise.max = {1, 1};
        i->stepwise.step = {1, 1};
        return 0;
      }
      if (i->index >= size->intervals.size())
        return Fail(EINVAL);
      i->type = V4L2_FRMIVAL_TYPE_DISCRETE;
      i->discrete = size->intervals[i->index];
      return 0;
    }
    // ENOTTY is what an ioctl gives for a request the device does not know; it shows up a query
    // the fake was not written for.
    return Fail(ENOTTY);
  }

 private:
  // Sets errno as well as the result, because the reader tells an empty list from a failure by
  // errno.
  static int Fail(int error) {
    errno = error;
    return -1;
  }
  const Format* Find(uint32_t pixelformat) const {
    for (const Format& f : formats) {
      if (f.pixelformat == pixelformat)
        return &f;
    }
    return nullptr;
  }
  // Needs an exact match of width and height, so the reader must pass on the same size it was
  // given.
  const Size* FindSize(uint32_t pixelformat, uint32_t w, uint32_t h) const {
    const Format* f = Find(pixelformat);
    if (!f)
      return nullptr;
    for (const Size& s : f->sizes) {
      if (s.width == w && s.height == h)
        return &s;
    }
    return nullptr;
  }
};

// Each recorded entry takes a different path through the reader: discrete intervals, a skipped
// pixel format, a range, a failed interval list and bottom-up versus top-down height.
TEST(V4l2FormatsTest, MapsRecordedAnswersToCameraFormats) {
  RecordedCamera camera;
  camera.formats = {
      {V4L2_PIX_FMT_YUYV,
       {{640, 480, {{1, 30}, {1, 15}}}, {1280, 720, {{1, 10}}}}},
      // H.264 from the camera is not something the capture module takes.
      {V4L2_PIX_FMT_H264, {{1920, 1080, {{1, 30}}}}},
      {V4L2_PIX_FMT_MJPEG,
       {{1920, 1080, {}, true}, {320, 240, {}, false, true}}},
      {V4L2_PIX_FMT_BGR24, {{160, 120, {{1, 5}}}}},
  };
  std::vector<V4l2Format> formats;
  ASSERT_TRUE(ReadV4l2Formats(&camera, &formats));

  struct Expected {
    CameraSubtype subtype;
    int32_t width, height;
    int64_t avg_frame_time;
    std::vector<int64_t> durations;
    bool durations_ok;
  };
  // In the order of the recording, with H.264 left out. Durations are truncated 100 ns units: 1/15
  // s is 666666 and 1/60 s is 166666.
  const Expected kExpected[] = {
      {CameraSubtype::kYUY2, 640, 480, 333333, {333333, 666666}, true},
      {CameraSubtype::kYUY2, 1280, 720, 1000000, {1000000}, true},
      // A continuous range: no exact durations, its fastest as the rate.
      {CameraSubtype::kMJPG, 1920, 1080, 166666, {}, true},
      // Intervals that cannot be listed.
      {CameraSubtype::kMJPG, 320, 240, 0, {}, false},
      // Top-down BGR rows: a negative header height.
      {CameraSubtype::kRGB24, 160, -120, 2000000, {2000000}, true},
  };
  // Must stop the test on a mismatch, since the loop below indexes kExpected by the size of
  // |formats|.
  ASSERT_EQ(sizeof(kExpected) / sizeof(kExpected[0]), formats.size());
  for (size_t i = 0; i < formats.size(); ++i) {
    const Expected& e = kExpected[i];
    EXPECT_EQ(e.subtype, formats[i].type.subtype) << i;
    EXPECT_EQ(e.width, formats[i].type.width) << i;
    EXPECT_EQ(e.height, formats[i].type.height) << i;
    EXPECT_EQ(e.avg_frame_time, formats[i].type.avg_frame_time) << i;
    EXPECT_EQ(e.durations, formats[i].durations) << i;
    EXPECT_EQ(e.durations_ok, formats[i].durations_ok) << i;
    EXPECT_EQ(CameraHeader::kVideoInfo, formats[i].type.header) << i;
  }
  EXPECT_EQ(CameraFourCc('Y', 'U', 'Y', '2'), formats[0].type.compression);
  EXPECT_EQ(CameraFourCc('M', 'J', 'P', 'G'), formats[2].type.compression);
  EXPECT_EQ(kCameraCompressionRgb, formats[4].type.compression);
}

// The fake answers EIO at index 0 here, where only EINVAL counts as the end of a list.
TEST(V4l2FormatsTest, FailsWhenThePixelFormatsCannotBeRead) {
  RecordedCamera camera;
  camera.enum_fmt_fails = true;
  std::vector<V4l2Format> formats;
  EXPECT_FALSE(ReadV4l2Formats(&camera, &formats));
  // An empty list is a camera without formats, not a failure.
  RecordedCamera empty;
  EXPECT_TRUE(ReadV4l2Formats(&empty, &formats));
  EXPECT_TRUE(formats.empty());
}

}  // namespace
}  // namespace nyx_os
