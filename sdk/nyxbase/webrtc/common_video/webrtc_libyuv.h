#pragma once

// Sizes of the pixel formats and the conversions between I420 frames and
// the other formats. The pixel work is libyuv's.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/common_video/video_frame.h"
#include "webrtc/common_video/video_types.h"

namespace webrtc {

// Bytes of one width x height frame of |type|; 0 for MJPG, ABGR, an
// unspecified or an unknown type.
size_t CalcBufferSize(VideoType type, int width, int height);

// The libyuv FourCC |type| is converted as; -1 (any) for an unspecified or
// unknown type. IYUV goes to libyuv as YV12.
int ConvertVideoType(VideoType type);

// The common type of a capture format; kUnknown for an unlisted value.
VideoType RawTypeToVideoType(RawVideoType type);

// Writes the frame's planes tightly packed (Y, then U, then V) into
// |buffer| of |size| bytes. The I420 size of the frame, or -1 (nothing
// written) without a buffer or with |size| too small.
int ExtractBuffer(const VideoFrame& input_frame, size_t size, uint8_t* buffer);

// Converts |sample| (|sample_size| bytes of |src_type|, src_width x
// |src_height|, bottom-up when src_height is negative) into the buffer
// |dst_frame| already has, cropping at (crop_x, crop_y) and rotating by
// |rotation|. The destination's size is the crop size (swapped for 90 and
// 270). 0, or -1 with the destination untouched when the arguments do not
// fit or libyuv refuses.
int ConvertToI420(VideoType src_type,
                  const uint8_t* sample,
                  int crop_x,
                  int crop_y,
                  int src_width,
                  int src_height,
                  size_t sample_size,
                  VideoRotation rotation,
                  VideoFrame* dst_frame);

// Converts the frame into |dst_frame| of |dst_type| with rows
// |dst_sample_size| bytes apart (0: the packed row size of the type).
// |dst_frame| must hold CalcBufferSize of the type at that stride. 0, or -1
// when libyuv refuses.
int ConvertFromI420(const VideoFrame& src_frame,
                    VideoType dst_type,
                    int dst_sample_size,
                    uint8_t* dst_frame);
// The same, for a destination of |dst_capacity| bytes: -1, with nothing
// written, when the picture at that stride would not fit (or the stride is
// shorter than a row, or the type has no fixed layout).
int ConvertFromI420(const VideoFrame& src_frame,
                    VideoType dst_type,
                    int dst_sample_size,
                    uint8_t* dst_frame,
                    size_t dst_capacity);

// Writes the crop rectangle of the frame as 32-bit ARGB rows |dst_stride|
// bytes apart (0: 4 x crop_width); the rectangle is clamped to the frame.
// Other destination types write nothing and answer 0. -1 for a missing
// plane or destination, or a frame without width or height.
int ConvertFromI420Cropped(const VideoFrame& src_frame,
                           int crop_x,
                           int crop_y,
                           int crop_width,
                           int crop_height,
                           VideoType dst_type,
                           int dst_stride,
                           uint8_t* dst_frame);

// Turns the rows of a bottom-up 24-bit bitmap (rows padded to 4 bytes, as
// bitmaps lay them out) into top-down 32-bit ARGB rows |dst_stride| bytes
// apart (0: 4 x width). libyuv's result.
int ConvertRGB24ToARGB(const uint8_t* src_frame,
                       uint8_t* dst_frame,
                       int width,
                       int height,
                       int dst_stride);

}  // namespace webrtc
