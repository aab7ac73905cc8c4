// Server configuration replies come from the service: whatever JSON the
// reply holds, reading it gives a configuration, never a crash.

#include <json/json.h>
#include <stddef.h>
#include <stdint.h>

#include <exception>
#include <memory>
#include <string>

#include "src/nyxcommon/mcuconfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value reply;
  std::string errors;
  try {
    if (!reader->parse(text, text + size, &reply, &errors))
      return 0;
  } catch (const std::exception&) {
    // The reader's own limit on nesting; the REST client refuses such a
    // body before anything reads it.
    return 0;
  }
  rtcimp::McuConfig config;
  rtcimp::readMcuConfig(reply, &config);
  return 0;
}
