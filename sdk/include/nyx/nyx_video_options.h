#pragma once

// The video-format vocabulary of the SDK: camera capabilities, the
// process-wide table of supported capabilities with its lookup rules, the
// options a camera offers (VideoDeviceOptions) and the options one camera is
// published with (PublishVideoOptions). Both option records pack into one
// 32-bit mask, the form in which the C interface passes them.

#include <stddef.h>
#include <stdint.h>

#include <type_traits>
#include <vector>

#include "nyx_export.h"

namespace vexo {
namespace nyx {

// Qualities are single bits so that a set of them fits a mask.
enum VideoQuality : int32_t {
  quality_low = 1,
  quality_normal = 2,
  quality_high = 4,
};

enum VideoRatio : int32_t {
  ratio_4_3 = 0,
  ratio_16_9 = 1,
  ratio_cif = 2,
};

enum VideoCodec : int32_t {
  codec_vp8 = 0,
  codec_h264 = 1,
  codec_vp9 = 2,
  codec_h265 = 3,
};

// The streams of one published camera.
enum StreamType : int32_t {
  stream_main = 0,
  stream_assist1 = 1,
  stream_assist2 = 2,
};

// Degrees.
enum VideoRotation : int32_t {
  rotation_0 = 0,
  rotation_90 = 90,
  rotation_180 = 180,
  rotation_270 = 270,
};

// A capture format with an optional cut rectangle inside the captured
// picture, which travels unchanged to the capturer that scales it.
struct CameraCapability {
  constexpr CameraCapability()
      : width(0),
        height(0),
        maxFPS(0),
        rotation(0),
        catX(0),
        catY(0),
        catW(0),
        catH(0) {}
  constexpr CameraCapability(int32_t w, int32_t h, int32_t fps)
      : width(w),
        height(h),
        maxFPS(fps),
        rotation(0),
        catX(0),
        catY(0),
        catW(0),
        catH(0) {}

  // Only the size counts; a zero frame rate is still a valid capability.
  bool isValid() const { return width != 0 && height != 0; }

  int32_t width;
  int32_t height;
  int32_t maxFPS;
  int32_t rotation;  // 0, 90, 180 or 270.
  int32_t catX;      // 0: no cut rectangle.
  int32_t catY;
  int32_t catW;
  int32_t catH;
};

static_assert(sizeof(CameraCapability) == 32,
              "CameraCapability is eight 32-bit fields");
static_assert(std::is_standard_layout<CameraCapability>::value &&
                  std::is_trivially_copyable<CameraCapability>::value,
              "CameraCapability crosses the C interface by value");

// Bit layout of the two option masks. The C interface of the engine hands
// these masks across as plain unsigned integers, so they must not move.
namespace optionmask {
// Both masks: the quality set, one bit per VideoQuality value.
constexpr int kQualityShift = 2;
constexpr uint32_t kQualityBits = 0x1Cu;
// VideoDeviceOptions: bit i (5 to 28) offers the table entry of index i.
constexpr int kFirstCapIndex = 5;
constexpr int kLastCapIndex = 28;
// PublishVideoOptions.
constexpr uint32_t kRatioBits = 0x3u;
constexpr int kMainStreamShift = 5;
constexpr int kAssist1StreamShift = 13;
constexpr int kAssist2StreamShift = 21;
constexpr uint32_t kStreamByte = 0xFFu;
constexpr int kRotationShift = 29;
constexpr uint32_t kRotationBits = 0x3u << kRotationShift;
// Inside a stream byte: codec in bits 0-1, table index in bits 2-6.
constexpr uint32_t kStreamCodecBits = 0x3u;
constexpr int kStreamIndexShift = 2;
constexpr uint32_t kStreamIndexBits = 0x1Fu;

static_assert((kRatioBits & kQualityBits) == 0 &&
                  (kQualityBits & (kStreamByte << kMainStreamShift)) == 0 &&
                  ((kStreamByte << kMainStreamShift) &
                   (kStreamByte << kAssist1StreamShift)) == 0 &&
                  ((kStreamByte << kAssist1StreamShift) &
                   (kStreamByte << kAssist2StreamShift)) == 0 &&
                  ((kStreamByte << kAssist2StreamShift) & kRotationBits) == 0,
              "the fields of the publish mask do not overlap");
static_assert((kRatioBits | kQualityBits | (kStreamByte << kMainStreamShift) |
               (kStreamByte << kAssist1StreamShift) |
               (kStreamByte << kAssist2StreamShift) | kRotationBits) ==
                  0x7FFFFFFFu,
              "the publish mask fills bits 0 to 30; bit 31 stays unused");
static_assert(((kLastCapIndex << kStreamIndexShift) | kStreamCodecBits) <= 0x7F,
              "a stream byte leaves its bit 7 unused");
static_assert(kLastCapIndex < 32 && (1u << kFirstCapIndex) > kQualityBits,
              "device capability bits sit above the quality bits");
}  // namespace optionmask

// Which entries of the capability table (and so which qualities) one camera
// offers.
class NYXBASE_API VideoDeviceOptions {
 public:
  VideoDeviceOptions() : mask_(0) {}
  VideoDeviceOptions(unsigned int mask) : mask_(mask) {}  // NOLINT

  uint32_t getMask() const { return mask_; }

  bool hasQuality(VideoQuality quality) const;
  bool hasCapability(const CameraCapability& capability) const;
  // The offered entries of the table, in table order.
  std::vector<CameraCapability> getCapabilities() const;
  // Adds every listed capability that the table holds; keeps what was set.
  int setCapabilities(const std::vector<CameraCapability>& capabilities);

  static VideoQuality getQualityByCapability(
      const CameraCapability& capability);
  static VideoRatio getRatioByCapability(const CameraCapability& capability);
  // The first entry of the quality's group that matches |ratio|, else the
  // group's first entry, else a zero capability.
  static CameraCapability getDefaultCapability(VideoQuality quality,
                                               VideoRatio ratio);

 private:
  uint32_t mask_;
};

static_assert(sizeof(VideoDeviceOptions) == 4,
              "VideoDeviceOptions is its 32-bit mask");

// How one camera is published: up to three streams (main, assist 1,
// assist 2), each with its capability and codec, plus the aspect ratio and
// the rotation. The mask holds table indices and codecs; the capabilities
// are kept beside it, so a record rebuilt from a mask alone has none.
class NYXBASE_API PublishVideoOptions {
 public:
  PublishVideoOptions();
  PublishVideoOptions(unsigned int mask);  // NOLINT

  uint32_t getMask() const { return mask_; }

  void setRatio(VideoRatio ratio);
  VideoRatio getRatio() const;
  // Degrees: 0, 90, 180 or 270; anything else is stored as 0.
  void setRotation(int rotation);
  int getRotation() const;
  bool hasQuality(VideoQuality quality) const;

  int setStreamOptions(StreamType type, VideoQuality quality, VideoCodec codec);
  int setStreamOptions(StreamType type,
                       const CameraCapability& capability,
                       VideoCodec codec);

  CameraCapability getStreamCapability(StreamType type) const;
  VideoQuality getStreamQuality(StreamType type) const;
  VideoCodec getStreamCodec(StreamType type) const;
  // The RTP payload type of the stream's codec.
  int getStreamPayload(StreamType type) const;

  // Whether the stored capability of the stream is valid; the mask plays no
  // part.
  bool hasMainStream() const;
  bool hasAssist1() const;
  bool hasAssist2() const;

  // Fits the streams to what the camera of |deviceMask| offers and drops
  // assist streams that repeat another stream.
  void normalize(unsigned int deviceMask);
  // Which published stream a subscriber that wants |quality| should take.
  StreamType getPrioritySubscribeStream(VideoQuality quality, bool exact) const;

  bool isCodecHWSupported(StreamType type) const;
  bool isCodecSupported(StreamType type) const;

 private:
  uint32_t streamByte(StreamType type) const;
  void clearStreamByte(StreamType type);

  uint32_t mask_;
  CameraCapability capabilities_[3];  // Main, assist 1, assist 2.
};

static_assert(sizeof(PublishVideoOptions) == 4 + 3 * 32,
              "PublishVideoOptions is its mask and three capabilities");

// The process-wide table of supported capabilities. Every operation holds
// the table's lock for its whole length.

// The valid entries of the effective table, in table order.
NYXBASE_API std::vector<CameraCapability> getSupportedCapabilities();
// Refills the high, normal and low groups (eight entries each at most).
NYXBASE_API bool setSupportedCapabilities(
    const std::vector<CameraCapability>& high,
    const std::vector<CameraCapability>& normal,
    const std::vector<CameraCapability>& low);
// The table entry nearest in area, among those of the same ratio class when
// |sameRatio|; a zero capability when none qualifies.
NYXBASE_API CameraCapability
getBestCapabilityInSupported(const CameraCapability& capability,
                             bool sameRatio);
NYXBASE_API bool setResolution16BAlign(bool enable);
NYXBASE_API bool setSupportedCapabilitiesMaxFps(unsigned int fps);
NYXBASE_API bool setDefaultPublishCapability(
    const CameraCapability& capability);
NYXBASE_API bool isSupportedCapability(const CameraCapability& capability);
// Refuses more pixels than 640x480 unless |allowAboveVga|.
NYXBASE_API bool isSupportedCapability(const CameraCapability& capability,
                                       bool allowAboveVga);

}  // namespace nyx
}  // namespace vexo
