/*
 * Turns the application's ICE server list into separate STUN and TURN configurations. Each URL is
 * split into scheme, optional user name, host, port and transport parameter, with defaults for
 * what is left out. A URL that cannot be used is logged and skipped, so one bad entry does not
 * cost the others.
 */
#include "talk/app/webrtc/iceservers.h"

#include <errno.h>
#include <stdlib.h>

#include "webrtc/base/logging.h"
#include "webrtc/base/stringencode.h"

namespace webrtc {
namespace {

enum ServiceType { STUN = 0, STUNS = 1, TURN = 2, TURNS = 3, INVALID = 4 };

const int kDefaultStunPort = 3478;
const int kDefaultStunTlsPort = 5349;

ServiceType SchemeType(const std::string& scheme) {
  if (scheme == "stun")
    return STUN;
  if (scheme == "stuns")
    return STUNS;
  if (scheme == "turn")
    return TURN;
  if (scheme == "turns")
    return TURNS;
  return INVALID;
}

// Splits at |delim| keeping only the non-empty fields.
std::vector<std::string> Fields(const std::string& text, char delim) {
  std::vector<std::string> out;
  size_t start = 0;
  // The last field ends at text.size(), which moves start one past it and ends the loop. "a@@b"
  // split at '@' gives "a" and "b".
  while (start <= text.size()) {
    size_t end = text.find(delim, start);
    if (end == std::string::npos)
      end = text.size();
    if (end > start)
      out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The URL as it may appear in a log line: the user information before "@"
// in the host part is replaced, so no account name leaks.
std::string LoggableUrl(const std::string& url) {
  size_t colon = url.find(':');
  // Searching from the end hides all of the user part: "turn:a@b@host" becomes "turn:***@host".
  size_t at = url.rfind('@');
  if (colon == std::string::npos || at == std::string::npos || at < colon)
    return url;
  return url.substr(0, colon + 1) + "***@" + url.substr(at + 1);
}

// Reads a decimal integer at the start of |text| (leading spaces and a sign
// allowed, trailing characters ignored). Out-of-range numbers are clamped
// so that the port check below rejects them.
bool ReadPort(const std::string& text, long long* port) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  long long value = strtoll(begin, &end, 10);
  // No digits were read, as in "host:" with nothing after the colon; the caller then drops the
  // URL.
  if (end == begin)
    return false;
  *port = value;
  return true;
}

bool ParseHostAndPort(const std::string& host_text, std::string* host,
                      long long* port) {
  // An IPv6 address needs brackets, because its own colons would be taken for the port separator:
  // "[::1]:3479" gives "::1" and 3479.
  if (!host_text.empty() && host_text[0] == '[') {
    size_t close = host_text.rfind(']');
    if (close == std::string::npos)
      return false;
    *host = host_text.substr(1, close - 1);
    if (close + 1 < host_text.size() && host_text[close + 1] == ':')
      return ReadPort(host_text.substr(close + 2), port);
    return true;
  }
  size_t colon = host_text.find(':');
  if (colon == std::string::npos) {
    *host = host_text;
    // The port is left alone, so the caller's default for the scheme stands.
    return true;
  }
  *host = host_text.substr(0, colon);
  return ReadPort(host_text.substr(colon + 1), port);
}

void ParseUrl(const std::string& url, const IceServer& server,
              StunConfigurations* stun_config,
              TurnConfigurations* turn_config) {
  std::string transport = "udp";
  std::vector<std::string> parts = Fields(url, '?');
  std::string uri_without_params = parts.empty() ? std::string() : parts[0];
  // Fields drops empty parts, so for "?transport=udp" parts[0] would be the parameter. Cutting at
  // the first '?' gives an empty address instead, which is refused below.
  if (url.find('?') != std::string::npos)
    uri_without_params = url.substr(0, url.find('?'));
  if (parts.size() == 2) {
    std::vector<std::string> kv = Fields(parts[1], '=');
    // Other parameters are ignored and leave the transport at udp.
    if (!kv.empty() && kv[0] == "transport") {
      if (kv.size() < 2 || (kv[1] != "udp" && kv[1] != "tcp")) {
        LOG(LS_WARNING) << "Transport param should always be udp or tcp.";
        return;
      }
      transport = kv[1];
    }
  }

  size_t colon = uri_without_params.find(':');
  ServiceType type = INVALID;
  // Something must follow the colon, so "turn:" alone stays INVALID. Schemes are compared exactly,
  // in lower case.
  if (colon != std::string::npos && colon + 1 < uri_without_params.size())
    type = SchemeType(uri_without_params.substr(0, colon));
  if (type == INVALID) {
    LOG(LS_WARNING) << "Invalid transport parameter in ICE URI: "
                    << LoggableUrl(uri_without_params);
    return;
  }
  std::string host_part = uri_without_params.substr(colon + 1);

  std::vector<std::string> tokens = Fields(host_part, '@');
  std::string username = server.username;
  std::string host_text;
  if (tokens.size() >= 2) {
    // A name in the URL takes precedence over server.username and may be percent-encoded, as "@"
    // would otherwise split it.
    username = rtc::url_decode(tokens[0]);
    host_text = tokens[1];
  } else if (tokens.size() == 1) {
    host_text = tokens[0];
  } else {
    LOG(LS_WARNING) << "Invalid Hostname format: "
                    << LoggableUrl(uri_without_params);
    return;
  }

  long long port = kDefaultStunPort;
  // Set before the host is read, so an explicit port still wins: "turns:h" gets 5349 and
  // "turns:h:443" gets 443, both over tcp.
  if (type == TURNS) {
    port = kDefaultStunTlsPort;
    transport = "tcp";  // TURN over TLS runs over TCP whatever was asked
  }

  std::string address;
  if (!ParseHostAndPort(host_text, &address, &port)) {
    LOG(LS_WARNING) << "Invalid Hostname format: "
                    << LoggableUrl(uri_without_params);
    return;
  }
  // Checked while still a long long, so the casts to int below cannot lose anything.
  if (port < 1 || port > 65535) {
    LOG(LS_WARNING) << "Invalid port: " << port;
    return;
  }

  switch (type) {
    case STUN:
    case STUNS:
      // Only the address is kept for STUN; user name and transport play no part, though a bad
      // transport value has already dropped the URL.
      stun_config->push_back(
          StunServerConfig(rtc::SocketAddress(address, static_cast<int>(port))));
      break;
    case TURN:
    case TURNS: {
      if (username.empty()) {
        std::vector<std::string> t = Fields(address, '@');
        if (t.size() == 2) {
          username = rtc::url_decode(t[0]);
          address = t[1];
        }
      }
      // The password comes from the server entry alone, never from the URL.
      turn_config->push_back(TurnServerConfig(
          rtc::SocketAddress(address, static_cast<int>(port)), username,
          server.password, transport, type == TURNS));
      break;
    }
    case INVALID:
      break;
  }
}

}  // namespace

// Appends to both lists without clearing them. The result is true even when entries were skipped,
// so callers must look at the lists to see what was usable.
bool ParseIceServers(const IceServers& servers,
                     StunConfigurations* stun_config,
                     TurnConfigurations* turn_config) {
  for (const IceServer& server : servers) {
    // The single uri counts only when urls is empty; otherwise it is ignored.
    if (server.urls.empty()) {
      if (server.uri.empty()) {
        LOG(LS_WARNING) << "Empty uri.";
        continue;
      }
      ParseUrl(server.uri, server, stun_config, turn_config);
      continue;
    }
    for (const std::string& url : server.urls) {
      if (url.empty()) {
        LOG(LS_WARNING) << "Empty uri.";
        continue;
      }
      // Every URL of one entry shares its user name and password.
      ParseUrl(url, server, stun_config, turn_config);
    }
  }
  return true;
}

}  // namespace webrtc
