#pragma once

#include <string>
#include <vector>

#include "webrtc/base/socketaddress.h"

namespace webrtc {

// One STUN or TURN server entry of a peer connection's configuration.
struct IceServer {
  std::string uri;                // used only when |urls| is empty
  std::vector<std::string> urls;  // each parsed on its own
  std::string username;
  std::string password;
};
typedef std::vector<IceServer> IceServers;

struct StunServerConfig {
  explicit StunServerConfig(const rtc::SocketAddress& server)
      : server(server) {}
  rtc::SocketAddress server;
};
typedef std::vector<StunServerConfig> StunConfigurations;

struct TurnServerConfig {
  TurnServerConfig(const rtc::SocketAddress& server,
                   const std::string& username,
                   const std::string& password,
                   const std::string& transport_type,
                   bool secure)
      : server(server),
        username(username),
        password(password),
        transport_type(transport_type),
        secure(secure) {}
  rtc::SocketAddress server;
  std::string username;
  std::string password;
  std::string transport_type;  // "udp" or "tcp"
  bool secure;                 // scheme "turns"
};
typedef std::vector<TurnServerConfig> TurnConfigurations;

// Appends the configuration of every usable URL of |servers| to the two
// lists. A URL that cannot be used is logged at warning level (without its
// user information) and skipped; the others are still used. Always true.
bool ParseIceServers(const IceServers& servers,
                     StunConfigurations* stun_config,
                     TurnConfigurations* turn_config);

}  // namespace webrtc
