/*
 * Keeps a process-wide table of camera resolutions and packs stream choices into 32-bit masks that
 * refer to table entries by index. Lookups copy the table or read it under a mutex, and setters
 * change the shared table in place, so an index already stored in a mask refers to whatever the
 * table holds now. VideoDeviceOptions maps a device's resolutions to mask bits.
 * PublishVideoOptions keeps one byte per stream for table index and codec, next to the full
 * capabilities. A publisher sets streams with setStreamOptions, normalize fits them to a device
 * mask, and getPrioritySubscribeStream picks a stream to receive.
 */
#include "src/nyxbase/peerconnection/videooption.h"

#include <stddef.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

#include "nyx/nyx_engine_option.h"
#include "src/nyxbase/rtcoption.h"
#include "webrtc/base/logging.h"

namespace vexo {
namespace nyx {
namespace {

struct CapabilityTable {
  CameraCapability entries[kCapabilityTableSize];
  bool align16;    // Heights are kept in their 16-aligned form.
  int defcappidx;  // Position of the default publish capability.
};

// Three quality groups of eight: high, normal, low.
constexpr CapabilityTable kInitialTable = {
    {
        {1280, 720, 15}, {1920, 1080, 15}, {3840, 2160, 15}, {1280, 960, 15},
        {960, 720, 15},  {960, 540, 15},   {848, 480, 15},   {800, 600, 15},
        {640, 480, 15},  {640, 360, 15},   {424, 240, 15},   {720, 540, 15},
        {768, 424, 15},  {640, 384, 15},   {704, 576, 15},   {864, 480, 15},
        {480, 270, 15},  {320, 240, 15},   {352, 288, 15},   {320, 180, 15},
        {176, 144, 15},  {160, 120, 15},   {192, 144, 15},   {160, 90, 15},
    },
    false,
    8,
};

constexpr int kHighGroupStart = 0;
constexpr int kNormalGroupStart = 8;
constexpr int kLowGroupStart = 16;
constexpr int kGroupSize = 8;

// (plain height, 16-aligned height).
constexpr int32_t kAlignTable16[][2] = {
    {540, 544}, {424, 432}, {360, 352}, {270, 256},
    {180, 192}, {120, 128}, {90, 96},
};

// Indexed by VideoRatio.
constexpr double kNominalRatios[] = {1.3333, 1.7778, 1.2222};
// Wide enough for 4:3 to pass as cif: 1.3333 - 1.2222 = 0.1111. Narrowing it below that changes
// what getRatioByCapability returns for 4:3 pictures.
constexpr double kRatioTolerance = 0.112;

constexpr uint32_t kMaxVgaPixels = 640u * 480u;

// Shared by every thread of the process; writers are the engine's option
// setters, readers the option checks and the stream layers.
std::mutex g_table_mutex;
CapabilityTable g_table = kInitialTable;

// Both hooks are atomic because they can be replaced while other threads use them; callers load
// the pointer once and then test and call that same copy.
std::atomic<CapsShortOptionReader> g_caps_short_reader{nullptr};
std::atomic<CodecHWSupportQuery> g_codec_hw_query{nullptr};

// A consistent copy of the table with the effective length of the moment,
// so that an operation never sees a half-applied change.
struct TableView {
  CapabilityTable table;
  // Number of leading entries in use; the entries array itself keeps its full size even when the
  // short table is selected.
  int caplen;
};

TableView TakeView() {
  TableView view;
  // Read before locking because it can call an installed reader. g_table_mutex is not recursive,
  // so a reader that came back to this table while the lock was held would deadlock.
  view.caplen = GetCapRealLen();
  std::lock_guard<std::mutex> lock(g_table_mutex);
  view.table = g_table;
  return view;
}

// Exact lookup by width and height; the frame rate is not compared. The result is a position plus
// kCapabilityIndexBase, or -1 when there is no match.
int OneInTable(const TableView& view, const CameraCapability& capability) {
  if (!capability.isValid())
    return -1;
  CameraCapability c = capability;
  // Portrait requests are looked up as landscape, so 720x1280 finds 1280x720.
  if (c.height > c.width)
    std::swap(c.width, c.height);
  // The request takes the same form as the entries. With align16 set, 640x360 becomes 640x352 and
  // matches the entry that setResolution16BAlign rewrote the same way.
  alignCapability16(&c, view.table.align16);
  for (int pos = 0; pos < view.caplen; ++pos) {
    const CameraCapability& entry = view.table.entries[pos];
    if (entry.width == c.width && entry.height == c.height)
      return pos + kCapabilityIndexBase;
  }
  return -1;
}

// Nearest entry by pixel area, so shape plays no part in the choice. Unlike OneInTable it gives 0,
// not -1, when no entry is valid, and callers have to handle that value.
int BestIndexInTable(const CapabilityTable& table,
                     int caplen,
                     const CameraCapability& capability) {
  if (!capability.isValid()) {
    LOG(LS_INFO) << "vexo::nyx::getBestCapIndexByCapability"
                 << ": ,caplen = " << caplen;
    return caplen - 1;
  }
  uint32_t best = kInvalidCapabilityDistance;
  int index = 0;
  // The scan runs over the full table, not just caplen entries, so with the short table the index
  // can lie past caplen. setDefaultPublishCapability limits it for that reason.
  for (int pos = 0; pos < kCapabilityTableSize; ++pos) {
    uint32_t d = capabilityDistance(table.entries[pos], capability);
    // The strict comparison keeps the earliest entry on a tie, so table order decides between
    // entries of equal area.
    if (d < best) {
      best = d;
      index = pos + kCapabilityIndexBase;
    }
  }
  return index;
}

// Copies the valid entries of |list| into the group at |start| and clears
// the rest of the group, the group's last position included, so that no
// entry of the previous set survives a refill.
void FillGroup(CapabilityTable* table,
               int caplen,
               const std::vector<CameraCapability>& list,
               int start) {
  // The group is cut at the effective length. When caplen does not reach past start, last falls
  // below start and neither loop writes anything.
  const int last = std::min(start + kGroupSize, caplen) - 1;
  int pos = start;
  for (const CameraCapability& c : list) {
    if (pos > last)
      break;
    // Invalid list items are skipped without using up a position, so the valid ones stay packed at
    // the front of the group.
    if (c.isValid())
      table->entries[pos++] = c;
  }
  while (pos <= last)
    table->entries[pos++] = CameraCapability();
}

bool SetMaxFpsInTable(CapabilityTable* table, int caplen, unsigned int fps) {
  if (fps == 0)
    return false;
  // Entry 0 stands in for the table: when its rate already equals fps, the loop is skipped and the
  // call succeeds.
  if (fps == static_cast<uint32_t>(table->entries[0].maxFPS))
    return true;
  for (int pos = 0; pos < caplen; ++pos) {
    if (table->entries[pos].isValid())
      table->entries[pos].maxFPS = static_cast<int32_t>(fps);
  }
  return true;
}

// Returns the first entry of the group with the wanted ratio, otherwise the group's first valid
// entry, otherwise an empty capability. In the initial table, normal quality with 16:9 passes over
// 640x480 at position 8 and returns 640x360 at position 9.
CameraCapability DefaultCapabilityInTable(const CapabilityTable& table,
                                          VideoQuality quality,
                                          VideoRatio ratio) {
  int start = kHighGroupStart;
  if (quality == quality_low)
    start = kLowGroupStart;
  else if (quality == quality_normal)
    start = kNormalGroupStart;
  const CameraCapability* fallback = nullptr;
  // Only the first seven entries of a group are candidates.
  for (int pos = start; pos < start + kGroupSize - 1; ++pos) {
    const CameraCapability& entry = table.entries[pos];
    if (!entry.isValid())
      continue;
    if (!fallback)
      fallback = &entry;
    if (isRatioMatched(entry, ratio))
      return entry;
  }
  return fallback ? *fallback : CameraCapability();
}

// The enum value itself is shifted into the quality field, so quality values act as bits there;
// the mask drops whatever falls outside the field.
uint32_t QualityBit(VideoQuality quality) {
  return (static_cast<uint32_t>(quality) << optionmask::kQualityShift) &
         optionmask::kQualityBits;
}

int StreamShift(StreamType type) {
  // Every type but main and assist 1 addresses the assist 2 byte.
  if (type == stream_main)
    return optionmask::kMainStreamShift;
  if (type == stream_assist1)
    return optionmask::kAssist1StreamShift;
  return optionmask::kAssist2StreamShift;
}

// Guards the indexing of capabilities_. Other types still address a mask byte through StreamShift
// but have no stored capability.
bool HasStoredCapability(StreamType type) {
  return type == stream_main || type == stream_assist1 ||
         type == stream_assist2;
}

// A portrait request whose nearest entry is landscape is published as that
// entry turned by 90 degrees.
bool IsPortraitOnLandscape(const CapabilityTable& table,
                           const CameraCapability& capability,
                           int index) {
  if (capability.height == 0)
    return false;
  if (static_cast<float>(capability.width) / capability.height >= 1.0f)
    return false;
  // Index 0 means no valid entry was found; there is nothing to compare with.
  const int pos = index - kCapabilityIndexBase;
  if (pos < 0 || pos >= kCapabilityTableSize)
    return false;
  const CameraCapability& entry = table.entries[pos];
  return entry.height != 0 &&
         static_cast<float>(entry.width) / entry.height > 1.0f;
}

// An installed reader takes precedence over RTCOption. If the option lookup leaves the value
// untouched, the full table is used.
bool ReadCapsShortOption() {
  CapsShortOptionReader reader = g_caps_short_reader.load();
  if (reader)
    return reader();
  bool caps_short = false;
  rtcimp::RTCOption::Instance()->getOption(eo_camera_caps_short, &caps_short);
  return caps_short;
}

}  // namespace

// The option is read again on each call, so the length can change between calls. Take it once per
// operation and, as the setters here do, before locking g_table_mutex.
int GetCapRealLen() {
  const int caplen =
      ReadCapsShortOption() ? kShortCapabilityTableSize : kCapabilityTableSize;
  LOG(LS_INFO) << "vexo::nyx::GetCapRealLen"
               << ": ,caplen = " << caplen;
  return caplen;
}

void SetCapsShortOptionReader(CapsShortOptionReader reader) {
  g_caps_short_reader.store(reader);
}

void SetCodecHWSupportQuery(CodecHWSupportQuery query) {
  g_codec_hw_query.store(query);
}

void ResetCapabilityTableForTesting() {
  std::lock_guard<std::mutex> lock(g_table_mutex);
  g_table = kInitialTable;
}

// Works on the table index, not the position: 12 is high, 13 to 20 are normal and 21 is low. Index
// 0, the "nothing found" result of the nearest search, counts as high.
VideoQuality qualityOfCapIndex(int index) {
  if (index < 13)
    return quality_high;
  if (index > 20)
    return quality_low;
  return quality_normal;
}

// Absolute difference of the pixel areas: 1280x720 against 640x480 gives 921600 - 307200 = 614400.
// Two pictures of equal area but different shape have distance 0.
uint32_t capabilityDistance(const CameraCapability& a,
                            const CameraCapability& b) {
  if (!a.isValid() || !b.isValid())
    return kInvalidCapabilityDistance;
  // Wrapping 32-bit areas, as the table has always compared them.
  const uint32_t area_a =
      static_cast<uint32_t>(a.width) * static_cast<uint32_t>(a.height);
  const uint32_t area_b =
      static_cast<uint32_t>(b.width) * static_cast<uint32_t>(b.height);
  const int32_t diff = static_cast<int32_t>(area_a - area_b);
  // Negated in 64 bits because the smallest 32-bit value has no positive counterpart in 32 bits.
  return diff < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(diff))
                  : static_cast<uint32_t>(diff);
}

// Compares width / height as given, so a portrait picture such as 720x1280 (0.5625) matches none
// of the three ratios.
bool isRatioMatched(const CameraCapability& capability, VideoRatio ratio) {
  // Keeps the index into kNominalRatios within its three elements.
  if (ratio < ratio_4_3 || ratio > ratio_cif)
    return false;
  if (capability.height == 0)
    return false;
  const float r = static_cast<float>(capability.width) /
                  static_cast<float>(capability.height);
  const double nominal = kNominalRatios[ratio];
  return r - nominal <= kRatioTolerance && nominal - r <= kRatioTolerance;
}

// Converts between plain and aligned sizes in either direction, and applies the table to the width
// as well because a turned picture carries its height there. No result of one pair is the source
// of another in the same direction, so a value is converted at most once.
void alignCapability16(CameraCapability* capability, bool toAligned) {
  for (const auto& pair : kAlignTable16) {
    const int32_t from = toAligned ? pair[0] : pair[1];
    const int32_t to = toAligned ? pair[1] : pair[0];
    // 352 and 176 are CIF widths, not heights to be aligned.
    if (capability->width == from && capability->width != 352 &&
        capability->width != 176)
      capability->width = to;
    if (capability->height == from)
      capability->height = to;
  }
}

int oneInGlobalCapabilities(const CameraCapability& capability) {
  if (!capability.isValid())
    return -1;
  return OneInTable(TakeView(), capability);
}

int getBestCapIndexByCapability(const CameraCapability& capability) {
  const TableView view = TakeView();
  return BestIndexInTable(view.table, view.caplen, capability);
}

CameraCapability getDefaultPublishCapability() {
  std::lock_guard<std::mutex> lock(g_table_mutex);
  return g_table.entries[g_table.defcappidx];
}

CameraCapability getBestCapabilityInList(
    const std::vector<CameraCapability>& list,
    const CameraCapability& capability,
    VideoRatio ratio,
    bool sameRatio) {
  // An invalid item or request has distance kInvalidCapabilityDistance, which is never below the
  // starting value, so such items are not chosen and an invalid request gives an empty result.
  uint32_t best = kInvalidCapabilityDistance;
  const CameraCapability* found = nullptr;
  for (const CameraCapability& c : list) {
    if (sameRatio && !isRatioMatched(c, ratio))
      continue;
    uint32_t d = capabilityDistance(c, capability);
    if (d < best) {
      best = d;
      found = &c;
    }
  }
  return found ? *found : CameraCapability();
}

std::vector<CameraCapability> getSupportedCapabilities() {
  const TableView view = TakeView();
  std::vector<CameraCapability> result;
  for (int pos = 0; pos < view.caplen; ++pos) {
    if (view.table.entries[pos].isValid())
      result.push_back(view.table.entries[pos]);
  }
  return result;
}

// Replaces all three groups under one lock, so a reader cannot see new high entries beside old low
// ones. Sizes are stored as passed in; align16 and the default position stay as they were.
bool setSupportedCapabilities(const std::vector<CameraCapability>& high,
                              const std::vector<CameraCapability>& normal,
                              const std::vector<CameraCapability>& low) {
  const int caplen = GetCapRealLen();
  std::lock_guard<std::mutex> lock(g_table_mutex);
  FillGroup(&g_table, caplen, high, kHighGroupStart);
  FillGroup(&g_table, caplen, normal, kNormalGroupStart);
  FillGroup(&g_table, caplen, low, kLowGroupStart);
  return true;
}

CameraCapability getBestCapabilityInSupported(
    const CameraCapability& capability,
    bool sameRatio) {
  // The request's own ratio is the filter when sameRatio is set. As 4:3 classifies as cif, a
  // 640x480 request is filtered with the cif ratio, whose tolerance still admits 4:3 entries.
  const VideoRatio ratio = VideoDeviceOptions::getRatioByCapability(capability);
  const TableView view = TakeView();
  uint32_t best = kInvalidCapabilityDistance;
  const CameraCapability* found = nullptr;
  for (int pos = 0; pos < view.caplen; ++pos) {
    const CameraCapability& entry = view.table.entries[pos];
    if (!entry.isValid())
      continue;
    if (sameRatio && !isRatioMatched(entry, ratio))
      continue;
    uint32_t d = capabilityDistance(entry, capability);
    if (d < best) {
      best = d;
      found = &entry;
    }
  }
  return found ? *found : CameraCapability();
}

bool setResolution16BAlign(bool enable) {
  LOG(LS_INFO) << "vexo::nyx::setResolution16BAlign"
               << ": 16Byte Algin=" << enable;
  const int caplen = GetCapRealLen();
  std::lock_guard<std::mutex> lock(g_table_mutex);
  // Flag and entries change under the same lock, because OneInTable converts requests by the flag
  // and then compares exactly. A copy taken between the two steps would miss entries such as
  // 640x360 and 640x352.
  g_table.align16 = enable;
  for (int pos = 0; pos < caplen; ++pos) {
    if (g_table.entries[pos].isValid())
      alignCapability16(&g_table.entries[pos], enable);
  }
  return true;
}

bool setSupportedCapabilitiesMaxFps(unsigned int fps) {
  const int caplen = GetCapRealLen();
  std::lock_guard<std::mutex> lock(g_table_mutex);
  return SetMaxFpsInTable(&g_table, caplen, fps);
}

// Makes the nearest entry the default and then applies the capability's frame rate to the table.
// The return value reports only the rate step: with maxFPS 0 it is false although the default
// position has already changed.
bool setDefaultPublishCapability(const CameraCapability& capability) {
  const int caplen = GetCapRealLen();
  int index;
  bool result;
  {
    std::lock_guard<std::mutex> lock(g_table_mutex);
    // Calls the helper directly since getBestCapIndexByCapability would take the mutex a second
    // time.
    index =
        BestIndexInTable(g_table, caplen, capability) - kCapabilityIndexBase;
    // The unsigned comparison catches both ends: a "nothing found" index turns negative once the
    // base is subtracted and becomes huge, and an index past the short table is too large. Both
    // end up at caplen - 1.
    if (static_cast<unsigned int>(index) >= static_cast<unsigned int>(caplen))
      index = caplen - 1;
    g_table.defcappidx = index;
    result = SetMaxFpsInTable(&g_table, caplen,
                              static_cast<unsigned int>(capability.maxFPS));
  }
  LOG(LS_INFO) << "vexo::nyx::setDefaultPublishCapability"
               << ": defcappidx=" << index << ",cap=" << capability.width << "x"
               << capability.height;
  return result;
}

bool isSupportedCapability(const CameraCapability& capability) {
  return oneInGlobalCapabilities(capability) != -1;
}

bool isSupportedCapability(const CameraCapability& capability,
                           bool allowAboveVga) {
  const uint32_t pixels = static_cast<uint32_t>(capability.width) *
                          static_cast<uint32_t>(capability.height);
  // The limit is inclusive: 640x480 is exactly 307200 pixels and passes, while 848x480 with 407040
  // does not. Only the product counts, so portrait and landscape are treated alike.
  if (!allowAboveVga && pixels > kMaxVgaPixels)
    return false;
  return isSupportedCapability(capability);
}

// VideoDeviceOptions.

bool VideoDeviceOptions::hasQuality(VideoQuality quality) const {
  // Only the quality bits answer: a value outside VideoQuality must not read
  // a capability bit as a quality.
  return (mask_ & QualityBit(quality)) != 0;
}

bool VideoDeviceOptions::hasCapability(
    const CameraCapability& capability) const {
  const int index = oneInGlobalCapabilities(capability);
  // The test for index comes first because shifting by the -1 of a failed lookup is undefined.
  return index >= 1 && (mask_ & (1u << index)) != 0;
}

std::vector<CameraCapability> VideoDeviceOptions::getCapabilities() const {
  // Only the table is needed here, since the mask bits choose the entries. The effective length is
  // not applied, so a set bit past the short table still yields its entry.
  CapabilityTable table;
  {
    std::lock_guard<std::mutex> lock(g_table_mutex);
    table = g_table;
  }
  std::vector<CameraCapability> result;
  for (int index = optionmask::kFirstCapIndex;
       index <= optionmask::kLastCapIndex; ++index) {
    const CameraCapability& entry = table.entries[index - kCapabilityIndexBase];
    if ((mask_ & (1u << index)) != 0 && entry.isValid())
      result.push_back(entry);
  }
  return result;
}

// Adds to the mask and clears nothing, so repeated calls accumulate. Resolutions missing from the
// table are skipped silently, and the result is 0 either way.
int VideoDeviceOptions::setCapabilities(
    const std::vector<CameraCapability>& capabilities) {
  // One view serves the whole list, so a concurrent table change cannot give two items indices
  // from different tables.
  const TableView view = TakeView();
  for (const CameraCapability& c : capabilities) {
    const int index = OneInTable(view, c);
    if (index == -1)
      continue;
    mask_ |= (1u << index) | QualityBit(qualityOfCapIndex(index));
  }
  return 0;
}

// Judges by the nearest entry, so a resolution absent from the table still gets a quality.
VideoQuality VideoDeviceOptions::getQualityByCapability(
    const CameraCapability& capability) {
  return qualityOfCapIndex(getBestCapIndexByCapability(capability));
}

VideoRatio VideoDeviceOptions::getRatioByCapability(
    const CameraCapability& capability) {
  if (isRatioMatched(capability, ratio_16_9))
    return ratio_16_9;
  // 4:3 lies within the tolerance of cif, so 4:3 pictures classify as cif.
  if (isRatioMatched(capability, ratio_cif))
    return ratio_cif;
  // Also the answer for shapes that match nothing, such as portrait pictures or a height of 0.
  return ratio_4_3;
}

CameraCapability VideoDeviceOptions::getDefaultCapability(VideoQuality quality,
                                                          VideoRatio ratio) {
  std::lock_guard<std::mutex> lock(g_table_mutex);
  return DefaultCapabilityInTable(g_table, quality, ratio);
}

// PublishVideoOptions.

PublishVideoOptions::PublishVideoOptions() : mask_(0) {
  // These checks fix the record's layout at compile time: adding a field before or between the
  // two, or widening the mask, stops the build.
  static_assert(offsetof(PublishVideoOptions, mask_) == 0,
                "the mask is the record's first field");
  static_assert(offsetof(PublishVideoOptions, capabilities_) == 4,
                "the capabilities follow the mask");
}

// Takes over only the packed bits. The hasMainStream and hasAssist methods look at capabilities_
// and not at the mask, so a stream byte given here does not make them true.
PublishVideoOptions::PublishVideoOptions(unsigned int mask) : mask_(mask) {}

uint32_t PublishVideoOptions::streamByte(StreamType type) const {
  return (mask_ >> StreamShift(type)) & optionmask::kStreamByte;
}

void PublishVideoOptions::clearStreamByte(StreamType type) {
  mask_ &= ~(optionmask::kStreamByte << StreamShift(type));
}

void PublishVideoOptions::setRatio(VideoRatio ratio) {
  // Only the two ratio bits are written, whatever the value.
  mask_ = (mask_ & ~optionmask::kRatioBits) |
          (static_cast<uint32_t>(ratio) & optionmask::kRatioBits);
}

VideoRatio PublishVideoOptions::getRatio() const {
  return static_cast<VideoRatio>(mask_ & optionmask::kRatioBits);
}

// Degrees are stored as a two-step code that getRotation turns back through its table; values
// other than 90, 180 and 270 are stored as 0.
void PublishVideoOptions::setRotation(int rotation) {
  uint32_t code = 0;
  if (rotation == rotation_90)
    code = 1;
  else if (rotation == rotation_180)
    code = 2;
  else if (rotation == rotation_270)
    code = 3;
  mask_ = (mask_ & ~optionmask::kRotationBits) |
          (code << optionmask::kRotationShift);
}

int PublishVideoOptions::getRotation() const {
  static const int kDegrees[] = {0, 90, 180, 270};
  return kDegrees[(mask_ & optionmask::kRotationBits) >>
                  optionmask::kRotationShift];
}

bool PublishVideoOptions::hasQuality(VideoQuality quality) const {
  return (mask_ & QualityBit(quality)) != 0;
}

// Takes the default size for the quality and the ratio already in the mask, so setRatio and
// setRotation have to come before this call to have an effect on it.
int PublishVideoOptions::setStreamOptions(StreamType type,
                                          VideoQuality quality,
                                          VideoCodec codec) {
  CameraCapability capability =
      VideoDeviceOptions::getDefaultCapability(quality, getRatio());
  const int rotation = getRotation();
  // A quarter turn is expressed by swapped sides: 1280x720 is passed on as 720x1280, and the other
  // overload derives the rotation bits from that shape.
  if (rotation == rotation_90 || rotation == rotation_270)
    std::swap(capability.width, capability.height);
  return setStreamOptions(type, capability, codec);
}

// Stores the completed capability, removes what the stream's old byte contributed to the mask,
// then adds the nearest table index, its quality bit and the codec. An unsupported resolution is
// only logged; the nearest entry is used and the result is still 0.
int PublishVideoOptions::setStreamOptions(StreamType type,
                                          const CameraCapability& capability,
                                          VideoCodec codec) {
  const TableView view = TakeView();

  // Complete the capability from its cut rectangle; the cut top is even.
  CameraCapability c = capability;
  // Rounds down to even, so 5 becomes 4. A catY of 1 becomes 0, and the completion of catW and
  // catH below is then skipped.
  c.catY &= ~1;
  if (c.width == 0)
    c.width = c.catW;
  if (c.height == 0)
    c.height = c.catH;
  if (c.catX != 0 && c.catY != 0) {
    if (c.catW == 0)
      c.catW = c.width - c.catX;
    if (c.catH == 0)
      c.catH = c.height - c.catY;
  }
  // Stored before alignment, so getStreamCapability returns the size as requested, for example
  // 640x360, even while the table works with 640x352.
  if (HasStoredCapability(type))
    capabilities_[type] = c;

  alignCapability16(&c, view.table.align16);
  if (OneInTable(view, c) == -1) {
    LOG(LS_ERROR) << "vexo::nyx::PublishVideoOptions::setStreamOptions"
                  << ": type=" << static_cast<int>(type)
                  << ",NotSupportResolution cap=" << c.width << "x" << c.height
                  << " this=" << this;
  }

  if (streamByte(type) != 0) {
    // Has to be read before the byte is cleared, because the quality is decoded from the index in
    // that byte.
    const VideoQuality old_quality = getStreamQuality(type);
    clearStreamByte(type);
    mask_ &= ~optionmask::kRotationBits;
    // Streams share the quality bits, so the old bit stays while a stream with a valid capability
    // still reports that quality. A cleared byte reads as quality_low in this comparison. The
    // removal comes before the new bit is set below; the other way round it could erase the new
    // one.
    const bool still_used =
        (hasMainStream() && getStreamQuality(stream_main) == old_quality) ||
        (hasAssist1() && getStreamQuality(stream_assist1) == old_quality) ||
        (hasAssist2() && getStreamQuality(stream_assist2) == old_quality);
    if (!still_used)
      mask_ &= ~QualityBit(old_quality);
  }

  CameraCapability unrotated = c;
  // A capability that carries its own quarter turn is brought back to its unturned shape: 720x1280
  // with rotation 90 is treated as 1280x720 and does not set the portrait bit below.
  if (unrotated.rotation == rotation_90 || unrotated.rotation == rotation_270)
    std::swap(unrotated.width, unrotated.height);
  unrotated.rotation = 0;
  const int index = BestIndexInTable(view.table, view.caplen, unrotated);
  mask_ |= QualityBit(qualityOfCapIndex(index));

  // Sets rotation code 1, which getRotation reads as 90 degrees when the field was clear. For
  // example, 720x1280 without a rotation has the same area as 1280x720, picks that landscape entry
  // and is marked as turned.
  if (IsPortraitOnLandscape(view.table, unrotated, index))
    mask_ |= 1u << optionmask::kRotationShift;

  const uint32_t stream_byte =
      ((static_cast<uint32_t>(index) << optionmask::kStreamIndexShift) |
       (static_cast<uint32_t>(codec) & optionmask::kStreamCodecBits)) &
      optionmask::kStreamByte;
  mask_ |= stream_byte << StreamShift(type);
  return 0;
}

CameraCapability PublishVideoOptions::getStreamCapability(
    StreamType type) const {
  if (!HasStoredCapability(type))
    return CameraCapability();
  return capabilities_[type];
}

VideoQuality PublishVideoOptions::getStreamQuality(StreamType type) const {
  const uint32_t byte = streamByte(type);
  // A zero byte means the stream is not set; without this check, index 0 would be reported as high
  // quality.
  if (byte == 0)
    return quality_low;
  return qualityOfCapIndex(static_cast<int>(
      (byte >> optionmask::kStreamIndexShift) & optionmask::kStreamIndexBits));
}

VideoCodec PublishVideoOptions::getStreamCodec(StreamType type) const {
  return static_cast<VideoCodec>(streamByte(type) &
                                 optionmask::kStreamCodecBits);
}

int PublishVideoOptions::getStreamPayload(StreamType type) const {
  switch (getStreamCodec(type)) {
    case codec_vp8:
      return 100;
    case codec_h264:
      return 120;
    case codec_vp9:
      return 101;
    case codec_h265:
      return 119;
  }
  // Reached for codec bits that match none of the four named codecs.
  return 0;
}

bool PublishVideoOptions::hasMainStream() const {
  return capabilities_[stream_main].isValid();
}

bool PublishVideoOptions::hasAssist1() const {
  return capabilities_[stream_assist1].isValid();
}

bool PublishVideoOptions::hasAssist2() const {
  return capabilities_[stream_assist2].isValid();
}

// Moves each stream the device cannot deliver to the nearest size it offers, then removes
// duplicates among the streams. When the device offers nothing valid, the stream settings are left
// alone by the first step.
void PublishVideoOptions::normalize(unsigned int deviceMask) {
  const VideoDeviceOptions device(deviceMask);
  const std::vector<CameraCapability> offered = device.getCapabilities();
  for (StreamType type : {stream_main, stream_assist1, stream_assist2}) {
    const CameraCapability& stored = capabilities_[type];
    if (!stored.isValid() || device.hasCapability(stored))
      continue;
    // With sameRatio false the ratio argument is ignored and only area counts. The result is a
    // copy, so it stays intact when setStreamOptions overwrites the capability that stored refers
    // to.
    const CameraCapability nearest =
        getBestCapabilityInList(offered, stored, ratio_4_3, false);
    // The codec is read while the arguments are evaluated, before setStreamOptions clears the byte
    // that holds it.
    if (nearest.isValid())
      setStreamOptions(type, nearest, getStreamCodec(type));
  }

  // Drop assist streams that repeat another one. A cleared byte keeps its
  // stored capability; the mask is what the stream layers read.
  const uint32_t m = streamByte(stream_main);
  // The comparisons below use these values taken beforehand, not the bytes as they are being
  // cleared. With main A, assist 1 A and assist 2 B, assist 1 is cleared, B moves into assist 1
  // and assist 2 is cleared. When all three are equal, both assists end up cleared.
  const uint32_t a1 = streamByte(stream_assist1);
  const uint32_t a2 = streamByte(stream_assist2);
  if (a2 == m)
    clearStreamByte(stream_assist2);
  if (a2 == a1)
    clearStreamByte(stream_assist2);
  if (a1 == m) {
    clearStreamByte(stream_assist1);
    if (a2 != 0 && a2 != m) {
      setStreamOptions(stream_assist1, capabilities_[stream_assist2],
                       getStreamCodec(stream_assist2));
      clearStreamByte(stream_assist2);
    }
  }
}

// With exact set, a candidate of precisely the wanted quality wins, hardware ones being tried
// first. Otherwise, or if there is none, the reverse walk below decides, and main is the answer
// when nothing fits.
StreamType PublishVideoOptions::getPrioritySubscribeStream(VideoQuality quality,
                                                           bool exact) const {
  struct Candidate {
    StreamType type;
    VideoQuality quality;
    bool hardware;
  };
  // Hardware candidates at the front (descending type), software ones at
  // the back (ascending type).
  std::deque<Candidate> candidates;
  for (StreamType type : {stream_main, stream_assist1, stream_assist2}) {
    if (streamByte(type) == 0)
      continue;
    if (isCodecHWSupported(type))
      candidates.push_front({type, getStreamQuality(type), true});
    else if (isCodecSupported(type))
      candidates.push_back({type, getStreamQuality(type), false});
  }

  if (exact) {
    for (const Candidate& c : candidates) {
      if (c.quality == quality) {
        LOG(LS_INFO) << "vexo::nyx::PublishVideoOptions::"
                        "getPrioritySubscribeStream"
                     << ": must stream=" << static_cast<int>(c.type)
                     << " this=" << this;
        return c.type;
      }
    }
  }

  // Walking backwards visits software streams first, from assist 2 down to main, and then hardware
  // ones from main upwards. With main and assist 1 in hardware and assist 2 in software, the order
  // is assist 2, main, assist 1.
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    // A hardware stream is taken whatever its quality, while a software stream must reach the
    // requested one. Software streams that fall short therefore give way to the first hardware
    // stream.
    if (it->hardware) {
      LOG(LS_INFO) << "vexo::nyx::PublishVideoOptions::"
                      "getPrioritySubscribeStream"
                   << ": hw stream=" << static_cast<int>(it->type)
                   << " this=" << this;
      return it->type;
    }
    if (it->quality < quality)
      continue;
    LOG(LS_INFO) << "vexo::nyx::PublishVideoOptions::"
                    "getPrioritySubscribeStream"
                 << ": quality stream=" << static_cast<int>(it->type)
                 << " this=" << this;
    return it->type;
  }

  LOG(LS_INFO) << "vexo::nyx::PublishVideoOptions::getPrioritySubscribeStream"
               << ": default stream=main this=" << this;
  return stream_main;
}

// Only H.264 can count as hardware supported, and only once a query has been installed and answers
// yes.
bool PublishVideoOptions::isCodecHWSupported(StreamType type) const {
  if (getStreamCodec(type) != codec_h264)
    return false;
  CodecHWSupportQuery query = g_codec_hw_query.load();
  return query && query(codec_h264);
}

// Streams with VP9 or H.265 fail this test and the hardware one, so getPrioritySubscribeStream
// does not consider them as candidates.
bool PublishVideoOptions::isCodecSupported(StreamType type) const {
  const VideoCodec codec = getStreamCodec(type);
  return codec == codec_vp8 || codec == codec_h264;
}

}  // namespace nyx
}  // namespace vexo
