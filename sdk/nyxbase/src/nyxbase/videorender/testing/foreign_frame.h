#pragma once

// A frame of another implementation of the SDK's frame interface, with real
// pixels (those of an inner frame of ours): code that needs our media-engine
// frame behind an IVideoFrame must refuse it rather than cast it.

#include <memory>

#include "src/nyxbase/videorender/videoframeimp.h"

namespace rtcimp {
namespace testing {

class ForeignFrame : public vexo::nyx::IVideoFrame {
 public:
  ForeignFrame(int width, int height) : inner_(new VideoFrameImp(width, height, 0, 0)) {}

  bool InitToBlack(int w, int h, unsigned pw, unsigned ph, int64_t e,
                   int64_t t) override {
    return inner_->InitToBlack(w, h, pw, ph, e, t);
  }
  bool Reset(unsigned fourcc, int w, int h, int dw, int dh, uint8_t* sample,
             unsigned size, unsigned pw, unsigned ph, int64_t e, int64_t t,
             int rotation) override {
    return inner_->Reset(fourcc, w, h, dw, dh, sample, size, pw, ph, e, t,
                         rotation);
  }
  unsigned GetWidth() const override { return inner_->GetWidth(); }
  unsigned GetHeight() const override { return inner_->GetHeight(); }
  uint8_t* GetYPlane() override { return inner_->GetYPlane(); }
  const uint8_t* GetYPlane() const override {
    return static_cast<const VideoFrameImp*>(inner_.get())->GetYPlane();
  }
  uint8_t* GetUPlane() override { return inner_->GetUPlane(); }
  const uint8_t* GetUPlane() const override {
    return static_cast<const VideoFrameImp*>(inner_.get())->GetUPlane();
  }
  uint8_t* GetVPlane() override { return inner_->GetVPlane(); }
  const uint8_t* GetVPlane() const override {
    return static_cast<const VideoFrameImp*>(inner_.get())->GetVPlane();
  }
  int32_t GetYPitch() const override { return inner_->GetYPitch(); }
  int32_t GetUPitch() const override { return inner_->GetUPitch(); }
  int32_t GetVPitch() const override { return inner_->GetVPitch(); }
  void* GetNativeHandle() const override { return nullptr; }
  unsigned GetPixelWidth() const override { return 1; }
  unsigned GetPixelHeight() const override { return 1; }
  int64_t GetElapsedTime() const override { return inner_->GetElapsedTime(); }
  int64_t GetTimeStamp() const override { return inner_->GetTimeStamp(); }
  void SetElapsedTime(int64_t e) override { inner_->SetElapsedTime(e); }
  void SetTimeStamp(int64_t t) override { inner_->SetTimeStamp(t); }
  int GetRotation() const override { return 0; }
  IVideoFrame* Copy() const override { return inner_->Copy(); }
  bool MakeExclusive() override { return inner_->MakeExclusive(); }
  unsigned CopyToBuffer(uint8_t* buffer, unsigned size) const override {
    return inner_->CopyToBuffer(buffer, size);
  }
  bool CopyToPlanes(uint8_t* y, uint8_t* u, uint8_t* v, int32_t py, int32_t pu,
                    int32_t pv) const override {
    return inner_->CopyToPlanes(y, u, v, py, pu, pv);
  }
  void CopyToFrame(IVideoFrame* target) const override {
    inner_->CopyToFrame(target);
  }
  unsigned ConvertToRgbBuffer(unsigned fourcc, uint8_t* buffer, unsigned size,
                              int32_t stride) const override {
    return inner_->ConvertToRgbBuffer(fourcc, buffer, size, stride);
  }
  void StretchToPlanes(uint8_t* y, uint8_t* u, uint8_t* v, int32_t py,
                       int32_t pu, int32_t pv, unsigned w, unsigned h,
                       bool interpolate, bool crop) const override {
    inner_->StretchToPlanes(y, u, v, py, pu, pv, w, h, interpolate, crop);
  }
  void StretchToFrame(IVideoFrame* target, bool interpolate,
                      bool crop) const override {
    inner_->StretchToFrame(target, interpolate, crop);
  }
  IVideoFrame* Stretch(unsigned w, unsigned h, bool interpolate,
                       bool crop) const override {
    return inner_->Stretch(w, h, interpolate, crop);
  }
  bool SetToBlack() override { return inner_->SetToBlack(); }
  IVideoFrame* CopyRange(int x, int y, int w, int h) const override {
    return inner_->CopyRange(x, y, w, h);
  }

 private:
  std::unique_ptr<VideoFrameImp> inner_;
};

}  // namespace testing
}  // namespace rtcimp
