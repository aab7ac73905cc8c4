/*
 * Parses the application's text before taking the lock, then stores the results under one mutex,
 * so a reader on another thread gets three members from the same description.
 */
#include "src/nyxengine/systeminfo.h"

#include <exception>
#include <memory>

#include <json/json.h>

#include "src/nyxbase/json_reader.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxengine/restfulclient.h"

namespace rtcimp {

namespace {

constexpr int kDepthLimit = 100;

}  // namespace

void SystemInfo::set(const std::string& text) {
  RTLOG_F(LS_INFO) << "systemInfo:" << text;
  // The application's text holds three flat members: one nested deeper is
  // a text not read.
  Json::Value root;
  const bool parsed =
      rtcbase::ReadJson(text, &root, kDepthLimit) && root.isObject();
  std::lock_guard<std::mutex> lock(mutex_);
  // Stored even when the text was not read: after a good text, "[]" makes text() return "[]" while
  // get() still gives the earlier members.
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
