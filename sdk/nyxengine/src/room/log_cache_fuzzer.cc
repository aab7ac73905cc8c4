// The upload caches are files of the temporary folder, which anything of
// the user may have changed: whatever their bytes, reading them yields
// whole entries inside the file and records parsed without trust.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "statistic.pb.h"
#include "statistic_log.pb.h"
#include "src/room/uploadcache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t total = 0;
  for (const std::string& entry : rtcimp::ParseCacheEntries(bytes)) {
    if (entry.empty())
      abort();
    total += entry.size() + 4;
    statistic_log_pdu::StatisticLogDataInfo log;
    log.ParsePartialFromString(entry);
    statistic_pdu::StatisticDataInfo statistics;
    statistics.ParsePartialFromString(entry);
    // What the log upload reads of a cached record.
    if (log.log_infos_size() > 0)
      (void)log.log_infos(0).log_content().size();
  }
  if (total > size)
    abort();
  return 0;
}
