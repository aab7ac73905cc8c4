// Dumps are files a user sends in: whatever the bytes, reading one gives a
// dump or a refusal, never a crash, and every address of a dump read is
// described without reading past its mappings.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "nyx_os/crash_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  platform::CrashDump dump;
  if (!platform::parseCrashDump(text, &dump))
    return 0;
  for (const platform::CrashMapping& m : dump.maps)
    if (m.end < m.start)
      abort();
  for (uint64_t frame : dump.frames)
    if (platform::describeAddress(dump, frame).empty())
      abort();
  for (const auto& r : dump.registers)
    if (platform::describeAddress(dump, r.second).empty())
      abort();
  return 0;
}
