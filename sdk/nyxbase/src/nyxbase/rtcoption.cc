/*
 * Keeps the engine options as process-wide variables and finds them by option number through one
 * constant table. setOption and getOption look up the slot, then treat the caller's untyped
 * pointer as the type its kind names, so the caller must pass exactly that type. Several slots
 * point at variables of the audio device and codec layers, so a set here changes those directly.
 * Creating the single instance also hands the voice engine its reader for the noise-suppression
 * level. The temporary folder and the root certificate path are passed on to the WebRTC base
 * layer.
 */
#include "src/nyxbase/rtcoption.h"

#include "src/nyxbase/rtlogmessage.h"
#include "talk/media/webrtc/webrtcvoiceengine.h"
#include "webrtc/base/fileutils.h"
#include "webrtc/modules/audio_coding/codecs/audio_decoder.h"
#include "webrtc/modules/audio_device/audio_device_options.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_options.h"
#include "webrtc/base/pathutils.h"
#include "webrtc/base/ssladapter.h"

namespace rtcimp {

namespace {

using vexo::nyx::EngineOption;

// Decides both which pointer of a Slot is set and which type the caller's void pointer is read or
// written as.
enum class Kind { kFloat, kInt, kBool, kString };

// The values, in the library's static storage. Atomics of constant
// initialisation: set before any constructor runs.
// The two gains live with the audio device layer, which applies them.
using webrtc::g_playout_scale;
using webrtc::g_record_scale;
// ResetForTesting repeats these starting values, so a default changed here has to change there as
// well. The unit test compares both with its own table.
std::atomic<int> g_delay_offset(0);
std::atomic<bool> g_aec(true);
std::atomic<bool> g_da_echo(false);
std::atomic<bool> g_ns(true);
std::atomic<bool> g_agc(true);
std::atomic<bool> g_highpass(true);
std::atomic<bool> g_capture_encoded(false);
std::atomic<int> g_ns_level(2);
std::atomic<bool> g_processing_dump(false);
std::atomic<bool> g_caps_short(false);
std::atomic<int> g_stored_level(3);
std::atomic<int> g_test_int(0);

// The one text option; readers copy it under the lock.
std::mutex& TestStringMutex() {
  // Created on first use and never deleted, so that it works from static initialisers and remains
  // usable while other statics are destroyed.
  static std::mutex* const mutex = new std::mutex();
  return *mutex;
}
std::string& TestString() {
  static std::string* const text = new std::string();
  return *text;
}

// One of f, i and b is set, the one that matches kind. For kString all three are null, because
// that value is reached through TestString().
struct Slot {
  EngineOption option;
  Kind kind;
  std::atomic<float>* f;
  std::atomic<int>* i;
  std::atomic<bool>* b;
};

// Constant-initialised like the values, so that the store answers even
// from another file's static initialiser.
constexpr Slot F(EngineOption option, std::atomic<float>* value) {
  return Slot{option, Kind::kFloat, value, nullptr, nullptr};
}
constexpr Slot I(EngineOption option, std::atomic<int>* value) {
  return Slot{option, Kind::kInt, nullptr, value, nullptr};
}
constexpr Slot B(EngineOption option, std::atomic<bool>* value) {
  return Slot{option, Kind::kBool, nullptr, nullptr, value};
}

// A number without a row here answers kNotImplemented. FindSlot takes the first match, so a second
// row for the same number would have no effect.
constexpr Slot kSlots[] = {
    F(vexo::nyx::eo_audio_playout_scale, &g_playout_scale),
    F(vexo::nyx::eo_audio_record_scale, &g_record_scale),
    I(vexo::nyx::eo_audio_delay_offset, &g_delay_offset),
    B(vexo::nyx::eo_audio_aec, &g_aec),
    B(vexo::nyx::eo_audio_da_echo, &g_da_echo),
    B(vexo::nyx::eo_audio_ns, &g_ns),
    B(vexo::nyx::eo_audio_agc, &g_agc),
    B(vexo::nyx::eo_audio_highpass, &g_highpass),
    B(vexo::nyx::eo_video_capture_encoded, &g_capture_encoded),
    I(vexo::nyx::eo_audio_ns_level, &g_ns_level),
    B(vexo::nyx::eo_audio_processing_dump, &g_processing_dump),
    B(vexo::nyx::eo_camera_caps_short, &g_caps_short),
    I(vexo::nyx::eo_stored_level, &g_stored_level),
    I(vexo::nyx::eo_h264_qp_min, &webrtc::g_h264_qp_min),
    I(vexo::nyx::eo_h264_qp_max, &webrtc::g_h264_qp_max),
    B(vexo::nyx::eo_h264_svc_temporal, &webrtc::g_h264_svc_temporal),
    B(vexo::nyx::eo_video_decoded_delivery, &webrtc::g_video_decoded_delivery),
    // Options 34 to 37 are the video codecs' own settings, 38 the audio
    // decoders' switch.
    B(vexo::nyx::eo_audio_fec_decode, &webrtc::g_audio_decoding_enabled),
    Slot{vexo::nyx::eo_test_rtc_string_1, Kind::kString, nullptr, nullptr,
         nullptr},
    I(vexo::nyx::eo_test_rtc_int_1, &g_test_int),
};

// The slot of |type|; false for a number this store does not keep.
bool FindSlot(EngineOption type, Slot* slot) {
  // On false the slot is left as it was, which in both callers means uninitialised, so they must
  // return before they read it.
  for (const Slot& candidate : kSlots) {
    if (candidate.option == type) {
      *slot = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace

// The first call constructs the store, and C++ makes that safe when threads race. The instance is
// never deleted, so the pointer stays valid until the process ends.
RTCOption* RTCOption::Instance() {
  static RTCOption* const instance = new RTCOption();
  return instance;
}

// The reader captures nothing, because g_ns_level is static; it does not depend on this object.
RTCOption::RTCOption() : log_stats_(false) {
  // The voice media engine reads the noise-suppression level each time it
  // applies audio options; it sits below this layer, so the store hands it
  // the reader.
  cricket::WebRtcVoiceEngine::SetNoiseSuppressionLevelReader(
      [] { return g_ns_level.load(); });
}

// The number is looked up before the pointer is checked, so an unknown option with a null value
// answers kNotImplemented, not kIllegalArgument. A refused value leaves the stored one as it was.
int RTCOption::setOption(EngineOption type, void* value) {
  Slot slot;
  if (!FindSlot(type, &slot))
    return kNotImplemented;
  if (!value) {
    RTLOG_F(LS_WARNING) << "invalid value: null, type=" << type
                        << " this=" << this;
    return kIllegalArgument;
  }

  switch (slot.kind) {
    case Kind::kFloat: {
      // Both edges are accepted: 0.2f and 10.0f pass, 0.19f and 10.01f do not. Every comparison
      // with NaN is false, so the negated test catches it.
      const float scale = *static_cast<const float*>(value);
      // Written so that NaN is refused too.
      if (!(scale >= 0.2f && scale <= 10.0f)) {
        RTLOG_F(LS_WARNING)
            << "invalid value: [0.2, 10.0], curr=" << scale << " this=" << this;
        return kIllegalArgument;
      }
      slot.f->store(scale);
      RTLOG_F(LS_INFO) << "type=" << type << ", value=" << scale
                       << " this=" << this;
      return kOk;
    }
    case Kind::kInt: {
      const int number = *static_cast<const int*>(value);
      // The test option logs under its own name and returns before the general log line, so a set
      // leaves one line, not two.
      if (type == vexo::nyx::eo_test_rtc_int_1) {
        slot.i->store(number);
        RTLOG_F(LS_INFO) << "eo_test_rtc_int_1:=" << number << " this=" << this;
        return kOk;
      }
      // Logged ahead of the range check, so a refused level of 0 still leaves "type=33, value=0"
      // in the log.
      RTLOG_F(LS_INFO) << "type=" << type << ", value=" << number
                       << " this=" << this;
      // Of the integer options only this one has a range, 1 to 3. The others are stored as given,
      // such as a delay offset of -40.
      if (type == vexo::nyx::eo_stored_level && (number < 1 || number > 3))
        return kIllegalArgument;
      slot.i->store(number);
      return kOk;
    }
    // The value is read as an unsigned char because a byte such as 2 is not a valid bool, and
    // reading it as one would be undefined.
    case Kind::kBool: {
      // One byte; any non-zero value is true.
      const bool on = *static_cast<const unsigned char*>(value) != 0;
      slot.b->store(on);
      RTLOG_F(LS_INFO) << "type=" << type << ", value=" << (on ? 1 : 0)
                       << " this=" << this;
      return kOk;
    }
    case Kind::kString: {
      const std::string& text = *static_cast<const std::string*>(value);
      {
        // The inner block releases the mutex before the log call, which therefore does not run
        // under it.
        std::lock_guard<std::mutex> lock(TestStringMutex());
        TestString() = text;
      }
      RTLOG_F(LS_INFO) << "eo_test_rtc_string_1:=" << text << " this=" << this;
      return kOk;
    }
  }
  // Every case above returns, so this is reached only for a kind outside the enumeration.
  return kNotImplemented;
}

// Writes through value only on success; after either error the caller's variable holds what it
// held before.
int RTCOption::getOption(EngineOption type, void* value) {
  Slot slot;
  if (!FindSlot(type, &slot))
    return kNotImplemented;
  if (!value)
    return kIllegalArgument;
  switch (slot.kind) {
    case Kind::kFloat:
      *static_cast<float*>(value) = slot.f->load();
      break;
    case Kind::kInt:
      *static_cast<int*>(value) = slot.i->load();
      break;
    case Kind::kBool:
      *static_cast<bool*>(value) = slot.b->load();
      break;
    // The text is copied while the lock is held, because another thread's setOption may be
    // replacing it.
    case Kind::kString: {
      std::lock_guard<std::mutex> lock(TestStringMutex());
      *static_cast<std::string*>(value) = TestString();
      break;
    }
  }
  return kOk;
}

void RTCOption::setTempDir(const std::string& dir) {
  {
    // Held just for the assignment, so that the log call and the folder creation below run without
    // the mutex.
    std::lock_guard<std::mutex> lock(temp_dir_mutex_);
    temp_dir_ = dir;
  }
  RTLOG_F(LS_INFO) << "tempdir=" << dir << " this=" << this;
  // An empty dir replaces the stored text but leaves the file system and the global temporary
  // folder alone.
  if (dir.empty())
    return;
  // A folder path names no file: make sure the text ends in a separator.
  std::string folder = dir;
  // "/tmp/x/c" becomes "/tmp/x/c/"; without the separator Pathname would take "c" for a file name
  // and only "/tmp/x" for the folder.
  if (folder.back() != '/' && folder.back() != '\\')
    folder += '/';
  rtc::Filesystem::EnsureDefaultFilesystem()->CreateFolder(
      rtc::Pathname(folder));
  // Shared exactly as the caller gave it, like the stored text; the added separator serves the
  // folder creation only.
  rtc::SetGlobalTempFolder(dir);
}

const std::string& RTCOption::getTempDir() const {
  return temp_dir_;
}

void RTCOption::setLogStats(bool on) {
  RTLOG_F(LS_INFO) << "logStats=" << (on ? 1 : 0) << " this=" << this;
  log_stats_.store(on);
}

bool RTCOption::getLogStats() const {
  return log_stats_.load();
}

void RTCOption::setTrustedRootCertificateFile(const std::string& path) {
  RTLOG_F(LS_INFO) << "rootcert=" << path << " this=" << this;
  // The adapter keeps the path and this class holds no copy, so the getter below asks the adapter
  // for it.
  rtc::SSLAdapter::SetTrustedRootCertificateFile(path);
}

std::string RTCOption::getTrustedRootCertificateFile() const {
  return rtc::SSLAdapter::TrustedRootCertificateFile();
}

// Assigns the variables directly, so it neither logs nor checks ranges. An option added to kSlots
// needs a line here too, or its value would leak from one test into the next.
void RTCOption::ResetForTesting() {
  g_playout_scale = 1.0f;
  g_record_scale = 1.0f;
  g_delay_offset = 0;
  g_aec = true;
  g_da_echo = false;
  g_ns = true;
  g_agc = true;
  g_highpass = true;
  g_capture_encoded = false;
  g_ns_level = 2;
  g_processing_dump = false;
  g_caps_short = false;
  g_stored_level = 3;
  webrtc::g_h264_qp_min = 10;
  webrtc::g_h264_qp_max = 50;
  webrtc::g_h264_svc_temporal = true;
  webrtc::g_video_decoded_delivery = true;
  webrtc::g_audio_decoding_enabled = true;
  g_test_int = 0;
  {
    std::lock_guard<std::mutex> lock(TestStringMutex());
    TestString().clear();
  }
  // Creates the store when no test has used it yet, which also registers the noise-suppression
  // reader.
  RTCOption* option = Instance();
  {
    std::lock_guard<std::mutex> lock(option->temp_dir_mutex_);
    option->temp_dir_.clear();
  }
  option->log_stats_ = false;
  rtc::SSLAdapter::SetTrustedRootCertificateFile("");
}

}  // namespace rtcimp
