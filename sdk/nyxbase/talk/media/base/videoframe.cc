/*
 * Gives a frame its copies, stretches, RGB conversion and sample check, built on the virtual
 * plane, pitch and size accessors, so a subclass supplies the storage and these methods do the
 * pixel work through libyuv. Copies to a position end in CopyPlanesToPosition on the receiving
 * frame, which does the clipping; stretches out of a frame end in ScaleCentre, while
 * StretchFromPlanes scales into the frame with its own cropping and banding. Planes must be
 * present before pixels can move, and several methods return quietly when one is null. Validate
 * needs no frame: it judges a raw sample by its size and keeps two process-wide atomics to limit
 * its logging.
 */
#include "talk/media/base/videoframe.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <sstream>

#include "libyuv/convert_from.h"
#include "libyuv/planar_functions.h"
#include "libyuv/scale.h"
#include "talk/media/base/videocommon.h"
#include "webrtc/base/logging.h"

namespace cricket {

namespace {

// Frames larger than this on a side are refused as sample dimensions.
const int kMaxDimension = 16384;
// Samples that claim more bytes than this are refused outright.
const size_t kMaxSampleSize = 1000000000u;

// Counts across all frames and threads; Validate is static and takes no lock, hence the atomic.
std::atomic<int32_t> g_oversize_count(0);
// Set by the first sample that passes, so success is logged once per process and not once per
// frame.
std::atomic<bool> g_validate_passed_logged(false);

// Averages the bits over all planes: a 4:2:0 format has 8 for luma and 2 for each quarter-size
// chroma plane, giving 12. Zero marks compressed formats, whose size does not follow from their
// dimensions, and Validate takes a different path on it. A code not listed counts as 8, so
// Validate asks at least one byte per pixel of it.
int BitsPerPixel(uint32_t fourcc) {
  switch (CanonicalFourCC(fourcc)) {
    case FOURCC_I420:
    case FOURCC_YU12:
    case FOURCC_YV12:
    case FOURCC_NV12:
    case FOURCC_NV21:
    case FOURCC_I411:
    case FOURCC_M420:
      return 12;
    case FOURCC_I422:
    case FOURCC_YV16:
    case FOURCC_YUY2:
    case FOURCC_UYVY:
    case FOURCC_RGBP:
    case FOURCC_RGBO:
    case FOURCC_R444:
      return 16;
    case FOURCC_I444:
    case FOURCC_YV24:
    case FOURCC_24BG:
    case FOURCC_RAW:
      return 24;
    case FOURCC_ARGB:
    case FOURCC_BGRA:
    case FOURCC_ABGR:
      return 32;
    case FOURCC_MJPG:
    case FOURCC_H264:
      return 0;
    default:
      return 8;
  }
}

// Builds the tail shared by Validate's log lines. The sample is dereferenced, so callers check it
// for null first.
std::string SampleDetails(uint32_t fourcc,
                          int bpp,
                          int w,
                          int h,
                          const char* size_label,
                          size_t sample_size,
                          size_t compared,
                          const uint8_t* sample) {
  std::ostringstream os;
  os << " format: " << GetFourccName(fourcc) << " bpp: " << bpp
     << " size: " << w << "x" << h << size_label << sample_size
     << " expected: " << compared << " sample[0..3]:";
  // A sample shorter than four bytes shows only what it has. The cast to int below makes the
  // stream print numbers; a uint8_t would come out as a character.
  size_t shown = std::min<size_t>(4, sample_size);
  for (size_t i = 0; i < shown; ++i)
    os << (i ? ", " : " ") << static_cast<int>(sample[i]);
  return os.str();
}

// Scales the centre of the source into the destination, cropping the
// source to the destination's aspect first when |crop| is set.
void ScaleCentre(const uint8_t* src_y,
                 const uint8_t* src_u,
                 const uint8_t* src_v,
                 int32_t src_pitch_y,
                 int32_t src_pitch_u,
                 int32_t src_pitch_v,
                 int src_width,
                 int src_height,
                 uint8_t* dst_y,
                 uint8_t* dst_u,
                 uint8_t* dst_v,
                 int32_t dst_pitch_y,
                 int32_t dst_pitch_u,
                 int32_t dst_pitch_v,
                 int width,
                 int height,
                 bool interpolate,
                 bool crop) {
  // Aspects are compared by cross-multiplying in 64 bits, which avoids rounding and overflow. For
  // 640x480 into 320x320, 320 * 480 is less than 320 * 640, so columns go: the new width is 480
  // and the offset 80 in luma, 40 in chroma. Without |crop| the whole source is stretched and its
  // aspect may change.
  if (crop && width > 0 && height > 0) {
    int64_t w = width, h = height, sw = src_width, sh = src_height;
    if (w * sh < h * sw) {
      // The destination is narrower: take the middle columns.
      int new_width = static_cast<int>(w * sh / h) & ~1;
      // The offset is made even so that half of it is exactly the chroma column under the first
      // luma column; an odd one would shift colour against brightness.
      int offset = ((src_width - new_width) / 2) & ~1;
      src_y += offset;
      src_u += offset / 2;
      src_v += offset / 2;
      src_width = new_width;
    } else if (h * sw < w * sh) {
      // The destination is wider: take the middle rows.
      int new_height = static_cast<int>(h * sw / w);
      // Counting in chroma rows makes luma skip an even number of rows. For 640x480 into 640x360,
      // 120 rows are surplus: chroma skips 30 and luma 60, leaving the rest of the surplus at the
      // bottom.
      int chroma_rows = (src_height - new_height) / 4;
      src_y += chroma_rows * 2 * src_pitch_y;
      src_u += chroma_rows * src_pitch_u;
      src_v += chroma_rows * src_pitch_v;
      src_height = new_height;
    }
  }
  // The pitches are still those of the uncropped image, which is how the scaler steps over the
  // columns left out. Box filtering averages source pixels, while no filter picks single ones.
  libyuv::I420Scale(src_y, src_pitch_y, src_u, src_pitch_u, src_v,
                    src_pitch_v, src_width, src_height, dst_y, dst_pitch_y,
                    dst_u, dst_pitch_u, dst_v, dst_pitch_v, width, height,
                    interpolate ? libyuv::kFilterBox : libyuv::kFilterNone);
}

}  // namespace

// Passes on to the subclass's overload with rotation applied. The cast converts nothing, so
// |rotation| must already be the numeric value of a webrtc::VideoRotation.
bool VideoFrame::Reset(uint32_t fourcc,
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
                       int rotation) {
  return Reset(fourcc, w, h, dw, dh, sample, sample_size, pixel_width,
               pixel_height, elapsed_time, time_stamp,
               static_cast<webrtc::VideoRotation>(rotation), true);
}

// Picks one of two layouts by the size offered, and the return value tells the caller which. A
// 640x480 frame with pitches 704, 352 and 352 takes 506880 bytes strided and 460800 packed; a
// buffer of 500000 therefore gets the packed form.
size_t VideoFrame::CopyToBuffer(uint8_t* buffer, size_t size) const {
  const size_t w = GetWidth();
  const size_t h = GetHeight();
  const size_t cw = GetChromaWidth();
  const size_t ch = GetChromaHeight();
  const int32_t pitch_y = GetYPitch();
  const int32_t pitch_u = GetUPitch();
  const int32_t pitch_v = GetVPitch();
  if (!buffer || !GetYPlane() || !GetUPlane() || !GetVPlane())
    return 0;
  const size_t strided =
      static_cast<size_t>(pitch_y) * h +
      static_cast<size_t>(pitch_u + pitch_v) * ch;
  // Whole pitches are copied, the padding of the last row included, so each plane must own its
  // full pitch times rows.
  if (size >= strided) {
    // The planes as they lie, one after the other.
    memcpy(buffer, GetYPlane(), static_cast<size_t>(pitch_y) * h);
    memcpy(buffer + pitch_y * h, GetUPlane(), static_cast<size_t>(pitch_u) * ch);
    memcpy(buffer + pitch_y * h + pitch_u * ch, GetVPlane(),
           static_cast<size_t>(pitch_v) * ch);
    return strided;
  }
  // Chroma sides are rounded up, so odd frames need more than one and a half bytes per pixel: 5x5
  // takes 25 + 2 * 3 * 3 = 43.
  const size_t packed = w * h + 2 * cw * ch;
  if (size < packed)
    return 0;
  // Callers read as many bytes as this answers: the packed size, not the
  // size of their buffer.
  CopyToPlanes(buffer, buffer + w * h, buffer + w * h + cw * ch,
               static_cast<int32_t>(w), static_cast<int32_t>(cw),
               static_cast<int32_t>(cw));
  return packed;
}

// Tries the caller's stride first and falls back to rows packed at |width|. The answer describes
// the layout chosen in the buffer; it does not shrink when the image is clipped or lands outside
// the frame.
size_t VideoFrame::CopyBufferToPosition(const uint8_t* buffer,
                                        size_t size,
                                        int width,
                                        int height,
                                        int stride,
                                        int x,
                                        int y) {
  if (!buffer || width <= 0 || height == 0 || stride <= 0)
    return 0;
  // Widened before taking the magnitude, as the most negative int has no positive int counterpart.
  // The sign stays in |height| for CopyPlanesToPosition to act on.
  const int64_t rows = std::abs(static_cast<int64_t>(height));
  const int64_t cw = (width + 1) / 2;
  const int64_t ch = (rows + 1) / 2;
  // The bytes the layout for luma stride |s| reads: luma, then U, then V a
  // quarter of the luma plane after U, chroma rows at half the stride.
  auto bytes_read = [&](int64_t s) -> int64_t {
    int64_t luma = s * rows;
    int64_t chroma_stride = s / 2;
    int64_t v_offset = luma + luma / 4;
    // The last V row counts only its visible bytes, since nothing after them is read.
    return v_offset + (ch - 1) * chroma_stride + cw;
  };
  const int64_t strided = stride * rows + 2 * ((stride * rows) / 4);
  const int64_t packed = width * rows + 2 * cw * ch;
  int64_t s = 0;
  int64_t answer = 0;
  // The strided size alone does not cover odd sizes: 5x5 at stride 5 gives 25 + 2 * 6 = 37, yet
  // the last V row ends at byte 38. Both tests must hold before any pointer is formed.
  if (static_cast<int64_t>(size) >= strided && stride >= width &&
      bytes_read(stride) <= static_cast<int64_t>(size)) {
    s = stride;
    answer = strided;
  } else if (static_cast<int64_t>(size) >= packed &&
             bytes_read(width) <= static_cast<int64_t>(size)) {
    // From here the rows are taken as tight. With 640x480 at stride 704, a buffer of 460800 bytes
    // is below the strided 506880 but fits the packed layout, so it is read at stride 640.
    s = width;
    answer = packed;
  } else {
    return 0;
  }
  const uint8_t* src_y = buffer;
  const uint8_t* src_u = buffer + s * rows;
  const uint8_t* src_v = src_u + (s * rows) / 4;
  // The original signed height goes along, so a bottom-up buffer is flipped there.
  CopyPlanesToPosition(src_y, src_u, src_v, static_cast<int32_t>(s),
                       static_cast<int32_t>(s / 2), static_cast<int32_t>(s / 2),
                       width, height, x, y);
  return static_cast<size_t>(answer);
}

// Copies this frame's full size, and the destination has no size of its own to check: it must hold
// GetHeight() luma rows and GetChromaHeight() rows in each chroma plane at the given pitches.
bool VideoFrame::CopyToPlanes(uint8_t* dst_y,
                              uint8_t* dst_u,
                              uint8_t* dst_v,
                              int32_t dst_pitch_y,
                              int32_t dst_pitch_u,
                              int32_t dst_pitch_v) const {
  if (!GetYPlane() || !GetUPlane() || !GetVPlane()) {
    LOG(LS_ERROR) << "NULL plane pointer.";
    return false;
  }
  int32_t width = static_cast<int32_t>(GetWidth());
  int32_t height = static_cast<int32_t>(GetHeight());
  // I420Copy answers 0 for success, hence the comparison.
  return libyuv::I420Copy(GetYPlane(), GetYPitch(), GetUPlane(), GetUPitch(),
                          GetVPlane(), GetVPitch(), dst_y, dst_pitch_y, dst_u,
                          dst_pitch_u, dst_v, dst_pitch_v, width,
                          height) == 0;
}

// Works in a fixed order: turn a bottom-up source upright, trim what lies left of or above the
// frame, trim what lies right of or below it, then copy luma and chroma. The trims count rows from
// the top of the upright image, so the flip has to come first.
void VideoFrame::CopyPlanesToPosition(const uint8_t* src_y,
                                      const uint8_t* src_u,
                                      const uint8_t* src_v,
                                      int32_t src_pitch_y,
                                      int32_t src_pitch_u,
                                      int32_t src_pitch_v,
                                      int width,
                                      int height,
                                      int x,
                                      int y) {
  if (!src_y || !src_u || !src_v) {
    LOG(LS_ERROR) << "NULL plane pointer.";
    return;
  }
  uint8_t* dst_y = GetYPlane();
  uint8_t* dst_u = GetUPlane();
  uint8_t* dst_v = GetVPlane();
  if (!dst_y || !dst_u || !dst_v || width <= 0 || height == 0)
    return;
  if (height < 0) {
    // Bottom-up: start at the last row and walk upwards.
    height = -height;
    // The height is positive by now. For an original height of -5, luma starts at row 4 and chroma
    // at row 2, and the negated pitches make each next row the one before it in memory.
    int chroma_height = (height + 1) / 2;
    src_y += (height - 1) * src_pitch_y;
    src_u += (chroma_height - 1) * src_pitch_u;
    src_v += (chroma_height - 1) * src_pitch_v;
    src_pitch_y = -src_pitch_y;
    src_pitch_u = -src_pitch_u;
    src_pitch_v = -src_pitch_v;
  }
  const int frame_width = static_cast<int>(GetWidth());
  const int frame_height = static_cast<int>(GetHeight());
  int src_x = 0;
  int src_row = 0;
  // The part left of the frame is skipped in the source: x = -10 with width 100 becomes source
  // column 10, width 90 and x = 0. Rows are treated alike below.
  if (x < 0) {
    src_x = -x;
    width += x;
    x = 0;
  }
  if (y < 0) {
    src_row = -y;
    height += y;
    y = 0;
  }
  // At x = 600 in a frame 640 wide, a width of 100 shrinks to 40. A position past the edge makes
  // the size zero or negative, which the next test turns into no copy.
  width = std::min(width, frame_width - x);
  height = std::min(height, frame_height - y);
  if (width <= 0 || height <= 0)
    return;
  libyuv::CopyPlane(src_y + src_row * src_pitch_y + src_x, src_pitch_y,
                    dst_y + y * GetYPitch() + x, GetYPitch(), width, height);
  // Chroma positions and sizes are halved rounding up, and kept inside the
  // chroma planes of both images.
  const int cx = (x + 1) / 2;
  const int cy = (y + 1) / 2;
  const int src_cx = (src_x + 1) / 2;
  const int src_cy = (src_row + 1) / 2;
  // Limits the chroma size to what remains of this frame's chroma planes after rounding the
  // position up.
  const int cw = std::min((width + 1) / 2,
                          static_cast<int>(GetChromaWidth()) - cx);
  const int ch = std::min((height + 1) / 2,
                          static_cast<int>(GetChromaHeight()) - cy);
  // Luma is already written here. A single column at x = 5 in a frame 6 wide gives chroma column 3
  // of a plane 3 wide, so no chroma is left to copy.
  if (cw <= 0 || ch <= 0)
    return;
  libyuv::CopyPlane(src_u + src_cy * src_pitch_u + src_cx, src_pitch_u,
                    dst_u + cy * GetUPitch() + cx, GetUPitch(), cw, ch);
  libyuv::CopyPlane(src_v + src_cy * src_pitch_v + src_cx, src_pitch_v,
                    dst_v + cy * GetVPitch() + cx, GetVPitch(), cw, ch);
}

// The rectangle starts at this frame's top left corner; x and y are the position in |target|, not
// in the source.
void VideoFrame::CopyRectToFrameAt(VideoFrame* target,
                                   int x,
                                   int y,
                                   int width,
                                   int height) const {
  if (!target) {
    LOG(LS_ERROR) << "NULL dst pointer.";
    return;
  }
  // Keeps the read inside this frame; the target does its own clipping on its side.
  width = std::min(width, static_cast<int>(GetWidth()));
  height = std::min(height, static_cast<int>(GetHeight()));
  target->CopyPlanesToPosition(GetYPlane(), GetUPlane(), GetVPlane(),
                               GetYPitch(), GetUPitch(), GetVPitch(), width,
                               height, x, y);
}

// Moves pixels only: the target keeps its times and rotation, unlike with CopyToFrame.
void VideoFrame::CopyToFrameAt(VideoFrame* target, int x, int y) const {
  if (!target) {
    LOG(LS_ERROR) << "NULL dst pointer.";
    return;
  }
  target->CopyPlanesToPosition(GetYPlane(), GetUPlane(), GetVPlane(),
                               GetYPitch(), GetUPitch(), GetVPitch(),
                               static_cast<int>(GetWidth()),
                               static_cast<int>(GetHeight()), x, y);
}

void VideoFrame::CopyToFrame(VideoFrame* target) const {
  if (!target) {
    LOG(LS_ERROR) << "NULL dst pointer.";
    return;
  }
  // A target of another size would be written past its planes.
  if (target->GetWidth() != GetWidth() || target->GetHeight() != GetHeight())
    return;
  CopyToPlanes(target->GetYPlane(), target->GetUPlane(), target->GetVPlane(),
               target->GetYPitch(), target->GetUPitch(), target->GetVPitch());
  // Reached only for a target of equal size; on a mismatch neither its pixels nor its times and
  // rotation change.
  target->SetElapsedTime(GetElapsedTime());
  target->SetTimeStamp(GetTimeStamp());
  target->SetRotation(GetVideoRotation());
}

// Sends rows without their pitch padding, so the stream receives packed I420: all of Y, then U,
// then V.
rtc::StreamResult VideoFrame::Write(rtc::StreamInterface* stream,
                                    int* error) const {
  const uint8_t* planes[3] = {GetYPlane(), GetUPlane(), GetVPlane()};
  // A frame without planes counts as success with nothing written.
  if (!planes[0] || !planes[1] || !planes[2])
    return rtc::SR_SUCCESS;
  const int32_t pitches[3] = {GetYPitch(), GetUPitch(), GetVPitch()};
  const size_t widths[3] = {GetWidth(), GetChromaWidth(), GetChromaWidth()};
  const size_t heights[3] = {GetHeight(), GetChromaHeight(),
                             GetChromaHeight()};
  for (int p = 0; p < 3; ++p) {
    const uint8_t* row = planes[p];
    for (size_t i = 0; i < heights[p]; ++i) {
      rtc::StreamResult result =
          stream->WriteAll(row, widths[p], nullptr, error);
      // Stops at the first row that fails, with the rows before it already in the stream.
      if (result != rtc::SR_SUCCESS)
        return result;
      row += pitches[p];
    }
  }
  return rtc::SR_SUCCESS;
}

// Answers the size needed, also when the buffer is null or too small, so a caller learns it by
// asking and must compare it with its own size. Zero for a nonempty image means libyuv refused the
// format.
size_t VideoFrame::ConvertToRgbBuffer(uint32_t to_fourcc,
                                      uint8_t* buffer,
                                      size_t size,
                                      int stride_rgb) const {
  const int width = static_cast<int>(GetWidth());
  const int height = static_cast<int>(GetHeight());
  const size_t abs_stride = static_cast<size_t>(std::abs(stride_rgb));
  // The sign of the stride only gives direction, so sizes use its magnitude: 480 rows at -2560
  // need 1228800 bytes.
  const size_t needed = GetHeight() * abs_stride;
  // A stride shorter than a row of the packed format would let rows run
  // into each other and the last one past the buffer.
  const int bits = BitsPerPixel(to_fourcc);
  // For a 640 wide ARGB image the stride must be at least 640 * 4 = 2560. The test covers formats
  // of 16 bits and more, where the bits divide into whole bytes per pixel.
  const bool stride_too_short =
      bits >= 16 && abs_stride < GetWidth() * static_cast<size_t>(bits / 8);
  if (!buffer || size < needed || stride_too_short) {
    LOG(LS_WARNING) << "RGB buffer is not large enough";
    return needed;
  }
  // A negative stride asks for a bottom-up image: libyuv writes that for a
  // negative height, staying inside the buffer.
  int out_height = stride_rgb < 0 ? -height : height;
  // Nonzero means failure. The stride goes in as a magnitude because the sign of the height
  // already carries the direction.
  if (libyuv::ConvertFromI420(GetYPlane(), GetYPitch(), GetUPlane(),
                              GetUPitch(), GetVPlane(), GetVPitch(), buffer,
                              static_cast<int>(abs_stride), width, out_height,
                              to_fourcc)) {
    LOG(LS_ERROR) << "RGB type not supported: " << to_fourcc;
    return 0;
  }
  return needed;
}

void VideoFrame::StretchToPlanes(uint8_t* dst_y,
                                 uint8_t* dst_u,
                                 uint8_t* dst_v,
                                 int32_t dst_pitch_y,
                                 int32_t dst_pitch_u,
                                 int32_t dst_pitch_v,
                                 size_t width,
                                 size_t height,
                                 bool interpolate,
                                 bool crop) const {
  if (!GetYPlane() || !GetUPlane() || !GetVPlane()) {
    LOG(LS_ERROR) << "NULL plane pointer.";
    return;
  }
  // Equal sizes need no scaling, and cropping would remove nothing as the aspects match.
  if (width == GetWidth() && height == GetHeight()) {
    CopyToPlanes(dst_y, dst_u, dst_v, dst_pitch_y, dst_pitch_u, dst_pitch_v);
    return;
  }
  ScaleCentre(GetYPlane(), GetUPlane(), GetVPlane(), GetYPitch(), GetUPitch(),
              GetVPitch(), static_cast<int>(GetWidth()),
              static_cast<int>(GetHeight()), dst_y, dst_u, dst_v, dst_pitch_y,
              dst_pitch_u, dst_pitch_v, static_cast<int>(width),
              static_cast<int>(height), interpolate, crop);
}

// Scales an outside image into this frame. With |crop| the source loses its surplus; without it
// the whole source is fitted and bands remain at the sides or at top and bottom. The bands are not
// painted here and keep the frame's earlier pixels, so a caller wanting them black calls
// SetToBlack first.
void VideoFrame::StretchFromPlanes(const uint8_t* src_y,
                                   const uint8_t* src_u,
                                   const uint8_t* src_v,
                                   int32_t src_pitch_y,
                                   int32_t src_pitch_u,
                                   int32_t src_pitch_v,
                                   size_t width,
                                   size_t height,
                                   bool interpolate,
                                   bool crop) {
  if (!src_y || !src_u || !src_v) {
    LOG(LS_ERROR) << "NULL plane pointer.";
    return;
  }
  if (!GetYPlane() || !GetUPlane() || !GetVPlane())
    return;
  const int64_t W = static_cast<int64_t>(GetWidth());
  const int64_t H = static_cast<int64_t>(GetHeight());
  int64_t w = static_cast<int64_t>(width);
  int64_t h = static_cast<int64_t>(height);
  if (w == W && h == H) {
    CopyPlanesToPosition(src_y, src_u, src_v, src_pitch_y, src_pitch_u,
                         src_pitch_v, static_cast<int>(w),
                         static_cast<int>(h), 0, 0);
    return;
  }
  // The divisions below need nonzero sides.
  if (w <= 0 || h <= 0 || W <= 0 || H <= 0)
    return;
  uint8_t* dst_y = GetYPlane();
  uint8_t* dst_u = GetUPlane();
  uint8_t* dst_v = GetVPlane();
  int64_t dst_w = W;
  int64_t dst_h = H;
  if (crop) {
    // For 1280x720 into 640x480, 720 * 640 is less than 1280 * 480, so the width becomes 960 and
    // luma starts at column 160, chroma at 80.
    if (h * W < w * H) {
      // The source is wider: take its middle columns.
      int64_t new_width = (h * W / H) & ~1;
      int64_t offset = ((w - new_width) / 2) & ~1;
      src_y += offset;
      src_u += offset / 2;
      src_v += offset / 2;
      w = new_width;
    } else if (w * H < h * W) {
      // The source is taller: take its middle rows.
      int64_t new_height = w * H / W;
      // For 480x640 into 640x480 the new height is 360, so chroma skips 70 rows and luma 140.
      int64_t chroma_rows = (h - new_height) / 4;
      src_y += chroma_rows * 2 * src_pitch_y;
      src_u += chroma_rows * src_pitch_u;
      src_v += chroma_rows * src_pitch_v;
      h = new_height;
    }
  } else if (w * H < h * W) {
    // Pillarbox: a centred band of columns keeps the source's aspect.
    int64_t out_width = w * H / h;
    // A 480x480 source in a 640x480 frame gets 480 columns, starting at luma column 80 and chroma
    // column 40.
    dst_y += (W - out_width) / 2;
    dst_u += (W - out_width) / 4;
    dst_v += (W - out_width) / 4;
    dst_w = out_width;
  } else {
    // Letterbox: a centred band of rows.
    int64_t out_height = h * W / w;
    // For 1280x720 into 640x480 the band is 360 rows, starting at luma row 60 and chroma row 30.
    // Equal aspects also come this way, with the full height and no offset.
    dst_y += (H - out_height) / 2 * GetYPitch();
    dst_u += (H - out_height) / 4 * GetUPitch();
    dst_v += (H - out_height) / 4 * GetVPitch();
    dst_h = out_height;
  }
  // Integer division can bring a side to zero: 1x1000 into 100x100 gives an output width of 0, and
  // the frame is left as it was.
  if (w <= 0 || h <= 0 || dst_w <= 0 || dst_h <= 0)
    return;
  libyuv::I420Scale(src_y, src_pitch_y, src_u, src_pitch_u, src_v,
                    src_pitch_v, static_cast<int>(w), static_cast<int>(h),
                    dst_y, GetYPitch(), dst_u, GetUPitch(), dst_v,
                    GetVPitch(), static_cast<int>(dst_w),
                    static_cast<int>(dst_h),
                    interpolate ? libyuv::kFilterBox : libyuv::kFilterNone);
}

// Scales a rectangle of this frame over the whole target, leaving the target's times and rotation
// alone.
void VideoFrame::StretchRectToFrame(int x,
                                    int y,
                                    int width,
                                    int height,
                                    VideoFrame* target,
                                    bool interpolate,
                                    bool crop) const {
  if (!target) {
    LOG(LS_ERROR) << "NULL dst pointer.";
    return;
  }
  if (!GetYPlane() || !GetUPlane() || !GetVPlane()) {
    LOG(LS_ERROR) << "NULL plane pointer.";
    return;
  }
  // Trims the right and bottom only. A negative corner is not trimmed; it blackens the target, as
  // does a rectangle with nothing left.
  width = std::min(width, static_cast<int>(GetWidth()) - x);
  height = std::min(height, static_cast<int>(GetHeight()) - y);
  if (width < 1 || height < 1 || x < 0 || y < 0) {
    target->SetToBlack();
    return;
  }
  // An even luma column keeps luma and chroma of the rectangle together;
  // chroma starts at the chroma row that covers luma row y.
  const int even_x = x & ~1;
  // For x = 101 and y = 51, luma starts at column 100, row 51 and chroma at column 50, row 25, the
  // chroma row shared by luma rows 50 and 51.
  const uint8_t* src_y = GetYPlane() + y * GetYPitch() + even_x;
  const uint8_t* src_u = GetUPlane() + (y / 2) * GetUPitch() + even_x / 2;
  const uint8_t* src_v = GetVPlane() + (y / 2) * GetVPitch() + even_x / 2;
  ScaleCentre(src_y, src_u, src_v, GetYPitch(), GetUPitch(), GetVPitch(),
              width, height, target->GetYPlane(), target->GetUPlane(),
              target->GetVPlane(), target->GetYPitch(), target->GetUPitch(),
              target->GetVPitch(), static_cast<int>(target->GetWidth()),
              static_cast<int>(target->GetHeight()), interpolate, crop);
}

// The target's own dimensions set the output size, and it takes over this frame's times and
// rotation.
void VideoFrame::StretchToFrame(VideoFrame* target,
                                bool interpolate,
                                bool crop) const {
  if (!target) {
    LOG(LS_ERROR) << "NULL dst pointer.";
    return;
  }
  StretchToPlanes(target->GetYPlane(), target->GetUPlane(),
                  target->GetVPlane(), target->GetYPitch(),
                  target->GetUPitch(), target->GetVPitch(),
                  target->GetWidth(), target->GetHeight(), interpolate, crop);
  target->SetElapsedTime(GetElapsedTime());
  target->SetTimeStamp(GetTimeStamp());
  target->SetRotation(GetVideoRotation());
}

VideoFrame* VideoFrame::Stretch(size_t width,
                                size_t height,
                                bool interpolate,
                                bool crop) const {
  // The subclass makes the frame, so its storage is the subclass's choice. Rotation is not among
  // the arguments; StretchToFrame sets it afterwards.
  VideoFrame* dest = CreateEmptyFrame(
      static_cast<int>(width), static_cast<int>(height), GetPixelWidth(),
      GetPixelHeight(), GetElapsedTime(), GetTimeStamp());
  if (dest)
    StretchToFrame(dest, interpolate, crop);
  return dest;
}

// In video range, luma 16 is black and chroma 128 is neutral; zero chroma would give a strong
// colour cast.
bool VideoFrame::SetToBlack() {
  return libyuv::I420Rect(GetYPlane(), GetYPitch(), GetUPlane(), GetUPitch(),
                          GetVPlane(), GetVPitch(), 0, 0,
                          static_cast<int>(GetWidth()),
                          static_cast<int>(GetHeight()), 16, 128, 128) == 0;
}

// These samples were still accepted if they got this far in Validate, so this is not a count of
// refusals.
int32_t VideoFrame::oversize_count() {
  return g_oversize_count.load();
}

bool VideoFrame::Validate(uint32_t fourcc,
                          int w,
                          int h,
                          const uint8_t* sample,
                          size_t sample_size) {
  // A bottom-up image has a negative height; the most negative int has no
  // positive counterpart and is refused as it stands.
  if (h < 0 && h > std::numeric_limits<int>::min())
    h = -h;
  // The upper bound also keeps the row arithmetic below inside an int: 32 bits * 16384 is 524288.
  if (w < 1 || w > kMaxDimension || h < 1 || h > kMaxDimension) {
    LOG(LS_ERROR) << "Invalid dimensions: " << w << "x" << h;
    return false;
  }
  const uint32_t format = CanonicalFourCC(fourcc);
  const int bpp = BitsPerPixel(format);
  size_t expected;
  // Rows are rounded up to whole bytes: 640x480 I420 expects 960 * 480 = 460800. The compressed
  // floor for the same size is 40 * 30 * 4 / 8 = 600 bytes.
  if (bpp) {
    expected = static_cast<size_t>((bpp * w + 7) / 8) * h;
  } else {
    // Compressed: a small floor, one macroblock taking at least half a byte.
    expected = static_cast<size_t>((w + 15) / 16) * ((h + 15) / 16) * 4 / 8;
  }
  // Tested after the expected size is known so the log can show it, and before SampleDetails,
  // which reads the sample.
  if (!sample) {
    LOG(LS_ERROR) << "NULL sample pointer."
                  << " format: " << GetFourccName(format) << " bpp: " << bpp
                  << " size: " << w << "x" << h << " expected: " << expected
                  << " " << sample_size;
    return false;
  }
  if (sample_size < expected) {
    LOG(LS_ERROR) << "Size field is too small."
                  << SampleDetails(format, bpp, w, h, " ", sample_size,
                                   expected, sample);
    return false;
  }
  if (sample_size > kMaxSampleSize) {
    LOG(LS_WARNING) << "Size field is invalid."
                    << SampleDetails(format, bpp, w, h, " ", sample_size,
                                     expected * 2, sample);
    return false;
  }
  // Compressed formats have 0 bits here and are exempt, their floor being no guide to an upper
  // size. An oversize sample is counted but still passes.
  if (bpp >= 8 && sample_size > expected * 2) {
    // fetch_add returns the count before this sample, so the 1st, 101st and 201st are logged.
    int32_t seen = g_oversize_count.fetch_add(1);
    if (seen % 100 == 0) {
      LOG(LS_WARNING) << "Size field is too large."
                      << SampleDetails(format, bpp, w, h, " bytes: ",
                                       sample_size, expected * 2, sample);
    }
  }
  // exchange hands back the old value, so just one caller sees false even when several threads
  // pass at once.
  if (!g_validate_passed_logged.exchange(true)) {
    LOG(LS_INFO) << "Validate frame passed."
                 << SampleDetails(format, bpp, w, h, " bytes: ", sample_size,
                                  expected, sample);
  }
  return true;
}

}  // namespace cricket
