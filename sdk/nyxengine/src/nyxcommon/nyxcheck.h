#pragma once

// Argument checks of the public operations: 0 when the argument is
// acceptable, 1008 ("illegal argument") otherwise, with a log line saying
// why for most of them. They allocate nothing unless they log.

#include <string>

#include "nyx/nyx_audio_codec.h"
#include "nyx/nyx_common.h"
#include "nyx/nyx_types.h"
#include "nyx/nyx_video_options.h"

namespace rtcimp {

constexpr int kIllegalArgument = 1008;

int InputStringArgValid(const std::string& value);
int InputStringArgValid(const std::string& first, const std::string& second);
int InputPointArgValid(const void* pointer);
// A handle of the C interface.
int InputHandleArgValid(const void* handle);
// A camera or screen: its device id must be set.
int InputDeviceArgValid(const vexo::nyx::Device& device);
// Below 3840 x 2160 at 60 frames per second, each bound excluded.
int InputCapabilityArgValid(const vexo::nyx::CameraCapability& capability);
int InputCameraTypeArgValid(vexo::nyx::CameraType type);
// Not empty and without "{" or "}"; logs nothing.
int InputNoBraceArgValid(const std::string& value);
// One of the six 16-bit PCM formats the audio taps deliver.
int InputCodecArgValid(const vexo::nyx::AudioCodecInst& codec);
// min <= value <= max.
int InputValueRange(int value, int min, int max);
// min <= value <= max; NaN fails.
int InputValueRange(float value, float min, float max);
// One supported tool among the shape tools of the lowest four bits.
int InputAnnotationToolArgValid_OnlyOne(int tools);

}  // namespace rtcimp
