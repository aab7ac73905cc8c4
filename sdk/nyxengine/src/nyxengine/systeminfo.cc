#include "src/nyxengine/systeminfo.h"

#include <exception>
#include <memory>

#include <json/json.h>

#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxengine/restfulclient.h"

namespace rtcimp {

namespace {

constexpr int kDepthLimit = 100;

}  // namespace

void SystemInfo::set(const std::string& text) {
  RTLOG_F(LS_INFO) << "systemInfo:" << text;
  Json::Value root;
  bool parsed = false;
  try {
    Json::CharReaderBuilder builder;
    // The application's text holds three flat members.
    builder["stackLimit"] = kDepthLimit;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors) &&
             root.isObject();
  } catch (const std::exception&) {
    // Nested past the limit the reader throws: a text it did not read.
    parsed = false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  text_ = text;
  if (!parsed)
    return;
  os_ = RestFulClient::textMember(root, "os");
  net_ = RestFulClient::textMember(root, "net");
  endpoint_ = RestFulClient::textMember(root, "endpoint");
}

void SystemInfo::get(std::string* os,
                     std::string* net,
                     std::string* endpoint) const {
  std::lock_guard<std::mutex> lock(mutex_);
  *os = os_;
  *net = net_;
  *endpoint = endpoint_;
}

std::string SystemInfo::text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return text_;
}

}  // namespace rtcimp
