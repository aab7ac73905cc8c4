/*
 * Computes the sizes of pixel formats, maps format values to libyuv codes, and converts between
 * I420 frames and other layouts. Both directions validate sizes here and then leave the pixel work
 * to libyuv, with ConvertVideoType supplying the format code. ConvertToI420 writes into planes the
 * destination already has, so the caller must allocate them first, and their size also sets the
 * crop. The functions keep no state between calls. Failures come back as negative values, and the
 * size and crop refusals are logged as well.
 */
#include "webrtc/common_video/webrtc_libyuv.h"

#include <stdlib.h>
#include <string.h>

#include <utility>

#include "libyuv.h"
#include "webrtc/base/logging.h"

namespace webrtc {

namespace {

// Chroma dimensions round up so an odd last column or row still has a sample: 5x3 gives 15 + 2 x 3
// x 2 = 27 bytes. The callers pass only positive dimensions, because a negative one would turn
// huge in size_t.
size_t I420Size(int width, int height) {
  const size_t half_w = (static_cast<size_t>(width) + 1) >> 1;
  const size_t half_h = (static_cast<size_t>(height) + 1) >> 1;
  return static_cast<size_t>(width) * height + 2 * half_w * half_h;
}

// Bytes a source of |type| must at least have. Unlike CalcBufferSize it
// knows ABGR; MJPG has no fixed size (libyuv checks the stream itself).
size_t RequiredSourceSize(VideoType type, int width, int height) {
  // CalcBufferSize answers 0 for ABGR, which would let a source of any length through the check in
  // ConvertToI420.
  if (type == kABGR)
    return 4 * static_cast<size_t>(width) * height;
  // Packed 4:2:2 rows hold whole pixel pairs.
  if (type == kYUY2 || type == kUYVY)
    return 2 * ((static_cast<size_t>(width) + 1) & ~static_cast<size_t>(1)) *
           height;
  // MJPG and unknown types give 0 here, so the size check passes them and the decision falls to
  // libyuv.
  return CalcBufferSize(type, width, height);
}

libyuv::RotationMode ToLibyuvRotation(VideoRotation rotation) {
  switch (rotation) {
    case kVideoRotation_90:
      return libyuv::kRotate90;
    case kVideoRotation_180:
      return libyuv::kRotate180;
    case kVideoRotation_270:
      return libyuv::kRotate270;
    // A value outside the four rotations is treated as no rotation rather than as an error.
    default:
      return libyuv::kRotate0;
  }
}

}  // namespace

size_t CalcBufferSize(VideoType type, int width, int height) {
  // This has to come before the casts to size_t, where a negative dimension would become a very
  // large number.
  if (width <= 0 || height <= 0)
    return 0;
  // Widening before the multiplication keeps large pictures from overflowing int.
  const size_t pixels = static_cast<size_t>(width) * height;
  switch (type) {
    case kI420:
    case kIYUV:
    case kYV12:
    case kNV12:
    case kNV21:
      return I420Size(width, height);
    case kRGB24:
      return 3 * pixels;
    case kARGB:
    case kBGRA:
      return 4 * pixels;
    case kARGB4444:
    case kRGB565:
    case kARGB1555:
    case kYUY2:
    case kUYVY:
      // Two bytes per pixel with no rounding to pixel pairs, so a 5x3 YUY2 picture counts as 30
      // bytes here but as 36 in RequiredSourceSize.
      return 2 * pixels;
    default:
      return 0;
  }
}

int ConvertVideoType(VideoType type) {
  switch (type) {
    case kI420:
      return libyuv::FOURCC_I420;
    case kIYUV:  // handed over as YV12, as the capture layer always has
    case kYV12:
      return libyuv::FOURCC_YV12;
    case kRGB24:
      // libyuv's 24BG has blue first in memory, which is the byte order kRGB24 stands for here.
      return libyuv::FOURCC_24BG;
    case kABGR:
      return libyuv::FOURCC_ABGR;
    case kARGB:
      return libyuv::FOURCC_ARGB;
    case kARGB4444:
      return libyuv::FOURCC_R444;
    case kRGB565:
      return libyuv::FOURCC_RGBP;
    case kARGB1555:
      return libyuv::FOURCC_RGBO;
    case kYUY2:
      return libyuv::FOURCC_YUY2;
    case kUYVY:
      return libyuv::FOURCC_UYVY;
    case kMJPG:
      return libyuv::FOURCC_MJPG;
    case kNV21:
      return libyuv::FOURCC_NV21;
    case kNV12:
      return libyuv::FOURCC_NV12;
    case kBGRA:
      return libyuv::FOURCC_BGRA;
    default:
      // FOURCC_ANY has all bits set, so it reads as -1 in the int result. ConvertToI420 casts it
      // back to uint32_t before the call.
      return libyuv::FOURCC_ANY;
  }
}

// The two enums number the formats differently (YUY2 is 2 as a raw type and 9 as a common one), so
// a cast cannot replace this table.
VideoType RawTypeToVideoType(RawVideoType type) {
  switch (type) {
    case kVideoI420:
      return kI420;
    case kVideoYV12:
      return kYV12;
    case kVideoYUY2:
      return kYUY2;
    case kVideoUYVY:
      return kUYVY;
    case kVideoIYUV:
      return kIYUV;
    case kVideoARGB:
      return kARGB;
    case kVideoRGB24:
      return kRGB24;
    case kVideoRGB565:
      return kRGB565;
    case kVideoARGB4444:
      return kARGB4444;
    case kVideoARGB1555:
      return kARGB1555;
    case kVideoMJPEG:
      return kMJPG;
    case kVideoNV12:
      return kNV12;
    case kVideoNV21:
      return kNV21;
    case kVideoBGRA:
      return kBGRA;
    default:
      return kUnknown;
  }
}

int ExtractBuffer(const VideoFrame& input_frame, size_t size, uint8_t* buffer) {
  if (input_frame.IsZeroSize() || !buffer)
    return -1;
  const int width = input_frame.width();
  const int height = input_frame.height();
  if (width <= 0 || height <= 0)
    return -1;
  // The packed size is settled before the loop, so a short buffer is refused before the first byte
  // is copied.
  const size_t length = I420Size(width, height);
  if (size < length)
    return -1;
  for (int plane = kYPlane; plane < kNumOfPlanes; ++plane) {
    const PlaneType type = static_cast<PlaneType>(plane);
    // Chroma rounds up exactly as in I420Size, so the rows written add up to length. For 5x3 that
    // is one 5x3 plane and two 3x2 planes.
    const int plane_width = plane == kYPlane ? width : (width + 1) / 2;
    const int plane_height = plane == kYPlane ? height : (height + 1) / 2;
    const uint8_t* src = input_frame.buffer(type);
    const int stride = input_frame.stride(type);
    // A stride shorter than the row would make the copy run into the next row.
    if (!src || stride < plane_width)
      return -1;
    // The source advances by its stride and the output by the visible width, which drops the
    // padding at the end of the rows.
    for (int row = 0; row < plane_height; ++row) {
      memcpy(buffer, src, plane_width);
      buffer += plane_width;
      src += stride;
    }
  }
  return static_cast<int>(length);
}

// Checks the arguments in order (pointers and sizes, crop, source length) before libyuv touches
// the destination. MJPG takes its own path at the end, because its data can prove bad only during
// decoding.
int ConvertToI420(VideoType src_type,
                  const uint8_t* sample,
                  int crop_x,
                  int crop_y,
                  int src_width,
                  int src_height,
                  size_t sample_size,
                  VideoRotation rotation,
                  VideoFrame* dst_frame) {
  // A negative height is legal and means bottom-up rows, so only zero is refused, while the width
  // must be positive.
  if (!sample || !dst_frame || dst_frame->IsZeroSize() || src_width <= 0 ||
      src_height == 0) {
    return -1;
  }
  uint8_t* dst_y = dst_frame->buffer(kYPlane);
  uint8_t* dst_u = dst_frame->buffer(kUPlane);
  uint8_t* dst_v = dst_frame->buffer(kVPlane);
  if (!dst_y || !dst_u || !dst_v)
    return -1;
  // The sign matters only to libyuv, so the bounds and size checks use the absolute height and the
  // call below gets the signed one.
  const int abs_src_height = abs(src_height);
  int dst_width = dst_frame->width();
  int dst_height = dst_frame->height();
  // For a quarter turn the destination's rows are the source's columns.
  if (rotation == kVideoRotation_90 || rotation == kVideoRotation_270)
    std::swap(dst_width, dst_height);
  // Comparing with the difference avoids overflow in crop_x + dst_width. With an 8-pixel source
  // and an 8-pixel crop the difference is 0, so crop_x = 2 is refused.
  if (crop_x < 0 || crop_y < 0 || dst_width <= 0 || dst_height <= 0 ||
      crop_x > src_width - dst_width || crop_y > abs_src_height - dst_height) {
    LOG(LS_WARNING) << "webrtc::ConvertToI420: crop " << crop_x << "," << crop_y
                    << " " << dst_width << "x" << dst_height << " does not fit "
                    << src_width << "x" << abs_src_height;
    return -1;
  }
  // The whole source picture must be present, not just the cropped part, since the size is
  // computed from the source dimensions.
  if (sample_size < RequiredSourceSize(src_type, src_width, abs_src_height)) {
    LOG(LS_WARNING) << "webrtc::ConvertToI420: " << sample_size
                    << " bytes are too few for " << src_width << "x"
                    << abs_src_height << " of type " << src_type;
    return -1;
  }
  const uint32_t fourcc = static_cast<uint32_t>(ConvertVideoType(src_type));
  const libyuv::RotationMode mode = ToLibyuvRotation(rotation);

  // Formats other than MJPG have passed the checks above and are written straight into the
  // destination planes.
  if (src_type != kMJPG) {
    const int r = libyuv::ConvertToI420(
        sample, sample_size, dst_y, dst_frame->stride(kYPlane), dst_u,
        dst_frame->stride(kUPlane), dst_v, dst_frame->stride(kVPlane), crop_x,
        crop_y, src_width, src_height, dst_width, dst_height, mode, fourcc);
    return r < 0 ? -1 : r;
  }

  // A JPEG can fail half way through its scan: decode into a scratch frame
  // and copy only a whole picture.
  VideoFrame scratch;
  // The scratch frame takes the destination's strides as well as its size, so the planes can later
  // be copied as whole blocks.
  scratch.CreateEmptyFrame(
      dst_frame->width(), dst_frame->height(), dst_frame->stride(kYPlane),
      dst_frame->stride(kUPlane), dst_frame->stride(kVPlane));
  const int r = libyuv::ConvertToI420(
      sample, sample_size, scratch.buffer(kYPlane), scratch.stride(kYPlane),
      scratch.buffer(kUPlane), scratch.stride(kUPlane), scratch.buffer(kVPlane),
      scratch.stride(kVPlane), crop_x, crop_y, src_width, src_height, dst_width,
      dst_height, mode, fourcc);
  // libyuv reports a JPEG it cannot decode with 1, not a negative value.
  if (r != 0)
    return -1;
  // Reached only after a complete decode. The copy covers the allocated plane, padding included,
  // which relies on both frames having the same layout.
  for (int plane = kYPlane; plane < kNumOfPlanes; ++plane) {
    const PlaneType type = static_cast<PlaneType>(plane);
    memcpy(dst_frame->buffer(type), scratch.buffer(type),
           scratch.allocated_size(type));
  }
  return r;
}

// Does not know how large the destination is: dst_sample_size is a row stride, not a capacity.
// Callers that know the capacity should use the overload below, which checks it and then calls
// this one.
int ConvertFromI420(const VideoFrame& src_frame,
                    VideoType dst_type,
                    int dst_sample_size,
                    uint8_t* dst_frame) {
  if (src_frame.IsZeroSize() || !dst_frame || dst_sample_size < 0)
    return -1;
  const int r = libyuv::ConvertFromI420(
      src_frame.buffer(kYPlane), src_frame.stride(kYPlane),
      src_frame.buffer(kUPlane), src_frame.stride(kUPlane),
      src_frame.buffer(kVPlane), src_frame.stride(kVPlane), dst_frame,
      dst_sample_size, src_frame.width(), src_frame.height(),
      static_cast<uint32_t>(ConvertVideoType(dst_type)));
  // Negative libyuv codes are folded into -1, while zero or positive results pass through
  // unchanged.
  return r < 0 ? -1 : r;
}

// Works out two numbers for the type, the shortest valid row and the total bytes at the given
// stride, and refuses if either does not fit. Only then does it call the unchecked overload, which
// also handles a null destination.
int ConvertFromI420(const VideoFrame& src_frame,
                    VideoType dst_type,
                    int dst_sample_size,
                    uint8_t* dst_frame,
                    size_t dst_capacity) {
  const int width = src_frame.width();
  const int height = src_frame.height();
  // The stride must not be negative because it is converted to size_t below, where it would pass
  // as a huge row.
  if (src_frame.IsZeroSize() || width <= 0 || height <= 0 ||
      dst_sample_size < 0) {
    return -1;
  }
  // Bytes of one row of the type, and the rows libyuv writes at the given
  // stride (the chroma strides of the planar types are half of it).
  const size_t w = width;
  const size_t h = height;
  const size_t half_h = (h + 1) / 2;
  size_t row = 0;
  size_t required = 0;
  const size_t stride = dst_sample_size;
  switch (dst_type) {
    case kI420:
    case kIYUV:
    case kYV12: {
      const size_t s = stride ? stride : w;
      row = w;
      // Chroma rows are half the luma stride, rounded up. A 10x6 picture at stride 16 needs 16 x 6
      // + 2 x 8 x 3 = 144 bytes.
      required = s * h + 2 * ((s + 1) / 2) * half_h;
      break;
    }
    case kNV12:
    case kNV21: {
      const size_t s = stride ? stride : w;
      row = w;
      // U and V are interleaved in a single plane with the luma stride and half the rows: 10x6
      // packed takes 60 + 30 = 90 bytes.
      required = s * h + s * half_h;
      break;
    }
    case kRGB24:
    case kARGB:
    case kBGRA:
    case kABGR:
    case kARGB4444:
    case kRGB565:
    case kARGB1555:
    case kYUY2:
    case kUYVY: {
      const size_t bytes_per_pixel =
          dst_type == kRGB24                                              ? 3
          : (dst_type == kARGB || dst_type == kBGRA || dst_type == kABGR) ? 4
                                                                          : 2;
      // Packed 4:2:2 rows hold whole pixel pairs.
      row = (dst_type == kYUY2 || dst_type == kUYVY) ? 2 * ((w + 1) & ~1)
                                                     : bytes_per_pixel * w;
      // The last row is counted at full stride too, so 10x6 ARGB at stride 48 needs 288 bytes
      // although its final row uses only 40.
      required = (stride ? stride : row) * h;
      break;
    }
    default:
      // MJPG and unknown types have no row size to check against, so they are refused before
      // libyuv is called.
      return -1;
  }
  // Stride 0 means packed and is exempt from the row test. For 10-pixel ARGB the row is 40 bytes,
  // so a stride of 39 is refused.
  if ((stride && stride < row) || dst_capacity < required) {
    LOG(LS_WARNING) << "webrtc::ConvertFromI420: " << dst_capacity
                    << " bytes are too few for " << width << "x" << height
                    << " of type " << dst_type;
    return -1;
  }
  return ConvertFromI420(src_frame, dst_type, dst_sample_size, dst_frame);
}

// Clamps the rectangle to the frame, moves the plane pointers to its corner and converts from
// there as if it were a whole picture.
int ConvertFromI420Cropped(const VideoFrame& src_frame,
                           int crop_x,
                           int crop_y,
                           int crop_width,
                           int crop_height,
                           VideoType dst_type,
                           int dst_stride,
                           uint8_t* dst_frame) {
  const uint8_t* src_y = src_frame.buffer(kYPlane);
  const uint8_t* src_u = src_frame.buffer(kUPlane);
  const uint8_t* src_v = src_frame.buffer(kVPlane);
  const int width = src_frame.width();
  const int height = src_frame.height();
  // Missing planes or a missing destination are reported before the type is looked at, so they
  // give -1 even for types that write nothing.
  if (!src_y || !src_u || !src_v || !dst_frame || width <= 0 || height == 0)
    return -1;
  if (dst_type != kARGB)
    return 0;
  const int abs_height = abs(height);
  crop_x = crop_x < 0 ? 0 : crop_x;
  crop_y = crop_y < 0 ? 0 : crop_y;
  // A rectangle that starts outside the frame is an empty result, not an error. Returning here
  // also keeps the differences below positive.
  if (crop_x >= width || crop_y >= abs_height)
    return 0;
  // In a 32x16 frame, a 10x10 crop at (28, 12) shrinks to 4x4.
  if (crop_width > width - crop_x)
    crop_width = width - crop_x;
  if (crop_height > abs_height - crop_y)
    crop_height = abs_height - crop_y;
  if (crop_width <= 0 || crop_height <= 0)
    return 0;
  // The default comes after the clamping, so packed rows follow the reduced width: 16 bytes for a
  // crop cut to 4 columns.
  if (dst_stride == 0)
    dst_stride = 4 * crop_width;
  const int stride_y = src_frame.stride(kYPlane);
  const int stride_u = src_frame.stride(kUPlane);
  const int stride_v = src_frame.stride(kVPlane);
  // Chroma is half size in both directions, so its offsets are halved: a crop at (28, 12) starts
  // at chroma sample (14, 6). The row offset is computed as ptrdiff_t so a large frame does not
  // overflow int.
  const int r = libyuv::I420ToARGB(
      src_y + static_cast<ptrdiff_t>(crop_y) * stride_y + crop_x, stride_y,
      src_u + static_cast<ptrdiff_t>(crop_y / 2) * stride_u + crop_x / 2,
      stride_u,
      src_v + static_cast<ptrdiff_t>(crop_y / 2) * stride_v + crop_x / 2,
      stride_v, dst_frame, dst_stride, crop_width, crop_height);
  return r < 0 ? -1 : 0;
}

int ConvertRGB24ToARGB(const uint8_t* src_frame,
                       uint8_t* dst_frame,
                       int width,
                       int height,
                       int dst_stride) {
  // The height must be positive here because its sign is used below to request the flip.
  if (!src_frame || !dst_frame || width <= 0 || height <= 0)
    return -1;
  // Bitmap rows are padded to whole 32-bit words.
  const int src_stride = (3 * width + 3) & ~3;
  // The source stride was rounded up to a multiple of 4 (width 3 gives 9, then 12), but ARGB rows
  // are whole words already and need no padding.
  if (dst_stride == 0)
    dst_stride = 4 * width;
  // A negative height makes libyuv read the bottom-up rows from the last.
  return libyuv::RGB24ToARGB(src_frame, src_stride, dst_frame, dst_stride,
                             width, -height);
}

}  // namespace webrtc
