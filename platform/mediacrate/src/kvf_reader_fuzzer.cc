// Recordings are files a user hands in (kvf2mp4, the splitter): whatever the
// bytes, reading gives records whose parts are within the input, drops the
// bad ones, and never crashes. The records also go through the transfer's
// parameter reading.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <map>
#include <string>

#include "mediacrate/kvf.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A bad record is one log line each; thousands of inputs would flood.
  vexo::setLogParams("none", nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IKvfReader* reader = IKvfReader::openBuffer(data, size);
  if (!reader)
    return 0;
  KvfRecord record;
  size_t total = 0;
  int records = 0;
  IKvfReader::Result result;
  while ((result = reader->next(&record)) == IKvfReader::kRecord) {
    ++records;
    total += record.name.size() + record.text.size() + record.data.size();
    if (total > size || record.name.empty())
      abort();
    if (record.kind == KvfRecord::kMedia && record.type != 1 &&
        record.type != 2)
      abort();
    std::map<std::string, std::string> params;
    IKvfFile::string2params(record.text, &params);
  }
  if (reader->position() > static_cast<int64_t>(size) || records < 0)
    abort();
  // Once broken or at the end, it stays there.
  if (reader->next(&record) == IKvfReader::kRecord && result == IKvfReader::kBroken)
    abort();
  IKvfReader::destroy(reader);
  return 0;
}
