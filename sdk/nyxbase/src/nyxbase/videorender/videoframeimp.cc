/*
 * Wraps one heap-allocated media-engine frame behind the SDK's frame interface and deletes it with
 * the wrapper. Accessors forward straight to the engine frame and need it to be non-null;
 * InitToBlack, Copy, Stretch and CopyRange test for null themselves. Copy, Stretch and CopyRange
 * return a new wrapper that the caller must delete. CopyToFrame and StretchToFrame write into an
 * existing frame, which Unwrap must first recognise as one of this class. CopyRange alone computes
 * plane addresses here.
 */
#include "src/nyxbase/videorender/videoframeimp.h"

#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "talk/media/webrtc/webrtcvideoframe.h"
#include "webrtc/base/logging.h"

namespace rtcimp {

// The cast from void* adjusts nothing, so the caller must pass a pointer that was a
// cricket::VideoFrame* when it became void*, not one to a derived or unrelated type.
VideoFrameImp::VideoFrameImp(void* frame)
    : frame_(static_cast<cricket::VideoFrame*>(frame)) {}

VideoFrameImp::VideoFrameImp(int width,
                             int height,
                             int64_t elapsedTime,
                             int64_t timeStamp)
    : frame_(new cricket::WebRtcVideoFrame()) {
  // The engine frame is created without a size; this call gives it its dimensions, its times,
  // black pixels and a 1:1 pixel shape.
  frame_->InitToBlack(width, height, 1, 1, elapsedTime, timeStamp);
}

// The black initialisation resets any pending rotation, so the new frame
// reports 0 whatever was asked for.
VideoFrameImp::VideoFrameImp(int width,
                             int height,
                             int64_t elapsedTime,
                             int64_t timeStamp,
                             int /*rotation*/)
    : VideoFrameImp(width, height, elapsedTime, timeStamp) {}

VideoFrameImp::~VideoFrameImp() {
  // Deleting null does nothing, so a wrapper built around a null frame can still be destroyed.
  delete frame_;
}

// Gives the engine frame behind a target, or null if the target is null or another implementation
// of the interface. The cast is dynamic because callers may pass such frames.
cricket::VideoFrame* VideoFrameImp::Unwrap(IVideoFrame* frame) {
  VideoFrameImp* imp = dynamic_cast<VideoFrameImp*>(frame);
  return imp ? imp->frame_ : nullptr;
}

bool VideoFrameImp::InitToBlack(int w,
                                int h,
                                unsigned pixelWidth,
                                unsigned pixelHeight,
                                int64_t elapsedTime,
                                int64_t timeStamp) {
  // Without an engine frame there is nothing to initialise, and false tells the caller so; no new
  // engine frame is made here.
  if (!frame_)
    return false;
  return frame_->InitToBlack(w, h, pixelWidth, pixelHeight, elapsedTime,
                             timeStamp);
}

bool VideoFrameImp::Reset(unsigned fourcc,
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
                          int rotation) {
  return frame_->Reset(fourcc, w, h, dw, dh, sample, sampleSize, pixelWidth,
                       pixelHeight, elapsedTime, timeStamp, rotation);
}

unsigned VideoFrameImp::GetWidth() const {
  return static_cast<unsigned>(frame_->GetWidth());
}
unsigned VideoFrameImp::GetHeight() const {
  return static_cast<unsigned>(frame_->GetHeight());
}
uint8_t* VideoFrameImp::GetYPlane() {
  return frame_->GetYPlane();
}
// frame_ is a pointer to a non-const frame even inside a const method, so without the cast the
// engine's writable overload would be chosen. The const U and V getters do the same.
const uint8_t* VideoFrameImp::GetYPlane() const {
  return static_cast<const cricket::VideoFrame*>(frame_)->GetYPlane();
}
uint8_t* VideoFrameImp::GetUPlane() {
  return frame_->GetUPlane();
}
const uint8_t* VideoFrameImp::GetUPlane() const {
  return static_cast<const cricket::VideoFrame*>(frame_)->GetUPlane();
}
uint8_t* VideoFrameImp::GetVPlane() {
  return frame_->GetVPlane();
}
const uint8_t* VideoFrameImp::GetVPlane() const {
  return static_cast<const cricket::VideoFrame*>(frame_)->GetVPlane();
}
int32_t VideoFrameImp::GetYPitch() const {
  return frame_->GetYPitch();
}
int32_t VideoFrameImp::GetUPitch() const {
  return frame_->GetUPitch();
}
int32_t VideoFrameImp::GetVPitch() const {
  return frame_->GetVPitch();
}
void* VideoFrameImp::GetNativeHandle() const {
  return frame_->GetNativeHandle();
}
unsigned VideoFrameImp::GetPixelWidth() const {
  return static_cast<unsigned>(frame_->GetPixelWidth());
}
unsigned VideoFrameImp::GetPixelHeight() const {
  return static_cast<unsigned>(frame_->GetPixelHeight());
}
int64_t VideoFrameImp::GetElapsedTime() const {
  return frame_->GetElapsedTime();
}
int64_t VideoFrameImp::GetTimeStamp() const {
  return frame_->GetTimeStamp();
}
void VideoFrameImp::SetElapsedTime(int64_t elapsedTime) {
  frame_->SetElapsedTime(elapsedTime);
}
void VideoFrameImp::SetTimeStamp(int64_t timeStamp) {
  frame_->SetTimeStamp(timeStamp);
}
int VideoFrameImp::GetRotation() const {
  return frame_->GetRotation();
}

// The engine's copy shares its pixels with this frame; only the wrapper and the engine object are
// new. Null comes back if there is no frame or the engine returns none.
vexo::nyx::IVideoFrame* VideoFrameImp::Copy() const {
  cricket::VideoFrame* copy = frame_ ? frame_->Copy() : nullptr;
  return copy ? new VideoFrameImp(copy) : nullptr;
}

// Needed before writing through a frame that may share pixels with a Copy, since the other holder
// would otherwise be affected by the write. The result is the engine's and should be checked.
bool VideoFrameImp::MakeExclusive() {
  return frame_->MakeExclusive();
}

unsigned VideoFrameImp::CopyToBuffer(uint8_t* buffer, unsigned size) const {
  return static_cast<unsigned>(frame_->CopyToBuffer(buffer, size));
}

bool VideoFrameImp::CopyToPlanes(uint8_t* y,
                                 uint8_t* u,
                                 uint8_t* v,
                                 int32_t pitchY,
                                 int32_t pitchU,
                                 int32_t pitchV) const {
  return frame_->CopyToPlanes(y, u, v, pitchY, pitchU, pitchV);
}

// A null or foreign target is left alone, and with no return value the caller gets no sign of it.
// StretchToFrame behaves the same way.
void VideoFrameImp::CopyToFrame(IVideoFrame* target) const {
  if (cricket::VideoFrame* other = Unwrap(target))
    frame_->CopyToFrame(other);
}

unsigned VideoFrameImp::ConvertToRgbBuffer(unsigned toFourcc,
                                           uint8_t* buffer,
                                           unsigned size,
                                           int32_t strideRgb) const {
  return static_cast<unsigned>(
      frame_->ConvertToRgbBuffer(toFourcc, buffer, size, strideRgb));
}

void VideoFrameImp::StretchToPlanes(uint8_t* y,
                                    uint8_t* u,
                                    uint8_t* v,
                                    int32_t pitchY,
                                    int32_t pitchU,
                                    int32_t pitchV,
                                    unsigned width,
                                    unsigned height,
                                    bool interpolate,
                                    bool crop) const {
  frame_->StretchToPlanes(y, u, v, pitchY, pitchU, pitchV, width, height,
                          interpolate, crop);
}

void VideoFrameImp::StretchToFrame(IVideoFrame* target,
                                   bool interpolate,
                                   bool crop) const {
  if (cricket::VideoFrame* other = Unwrap(target))
    frame_->StretchToFrame(other, interpolate, crop);
}

// Unlike StretchToFrame, this makes the destination itself, at the requested width and height. A
// null from the engine is passed on and not wrapped.
vexo::nyx::IVideoFrame* VideoFrameImp::Stretch(unsigned width,
                                               unsigned height,
                                               bool interpolate,
                                               bool crop) const {
  cricket::VideoFrame* stretched =
      frame_ ? frame_->Stretch(width, height, interpolate, crop) : nullptr;
  return stretched ? new VideoFrameImp(stretched) : nullptr;
}

bool VideoFrameImp::SetToBlack() {
  return frame_->SetToBlack();
}

// Checks the rectangle, makes a black frame of w x h and copies the three planes over it. For (2,
// 4, 6, 4) in a 10 x 8 frame, luma starts at row 4, column 2 and chroma at row 2, column 1.
vexo::nyx::IVideoFrame* VideoFrameImp::CopyRange(int x,
                                                 int y,
                                                 int w,
                                                 int h) const {
  // Must come before GetWidth and GetHeight, which dereference the engine frame.
  if (!frame_)
    return nullptr;
  const unsigned width = GetWidth();
  const unsigned height = GetHeight();
  // Negative values are ruled out first, so the casts keep their value, and the sum of two
  // non-negative ints fits in unsigned: a huge x plus w cannot wrap round and pass. With width
  // 640, x = 600 and w = 41 give 641 and are refused.
  if (x < 0 || y < 0 || w <= 0 || h <= 0 ||
      static_cast<unsigned>(x) + static_cast<unsigned>(w) > width ||
      static_cast<unsigned>(y) + static_cast<unsigned>(h) > height) {
    LOG_T_F(LS_INFO) << "x,y,w,h=" << x << "," << y << "," << w << "," << h
                     << "," << width << "," << height;
    return nullptr;
  }
  // The cut keeps the source's two times, so it can stand in for the source in time order.
  VideoFrameImp* range = new VideoFrameImp(
      w, h, GetElapsedTime(), GetTimeStamp(), frame_->GetRotation());
  // The chroma origin rounds down, so that an odd x or y at the right or
  // bottom edge still finds (w + 1) / 2 samples inside the source's chroma
  // planes: x / 2 + (w + 1) / 2 never exceeds (width + 1) / 2.
  const cricket::VideoFrame* src = frame_;
  // Rows are stepped by pitch, not width, because they may be padded. For the 1 x 1 cut at (640,
  // 480) of a 641 x 481 frame, chroma starts at (320, 240), the last sample of its 321 x 241
  // planes.
  range->frame_->CopyPlanesToPosition(
      src->GetYPlane() + y * src->GetYPitch() + x,
      src->GetUPlane() + (y / 2) * src->GetUPitch() + x / 2,
      src->GetVPlane() + (y / 2) * src->GetVPitch() + x / 2,
      src->GetYPitch(), src->GetUPitch(), src->GetVPitch(), w, h, 0, 0);
  return range;
}

// Each call returns the same shared object, so the caller must not delete it.
const vexo::nyx::IVideoFrame* GetBlackFrame() {
  return GetBlankVideoFrame();
}

}  // namespace rtcimp

namespace vexo {
namespace nyx {

// Needs no frame object, so a raw sample can be checked before a frame is made from it.
bool IVideoFrame::Validate(unsigned fourcc,
                           int width,
                           int height,
                           const uint8_t* sample,
                           unsigned sampleSize) {
  return cricket::VideoFrame::Validate(fourcc, width, height, sample,
                                       sampleSize);
}

}  // namespace nyx
}  // namespace vexo
