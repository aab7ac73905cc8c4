// The virtual devices' setting comes from the environment: whatever its
// text, it is read or refused with a reason, and what is read stays in its
// ranges.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "nyx_os/virtual_av.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  nyx_os::VirtualAvSettings settings;
  std::string error;
  if (!nyx_os::ParseVirtualAvSettings(text, &settings, &error)) {
    if (error.empty())
      abort();
    return 0;
  }
  if (settings.pattern < 0 || settings.pattern > 99 || settings.tone_hz < 0 ||
      settings.tone_hz > 20000)
    abort();
  return 0;
}
