#include "src/nyxcommon/nyxcheck.h"

#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxcommon/nyxtostring.h"

namespace rtcimp {

namespace {

// The L16 formats, in the order they are tried; the payload name takes no
// part in the comparison.
const vexo::nyx::AudioCodecInst kPcmFormats[] = {
    {108, "L16", 16000, 320, 1, 256000}, {130, "L16", 44100, 882, 1, 512000},
    {131, "L16", 48000, 960, 1, 512000}, {112, "L16", 16000, 320, 2, 256000},
    {135, "L16", 44100, 882, 2, 512000}, {136, "L16", 48000, 960, 2, 512000},
};

constexpr unsigned kMaxWidth = 3840;
constexpr unsigned kMaxHeight = 2160;
constexpr unsigned kMaxFps = 60;

}  // namespace

int InputStringArgValid(const std::string& value) {
  if (!value.empty())
    return 0;
  RTLOG_F(LS_INFO) << "Input string is invalid, it's empty.";
  return kIllegalArgument;
}

int InputStringArgValid(const std::string& first, const std::string& second) {
  if (!first.empty() && !second.empty())
    return 0;
  RTLOG_F(LS_INFO) << "Input string is invalid, it's empty.";
  return kIllegalArgument;
}

int InputPointArgValid(const void* pointer) {
  if (pointer)
    return 0;
  RTLOG_F(LS_INFO) << "Input point is invalid, it's NULL.";
  return kIllegalArgument;
}

int InputHandleArgValid(const void* handle) {
  if (handle)
    return 0;
  RTLOG_F(LS_INFO) << "Input handle is invalid, it's zero.";
  return kIllegalArgument;
}

int InputDeviceArgValid(const vexo::nyx::Device& device) {
  if (!device.id.empty())
    return 0;
  RTLOG_F(LS_INFO) << "Input Device is invalid.";
  return kIllegalArgument;
}

int InputCapabilityArgValid(const vexo::nyx::CameraCapability& capability) {
  if (static_cast<unsigned>(capability.width) < kMaxWidth &&
      static_cast<unsigned>(capability.height) < kMaxHeight &&
      static_cast<unsigned>(capability.maxFPS) < kMaxFps)
    return 0;
  RTLOG_F(LS_INFO) << "Input capability is invalid.";
  return kIllegalArgument;
}

int InputCameraTypeArgValid(vexo::nyx::CameraType type) {
  if (type != vexo::nyx::ct_unknow)
    return 0;
  RTLOG_F(LS_INFO) << "Input CameraType is invalid. type = "
                   << vexo::nyx::toString(type);
  return kIllegalArgument;
}

int InputNoBraceArgValid(const std::string& value) {
  if (value.empty() || value.find_first_of("{}") != std::string::npos)
    return kIllegalArgument;
  return 0;
}

int InputCodecArgValid(const vexo::nyx::AudioCodecInst& codec) {
  for (const vexo::nyx::AudioCodecInst& format : kPcmFormats) {
    if (format == codec)
      return 0;
  }
  RTLOG_F(LS_ERROR) << "Input CodecInst is invalid, not supported.";
  return kIllegalArgument;
}

int InputValueRange(int value, int min, int max) {
  if (min <= value && value <= max)
    return 0;
  RTLOG_F(LS_ERROR) << "Input value out of range.val = " << value
                    << ", it must between " << min << " to " << max << " .";
  return kIllegalArgument;
}

int InputValueRange(float value, float min, float max) {
  // Written so that a NaN fails: every comparison with it is false.
  if (min <= value && value <= max)
    return 0;
  RTLOG_F(LS_ERROR) << "Input value out of range.val = " << value
                    << ", it must between " << min << " to " << max << " .";
  return kIllegalArgument;
}

int InputAnnotationToolArgValid_OnlyOne(int tools) {
  if ((tools & vexo::nyx::NYX_supportedAnnotationTools) == 0) {
    RTLOG_F(LS_ERROR) << "Input Annotation type is invalid, not supported.";
    return kIllegalArgument;
  }
  // Of the shape tools in the lowest four bits, one at most.
  int shapes = 0;
  for (unsigned bits = static_cast<unsigned>(tools) & 0xFu; bits; bits >>= 1)
    shapes += bits & 1u;
  if (shapes > 1) {
    RTLOG_F(LS_ERROR)
        << "Input Annotation type is invalid, not support more than one tools.";
    return kIllegalArgument;
  }
  return 0;
}

}  // namespace rtcimp
