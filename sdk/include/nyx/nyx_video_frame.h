/*
 * Gives callers one abstract handle on a planar I420 picture, whatever class stores the pixels. A
 * frame gets its content through InitToBlack or Reset, and Validate is the static check for a raw
 * sample meant for Reset. After that, callers reach the planes by pointer and pitch, or copy,
 * stretch and convert the picture into buffers, planes or other frames. The interface has no data
 * members, so size, planes, times and rotation are the implementation's to keep.
 */
#pragma once

// The SDK's public picture type: a planar I420 frame.

#include <stdint.h>

#include "nyx_export.h"

namespace vexo {
namespace nyx {

class NYXBASE_API IVideoFrame {
 public:
  IVideoFrame() {}
  // Copies nothing, because there is no state at this level; a picture is duplicated with Copy or
  // CopyToFrame.
  IVideoFrame(const IVideoFrame&) {}
  // Not virtual: assigning through two IVideoFrame references leaves the target's picture as it
  // was.
  IVideoFrame& operator=(const IVideoFrame&) { return *this; }
  // Virtual so that the owner of a frame from Copy, Stretch or CopyRange can delete it through
  // this type.
  virtual ~IVideoFrame();

  virtual bool InitToBlack(int w,
                           int h,
                           unsigned pixelWidth,
                           unsigned pixelHeight,
                           int64_t elapsedTime,
                           int64_t timeStamp) = 0;
  virtual bool Reset(unsigned fourcc,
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
                     int rotation) = 0;
  virtual unsigned GetWidth() const = 0;
  virtual unsigned GetHeight() const = 0;
  virtual uint8_t* GetYPlane() = 0;
  virtual const uint8_t* GetYPlane() const = 0;
  virtual uint8_t* GetUPlane() = 0;
  virtual const uint8_t* GetUPlane() const = 0;
  virtual uint8_t* GetVPlane() = 0;
  virtual const uint8_t* GetVPlane() const = 0;
  // Rows are a pitch apart, which may differ from the plane's width, so step from row to row by
  // the pitch.
  virtual int32_t GetYPitch() const = 0;
  virtual int32_t GetUPitch() const = 0;
  virtual int32_t GetVPitch() const = 0;
  virtual void* GetNativeHandle() const = 0;
  virtual unsigned GetPixelWidth() const = 0;
  virtual unsigned GetPixelHeight() const = 0;
  virtual int64_t GetElapsedTime() const = 0;
  virtual int64_t GetTimeStamp() const = 0;
  virtual void SetElapsedTime(int64_t elapsedTime) = 0;
  virtual void SetTimeStamp(int64_t timeStamp) = 0;
  virtual int GetRotation() const = 0;
  // The caller owns the frames returned by Copy, Stretch and CopyRange.
  virtual IVideoFrame* Copy() const = 0;
  virtual bool MakeExclusive() = 0;
  virtual unsigned CopyToBuffer(uint8_t* buffer, unsigned size) const = 0;
  // No buffer sizes are passed, so the caller must make each plane large enough for its pitch
  // times its rows; the chroma planes have GetChromaHeight rows.
  virtual bool CopyToPlanes(uint8_t* y,
                            uint8_t* u,
                            uint8_t* v,
                            int32_t pitchY,
                            int32_t pitchU,
                            int32_t pitchV) const = 0;
  // Returns nothing, so the call itself does not tell whether |target| took the picture.
  virtual void CopyToFrame(IVideoFrame* target) const = 0;
  virtual unsigned ConvertToRgbBuffer(unsigned toFourcc,
                                      uint8_t* buffer,
                                      unsigned size,
                                      int32_t strideRgb) const = 0;
  virtual void StretchToPlanes(uint8_t* y,
                               uint8_t* u,
                               uint8_t* v,
                               int32_t pitchY,
                               int32_t pitchU,
                               int32_t pitchV,
                               unsigned width,
                               unsigned height,
                               bool interpolate,
                               bool crop) const = 0;
  virtual void StretchToFrame(IVideoFrame* target,
                              bool interpolate,
                              bool crop) const = 0;
  virtual IVideoFrame* Stretch(unsigned width,
                               unsigned height,
                               bool interpolate,
                               bool crop) const = 0;
  virtual bool SetToBlack() = 0;
  virtual IVideoFrame* CopyRange(int x, int y, int w, int h) const = 0;

  // Chroma planes are half the size, odd sizes rounded up.
  unsigned GetChromaWidth() const;
  // For a 5x3 picture the chroma planes are 3x2, so the packed size is 15 + 6 + 6 = 27 bytes.
  unsigned GetChromaHeight() const;
  unsigned GetChromaSize() const;
  // Bytes of a tightly packed I420 picture.
  static unsigned SizeOf(unsigned width, unsigned height);
  // Whether a raw sample of that format and size can be loaded by Reset:
  // 1 <= width, |height| <= 16384, a sample, and at least the bytes the
  // format needs (at most 1,000,000,000).
  static bool Validate(unsigned fourcc,
                       int width,
                       int height,
                       const uint8_t* sample,
                       unsigned sampleSize);
};

}  // namespace nyx
}  // namespace vexo
