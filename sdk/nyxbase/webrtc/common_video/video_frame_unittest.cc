/*
 * Checks how VideoFrame treats its pixel buffer and the timestamps and rotation stored beside it.
 * The tests build frames by allocation, by copying planes in, or around an existing buffer. They
 * then compare plane pointers to tell a reused or shared buffer from a new one. Before a copy or
 * reset the fields get nonzero values, so a field that was wrongly kept or dropped shows up.
 */
#include "webrtc/common_video/video_frame.h"

#include <string.h>

#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

TEST(VideoFrameTest, DefaultFrameIsEmptyAndZero) {
  VideoFrame frame;
  EXPECT_TRUE(frame.IsZeroSize());
  EXPECT_EQ(0, frame.width());
  EXPECT_EQ(0, frame.height());
  EXPECT_EQ(0, frame.stride(kYPlane));
  EXPECT_EQ(0, frame.allocated_size(kUPlane));
  EXPECT_EQ(nullptr, frame.buffer(kYPlane));
  // Reads the plane through a const reference, so read-only access on an empty frame is covered
  // too.
  EXPECT_EQ(nullptr, static_cast<const VideoFrame&>(frame).buffer(kVPlane));
  EXPECT_EQ(nullptr, frame.native_handle());
  EXPECT_EQ(0u, frame.timestamp());
  EXPECT_EQ(0, frame.ntp_time_ms());
  EXPECT_EQ(0, frame.render_time_ms());
  EXPECT_EQ(kVideoRotation_0, frame.rotation());
  // With no native handle there is nothing to convert, and the result is expected to be another
  // empty frame.
  EXPECT_TRUE(frame.ConvertNativeToI420Frame().IsZeroSize());
}

TEST(VideoFrameTest, CreateEmptyFrameKeepsAnUnsharedBufferOfTheSameGeometry) {
  VideoFrame frame;
  EXPECT_EQ(0, frame.CreateEmptyFrame(64, 48, 64, 32, 32));
  // Nonzero values make the clearing visible: the second CreateEmptyFrame must zero them even
  // though it keeps the buffer.
  frame.set_timestamp(9);
  frame.set_ntp_time_ms(8);
  frame.set_render_time_ms(7);
  frame.set_rotation(kVideoRotation_90);
  const uint8_t* y = frame.buffer(kYPlane);
  EXPECT_EQ(0, frame.CreateEmptyFrame(64, 48, 64, 32, 32));
  EXPECT_EQ(y, frame.buffer(kYPlane));
  EXPECT_EQ(0u, frame.timestamp());
  EXPECT_EQ(0, frame.ntp_time_ms());
  EXPECT_EQ(0, frame.render_time_ms());
  EXPECT_EQ(kVideoRotation_0, frame.rotation());

  // A second frame shares it: the next empty frame must not write into it.
  VideoFrame sharer = frame;
  // Two frames now hold the buffer at y, so this one must move to a new buffer while the sharer
  // keeps the old pointer.
  frame.CreateEmptyFrame(64, 48, 64, 32, 32);
  EXPECT_NE(y, frame.buffer(kYPlane));
  EXPECT_EQ(y, sharer.buffer(kYPlane));

  // Another stride is another geometry.
  const uint8_t* y2 = frame.buffer(kYPlane);
  sharer.Reset();
  // The buffer at y2 is held by this frame alone, so the luma stride of 80 instead of 64 is the
  // only reason to replace it.
  frame.CreateEmptyFrame(64, 48, 80, 32, 32);
  EXPECT_EQ(80, frame.stride(kYPlane));
  EXPECT_NE(y2, frame.buffer(kYPlane));
}

TEST(VideoFrameTest, CreateFrameCopiesWholeRowsAndSetsRotation) {
  // 5x3 with padded strides: 8 for Y, 4 for U and V.
  std::vector<uint8_t> y(8 * 3), u(4 * 2), v(4 * 2);
  for (size_t i = 0; i < y.size(); ++i)
    y[i] = static_cast<uint8_t>(i);
  // The planes get separate value ranges (Y 0 to 23, U 100 to 107, V 200 to 207), so swapped
  // planes would fail the comparisons.
  for (size_t i = 0; i < u.size(); ++i) {
    u[i] = static_cast<uint8_t>(100 + i);
    v[i] = static_cast<uint8_t>(200 + i);
  }
  VideoFrame frame;
  EXPECT_EQ(0, frame.CreateFrame(y.data(), u.data(), v.data(), 5, 3, 8, 4, 4,
                                 kVideoRotation_270));
  EXPECT_EQ(kVideoRotation_270, frame.rotation());
  EXPECT_EQ(5, frame.width());
  // Allocated sizes count the padding: 8 x 3 = 24 for luma and 4 x 2 = 8 for chroma, whose 3 rows
  // of picture round up to 2.
  EXPECT_EQ(24, frame.allocated_size(kYPlane));
  EXPECT_EQ(8, frame.allocated_size(kUPlane));
  EXPECT_EQ(0, memcmp(y.data(), frame.buffer(kYPlane), y.size()));
  EXPECT_EQ(0, memcmp(u.data(), frame.buffer(kUPlane), u.size()));
  EXPECT_EQ(0, memcmp(v.data(), frame.buffer(kVPlane), v.size()));
}

TEST(VideoFrameTest, CopyFrameIsDeepAndShallowCopyShares) {
  VideoFrame source;
  source.CreateEmptyFrame(16, 16, 16, 8, 8);
  memset(source.buffer(kYPlane), 1, source.allocated_size(kYPlane));
  memset(source.buffer(kUPlane), 2, source.allocated_size(kUPlane));
  memset(source.buffer(kVPlane), 3, source.allocated_size(kVPlane));
  source.set_timestamp(90000);
  source.set_ntp_time_ms(123);
  source.set_render_time_ms(456);
  source.set_rotation(kVideoRotation_180);

  VideoFrame deep;
  EXPECT_EQ(0, deep.CopyFrame(source));
  EXPECT_NE(source.buffer(kYPlane), deep.buffer(kYPlane));
  // The V plane is 8 x 8, so index 63 is its last byte and shows that the copy reached the end.
  EXPECT_EQ(3, deep.buffer(kVPlane)[63]);
  EXPECT_EQ(90000u, deep.timestamp());
  EXPECT_EQ(123, deep.ntp_time_ms());
  EXPECT_EQ(456, deep.render_time_ms());
  EXPECT_EQ(kVideoRotation_180, deep.rotation());

  VideoFrame shallow;
  shallow.ShallowCopy(source);
  EXPECT_EQ(source.buffer(kYPlane), shallow.buffer(kYPlane));
  EXPECT_EQ(123, shallow.ntp_time_ms());
  EXPECT_EQ(kVideoRotation_180, shallow.rotation());

  // Copying an empty frame drops the buffer but takes the fields.
  VideoFrame empty;
  empty.set_timestamp(5);
  EXPECT_EQ(0, deep.CopyFrame(empty));
  EXPECT_TRUE(deep.IsZeroSize());
  EXPECT_EQ(5u, deep.timestamp());

  // Onto itself: nothing changes.
  EXPECT_EQ(0, source.CopyFrame(source));
  EXPECT_EQ(1, source.buffer(kYPlane)[0]);

  source.Reset();
  EXPECT_TRUE(source.IsZeroSize());
  EXPECT_EQ(0u, source.timestamp());
  EXPECT_EQ(0, source.render_time_ms());
}

TEST(VideoFrameTest, ConstructorTakesBufferTimesAndRotation) {
  // The local reference is held on purpose, so the pointer and the reference count can be compared
  // after the frame takes the buffer.
  rtc::scoped_refptr<VideoFrameBuffer> buffer =
      new rtc::RefCountedObject<I420Buffer>(6, 4);
  VideoFrame frame(buffer, 77, 88, kVideoRotation_90);
  EXPECT_EQ(6, frame.width());
  EXPECT_EQ(77u, frame.timestamp());
  EXPECT_EQ(88, frame.render_time_ms());
  // The constructor takes no NTP time, so that field stays at zero.
  EXPECT_EQ(0, frame.ntp_time_ms());
  EXPECT_EQ(kVideoRotation_90, frame.rotation());
  EXPECT_EQ(buffer.get(), frame.video_frame_buffer().get());
  EXPECT_EQ(2, buffer->RefCount());  // ours and the frame's
}

}  // namespace
}  // namespace webrtc
