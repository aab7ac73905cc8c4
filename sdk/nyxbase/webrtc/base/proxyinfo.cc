#include "webrtc/base/proxyinfo.h"

namespace rtc {

namespace {

const char* const kProxyNames[] = {"none", "https", "socks5", "unknown"};

}  // namespace

const char* ProxyToString(ProxyType proxy) {
  const int index = static_cast<int>(proxy);
  if (index < 0 ||
      index >= static_cast<int>(sizeof(kProxyNames) / sizeof(kProxyNames[0]))) {
    return nullptr;
  }
  return kProxyNames[index];
}

ProxyInfo::ProxyInfo() : type(PROXY_NONE), autodetect(false) {}

ProxyInfo::~ProxyInfo() = default;

}  // namespace rtc
