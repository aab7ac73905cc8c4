/*
 * Pins down the plane layout, alignment and counters of I420Buffer, and the view offsets, release
 * callback and size check of WrappedI420Buffer. Expected plane addresses are recomputed from
 * strides and heights, so a change of layout shows up here. Buffers are held by scoped_refptr, and
 * inner scopes mark the point where the last reference must go.
 */
#include "webrtc/common_video/video_frame_buffer.h"

#include <stdint.h>

#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

TEST(I420BufferTest, PlanesFollowEachOtherInOneAlignedBlock) {
  struct Case {
    int width, height, stride_y, stride_u, stride_v;
    int expect_stride_u;  // of the packed form
  } cases[] = {
      {640, 480, 0, 0, 0, 320},  // packed
      {5, 3, 0, 0, 0, 3},        // odd: halves round up
      {640, 480, 704, 352, 360, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // A stride_y of 0 in the table selects the two-argument constructor, which derives the packed
    // strides itself.
    rtc::scoped_refptr<I420Buffer> buffer =
        c.stride_y ? new rtc::RefCountedObject<I420Buffer>(
                         c.width, c.height, c.stride_y, c.stride_u, c.stride_v)
                   : new rtc::RefCountedObject<I420Buffer>(c.width, c.height);
    // Packed cases expect the width for Y and expect_stride_u for both chroma planes; the others
    // expect the strides they passed in.
    const int sy = c.stride_y ? c.stride_y : c.width;
    const int su = c.stride_y ? c.stride_u : c.expect_stride_u;
    const int sv = c.stride_y ? c.stride_v : c.expect_stride_u;
    EXPECT_EQ(sy, buffer->stride(kYPlane));
    EXPECT_EQ(su, buffer->stride(kUPlane));
    EXPECT_EQ(sv, buffer->stride(kVPlane));
    const uint8_t* y = buffer->data(kYPlane);
    ASSERT_NE(nullptr, y);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(y) % 64);
    // In the padded case U starts at 704 * 480 = 337920 and V another 352 * 240 = 84480 bytes
    // later. U and V strides differ there, so mixing them up in the size or the strides can be
    // noticed.
    EXPECT_EQ(y + sy * c.height, buffer->data(kUPlane));
    EXPECT_EQ(buffer->data(kUPlane) + su * ((c.height + 1) / 2),
              buffer->data(kVPlane));
    EXPECT_EQ(buffer->data(kUPlane), buffer->MutableData(kUPlane));
    // The plane count is not itself a plane and must take the default branch.
    EXPECT_EQ(nullptr, buffer->data(kNumOfPlanes));
    EXPECT_EQ(nullptr, buffer->native_handle());
    EXPECT_EQ(nullptr, buffer->NativeToI420Buffer().get());
    // The whole block is writable: the last V byte belongs to it.
    buffer->MutableData(kVPlane)[sv * ((c.height + 1) / 2) - 1] = 7;
  }
}

TEST(I420BufferTest, CountsConstructionsAndDestructions) {
  // The counters are shared by the whole process and other tests move them too, so only
  // differences from these starting values are compared.
  const int32_t created = I420Buffer::num_created;
  const int32_t destroyed = I420Buffer::num_destroyed;
  {
    rtc::scoped_refptr<I420Buffer> a =
        new rtc::RefCountedObject<I420Buffer>(4, 4);
    rtc::scoped_refptr<I420Buffer> b =
        new rtc::RefCountedObject<I420Buffer>(2, 2);
    EXPECT_EQ(created + 2, I420Buffer::num_created);
    EXPECT_EQ(destroyed, I420Buffer::num_destroyed);
    EXPECT_TRUE(a->HasOneRef());
  }
  // Leaving the scope dropped the single reference to each buffer, so both destructors have run.
  EXPECT_EQ(destroyed + 2, I420Buffer::num_destroyed);
}

// Counts into an int owned by the test, because the callback object itself may be gone with the
// buffer by the time the count is checked. The int must outlive the wrapped buffer.
class CountingReleaseCallback : public BufferReleaseCallback {
 public:
  explicit CountingReleaseCallback(int* calls) : calls_(calls) {}
  void OnBufferReleased() override { ++*calls_; }

 private:
  int* calls_;
};

TEST(WrappedI420BufferTest, CentresTheViewOnEvenOffsets) {
  // 640x480 planes seen as 636x476: 2 rows and 2 columns in for Y, 1 and 1
  // for the chroma planes.
  std::vector<uint8_t> y(640 * 480), u(320 * 240), v(320 * 240);
  int released = 0;
  {
    rtc::scoped_refptr<VideoFrameBuffer> wrapped =
        new rtc::RefCountedObject<WrappedI420Buffer>(
            636, 476, 640, 480, y.data(), 640, u.data(), 320, v.data(), 320,
            new rtc::RefCountedObject<CountingReleaseCallback>(&released));
    EXPECT_EQ(636, wrapped->width());
    EXPECT_EQ(476, wrapped->height());
    // (640 - 636) / 2 = 2 columns and (480 - 476) / 2 = 2 rows, both already even; chroma moves by
    // half of each.
    EXPECT_EQ(y.data() + 2 * 640 + 2, wrapped->data(kYPlane));
    EXPECT_EQ(u.data() + 1 * 320 + 1, wrapped->data(kUPlane));
    EXPECT_EQ(v.data() + 1 * 320 + 1, wrapped->data(kVPlane));
    EXPECT_EQ(320, wrapped->stride(kVPlane));
    // Someone else's planes are not ours to write.
    EXPECT_EQ(nullptr, wrapped->MutableData(kYPlane));
    // The planes are still on show here, so the owner must not have been told yet.
    EXPECT_EQ(0, released);
  }
  // Exactly one call: none would leave the owner waiting for its planes, and two would release
  // them twice.
  EXPECT_EQ(1, released);
}

TEST(WrappedI420BufferTest, OddMarginRoundsDownToEven) {
  // 6 spare columns give 3, rounded to 2; 3 spare rows give 1, rounded to 0.
  std::vector<uint8_t> y(16 * 8), u(8 * 4), v(8 * 4);
  // The null callback also covers a destructor that has nobody to notify.
  rtc::scoped_refptr<VideoFrameBuffer> wrapped =
      new rtc::RefCountedObject<WrappedI420Buffer>(
          10, 5, 16, 8, y.data(), 16, u.data(), 8, v.data(), 8, nullptr);
  // No row offset is added, since the single spare row above rounds away; the chroma column is
  // half of 2.
  EXPECT_EQ(y.data() + 2, wrapped->data(kYPlane));
  EXPECT_EQ(u.data() + 1, wrapped->data(kUPlane));
}

// Only the width is too large, 18 against 16, while the heights match, so one bad dimension is
// enough to end the process. The expected text is the condition of the check, so rewording that
// condition means changing it here as well.
TEST(WrappedI420BufferDeathTest, ViewLargerThanThePlanesIsFatal) {
  std::vector<uint8_t> y(16 * 8), u(8 * 4), v(8 * 4);
  EXPECT_DEATH(
      {
        rtc::scoped_refptr<VideoFrameBuffer> wrapped =
            new rtc::RefCountedObject<WrappedI420Buffer>(
                18, 8, 16, 8, y.data(), 16, u.data(), 8, v.data(), 8, nullptr);
      },
      "Check failed: width >= desired_width && height >= desired_height");
}

}  // namespace
}  // namespace webrtc
