#pragma once

// The capability table's rules as the stream layers of nyxbase use them,
// beside the exported vocabulary of nyx/nyx_video_options.h.

#include <stdint.h>

#include <vector>

#include "nyx/nyx_video_options.h"

namespace vexo {
namespace nyx {

// Entries of the table; the index of an entry is its position plus 5.
constexpr int kCapabilityTableSize = 24;
constexpr int kCapabilityIndexBase = 5;
// The effective length while engine option 32 shortens the table.
constexpr int kShortCapabilityTableSize = 20;
// Distance of pairs with an invalid capability; never the nearest.
constexpr uint32_t kInvalidCapabilityDistance = 0xFFFFFFFEu;

// 24, or 20 while the camera-caps-short option is on. Read anew and logged
// on every call.
int GetCapRealLen();

// The entry at the default publish position (640x480 at load).
CameraCapability getDefaultPublishCapability();

// The entry of |list| nearest in area to |capability|, among those that
// match |ratio| when |sameRatio|; the first of equals wins; a zero
// capability when none qualifies.
CameraCapability getBestCapabilityInList(
    const std::vector<CameraCapability>& list,
    const CameraCapability& capability,
    VideoRatio ratio,
    bool sameRatio);

// The index (5 to 28) of the table entry nearest in area, over the whole
// table; 0 when no entry is valid; GetCapRealLen() - 1 for an invalid
// capability.
int getBestCapIndexByCapability(const CameraCapability& capability);

// The index of the first effective entry of the same size (portrait
// requests look up their landscape entry, heights 16-aligned as the table
// is); -1 when there is none.
int oneInGlobalCapabilities(const CameraCapability& capability);

// High below index 13, low above 20.
VideoQuality qualityOfCapIndex(int index);

// |area(a) - area(b)| in 32-bit arithmetic; kInvalidCapabilityDistance when
// either is invalid.
uint32_t capabilityDistance(const CameraCapability& a,
                            const CameraCapability& b);

// Whether width / height lies within 0.112 of the ratio's nominal value. A
// value outside VideoRatio matches nothing.
bool isRatioMatched(const CameraCapability& capability, VideoRatio ratio);

// Maps heights (and widths other than 352 and 176) to their 16-aligned form
// when |toAligned|, back to the plain form otherwise.
void alignCapability16(CameraCapability* capability, bool toAligned);

// Seams to the rest of the SDK.
//
// Reads engine option 32 (the table without its last four rows). Null, the
// default, reads it from the engine option store.
typedef bool (*CapsShortOptionReader)();
void SetCapsShortOptionReader(CapsShortOptionReader reader);
// Answers whether the codec is encoded and decoded in hardware. Null, the
// default, answers no for every codec.
typedef bool (*CodecHWSupportQuery)(VideoCodec codec);
void SetCodecHWSupportQuery(CodecHWSupportQuery query);

// Puts the table, the 16-alignment switch and the default publish position
// back as they are at load; for tests.
void ResetCapabilityTableForTesting();

}  // namespace nyx
}  // namespace vexo
