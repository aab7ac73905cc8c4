#pragma once

// The SDK's frame: an owning wrapper around a media-engine I420 frame.
// Every operation but CopyRange is the wrapped frame's own.

#include <stdint.h>

#include "nyx/nyx_video_frame.h"
#include "nyx_export.h"

namespace cricket {
class VideoFrame;
}  // namespace cricket

namespace rtcimp {

class NYXBASE_API VideoFrameImp : public vexo::nyx::IVideoFrame {
 public:
  // Takes a cricket::VideoFrame over.
  explicit VideoFrameImp(void* frame);
  // A new black frame of that size, square pixels, rotation 0.
  VideoFrameImp(int width, int height, int64_t elapsedTime, int64_t timeStamp);
  VideoFrameImp(int width,
                int height,
                int64_t elapsedTime,
                int64_t timeStamp,
                int rotation);
  ~VideoFrameImp() override;

  cricket::VideoFrame* GetWebrtcFrame() const { return frame_; }

  bool InitToBlack(int w,
                   int h,
                   unsigned pixelWidth,
                   unsigned pixelHeight,
                   int64_t elapsedTime,
                   int64_t timeStamp) override;
  bool Reset(unsigned fourcc,
             int w,
             int h,
             int dw,
             int dh,
             uint8_t* sample,
             unsigned sampleSize,
             unsigned pixelWidth,
             unsigned pixelHeight,
             int64_t elapsedTime,
             int64_t timeStamp,
             int rotation) override;
  unsigned GetWidth() const override;
  unsigned GetHeight() const override;
  uint8_t* GetYPlane() override;
  const uint8_t* GetYPlane() const override;
  uint8_t* GetUPlane() override;
  const uint8_t* GetUPlane() const override;
  uint8_t* GetVPlane() override;
  const uint8_t* GetVPlane() const override;
  int32_t GetYPitch() const override;
  int32_t GetUPitch() const override;
  int32_t GetVPitch() const override;
  void* GetNativeHandle() const override;
  unsigned GetPixelWidth() const override;
  unsigned GetPixelHeight() const override;
  int64_t GetElapsedTime() const override;
  int64_t GetTimeStamp() const override;
  void SetElapsedTime(int64_t elapsedTime) override;
  void SetTimeStamp(int64_t timeStamp) override;
  int GetRotation() const override;
  IVideoFrame* Copy() const override;
  bool MakeExclusive() override;
  unsigned CopyToBuffer(uint8_t* buffer, unsigned size) const override;
  bool CopyToPlanes(uint8_t* y,
                    uint8_t* u,
                    uint8_t* v,
                    int32_t pitchY,
                    int32_t pitchU,
                    int32_t pitchV) const override;
  void CopyToFrame(IVideoFrame* target) const override;
  unsigned ConvertToRgbBuffer(unsigned toFourcc,
                              uint8_t* buffer,
                              unsigned size,
                              int32_t strideRgb) const override;
  void StretchToPlanes(uint8_t* y,
                       uint8_t* u,
                       uint8_t* v,
                       int32_t pitchY,
                       int32_t pitchU,
                       int32_t pitchV,
                       unsigned width,
                       unsigned height,
                       bool interpolate,
                       bool crop) const override;
  void StretchToFrame(IVideoFrame* target,
                      bool interpolate,
                      bool crop) const override;
  IVideoFrame* Stretch(unsigned width,
                       unsigned height,
                       bool interpolate,
                       bool crop) const override;
  bool SetToBlack() override;
  // A new frame holding the w x h rectangle at (x, y); null when the
  // rectangle does not lie inside this frame.
  IVideoFrame* CopyRange(int x, int y, int w, int h) const override;

 private:
  static cricket::VideoFrame* Unwrap(IVideoFrame* frame);

  cricket::VideoFrame* frame_;

  VideoFrameImp(const VideoFrameImp&) = delete;
  VideoFrameImp& operator=(const VideoFrameImp&) = delete;
};

// The process-wide 160 x 120 black frame that a view shows in place of a
// frozen picture (the peer-connection layer's blank frame).
const vexo::nyx::IVideoFrame* GetBlackFrame();

}  // namespace rtcimp
