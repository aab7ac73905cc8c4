/*
 * Keeps the process-wide engine options, the priority codec name and the video size and rate, and
 * passes log settings to the media-stack logger. The stored values live in function-local statics
 * guarded by one mutex, which the public functions take before touching them. A set or get call
 * first checks the option number, then the pointer, then locks and picks the slot by the option's
 * type. The SDES key takes a path of its own: it is checked on the way in, and a session asks for
 * it through SessionSdesKey, which falls back to the key from SDPUtils.
 */
#include "src/nyxbase/peerconnection/webrtccommon.h"

#include <mutex>

#include "src/nyxbase/peerconnection/sdputils.h"
#include "src/nyxbase/rtlogmessage.h"
#include "webrtc/base/logging.h"

namespace rtcimp {

namespace {

// Readers copy a value on every read and keep nothing of the block; the
// lock only keeps a read from meeting a write of the text.
std::mutex& OptionLock() {
  // Allocated once and never deleted, like the values below, so a thread still running while the
  // process exits can't meet a destroyed mutex or string.
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// The reference leads into shared state: hold OptionLock for as long as it, or a pointer taken
// from it, is in use.
Engine4BaseOptions& OptionBlock() {
  static Engine4BaseOptions* block = new Engine4BaseOptions;
  return *block;
}

std::string& PriorityCodec() {
  static std::string* name = new std::string("VP8");
  return *name;
}

struct VideoOptionTriple {
  int width = 640;
  int height = 480;
  int frame_rate = 10;
};

VideoOptionTriple& VideoOptionValues() {
  static VideoOptionTriple* values = new VideoOptionTriple;
  return *values;
}

// The gate for both setEngineOption and getEngineOption. A number added here also needs its own
// branch in them, since whatever they don't single out is handled as the int32_t port.
bool IsBaseOption(vexo::nyx::EngineOption type) {
  switch (type) {
    case vexo::nyx::eo_video_swap_wh:
    case vexo::nyx::eo_reserved_flag_1:
    case vexo::nyx::eo_reserved_flag_2:
    case vexo::nyx::eo_media_server_address:
    case vexo::nyx::eo_media_server_port:
    case vexo::nyx::eo_sdes_key:
      return true;
    default:
      return false;
  }
}

// Null means the option isn't a bool, and sends the caller on to its other branches.
BaseOptionSlot<bool>* BoolSlot(vexo::nyx::EngineOption type) {
  Engine4BaseOptions& block = OptionBlock();
  switch (type) {
    case vexo::nyx::eo_video_swap_wh:
      return &block.swapWhByRotation;
    case vexo::nyx::eo_reserved_flag_1:
      return &block.reservedFlag1;
    case vexo::nyx::eo_reserved_flag_2:
      return &block.reservedFlag2;
    default:
      return nullptr;
  }
}

// Option 39 with the option lock held. No line shows the text: a refused
// one may be a key all the same, so the refusal names its length only.
int SetSdesKeyLocked(const std::string& key) {
  BaseOptionSlot<std::string>& slot = OptionBlock().sdesKey;
  // Tested before the format check, which would refuse an empty text instead of letting it unset
  // the key.
  if (key.empty()) {
    slot = BaseOptionSlot<std::string>();
    RTLOG(LS_INFO) << "rtcimp::setEngineOption: type="
                   << static_cast<int>(vexo::nyx::eo_sdes_key)
                   << ", value= (the library's own key)";
    return kBaseOk;
  }
  // A refusal leaves the slot as it was: after a good key, a 39-character text returns 1008 and
  // the good key stays in use.
  if (!SDPUtils::isSdesKey(key)) {
    RTLOG(LS_WARNING) << "rtcimp::setEngineOption: refused an SDES key of "
                      << key.size()
                      << " characters: 40 Base64 characters expected";
    return kBaseIllegalArgument;
  }
  slot.value = key;
  slot.set = true;
  RTLOG(LS_INFO) << "rtcimp::setEngineOption: type="
                 << static_cast<int>(vexo::nyx::eo_sdes_key) << ", value=***";
  return kBaseOk;
}

}  // namespace

int initEngineOption(Engine4BaseOptions& options) {
  std::lock_guard<std::mutex> lock(OptionLock());
  // Replaces the whole block, set flags included, so options set earlier by setEngineOption are
  // lost. The key is checked after the copy but under the same lock, so no reader sees a refused
  // one.
  OptionBlock() = options;
  BaseOptionSlot<std::string>& key = OptionBlock().sdesKey;
  if (key.set && !SDPUtils::isSdesKey(key.value)) {
    RTLOG_F(LS_WARNING) << "refused an SDES key of " << key.value.size()
                        << " characters: 40 Base64 characters expected";
    key = BaseOptionSlot<std::string>();
  }
  return kBaseOk;
}

std::string SessionSdesKey() {
  {
    // The inner scope frees the lock before SDPUtils is called; a set key is copied out while it
    // is still held.
    std::lock_guard<std::mutex> lock(OptionLock());
    const BaseOptionSlot<std::string>& key = OptionBlock().sdesKey;
    if (key.set)
      return key.value;
  }
  return SDPUtils::sdesKey();
}

int setEngineOption(vexo::nyx::EngineOption type, void* value) {
  // Comes before the null check, so an unknown option with a null pointer gives 1004, not 1008.
  if (!IsBaseOption(type))
    return kBaseNotImplemented;
  if (!value) {
    RTLOG_F(LS_WARNING) << "invalid value: null, type=" << type;
    return kBaseIllegalArgument;
  }
  // The mutex isn't recursive: SetSdesKeyLocked and BoolSlot rely on this lock and must not take
  // it again.
  std::lock_guard<std::mutex> lock(OptionLock());
  if (BaseOptionSlot<bool>* slot = BoolSlot(type)) {
    // One byte, as the engine hands a bool over.
    slot->value = *static_cast<const uint8_t*>(value) != 0;
    slot->set = true;
    return kBaseOk;
  }
  if (type == vexo::nyx::eo_sdes_key)
    return SetSdesKeyLocked(*static_cast<const std::string*>(value));
  Engine4BaseOptions& block = OptionBlock();
  if (type == vexo::nyx::eo_media_server_address) {
    block.mediaServerHost.value = *static_cast<const std::string*>(value);
    block.mediaServerHost.set = true;
    RTLOG_F(LS_INFO) << "type=" << type
                     << ", value=" << block.mediaServerHost.value;
  } else {
    block.mediaServerPort.value = *static_cast<const int32_t*>(value);
    block.mediaServerPort.set = true;
    RTLOG_F(LS_INFO) << "type=" << type
                     << ", value=" << block.mediaServerPort.value;
  }
  return kBaseOk;
}

int getEngineOption(vexo::nyx::EngineOption type, void* value) {
  // The SDES key is never read back.
  if (!IsBaseOption(type) || type == vexo::nyx::eo_sdes_key)
    return kBaseNotImplemented;
  if (!value) {
    RTLOG_F(LS_WARNING) << "invalid value: null, type=" << type;
    return kBaseIllegalArgument;
  }
  std::lock_guard<std::mutex> lock(OptionLock());
  if (BaseOptionSlot<bool>* slot = BoolSlot(type)) {
    *static_cast<bool*>(value) = slot->value;
    return kBaseOk;
  }
  // The value is copied out whether or not its set flag is on, so an option never set reads as the
  // block's current content.
  Engine4BaseOptions& block = OptionBlock();
  if (type == vexo::nyx::eo_media_server_address)
    *static_cast<std::string*>(value) = block.mediaServerHost.value;
  else
    *static_cast<int32_t*>(value) = block.mediaServerPort.value;
  return kBaseOk;
}

void setVideoPriorityCodec(std::string name) {
  if (name.empty())
    return;
  std::lock_guard<std::mutex> lock(OptionLock());
  PriorityCodec() = name;
}

std::string getVideoPriorityCodec() {
  std::lock_guard<std::mutex> lock(OptionLock());
  return PriorityCodec();
}

bool SetVideoOption(int width, int height, int frame_rate) {
  // One lock covers all three writes, so two calls at once can't leave the width of one with the
  // height of the other.
  std::lock_guard<std::mutex> lock(OptionLock());
  VideoOptionTriple& values = VideoOptionValues();
  values.width = width;
  values.height = height;
  values.frame_rate = frame_rate;
  return true;
}

bool SetWebrtcLogFile(const char* /*file*/, const char* options) {
  rtc::LogMessage::LogThreads(true);
  rtc::LogMessage::LogTimestamps(true);
  // A null pointer becomes an empty text, so the logger always receives a string.
  rtc::LogMessage::ConfigureLogging(options ? options : "");
  return true;
}

}  // namespace rtcimp
