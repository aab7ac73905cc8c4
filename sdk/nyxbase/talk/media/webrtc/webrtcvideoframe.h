/*
 * Declares the frame type that pairs a reference-counted picture buffer with its own pixel size,
 * times and rotation tag. The buffer may be shared between frames while the other fields belong to
 * each frame alone, so changing a time or tag never shows in a copy, but writing to a plane does.
 * A frame starts empty or around a given buffer, and the Init methods and Reset put a new buffer
 * in place.
 */
#pragma once

// The video frame that flows from the capturers through the media engine:
// the frame interface over a counted I420 buffer, shared by its copies.

#include <memory>

#include "talk/media/base/capturedframe.h"
#include "talk/media/base/videoframe.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/common_video/video_frame_buffer.h"

namespace cricket {

class WebRtcVideoFrame : public VideoFrame {
 public:
  WebRtcVideoFrame();
  // Takes a reference to the buffer and assumes square pixels.
  WebRtcVideoFrame(const rtc::scoped_refptr<webrtc::VideoFrameBuffer>& buffer,
                   int64_t elapsed_time_ns,
                   int64_t time_stamp_ns,
                   webrtc::VideoRotation rotation);
  ~WebRtcVideoFrame() override;

  // A pooled buffer of that size; rotation 0.
  void InitToEmptyBuffer(int w,
                         int h,
                         size_t pixel_width,
                         size_t pixel_height,
                         int64_t elapsed_time_ns,
                         int64_t time_stamp_ns);
  // Converts the captured frame, cropped to the display size.
  bool Init(const CapturedFrame* frame, int dw, int dh, bool apply_rotation);

  bool InitToBlack(int w,
                   int h,
                   size_t pixel_width,
                   size_t pixel_height,
                   int64_t elapsed_time_ns,
                   int64_t time_stamp_ns) override;
  using VideoFrame::Reset;
  // Returns false for a sample it refuses or cannot convert. A negative h marks a bottom-up image,
  // and dw x dh is the size before any turn. The using declaration above keeps the base class
  // overloads visible, which this override would otherwise hide.
  bool Reset(uint32_t format,
             int w,
             int h,
             int dw,
             int dh,
             uint8_t* sample,
             size_t sample_size,
             size_t pixel_width,
             size_t pixel_height,
             int64_t elapsed_time_ns,
             int64_t time_stamp_ns,
             webrtc::VideoRotation rotation,
             bool apply_rotation) override;

  // Size of the stored buffer. With a kept rotation of 90 or 270 the upright picture has these two
  // swapped.
  size_t GetWidth() const override;
  size_t GetHeight() const override;
  const uint8_t* GetYPlane() const override;
  uint8_t* GetYPlane() override;
  const uint8_t* GetUPlane() const override;
  uint8_t* GetUPlane() override;
  const uint8_t* GetVPlane() const override;
  uint8_t* GetVPlane() override;
  // Bytes from one row to the next, which may exceed the plane's width, so rows must be stepped by
  // pitch.
  int32_t GetYPitch() const override;
  int32_t GetUPitch() const override;
  int32_t GetVPitch() const override;
  void* GetNativeHandle() const override;
  rtc::scoped_refptr<webrtc::VideoFrameBuffer> GetVideoFrameBuffer()
      const override;

  // The shape of one pixel, not the size of the picture: 0 in an empty frame and 1 for square
  // pixels.
  size_t GetPixelWidth() const override { return pixel_width_; }
  size_t GetPixelHeight() const override { return pixel_height_; }
  int64_t GetElapsedTime() const override { return elapsed_time_ns_; }
  int64_t GetTimeStamp() const override { return time_stamp_ns_; }
  void SetElapsedTime(int64_t elapsed_time_ns) override {
    elapsed_time_ns_ = elapsed_time_ns;
  }
  void SetTimeStamp(int64_t time_stamp_ns) override {
    time_stamp_ns_ = time_stamp_ns;
  }
  webrtc::VideoRotation GetVideoRotation() const override { return rotation_; }

  // The caller owns the new frame, which shares the samples until one side calls MakeExclusive.
  VideoFrame* Copy() const override;
  bool IsExclusive() const override;
  bool MakeExclusive() override;
  // The result is this frame or one it owns, never the caller's to delete.
  const VideoFrame* GetCopyWithRotationApplied() const override;
  size_t ConvertToRgbBuffer(uint32_t to_fourcc,
                            uint8_t* buffer,
                            size_t size,
                            int stride_rgb) const override;
  VideoFrame* CreateEmptyFrame(int w,
                               int h,
                               size_t pixel_width,
                               size_t pixel_height,
                               int64_t elapsed_time_ns,
                               int64_t time_stamp_ns) const override;
  // Changes the tag only; no sample moves.
  void SetRotation(webrtc::VideoRotation rotation) override {
    rotation_ = rotation;
  }

 private:
  // Null in an empty frame. Its reference count is what decides IsExclusive.
  rtc::scoped_refptr<webrtc::VideoFrameBuffer> video_frame_buffer_;
  size_t pixel_width_;
  size_t pixel_height_;
  int64_t elapsed_time_ns_;
  int64_t time_stamp_ns_;
  // The clockwise turn still to be applied for an upright picture; 0 once the pixels have been
  // turned.
  webrtc::VideoRotation rotation_;
  // The upright copy, made on demand.
  mutable std::unique_ptr<VideoFrame> rotated_frame_;
};

}  // namespace cricket
