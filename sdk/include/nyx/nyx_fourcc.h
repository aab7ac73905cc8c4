#pragma once

// Frame formats as four-character codes, read as little-endian 32-bit
// numbers: the first character sits in the lowest byte.

#include <stdint.h>

namespace vexo {
namespace nyx {

#define NYX_FOURCC(a, b, c, d)                                   \
  ((static_cast<uint32_t>(a)) | (static_cast<uint32_t>(b) << 8) | \
   (static_cast<uint32_t>(c) << 16) | (static_cast<uint32_t>(d) << 24))

enum FourCC : uint32_t {
  FOURCC_I420 = NYX_FOURCC('I', '4', '2', '0'),
  FOURCC_I422 = NYX_FOURCC('I', '4', '2', '2'),
  FOURCC_I444 = NYX_FOURCC('I', '4', '4', '4'),
  FOURCC_YV12 = NYX_FOURCC('Y', 'V', '1', '2'),
  FOURCC_YUY2 = NYX_FOURCC('Y', 'U', 'Y', '2'),
  FOURCC_UYVY = NYX_FOURCC('U', 'Y', 'V', 'Y'),
  FOURCC_NV12 = NYX_FOURCC('N', 'V', '1', '2'),
  FOURCC_NV21 = NYX_FOURCC('N', 'V', '2', '1'),
  FOURCC_MJPG = NYX_FOURCC('M', 'J', 'P', 'G'),
  FOURCC_ARGB = NYX_FOURCC('A', 'R', 'G', 'B'),
  FOURCC_BGRA = NYX_FOURCC('B', 'G', 'R', 'A'),
  FOURCC_ABGR = NYX_FOURCC('A', 'B', 'G', 'R'),
  FOURCC_RGBA = NYX_FOURCC('R', 'G', 'B', 'A'),
  FOURCC_24BG = NYX_FOURCC('2', '4', 'B', 'G'),
  FOURCC_H264 = NYX_FOURCC('H', '2', '6', '4'),
  FOURCC_H265 = NYX_FOURCC('H', '2', '6', '5'),
};

#undef NYX_FOURCC

// H.264 and H.265 frames arrive encoded; every other format is raw pixels.
inline bool IsEncodedFourCC(FourCC fourcc) {
  return fourcc == FOURCC_H264 || fourcc == FOURCC_H265;
}

}  // namespace nyx
}  // namespace vexo
