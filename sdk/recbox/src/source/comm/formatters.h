#pragma once

// Short texts for log lines.

#include <stdint.h>

#include <string>

#include "nyx/nyx_audio_codec.h"

namespace vexo {

std::string count2String(uint32_t count);
// "999ms" up to 1000 ms, whole seconds above ("1s" for 1500).
std::string duration2String(uint32_t ms);
// "1024b", "1.03k" (thousands), "1.00m" (mebibytes).
std::string size2String(uint64_t bytes);
std::string codec2String(const nyx::AudioCodecInst& codec);
std::string now2String();

}  // namespace vexo
