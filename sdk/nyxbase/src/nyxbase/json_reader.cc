/*
 * Turns the JSON library's exceptions into plain answers: parsing catches what the reader throws,
 * and the typed reads ask for the kind before they convert.
 */
#include "src/nyxbase/json_reader.h"

#include <string.h>

#include <exception>
#include <memory>

#include <json/json.h>

namespace rtcbase {

bool ReadJson(const char* begin,
              const char* end,
              Json::Value* root,
              int depthLimit,
              std::string* errors) {
  Json::CharReaderBuilder builder;
  // Comments are still accepted, only not stored with the values.
  builder["collectComments"] = false;
  builder["stackLimit"] = depthLimit;
  bool parsed = false;
  std::string why;
  try {
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    parsed = reader->parse(begin, end, root, &why);
  } catch (const std::exception& e) {
    // Past the depth limit the reader throws instead of answering.
    why = e.what();
    parsed = false;
  }
  // A failed parse can leave part of the text in the root, so it is cleared.
  if (!parsed)
    *root = Json::Value();
  if (errors)
    *errors = why;
  return parsed;
}

bool ReadJson(const std::string& text, Json::Value* root, int depthLimit) {
  return ReadJson(text.data(), text.data() + text.size(), root, depthLimit);
}

const Json::Value* JsonMember(const Json::Value& object, const char* name) {
  // The library's find throws on a value such as an array or a number, hence the check first.
  if (!object.isObject())
    return nullptr;
  return object.find(name, name + strlen(name));
}

bool JsonAs(const Json::Value& value, std::string* out) {
  if (!value.isString())
    return false;
  *out = value.asString();
  return true;
}

bool JsonAs(const Json::Value& value, int32_t* out) {
  // The check goes by value, not spelling: 2.0 reads as 2, while 1.5 is refused.
  if (!value.isInt())
    return false;
  *out = value.asInt();
  return true;
}

bool JsonAs(const Json::Value& value, uint32_t* out) {
  if (!value.isUInt())
    return false;
  *out = value.asUInt();
  return true;
}

bool JsonAs(const Json::Value& value, int64_t* out) {
  if (!value.isInt64())
    return false;
  *out = value.asInt64();
  return true;
}

}  // namespace rtcbase
