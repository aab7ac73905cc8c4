#pragma once

// The frame interface of the media engine: an I420 image with pixel
// aspect, times and rotation, and the copies, stretches and conversions
// that every frame gets from its plane accessors.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/stream.h"
#include "webrtc/common_video/video_frame_buffer.h"
#include "webrtc/common_video/video_types.h"

namespace cricket {

class VideoFrame {
 public:
  VideoFrame() {}
  virtual ~VideoFrame() {}

  virtual bool InitToBlack(int w,
                           int h,
                           size_t pixel_width,
                           size_t pixel_height,
                           int64_t elapsed_time,
                           int64_t time_stamp) = 0;
  // Converts a raw sample, turning it upright.
  virtual bool Reset(uint32_t fourcc,
                     int w,
                     int h,
                     int dw,
                     int dh,
                     uint8_t* sample,
                     size_t sample_size,
                     size_t pixel_width,
                     size_t pixel_height,
                     int64_t elapsed_time,
                     int64_t time_stamp,
                     int rotation);
  virtual bool Reset(uint32_t fourcc,
                     int w,
                     int h,
                     int dw,
                     int dh,
                     uint8_t* sample,
                     size_t sample_size,
                     size_t pixel_width,
                     size_t pixel_height,
                     int64_t elapsed_time,
                     int64_t time_stamp,
                     webrtc::VideoRotation rotation,
                     bool apply_rotation) = 0;

  virtual size_t GetWidth() const = 0;
  virtual size_t GetHeight() const = 0;
  size_t GetChromaWidth() const { return (GetWidth() + 1) / 2; }
  size_t GetChromaHeight() const { return (GetHeight() + 1) / 2; }
  size_t GetChromaSize() const { return GetUPitch() * GetChromaHeight(); }

  virtual const uint8_t* GetYPlane() const = 0;
  virtual uint8_t* GetYPlane() = 0;
  virtual const uint8_t* GetUPlane() const = 0;
  virtual uint8_t* GetUPlane() = 0;
  virtual const uint8_t* GetVPlane() const = 0;
  virtual uint8_t* GetVPlane() = 0;
  virtual int32_t GetYPitch() const = 0;
  virtual int32_t GetUPitch() const = 0;
  virtual int32_t GetVPitch() const = 0;

  virtual void* GetNativeHandle() const = 0;
  virtual rtc::scoped_refptr<webrtc::VideoFrameBuffer> GetVideoFrameBuffer()
      const = 0;

  virtual size_t GetPixelWidth() const = 0;
  virtual size_t GetPixelHeight() const = 0;
  virtual int64_t GetElapsedTime() const = 0;
  virtual int64_t GetTimeStamp() const = 0;
  virtual void SetElapsedTime(int64_t elapsed_time) = 0;
  virtual void SetTimeStamp(int64_t time_stamp) = 0;

  virtual int GetRotation() const { return GetVideoRotation(); }
  virtual webrtc::VideoRotation GetVideoRotation() const {
    return webrtc::kVideoRotation_0;
  }

  // A new frame sharing this one's buffer; the caller owns it.
  virtual VideoFrame* Copy() const = 0;
  virtual bool IsExclusive() const = 0;
  virtual bool MakeExclusive() = 0;

  // The bytes written: the strided size, or the packed size for a buffer
  // that holds only that; 0, with nothing written, for a smaller buffer.
  virtual size_t CopyToBuffer(uint8_t* buffer, size_t size) const;
  // Copies an I420 image laid out in |buffer| into this frame at (x, y);
  // the bytes read, 0 when the buffer is too small for its layout.
  virtual size_t CopyBufferToPosition(const uint8_t* buffer,
                                      size_t size,
                                      int width,
                                      int height,
                                      int stride,
                                      int x,
                                      int y);
  virtual bool CopyToPlanes(uint8_t* dst_y,
                            uint8_t* dst_u,
                            uint8_t* dst_v,
                            int32_t dst_pitch_y,
                            int32_t dst_pitch_u,
                            int32_t dst_pitch_v) const;
  // Copies the given image into this frame with its corner at (x, y),
  // clipped to this frame; a negative height is a bottom-up image.
  virtual void CopyPlanesToPosition(const uint8_t* src_y,
                                    const uint8_t* src_u,
                                    const uint8_t* src_v,
                                    int32_t src_pitch_y,
                                    int32_t src_pitch_u,
                                    int32_t src_pitch_v,
                                    int width,
                                    int height,
                                    int x,
                                    int y);
  virtual void CopyRectToFrameAt(VideoFrame* target,
                                 int x,
                                 int y,
                                 int width,
                                 int height) const;
  virtual void CopyToFrameAt(VideoFrame* target, int x, int y) const;
  virtual void CopyToFrame(VideoFrame* target) const;

  virtual const VideoFrame* GetCopyWithRotationApplied() const = 0;

  virtual rtc::StreamResult Write(rtc::StreamInterface* stream,
                                  int* error) const;
  // The bytes the image needs at |stride|; 0 when the FourCC cannot be made.
  virtual size_t ConvertToRgbBuffer(uint32_t to_fourcc,
                                    uint8_t* buffer,
                                    size_t size,
                                    int stride_rgb) const;

  virtual void StretchToPlanes(uint8_t* dst_y,
                               uint8_t* dst_u,
                               uint8_t* dst_v,
                               int32_t dst_pitch_y,
                               int32_t dst_pitch_u,
                               int32_t dst_pitch_v,
                               size_t width,
                               size_t height,
                               bool interpolate,
                               bool crop) const;
  virtual void StretchFromPlanes(const uint8_t* src_y,
                                 const uint8_t* src_u,
                                 const uint8_t* src_v,
                                 int32_t src_pitch_y,
                                 int32_t src_pitch_u,
                                 int32_t src_pitch_v,
                                 size_t width,
                                 size_t height,
                                 bool interpolate,
                                 bool crop);
  virtual void StretchRectToFrame(int x,
                                  int y,
                                  int width,
                                  int height,
                                  VideoFrame* target,
                                  bool interpolate,
                                  bool crop) const;
  virtual void StretchToFrame(VideoFrame* target,
                              bool interpolate,
                              bool crop) const;
  // A new frame of that size, or null; the caller owns it.
  virtual VideoFrame* Stretch(size_t width,
                              size_t height,
                              bool interpolate,
                              bool crop) const;
  virtual bool SetToBlack();

  virtual VideoFrame* CreateEmptyFrame(int w,
                                       int h,
                                       size_t pixel_width,
                                       size_t pixel_height,
                                       int64_t elapsed_time,
                                       int64_t time_stamp) const = 0;
  virtual void SetRotation(webrtc::VideoRotation rotation) = 0;

  // Checks a raw sample's size against its FourCC and dimensions, logging
  // why it fails.
  static bool Validate(uint32_t fourcc,
                       int w,
                       int h,
                       const uint8_t* sample,
                       size_t sample_size);

  // Samples of more than twice their expected size seen by Validate.
  static int32_t oversize_count();
};

}  // namespace cricket
