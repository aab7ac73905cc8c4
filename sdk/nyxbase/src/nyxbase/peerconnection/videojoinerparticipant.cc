/*
 * Turns incoming frames into a ready-to-copy picture of the layer's size and later copies that
 * picture into the joined frame. RenderFrame checks a frame, sizes the buffer from the layer,
 * rotates through RotateFrame if needed, scales or copies, and ends in FrameChanged, which flags a
 * redraw and notes the arrival time. JoinToFrame uses that time to skip silent inputs, then clips
 * the buffer against the output and copies its three planes. The rotation flows the other way:
 * JoinToFrame learns it from the output frame, and RenderFrame applies it to later frames.
 */
#include "src/nyxbase/peerconnection/videojoinerparticipant.h"

#include <stdlib.h>

#include <algorithm>

#include "libyuv/planar_functions.h"
#include "libyuv/rotate.h"
#include "src/nyxbase/peerconnection/videojoiner.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rttimevalue.h"
#include "webrtc/base/logging.h"

namespace rtcimp {

namespace {

// The largest side the media engine makes frames of.
constexpr int32_t kMaxSide = 16384;

bool Fits(int32_t w, int32_t h) {
  return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide;
}

// Whether the planes can hold the size the frame claims: rows at least as
// wide as the picture. A frame that cannot is never read.
bool PlanesHold(const vexo::nyx::IVideoFrame* frame) {
  // 64-bit arithmetic keeps the rounding up from overflowing; a width of 5 needs chroma rows of 3.
  const int64_t width = frame->GetWidth();
  const int64_t chroma = (width + 1) / 2;
  return frame->GetYPlane() && frame->GetUPlane() && frame->GetVPlane() &&
         frame->GetYPitch() >= width && frame->GetUPitch() >= chroma &&
         frame->GetVPitch() >= chroma;
}

// One plane's block of |w| x |h| from (sx, sy) of |src| to (dx, dy) of
// |dst|, cut to both planes' extents.
void CopyBlock(const uint8_t* src,
               int32_t src_pitch,
               int64_t src_w,
               int64_t src_h,
               int64_t sx,
               int64_t sy,
               uint8_t* dst,
               int32_t dst_pitch,
               int64_t dst_w,
               int64_t dst_h,
               int64_t dx,
               int64_t dy,
               int64_t w,
               int64_t h) {
  // Only the far edges are cut here, so callers must pass offsets that are not negative. A block
  // starting past an extent ends up with a size of zero or less and is dropped.
  w = std::min({w, src_w - sx, dst_w - dx});
  h = std::min({h, src_h - sy, dst_h - dy});
  if (w <= 0 || h <= 0)
    return;
  libyuv::CopyPlane(src + sy * src_pitch + sx, src_pitch,
                    dst + dy * dst_pitch + dx, dst_pitch, static_cast<int>(w),
                    static_cast<int>(h));
}

int64_t Half(int64_t v) {
  return (v + 1) / 2;
}

}  // namespace

// The joiner is held as a plain pointer, without ownership.
VideoJoinerParticipant::VideoJoinerParticipant(VideoJoiner* joiner,
                                               const MediaId& id)
    : id_(id), joiner_(joiner) {
  RTLOG(LS_INFO) << "rtcimp::VideoJoinerParticipant::VideoJoinerParticipant"
                 << ": " << "deviceId=" << id.deviceId << " this=" << this;
}

VideoJoinerParticipant::VideoJoinerParticipant(VideoJoiner* joiner,
                                               const MediaId& id,
                                               int32_t zorder,
                                               float x,
                                               float y,
                                               float w,
                                               float h)
    : VideoJoinerParticipant(joiner, id) {
  // The view size is still 0 x 0 at this point, so ordinary fractions give a layer of no pixels
  // until SetViewSize is called.
  layer_.setRelativeRect(zorder, x, y, w, h);
}

VideoJoinerParticipant::VideoJoinerParticipant(VideoJoiner* joiner,
                                               const MediaId& id,
                                               int32_t zorder,
                                               int32_t x,
                                               int32_t y,
                                               int32_t w,
                                               int32_t h)
    : VideoJoinerParticipant(joiner, id) {
  layer_.setPixelRect(zorder, x, y, w, h);
}

VideoJoinerParticipant::~VideoJoinerParticipant() {
  {
    rtc::CritScope lock(&crit_);
    frame_.reset();
    rotated_.reset();
  }
  RTLOG(LS_INFO) << "rtcimp::VideoJoinerParticipant::~VideoJoinerParticipant"
                 << ": " << " this=" << this;
}

void VideoJoinerParticipant::SetSize(int width, int height) {
  RTLOG(LS_INFO) << "rtcimp::VideoJoinerParticipant::SetSize" << ": "
                 << " this=" << this << width << "x" << height;
  {
    rtc::CritScope lock(&crit_);
    layer_.sourceWidth = width;
    layer_.sourceHeight = height;
  }
  // Without the participant's lock: the joiner takes its own.
  VideoJoiner* joiner = joiner_;
  // Testing and calling through the local copy means that Disown() clearing joiner_ in between
  // cannot turn this into a null call.
  if (joiner && main_)
    joiner->SetSize(id_, width, height);
}

void VideoJoinerParticipant::RenderFrame(const vexo::nyx::IVideoFrame* frame) {
  VideoJoiner* joiner = joiner_;
  if (!frame || !joiner || joiner->isIdle())
    return;
  const int32_t width = static_cast<int32_t>(frame->GetWidth());
  const int32_t height = static_cast<int32_t>(frame->GetHeight());
  // Frames rejected here leave the arrival time alone, so an input sending nothing else still
  // becomes stale.
  if (width <= 0 || height <= 0 || !PlanesHold(frame))
    return;

  rtc::CritScope lock(&crit_);
  if (layer_.relative && (layer_.pw <= 0 || layer_.ph <= 0)) {
    // No place to scale into: the old buffer keeps its picture (which is
    // not drawn while the layer has no size), the stamps go on.
    if (frame_)
      FrameChanged(joiner, frame->GetTimeStamp());
    return;
  }
  // One zero side is enough to replace both: a 300 x 0 layer given a 200 x 100 frame becomes 200 x
  // 100. The size then stays, and later frames are scaled into it.
  if (!layer_.relative && (layer_.pw == 0 || layer_.ph == 0))
    layer_.setPixelRect(layer_.zorder, layer_.px, layer_.py, width, height);
  // Pixel layers may carry negative or huge sizes, which must not reach the allocation below.
  if (!Fits(layer_.pw, layer_.ph))
    return;
  // The buffer is reused until the layer's size differs, so a resize takes effect in the picture
  // only with the next frame.
  if (!frame_ || static_cast<int32_t>(frame_->GetWidth()) != layer_.pw ||
      static_cast<int32_t>(frame_->GetHeight()) != layer_.ph) {
    frame_.reset(new VideoFrameImp(layer_.pw, layer_.ph, 0, 0));
  }

  const vexo::nyx::IVideoFrame* source = frame;
  if (frame->GetRotation() != rotation_) {
    source = RotateFrame(frame);
    if (!source)
      return;
  }
  if (static_cast<int32_t>(source->GetWidth()) == layer_.pw &&
      static_cast<int32_t>(source->GetHeight()) == layer_.ph) {
    source->CopyToFrame(frame_.get());
  } else {
    // The tests pin the result: a 1280 x 720 frame in a 320 x 240 layer keeps its middle 960
    // columns, and samples are picked without filtering.
    source->StretchToFrame(frame_.get(), false, true);
  }
  FrameChanged(joiner, frame->GetTimeStamp());
}

const vexo::nyx::IVideoFrame* VideoJoinerParticipant::RotateFrame(
    const vexo::nyx::IVideoFrame* frame) {
  const int d = abs(rotation_ - frame->GetRotation());
  libyuv::RotationMode mode;
  switch (d) {
    case 90:
      mode = libyuv::kRotate90;
      break;
    case 180:
      mode = libyuv::kRotate180;
      break;
    case 270:
      mode = libyuv::kRotate270;
      break;
    default:
      // Any other difference yields null, and RenderFrame then drops the frame without flagging a
      // redraw.
      return nullptr;
  }
  const int width = static_cast<int>(frame->GetWidth());
  const int height = static_cast<int>(frame->GetHeight());
  // Quarter turns exchange the sides, so 480 x 640 becomes 640 x 480; a half turn keeps them.
  const bool swap = d != 180;
  const int rw = swap ? height : width;
  const int rh = swap ? width : height;
  if (!rotated_ || static_cast<int>(rotated_->GetWidth()) != rw ||
      static_cast<int>(rotated_->GetHeight()) != rh) {
    rotated_.reset(new VideoFrameImp(rw, rh, 0, 0));
  }
  if (libyuv::I420Rotate(frame->GetYPlane(), frame->GetYPitch(),
                         frame->GetUPlane(), frame->GetUPitch(),
                         frame->GetVPlane(), frame->GetVPitch(),
                         rotated_->GetYPlane(), rotated_->GetYPitch(),
                         rotated_->GetUPlane(), rotated_->GetUPitch(),
                         rotated_->GetVPlane(), rotated_->GetVPitch(), width,
                         height, mode) != 0) {
    return nullptr;
  }
  rotated_->SetTimeStamp(frame->GetTimeStamp());
  // The result belongs to rotated_ and is overwritten by the next turned frame, so it may be used
  // only while crit_ is held.
  return rotated_.get();
}

void VideoJoinerParticipant::FrameChanged(VideoJoiner* joiner, int64_t ts) {
  needs_redraw_ = true;
  if (frame_) {
    joiner->markFrameChanged();
    if (timestamp_source_) {
      frame_->SetTimeStamp(ts);
      // Read before the update below, which would otherwise make the difference zero.
      const int64_t last = joiner->lastVideoTimestamp();
      // Unsigned subtraction makes a step backwards wrap to a huge value, so it is logged too:
      // 4000000000 after 5000000001 warns, while a step of exactly 2000000000 does not.
      if (static_cast<uint64_t>(ts) - static_cast<uint64_t>(last) > kJumpNs) {
        LOG(LS_WARNING) << this << ": "
                        << "rtcimp::VideoJoinerParticipant::FrameChanged"
                        << ": " << "FrameChanged, userId=" << id_.userId << ","
                        << id_.deviceId << ",video currTs=" << ts
                        << ",baseTs=" << last;
      }
      joiner->updateVideoTimestamp(ts);
    }
  }
  last_frame_time_ = CRtTimeValue::Time();
}

void VideoJoinerParticipant::JoinToFrame(vexo::nyx::IVideoFrame* out) {
  // Unsigned subtraction stays right when the 32-bit tick wraps. At 5000 ms the input is still
  // drawn, from 5001 to 5499 each skip is logged, and from 5500 on it is skipped silently.
  const uint32_t elapsed = CRtTimeValue::Time() - last_frame_time_;
  if (elapsed > kStaleMs) {
    if (elapsed < kStaleWarnUntilMs) {
      LOG(LS_WARNING) << this << ": "
                      << "rtcimp::VideoJoinerParticipant::JoinToFrame" << ": "
                      << "last video frame >5s, userId=" << id_.userId << ","
                      << id_.deviceId;
    }
    // Leaving before the flag is cleared keeps a pending redraw for when frames come again.
    return;
  }

  rtc::CritScope lock(&crit_);
  // RenderFrame sets the flag under the same lock, so a frame arriving after this pass raises it
  // again and is not lost.
  needs_redraw_ = false;
  // The buffer was turned for the former rotation, so this pass only records the new one and draws
  // nothing. A value given to setRotation is replaced here as well if the output disagrees.
  if (out->GetRotation() != rotation_) {
    rotation_ = out->GetRotation();
    return;
  }
  if (!frame_)
    return;
  // Done before the size check, so a relative layer of no size can still supply the stamp.
  if (timestamp_source_)
    out->SetTimeStamp(frame_->GetTimeStamp());
  // A relative layer of no size holds a buffer of another size: not drawn.
  if (layer_.relative && (layer_.pw <= 0 || layer_.ph <= 0))
    return;

  const int64_t x = layer_.px;
  const int64_t y = layer_.py;
  // The extent comes from the buffer, not from the layer, which may have been resized since the
  // last frame; reading by the layer's size could run past the planes.
  const int64_t bw = frame_->GetWidth();
  const int64_t bh = frame_->GetHeight();
  const int64_t ow = out->GetWidth();
  const int64_t oh = out->GetHeight();
  const int64_t x0 = std::max<int64_t>(x, 0);
  const int64_t y0 = std::max<int64_t>(y, 0);
  // With x = -100, a 320 wide buffer and a 640 wide output, x0 is 0 and w is 220, read from buffer
  // column 100. The 64-bit sums hold even for positions at the ends of the int32 range.
  const int64_t w = std::min(bw + x, ow) - x0;
  const int64_t h = std::min(bh + y, oh) - y0;
  if (w <= 0 || h <= 0)
    return;
  const VideoFrameImp* in = frame_.get();
  CopyBlock(in->GetYPlane(), in->GetYPitch(), bw, bh, x0 - x, y0 - y,
            out->GetYPlane(), out->GetYPitch(), ow, oh, x0, y0, w, h);
  // Halving rounds up; at an odd edge the block is cut to the planes.
  CopyBlock(in->GetUPlane(), in->GetUPitch(), Half(bw), Half(bh),
            Half(x0 - x), Half(y0 - y), out->GetUPlane(), out->GetUPitch(),
            Half(ow), Half(oh), Half(x0), Half(y0), Half(w), Half(h));
  CopyBlock(in->GetVPlane(), in->GetVPitch(), Half(bw), Half(bh),
            Half(x0 - x), Half(y0 - y), out->GetVPlane(), out->GetVPitch(),
            Half(ow), Half(oh), Half(x0), Half(y0), Half(w), Half(h));
}

void VideoJoinerParticipant::SetViewSize(int32_t width, int32_t height) {
  rtc::CritScope lock(&crit_);
  // Only the layer changes; the buffer keeps its old size until another frame arrives.
  layer_.SetViewSize(width, height);
}

bool VideoJoinerParticipant::setRelativeRect(int32_t zorder,
                                             float x,
                                             float y,
                                             float w,
                                             float h) {
  rtc::CritScope lock(&crit_);
  return layer_.setRelativeRect(zorder, x, y, w, h);
}

bool VideoJoinerParticipant::setPixelRect(int32_t zorder,
                                          int32_t x,
                                          int32_t y,
                                          int32_t w,
                                          int32_t h) {
  rtc::CritScope lock(&crit_);
  return layer_.setPixelRect(zorder, x, y, w, h);
}

// Returns a copy taken under the lock. The getters below each take their own copy, so two of them
// in a row may straddle a change; values that must match should come from one call to this.
VideoJoinerLayer VideoJoinerParticipant::layer() const {
  rtc::CritScope lock(&crit_);
  return layer_;
}

bool VideoJoinerParticipant::isRelative() const {
  return layer().relative;
}
VideoJoinerRect VideoJoinerParticipant::relativeRect() const {
  return layer().relativeRect();
}
int32_t VideoJoinerParticipant::zorder() const {
  return layer().zorder;
}
int32_t VideoJoinerParticipant::x() const {
  return layer().px;
}
int32_t VideoJoinerParticipant::y() const {
  return layer().py;
}
int32_t VideoJoinerParticipant::w() const {
  return layer().pw;
}
int32_t VideoJoinerParticipant::h() const {
  return layer().ph;
}
int32_t VideoJoinerParticipant::sourceWidth() const {
  return layer().sourceWidth;
}
int32_t VideoJoinerParticipant::sourceHeight() const {
  return layer().sourceHeight;
}

}  // namespace rtcimp
