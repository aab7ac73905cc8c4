// Server configuration replies come from the service: any bytes give a
// result and a configuration, never a crash; a failed reply fills nothing.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "src/nyxcommon/mcuconfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rtcimp::McuConfig config;
  std::string message;
  const int result = rtcimp::parseMcuConfigReply(
      std::string(reinterpret_cast<const char*>(data), size), &config,
      &message);
  if (result != 0 &&
      (!config.iceServers.empty() || !config.roomServerUri.empty() ||
       !config.restUri.empty() || config.isCluster ||
       config.openStatistic != 0 || config.openLogger != 0))
    __builtin_trap();
  return 0;
}
