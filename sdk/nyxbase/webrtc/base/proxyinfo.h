#pragma once

#include <string>

#include "webrtc/base/cryptstring.h"
#include "webrtc/base/socketaddress.h"

namespace rtc {

// Fixed to int: a stored or passed number outside the list is told apart.
enum ProxyType : int {
  PROXY_NONE = 0,
  PROXY_HTTPS = 1,
  PROXY_SOCKS5 = 2,
  // A proxy whose kind is not known yet; auto-detection probes it.
  PROXY_UNKNOWN = 3,
};

// "none", "https", "socks5", "unknown"; null for a value outside the enum.
const char* ProxyToString(ProxyType proxy);

// How to reach the network through a proxy. Copies copy every field, the
// password included.
struct ProxyInfo {
  ProxyInfo();
  ~ProxyInfo();

  ProxyType type;
  SocketAddress address;
  // A PAC script to evaluate, when the settings name one.
  std::string autoconfig_url;
  // The settings ask for WPAD auto-detection.
  bool autodetect;
  // Hosts reached without the proxy, in the separator format of the source
  // the settings came from.
  std::string bypass_list;
  std::string username;
  CryptString password;
};

}  // namespace rtc
