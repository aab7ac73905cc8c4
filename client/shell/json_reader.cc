#include "shell/json_reader.h"

#include <exception>
#include <memory>

#include <QByteArray>

#include <json/json.h>

namespace {

const Json::CharReaderBuilder& builder() {
  static const Json::CharReaderBuilder b = [] {
    Json::CharReaderBuilder made;
    made["allowComments"] = true;
    made["collectComments"] = false;
    made["stackLimit"] = kJsonDepthLimit;
    return made;
  }();
  return b;
}

}  // namespace

bool readJson(const char* begin, const char* end, Json::Value* root, std::string* errors) {
  std::string why;
  bool parsed = false;
  try {
    std::unique_ptr<Json::CharReader> reader(builder().newCharReader());
    parsed = reader->parse(begin, end, root, &why);
  } catch (const std::exception& e) {
    // Past the depth limit the reader throws instead of answering.
    why = e.what();
    parsed = false;
  }
  if (!parsed)
    *root = Json::Value();
  if (errors)
    *errors = why;
  return parsed;
}

bool readJson(const QByteArray& bytes, Json::Value* root, std::string* errors) {
  return readJson(bytes.constData(), bytes.constData() + bytes.size(), root, errors);
}
