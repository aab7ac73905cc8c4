#pragma once

// The SDK's one reading of JSON text from outside (service replies, texts
// handed in by the application, texts of other participants). The JSON
// library throws on text nested past its depth limit, and on reading a
// value as a kind it is not; here the first is text that does not parse
// and the second a member that is not there, never an exception out of a
// worker thread or out of the SDK.

#include <stdint.h>

#include <string>

#include "nyx_export.h"

namespace Json {
class Value;
}

namespace rtcbase {

// The JSON library's own depth limit: every text it read before still
// reads, and deeper ones fail instead of throwing.
constexpr int kJsonDepthLimit = 1000;

// Parses [begin, end) (comments allowed) into |root|. False, with |root|
// null, for text that is no JSON or nests deeper than |depthLimit|;
// |errors|, when given, says why.
NYXBASE_API bool ReadJson(const char* begin,
                          const char* end,
                          Json::Value* root,
                          int depthLimit = kJsonDepthLimit,
                          std::string* errors = nullptr);
NYXBASE_API bool ReadJson(const std::string& text,
                          Json::Value* root,
                          int depthLimit = kJsonDepthLimit);

// Member |name| of |object|; null when |object| is no object or has no
// such member.
NYXBASE_API const Json::Value* JsonMember(const Json::Value& object,
                                          const char* name);

// |value| into |out| when it is of that kind (a string; an integer in the
// range of the type); otherwise false with |out| untouched.
NYXBASE_API bool JsonAs(const Json::Value& value, std::string* out);
NYXBASE_API bool JsonAs(const Json::Value& value, int32_t* out);
NYXBASE_API bool JsonAs(const Json::Value& value, uint32_t* out);
NYXBASE_API bool JsonAs(const Json::Value& value, int64_t* out);

// Member |name| of |object| into |out| when it is there and of that kind.
template <typename T>
bool JsonMemberAs(const Json::Value& object, const char* name, T* out) {
  const Json::Value* member = JsonMember(object, name);
  return member && JsonAs(*member, out);
}

}  // namespace rtcbase
