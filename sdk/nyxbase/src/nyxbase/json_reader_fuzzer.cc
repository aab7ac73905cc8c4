// Reads outside text as the SDK reads it: the parse never throws, and no
// member of what it gives throws when read as any kind.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include <json/json.h>

#include "src/nyxbase/json_reader.h"

namespace {

void ReadAllKinds(const Json::Value& value, int depth) {
  std::string text;
  int32_t int32;
  uint32_t uint32;
  int64_t int64;
  rtcbase::JsonAs(value, &text);
  rtcbase::JsonAs(value, &int32);
  rtcbase::JsonAs(value, &uint32);
  rtcbase::JsonAs(value, &int64);
  rtcbase::JsonMemberAs(value, "ret", &int32);
  rtcbase::JsonMemberAs(value, "msg", &text);
  if (depth > 64)
    return;
  if (value.isObject()) {
    for (const std::string& name : value.getMemberNames()) {
      // A name with a NUL in it cannot be asked for by a C string.
      if (name.find('\0') == std::string::npos &&
          !rtcbase::JsonMember(value, name.c_str()))
        __builtin_trap();
      ReadAllKinds(value[name], depth + 1);
    }
  } else if (value.isArray()) {
    for (const Json::Value& element : value)
      ReadAllKinds(element, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Json::Value root;
  if (!rtcbase::ReadJson(text, &root)) {
    if (!root.isNull())
      __builtin_trap();
    return 0;
  }
  ReadAllKinds(root, 0);
  return 0;
}
