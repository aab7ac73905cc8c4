/*
 * Hands both input forms to the SDK's reader with kJsonDepthLimit; the byte array goes through the
 * pointer form.
 */
#include "shell/json_reader.h"

#include <QByteArray>

#include "src/nyxbase/json_reader.h"

bool readJson(const char* begin, const char* end, Json::Value* root, std::string* errors) {
  return rtcbase::ReadJson(begin, end, root, kJsonDepthLimit, errors);
}

bool readJson(const QByteArray& bytes, Json::Value* root, std::string* errors) {
  return readJson(bytes.constData(), bytes.constData() + bytes.size(), root, errors);
}
