#include "src/nyxengine/systeminfo.h"

#include <memory>

#include <json/json.h>

#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxengine/restfulclient.h"

namespace rtcimp {

void SystemInfo::set(const std::string& text) {
  RTLOG_F(LS_INFO) << "systemInfo:" << text;
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  const bool parsed =
      reader->parse(text.data(), text.data() + text.size(), &root, &errors) &&
      root.isObject();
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
