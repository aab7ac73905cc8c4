/*
 * Stores numbered settings and routes the rest to the layer that keeps them. Text is converted
 * into a local of the form TextForm names and then takes the same path as a typed value. setTyped
 * and getTyped refuse null first, pass on the codes the base layer keeps, and serve the others
 * from members under mutex_. Default capability, publish quality and ratio are tied together:
 * setting the capability recomputes the other two, and setting either of those recomputes the
 * capability. The base layer's setters, the log and the record sink are called only after mutex_
 * is released.
 */
#include "src/nyxcommon/engineoptions.h"

#include <json/json.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <limits>
#include <exception>
#include <memory>
#include <sstream>

#include "nyx/nyx_video_codec.h"
#include "src/nyxbase/json_reader.h"
#include "src/nyxbase/peerconnection/engine4baseoptions.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtcoption.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxcommon/nyxcheck.h"
#include "src/nyxcommon/nyxtostring.h"

namespace rtcimp {

namespace {

using vexo::nyx::CameraCapability;
using vexo::nyx::EngineOption;
using vexo::nyx::VideoCodec;
using vexo::nyx::VideoDeviceOptions;
using vexo::nyx::VideoQuality;
using vexo::nyx::VideoRatio;

// Answers an unknown code, a set of a read-only one such as 8, and a get of a write-only one such
// as 2002.
constexpr int kNotImplemented = 1004;
constexpr int kUnsupportedResolution = 1028;

// The default publish capability of every new engine.
constexpr CameraCapability kDefaultCapability(640, 480, 15);

// The name the refusal's log line and record carry.
constexpr char kSetOption[] = "rtcimp::NYXEngineImp::setOption";

// The C++ type behind an option's void pointer. kNone marks codes that setText turns down without
// reaching setTyped.
enum class Form { kNone, kBool, kInt, kFloat, kText, kCapability, kQuality,
                  kRatio, kCodec };

// The form of an option's text.
Form TextForm(int option) {
  // Three places depend on this table: setText picks its converter by it, setTyped the way it logs
  // a value, and getText the codes that read as true or false. A code under the wrong form would
  // make setTyped read the local through the wrong type.
  switch (option) {
    case 0: case 5: case 9: case 10: case 11: case 12: case 13:
    case 19: case 20: case 21: case 22: case 23:
    case 27: case 28: case 29: case 31: case 32: case 36: case 1000:
      return Form::kBool;
    case 1:
      return Form::kCapability;
    case 2: case 4:
      return Form::kQuality;
    case 3:
      return Form::kRatio;
    case 6:
      return Form::kCodec;
    case 16: case 17:
      return Form::kFloat;
    case 18: case 26: case 30: case 33: case 2001:
      return Form::kInt;
    case 7: case 24: case 25: case 39: case 2000: case 2002:
      return Form::kText;
    // 8 ends here, being read only. So do 14, 15, 34, 35, 37 and 38, which setTyped still hands to
    // RTCOption when they come as typed values.
    default:
      return Form::kNone;
  }
}

// 39, the SDES key, is written only: the base layer refuses to read it.
bool IsBaseEngineOption(int option) {
  // 13 is not listed because setTyped and getTyped split it into 27 and 28 themselves.
  return option == 12 || (option >= 25 && option <= 28) || option == 39;
}

bool IsRtcOption(int option) {
  // The gap from 24 to 28 belongs to the engine and to the base engine options. 14 and 15 lie
  // inside the range, so it is RTCOption that answers for them.
  return (option >= 14 && option <= 23) || (option >= 29 && option <= 38) ||
         option == 2000 || option == 2001;
}

// The match is exact, so "High" gives normal quality just as an unknown word does.
VideoQuality QualityOfText(const std::string& text) {
  if (text == "low")
    return vexo::nyx::quality_low;
  if (text == "high")
    return vexo::nyx::quality_high;
  return vexo::nyx::quality_normal;
}

// Takes a plain int because a typed set stores whatever number the caller passed; one outside the
// three reads as "".
std::string TextOfQuality(int quality) {
  switch (quality) {
    case vexo::nyx::quality_low:
      return "low";
    case vexo::nyx::quality_normal:
      return "normal";
    case vexo::nyx::quality_high:
      return "high";
  }
  return "";
}

// Exact match again: "21_9" gives 4:3.
VideoRatio RatioOfText(const std::string& text) {
  if (text == "16_9")
    return vexo::nyx::ratio_16_9;
  if (text == "cif")
    return vexo::nyx::ratio_cif;
  return vexo::nyx::ratio_4_3;
}

std::string TextOfRatio(int ratio) {
  switch (ratio) {
    case vexo::nyx::ratio_4_3:
      return "4_3";
    case vexo::nyx::ratio_16_9:
      return "16_9";
    case vexo::nyx::ratio_cif:
      return "cif";
  }
  return "";
}

// Any case; VP8 for a name outside the table.
VideoCodec CodecOfText(std::string text) {
  // The lambda takes unsigned char because toupper is undefined for negative values, which a plain
  // char above 127 can be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(toupper(c)); });
  const vexo::nyx::VideoCodecEntry* entry =
      vexo::nyx::FindVideoCodecByPriorityName(text);
  return entry ? entry->codec : vexo::nyx::codec_vp8;
}

// The base layer's name of a codec; VP8's for a number outside the table.
const char* PriorityNameOfCodec(VideoCodec codec) {
  // A typed set can store a number without an entry, such as 9; the base layer is then given
  // "VP8".
  const vexo::nyx::VideoCodecEntry* entry = vexo::nyx::FindVideoCodec(codec);
  return entry ? entry->priorityName : "VP8";
}

// The integer member |name| of a JSON object; 0 when absent or not a
// 32-bit integer.
int32_t IntMember(const Json::Value& object, const char* name) {
  // The lookup on a const object adds nothing and yields a null value for a missing name, for
  // which isInt is false. A string "1280" and a number like 1e99 fail isInt too.
  const Json::Value& member = object[name];
  return member.isInt() ? member.asInt() : 0;
}

// The capability of a JSON object's "width", "height" and "maxFPS"; all
// zero for a text that is no JSON object.
CameraCapability CapabilityOfText(const std::string& text) {
  // Nesting deeper than the reader's limit: no capability either.
  Json::Value root;
  // The object check must come before the lookups: JsonCpp does not allow a lookup by name in an
  // array or a string.
  if (!rtcbase::ReadJson(text, &root) || !root.isObject())
    return CameraCapability();
  return CameraCapability(IntMember(root, "width"), IntMember(root, "height"),
                          IntMember(root, "maxFPS"));
}

// Only the three members that CapabilityOfText reads are written; the rotation is left out.
std::string TextOfCapability(const CameraCapability& capability) {
  Json::Value root(Json::objectValue);
  root["width"] = capability.width;
  root["height"] = capability.height;
  root["maxFPS"] = capability.maxFPS;
  Json::StreamWriterBuilder builder;
  // An empty indentation makes JsonCpp write everything on one line.
  builder["indentation"] = "";
  // The compact form: sorted keys, no blanks, a line feed at the end.
  return Json::writeString(builder, root) + "\n";
}

// The decimal number at the start of the text, 0 without one.
float FloatOfText(const std::string& text) {
  // Text after the number is ignored. The range is left to the layer that keeps the option, which
  // refuses 12.5 for option 16, for instance.
  return strtof(text.c_str(), nullptr);
}

int32_t IntOfText(const std::string& text) {
  // strtoll saturates at the limits of long long, and the clamp below narrows that to 32 bits:
  // "3000000000" gives 2147483647, "42ms" gives 42 and "none" gives 0.
  const long long value = strtoll(text.c_str(), nullptr, 10);
  return static_cast<int32_t>(std::max<long long>(
      std::numeric_limits<int32_t>::min(),
      std::min<long long>(std::numeric_limits<int32_t>::max(), value)));
}

template <typename T>
std::string Logged(const T& value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

}  // namespace

// Quality and ratio are derived from the same constant as the capability, so the three agree from
// the start.
EngineOptions::EngineOptions()
    : capability_(kDefaultCapability),
      publishQuality_(VideoDeviceOptions::getQualityByCapability(
          kDefaultCapability)),
      ratio_(VideoDeviceOptions::getRatioByCapability(kDefaultCapability)),
      subscribeQuality_(
          VideoDeviceOptions::getQualityByCapability(kDefaultCapability)) {}

// Separate from the constructor because the base layer's state is shared by the whole process:
// creating an EngineOptions changes nothing there until this is called.
void EngineOptions::installBaseDefaults() {
  Engine4BaseOptions base;
  base.swapWhByRotation.set = true;
  base.swapWhByRotation.value = true;
  base.reservedFlag1.set = true;
  base.reservedFlag1.value = true;
  base.reservedFlag2.set = true;
  base.reservedFlag2.value = true;
  initEngineOption(base);
  vexo::nyx::setDefaultPublishCapability(kDefaultCapability);
}

// The value must point to the option's own type. At least one byte must be readable even for an
// unknown code, since the flag is read before the switch. Null is refused before the code is
// looked at, so an unknown code with null gives 1008, not 1004.
int EngineOptions::setTyped(EngineOption option, void* value) {
  if (InputPointArgValid(value) != 0)
    return kIllegalArgument;
  const int code = static_cast<int>(option);
  // Handled before the lock below because setCapability takes mutex_ itself, and a std::mutex must
  // not be locked twice by one thread.
  if (code == vexo::nyx::eo_camera_capability_default)
    return setCapability(*static_cast<const CameraCapability*>(value));
  if (IsBaseEngineOption(code))
    return setEngineOption(option, value);
  if (code == vexo::nyx::eo_reserved_flags) {
    // One value is written to both flags. If the first is refused, the second is not tried and
    // that result is returned.
    int result = setEngineOption(vexo::nyx::eo_reserved_flag_1, value);
    if (result == 0)
      result = setEngineOption(vexo::nyx::eo_reserved_flag_2, value);
    return result;
  }
  if (IsRtcOption(code))
    return RTCOption::Instance()->setOption(option, value);

  // Filled under the lock and used after it, so that the calls into the base layer and the log run
  // without mutex_.
  std::string logged;
  bool codecChanged = false;
  bool align = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // One byte, any non-zero value true.
    const bool flag = *static_cast<const unsigned char*>(value) != 0;
    switch (code) {
      case vexo::nyx::eo_camera_front_back:
        cameraFrontBack_ = flag;
        break;
      case vexo::nyx::eo_video_dual_stream:
        dualStream_ = flag;
        break;
      case vexo::nyx::eo_media_over_tcp:
        mediaOverTcp_ = flag;
        break;
      case vexo::nyx::eo_signal_autodetect_proxy:
        autodetectProxy_ = flag;
        break;
      case vexo::nyx::eo_livecast_room_as_caster:
        roomAsCaster_ = flag;
        break;
      case vexo::nyx::eo_video_resolution_16_align:
        resolution16Align_ = flag;
        align = true;
        break;
      case vexo::nyx::eo_video_publish_quality:
        // The ratio stays as it is; the capability is looked up anew from the new quality and the
        // current ratio.
        publishQuality_ = *static_cast<const VideoQuality*>(value);
        updateCapabilityLocked();
        break;
      case vexo::nyx::eo_video_ratio:
        ratio_ = *static_cast<const VideoRatio*>(value);
        updateCapabilityLocked();
        break;
      case vexo::nyx::eo_video_subscribe_quality:
        subscribeQuality_ = *static_cast<const VideoQuality*>(value);
        break;
      case vexo::nyx::eo_video_codec: {
        const VideoCodec codec = *static_cast<const VideoCodec*>(value);
        // Compared with the stored codec before it is overwritten. Setting the same codec again
        // leaves the base layer's priority codec alone, even if something else has changed it
        // meanwhile.
        codecChanged = codec != codec_;
        codec_ = codec;
        break;
      }
      case vexo::nyx::eo_audio_codec:
        audioCodec_ = *static_cast<const std::string*>(value);
        break;
      case vexo::nyx::eo_mcu_region:
        mcuRegion_ = *static_cast<const std::string*>(value);
        break;
      case vexo::nyx::eo_hardware_identifier:
        hardwareId_ = *static_cast<const std::string*>(value);
        break;
      default:
        // Leaves before the log line, so only accepted settings are logged.
        return kNotImplemented;
    }
    switch (TextForm(code)) {
      case Form::kBool:
        logged = flag ? "true" : "false";
        break;
      case Form::kText:
        logged = *static_cast<const std::string*>(value);
        break;
      default:
        // Quality, ratio and codec arrive here and are logged as their 32-bit numbers.
        logged = Logged(*static_cast<const int32_t*>(value));
        break;
    }
  }
  if (align)
    vexo::nyx::setResolution16BAlign(
        *static_cast<const unsigned char*>(value) != 0);
  if (codecChanged)
    setVideoPriorityCodec(
        PriorityNameOfCodec(*static_cast<const VideoCodec*>(value)));
  RTLOG(LS_INFO) << kSetOption << ": type=" << code << ", value=" << logged;
  return 0;
}

// The given capability is checked as it stands, before merging. A frame rate without a size, such
// as 0x0 at 25, is therefore refused and the stored values stay.
int EngineOptions::setCapability(const CameraCapability& capability) {
  if (!vexo::nyx::isSupportedCapability(capability)) {
    const std::string detail =
        ",NotSupportResolution cap=" + vexo::nyx::toString(capability);
    RTLOG(LS_ERROR) << kSetOption << ": " << detail;
    RecordSink sink;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A copy is called once the lock is gone, so the sink may use this object without deadlock.
      sink = sink_;
    }
    if (sink)
      sink(3, std::string(kSetOption) + ":" + detail);
    return kUnsupportedResolution;
  }
  CameraCapability merged;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The size is taken only if both sides are positive, the rate only if it is positive. With
    // 1280x720 at 30 stored, 640x360 at 0 becomes 640x360 at 30.
    merged = capability_;
    if (capability.width > 0 && capability.height > 0) {
      merged.width = capability.width;
      merged.height = capability.height;
    }
    if (capability.maxFPS > 0)
      merged.maxFPS = capability.maxFPS;
    capability_ = merged;
    // Both are derived from the merged result and not from the argument, which may lack a frame
    // rate.
    publishQuality_ = VideoDeviceOptions::getQualityByCapability(merged);
    ratio_ = VideoDeviceOptions::getRatioByCapability(merged);
  }
  // The rate is 0 here only if neither the stored nor the given capability had one; the base layer
  // then keeps its previous default.
  if (merged.maxFPS != 0)
    vexo::nyx::setDefaultPublishCapability(merged);
  RTLOG(LS_INFO) << kSetOption << ": type="
                 << static_cast<int>(vexo::nyx::eo_camera_capability_default)
                 << ", value=" << vexo::nyx::toString(merged);
  return 0;
}

// The caller must hold mutex_. The whole capability is replaced, so a size or frame rate set
// earlier through option 1 is lost.
void EngineOptions::updateCapabilityLocked() {
  capability_ = VideoDeviceOptions::getDefaultCapability(publishQuality_, ratio_);
}

// Unreadable text is seldom an error here: the converters fall back to a default such as false, 0
// or VP8, which is then set. Each case passes a local of exactly the type setTyped casts to.
int EngineOptions::setText(EngineOption option, const std::string& text) {
  const int code = static_cast<int>(option);
  switch (TextForm(code)) {
    case Form::kBool: {
      bool value = text == "true";
      return setTyped(option, &value);
    }
    case Form::kCapability: {
      CameraCapability value = CapabilityOfText(text);
      return setTyped(option, &value);
    }
    case Form::kQuality: {
      VideoQuality value = QualityOfText(text);
      return setTyped(option, &value);
    }
    case Form::kRatio: {
      VideoRatio value = RatioOfText(text);
      return setTyped(option, &value);
    }
    case Form::kCodec: {
      VideoCodec value = CodecOfText(text);
      return setTyped(option, &value);
    }
    case Form::kFloat: {
      float value = FloatOfText(text);
      return setTyped(option, &value);
    }
    case Form::kInt: {
      int32_t value = IntOfText(text);
      return setTyped(option, &value);
    }
    case Form::kText: {
      std::string value = text;
      return setTyped(option, &value);
    }
    case Form::kNone:
      break;
  }
  return kNotImplemented;
}

// The buffer must have the option's own type. An unknown code gives 1004 and leaves the buffer
// untouched.
int EngineOptions::getTyped(EngineOption option, void* value) {
  if (InputPointArgValid(value) != 0)
    return kIllegalArgument;
  const int code = static_cast<int>(option);
  if (IsBaseEngineOption(code))
    return getEngineOption(option, value);
  // Reads true only if both flags are true. If the first read fails, the buffer is not written.
  if (code == vexo::nyx::eo_reserved_flags) {
    bool first = false;
    bool second = false;
    int result = getEngineOption(vexo::nyx::eo_reserved_flag_1, &first);
    if (result != 0)
      return result;
    result = getEngineOption(vexo::nyx::eo_reserved_flag_2, &second);
    *static_cast<bool*>(value) = first && second;
    return result;
  }
  // Write only: 32, 2000 and 2001 are kept by the base layer but not read
  // back through the engine.
  if (IsRtcOption(code) && code != 32 && code != 2000 && code != 2001)
    return RTCOption::Instance()->getOption(option, value);

  // 32, 2000 and 2001 come this far as well and end in the default case with 1004.
  std::lock_guard<std::mutex> lock(mutex_);
  switch (code) {
    case vexo::nyx::eo_camera_front_back:
      *static_cast<bool*>(value) = cameraFrontBack_;
      return 0;
    case vexo::nyx::eo_video_dual_stream:
      *static_cast<bool*>(value) = dualStream_;
      return 0;
    case vexo::nyx::eo_media_over_tcp:
      *static_cast<bool*>(value) = mediaOverTcp_;
      return 0;
    case vexo::nyx::eo_signal_autodetect_proxy:
      *static_cast<bool*>(value) = autodetectProxy_;
      return 0;
    case vexo::nyx::eo_video_resolution_16_align:
      *static_cast<bool*>(value) = resolution16Align_;
      return 0;
    case vexo::nyx::eo_livecast_room_as_caster:
      *static_cast<bool*>(value) = roomAsCaster_;
      return 0;
    case vexo::nyx::eo_camera_capability_default:
      *static_cast<CameraCapability*>(value) = capability_;
      return 0;
    // Quality, ratio and codec are written as 32-bit integers, so the caller's buffer must hold
    // four bytes.
    case vexo::nyx::eo_video_publish_quality:
      *static_cast<int32_t*>(value) = publishQuality_;
      return 0;
    case vexo::nyx::eo_video_ratio:
      *static_cast<int32_t*>(value) = ratio_;
      return 0;
    case vexo::nyx::eo_video_subscribe_quality:
      *static_cast<int32_t*>(value) = subscribeQuality_;
      return 0;
    case vexo::nyx::eo_video_codec:
      *static_cast<int32_t*>(value) = codec_;
      return 0;
    case vexo::nyx::eo_audio_codec:
      *static_cast<std::string*>(value) = audioCodec_;
      return 0;
    // Readable here although setTyped has no case for it; setRestUri is what fills it.
    case vexo::nyx::eo_rest_uri:
      *static_cast<std::string*>(value) = restUri_;
      return 0;
    case vexo::nyx::eo_mcu_region:
      *static_cast<std::string*>(value) = mcuRegion_;
      return 0;
    default:
      return kNotImplemented;
  }
}

// Results of getTyped are not passed on: if a read is refused, the text comes from the value the
// local started with.
std::string EngineOptions::getText(EngineOption option) {
  const int code = static_cast<int>(option);
  switch (code) {
    case 1: {
      CameraCapability value;
      getTyped(option, &value);
      return TextOfCapability(value);
    }
    case 2:
    case 4: {
      int32_t value = 0;
      getTyped(option, &value);
      return TextOfQuality(value);
    }
    case 3: {
      // 0 stands for 4:3, so the local starts at -1, which has no text.
      int32_t value = -1;
      getTyped(option, &value);
      return TextOfRatio(value);
    }
    case 6: {
      int32_t value = 0;
      getTyped(option, &value);
      // The stored number may lie outside the codecs; 9 reads as "vp8" here while getTyped still
      // returns 9.
      return vexo::nyx::toString(static_cast<VideoCodec>(
          value >= vexo::nyx::codec_vp8 && value <= vexo::nyx::codec_h265
              ? value
              : vexo::nyx::codec_vp8));
    }
    case 7: case 8: case 24: case 25: {
      std::string value;
      getTyped(option, &value);
      return value;
    }
    case 16: case 17: {
      float value = 1.0f;
      getTyped(option, &value);
      // Large enough for any float: the greatest takes 39 digits, a point and 6 decimals, 48
      // characters with sign and terminator.
      char text[64];
      snprintf(text, sizeof(text), "%f", value);
      return text;
    }
    // 2001 is an integer as well but is left out because it cannot be read.
    case 18: case 26: case 30: case 33: {
      int32_t value = 0;
      getTyped(option, &value);
      return Logged(value);
    }
    default:
      break;
  }
  // Covers the remaining true-or-false codes of both layers. 32 is excluded so that it reads ""
  // and not a misleading "false".
  if (TextForm(code) == Form::kBool && code != 32) {
    bool value = false;
    getTyped(option, &value);
    return value ? "true" : "false";
  }
  return "";
}

void EngineOptions::setRestUri(const std::string& uri) {
  std::lock_guard<std::mutex> lock(mutex_);
  restUri_ = uri;
}

// Returns a copy, since a reference would be read after the lock is gone.
std::string EngineOptions::hardwareIdentifier() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return hardwareId_;
}

// A refusal already under way may still call the former sink after this returns, so whatever that
// sink captures must live long enough.
void EngineOptions::setRecordSink(RecordSink sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  sink_ = std::move(sink);
}

}  // namespace rtcimp
