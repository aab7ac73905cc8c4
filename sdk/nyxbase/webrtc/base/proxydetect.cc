/*
 * Works out which proxy applies to a URL, from Firefox's preferences or the environment variables,
 * and stores it in the caller's ProxyInfo. GetProxySettingsForUrl picks the source from the agent
 * text. The Firefox path finds the default profile, loads its prefs.js into a PrefMap and reads
 * the proxy mode from that; the environment path builds a proxy list from the variables and hands
 * it to ParseProxyList. Both check the bypass list before they set a proxy address. The home
 * folder override is global state shared between threads, so HomeLock must be held to touch it.
 */
#include "webrtc/base/proxydetect.h"

#include <ctype.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "webrtc/base/fileutils.h"
#include "webrtc/base/httpcommon.h"
#include "webrtc/base/ipaddress.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/pathutils.h"
#include "webrtc/base/socket.h"
#include "webrtc/base/stream.h"
#include "webrtc/base/stringutils.h"

namespace rtc {

namespace {

// Longer preference lines are not preference lines worth reading.
const size_t kMaxPrefLine = 1024;
const size_t kMaxProxyItem = 1024;
// Inclusive, unlike the limit above: a bypass item of 255 characters is still matched, while a
// proxy item of 1024 is already dropped.
const size_t kMaxBypassItem = 255;

// Allocated once and never freed, so the lock still exists for callers that run during static
// destruction.
std::mutex& HomeLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::string& HomeOverride() {
  static std::string* home = new std::string;
  return *home;
}

// Empty when neither the override, $HOME nor the password database gives a folder; callers treat
// that as a failed lookup. A $HOME that is set but empty counts as unset.
std::string HomeFolder() {
  {
    // The returned copy is made before the lock is released; a reference would let
    // SetProxyDetectHomeForTesting change the text under its reader.
    std::lock_guard<std::mutex> hold(HomeLock());
    if (!HomeOverride().empty())
      return HomeOverride();
  }
  const char* home = getenv("HOME");
  if (home && *home)
    return home;
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  // A user without an entry is reported as 0 with |found| null, so both are tested. pw_dir points
  // into |buffer| and has to be copied before that goes away.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found && found->pw_dir) {
    return found->pw_dir;
  }
  return std::string();
}

std::string ToLower(std::string text) {
  // tolower is undefined for negative values other than EOF, which a plain char above 127 may
  // become; hence the cast.
  for (char& c : text)
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// compare stops at the end of |text|, so a text shorter than the prefix is simply unequal.
bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, strlen(prefix), prefix) == 0;
}

// Ranks the kinds for ParseProxyList, which replaces a proxy only by one of higher rank.
// PROXY_NONE gives 0, so any listed kind beats a ProxyInfo without a proxy.
int ProxyPriority(ProxyType type) {
  switch (type) {
    case PROXY_SOCKS5:
      return 3;
    case PROXY_HTTPS:
      return 2;
    case PROXY_UNKNOWN:
      return 1;
    case PROXY_NONE:
      break;
  }
  return 0;
}

// The caller owns the stream and must check for null, which means that the file could not be
// opened.
FileStream* OpenForReading(const Pathname& path) {
  return Filesystem::EnsureDefaultFilesystem()->OpenFile(path, "r");
}

bool ProxyItemMatch(const Url& url, std::string item) {
  // A ":port" ending restricts the item to URLs of that port.
  const size_t colon = item.find(':');
  if (colon != std::string::npos) {
    const long port = atol(item.c_str() + colon + 1);
    if (port != url.port())
      return false;
    item.resize(colon);
  }

  int a = 0, b = 0, c = 0, d = 0, bits = 0;
  const int numbers =
      sscanf(item.c_str(), "%d.%d.%d.%d/%d", &a, &b, &c, &d, &bits);
  if (numbers <= 3) {
    // A host name or pattern.
    const std::string& host = url.host();
    if (!item.empty() && item[0] == '.') {
      return item.size() < host.size() &&
             EqualsIgnoreCase(host.substr(host.size() - item.size()),
                              item.c_str());
    }
    return string_match(host.c_str(), item.c_str());
  }

  // An IPv4 network; only a literal address in the URL can be inside it.
  if (numbers == 4 || bits > 32)
    bits = 32;
  else if (bits < 0)
    bits = 0;
  IPAddress address;
  if (!IPFromString(url.host(), &address) || address.family() != kAfInet)
    return false;
  const uint32_t mask = bits == 0 ? 0 : 0xFFFFFFFFu << (32 - bits);
  const uint32_t network = (static_cast<uint32_t>(a & 0xFF) << 24) |
                           (static_cast<uint32_t>(b & 0xFF) << 16) |
                           (static_cast<uint32_t>(c & 0xFF) << 8) |
                           static_cast<uint32_t>(d & 0xFF);
  return (address.v4AddressAsHostOrderInteger() & mask) == (network & mask);
}

// An empty variable counts as unset, so an empty lower-case one still lets the upper-case one
// through. The result points into the environment and must not be kept across changes to it.
const char* GetEnvironment(const char* lower, const char* upper) {
  const char* value = getenv(lower);
  if (value && *value)
    return value;
  value = getenv(upper);
  if (value && *value)
    return value;
  return nullptr;
}

// One proxy list item for the proxy URL |value| of the variable that serves
// |protocol| ("http" or "https"): "protocol=host:port", or "socks=host:port"
// for a SOCKS proxy. Credentials and a path are cut off; the item is what
// gets logged when it is malformed.
std::string EnvironmentProxyItem(const char* protocol,
                                 const std::string& value) {
  std::string rest = string_trim(value);
  std::string scheme;
  const size_t scheme_end = rest.find("://");
  if (scheme_end != std::string::npos) {
    scheme = ToLower(rest.substr(0, scheme_end));
    rest.erase(0, scheme_end + 3);
  }
  // Credentials go first, so that no part of them can reach the item.
  const size_t at = rest.rfind('@');
  if (at != std::string::npos)
    rest.erase(0, at + 1);
  rest.resize(std::min(rest.size(), rest.find('/')));
  if (rest.empty())
    return std::string();
  if (StartsWith(scheme, "socks"))
    return "socks=" + rest;
  return std::string(protocol) + "=" + rest;
}

}  // namespace

bool GetProxySettingsForUrl(const char* agent,
                            const char* url,
                            ProxyInfo* proxy,
                            bool long_operation) {
  if (!url)
    url = "";
  bool result = false;
  switch (GetBrowserKind(agent)) {
    case BROWSER_FIREFOX:
      result = ReadFirefoxProxySettings(url, proxy);
      break;
    case BROWSER_UNKNOWN:
      if (IsFirefoxDefaultBrowser()) {
        result = ReadFirefoxProxySettings(url, proxy);
        break;
      }
      // An empty agent reads the environment when Firefox is not the default browser.
      [[fallthrough]];
    default:
      result = ReadEnvironmentProxySettings(url, proxy);
      break;
  }

  // Without |long_operation| the flag or script URL stays in |proxy| for the caller to act on, and
  // the result stays true.
  if (long_operation && result &&
      (proxy->autodetect || !proxy->autoconfig_url.empty())) {
    result = AutoDetectWithWinHttp(agent, url, proxy);
    if (!result)
      proxy->type = PROXY_NONE;
  }
  return result;
}

BrowserKind GetBrowserKind(const char* agent) {
  if (!agent)
    return BROWSER_OTHER;
  if (strstr(agent, "Firefox"))
    return BROWSER_FIREFOX;
  if (strstr(agent, "MSIE"))
    return BROWSER_IE;
  if (*agent)
    return BROWSER_OTHER;
  return BROWSER_UNKNOWN;
}

bool IsFirefoxDefaultBrowser() {
  std::string config;
  const char* xdg = getenv("XDG_CONFIG_HOME");
  // A relative path is ignored, as the XDG rules demand. An absolute one takes precedence over the
  // home folder, including one set for testing.
  if (xdg && xdg[0] == '/') {
    config = xdg;
  } else {
    const std::string home = HomeFolder();
    if (home.empty())
      return false;
    config = home;
    if (config.back() != '/')
      config.push_back('/');
    config.append(".config");
  }
  Pathname path;
  path.SetFolder(config);
  path.SetFilename("mimeapps.list");
  std::unique_ptr<FileStream> stream(OpenForReading(path));
  if (!stream)
    return false;

  bool defaults = false;
  bool firefox = false;
  std::string line;
  while (stream->ReadLine(&line) == SR_SUCCESS) {
    line = string_trim(line);
    if (!line.empty() && line[0] == '[') {
      // Set anew at each section header, so that the same key under another section is not taken
      // for the default.
      defaults = (line == "[Default Applications]");
      continue;
    }
    const char kKey[] = "x-scheme-handler/http=";
    if (defaults && StartsWith(line, kKey)) {
      std::string handler = line.substr(strlen(kKey));
      // The value can list several handlers and only the first counts:
      // "firefox.desktop;other.desktop" is cut to "firefox.desktop".
      handler.resize(std::min(handler.size(), handler.find(';')));
      firefox = ToLower(handler).find("firefox") != std::string::npos;
      break;
    }
  }
  stream->Close();
  return firefox;
}

// Walks the sections with |candidate| holding the folder of the current one; a "Default=" line
// that is not 0 ends the walk there. |profile_path| is written only on success.
bool GetDefaultFirefoxProfile(Pathname* profile_path) {
  const std::string home = HomeFolder();
  if (home.empty()) {
    LOG(LS_ERROR) << "SHGetFolderPath failed";
    return false;
  }
  Pathname folder;
  folder.SetFolder(home);
  folder.AppendFolder(".mozilla");
  folder.AppendFolder("firefox");

  Pathname ini(folder);
  ini.SetFilename("profiles.ini");
  std::unique_ptr<FileStream> stream(OpenForReading(ini));
  if (!stream)
    return false;

  Pathname candidate;
  bool relative = true;
  std::string line;
  while (stream->ReadLine(&line) == SR_SUCCESS) {
    if (line.empty())
      continue;
    if (line[0] == '[') {
      // Nothing may carry over from the previous section: a path is relative unless its own
      // section says otherwise.
      relative = true;
      candidate.clear();
    } else if (StartsWith(line, "IsRelative=") &&
               line.size() > strlen("IsRelative=")) {
      // Affects a "Path=" line further down in the section, as that is resolved as soon as it is
      // read.
      relative = line[strlen("IsRelative=")] != '0';
    } else if (StartsWith(line, "Path=") && line.size() > strlen("Path=")) {
      // "Path=abc.default" becomes .mozilla/firefox/abc.default under the home folder; an absolute
      // path starts from an empty one instead.
      if (relative)
        candidate = folder;
      else
        candidate.clear();
      candidate.AppendFolder(line.substr(strlen("Path=")));
    } else if (StartsWith(line, "Default=") &&
               line.size() > strlen("Default=")) {
      if (line[strlen("Default=")] != '0' && !candidate.empty())
        break;
    }
  }
  stream->Close();
  if (candidate.empty())
    return false;
  *profile_path = candidate;
  return true;
}

bool ReadFirefoxPrefs(const Pathname& filename,
                      const char* prefix,
                      PrefMap* settings) {
  std::unique_ptr<FileStream> stream(OpenForReading(filename));
  if (!stream) {
    LOG(LS_ERROR) << "Failed to open file: " << filename.pathname();
    return false;
  }

  const size_t prefix_len = strlen(prefix);
  std::string line;
  while (stream->ReadLine(&line) == SR_SUCCESS) {
    if (line.empty() || line.size() > kMaxPrefLine)
      continue;
    if (line[0] == '#' || StartsWith(line, "/*") || StartsWith(line, " *"))
      continue;

    char buffer[kMaxPrefLine];
    const size_t len = std::min(line.size(), sizeof(buffer) - 1);
    memcpy(buffer, line.data(), len);
    buffer[len] = '\0';

    int name_start = -1, name_end = -1, value_start = -1, value_end = -1;
    // The %n marks record offsets without copying. In user_pref("network.proxy.type", 1); the name
    // spans 11 to 29 and the value 32 to 33.
    sscanf(buffer, "user_pref(\"%n%*[^\"]%n\", %n%*[^)]%n);", &name_start,
           &name_end, &value_start, &value_end);
    // %n does not count in sscanf's result, so the last offset serves as the test: it stays -1
    // unless everything up to the end of the value matched.
    if (value_end < 0) {
      LOG(LS_WARNING) << "rtc::ReadFirefoxPrefs"
                      << ": "
                      << "Unparsed pref [" << line << "]";
      continue;
    }

    // Overwrites the closing quote to end the name in place; the value lies behind it and is
    // unaffected.
    buffer[name_end] = '\0';
    const char* name = buffer + name_start;
    std::string value(buffer + value_start, value_end - value_start);
    if (value.size() > 1 && value[0] == '"')
      value = value.substr(1, value.size() - 2);
    // A value of just two quotes is empty by now and is not stored, so IsSet is false for a host
    // that was cleared.
    if (strncmp(name, prefix, prefix_len) == 0 && !value.empty())
      settings->Add(name + prefix_len, value);
  }
  stream->Close();
  return true;
}

// |proxy->type| keeps the caller's value when the bypass list matches, when no manual host is set,
// and for types 2 and 4, so what |proxy| holds on entry matters.
bool ReadFirefoxProxySettings(const char* url, ProxyInfo* proxy) {
  const Url purl(url ? url : "");
  Pathname path;
  if (!GetDefaultFirefoxProfile(&path))
    return false;
  path.SetFilename("prefs.js");

  PrefMap settings;
  if (!ReadFirefoxPrefs(path, "network.proxy.", &settings))
    return false;

  proxy->bypass_list = settings.Get("no_proxies_on", "localhost, 127.0.0.1");
  // Copied, because a reference to a default changes with the next Get of an absent name.
  const std::string type = settings.Get("type", "");
  if (type == "1") {
    // Manual proxy configuration.
    if (!BypassListMatch(purl, proxy->bypass_list, ',')) {
      const char* host = nullptr;
      const char* port = nullptr;
      // The order is the precedence: the shared setting wins, then SOCKS, then SSL, then HTTP,
      // even when several hosts are set.
      if (settings.Get("share_proxy_settings", "") == "true") {
        proxy->type = PROXY_UNKNOWN;
        host = "http";
        port = "http_port";
      } else if (settings.IsSet("socks")) {
        proxy->type = PROXY_SOCKS5;
        host = "socks";
        port = "socks_port";
      } else if (settings.IsSet("ssl")) {
        proxy->type = PROXY_HTTPS;
        host = "ssl";
        port = "ssl_port";
      } else if (settings.IsSet("http")) {
        proxy->type = PROXY_HTTPS;
        host = "http";
        port = "http_port";
      }
      if (host) {
        proxy->address.SetIP(settings.Get(host, ""));
        proxy->address.SetPort(atoi(settings.Get(port, "").c_str()));
      }
    }
  } else if (type == "2") {
    proxy->autoconfig_url = settings.Get("autoconfig_url", "");
  } else if (type == "4") {
    proxy->autodetect = true;
  } else {
    proxy->type = PROXY_NONE;
  }
  return true;
}

bool ReadEnvironmentProxySettings(const char* url, ProxyInfo* proxy) {
  const Url purl(url ? url : "");
  const char* no_proxy = GetEnvironment("no_proxy", "NO_PROXY");
  const char* http = GetEnvironment("http_proxy", "HTTP_PROXY");
  const char* https = GetEnvironment("https_proxy", "HTTPS_PROXY");
  // Without no_proxy, the list already in |proxy| stays and is the one checked below.
  if (no_proxy)
    proxy->bypass_list = no_proxy;
  if (!http && !https)
    return true;

  std::string list;
  if (http)
    list = EnvironmentProxyItem("http", http);
  // With only https set the list starts with a blank, which ParseProxyList skips.
  if (https)
    list += " " + EnvironmentProxyItem("https", https);
  if (!BypassListMatch(purl, proxy->bypass_list, ','))
    ParseProxyList(list, proxy);
  return true;
}

bool AutoDetectWithWinHttp(const char* /*agent*/,
                           const char* url,
                           ProxyInfo* /*proxy*/) {
  LOG(LS_INFO) << "No proxy detected for " << (url ? url : "");
  return false;
}

// For "http=a:80 https=b:443" and no proxy so far, the first item is stored as PROXY_UNKNOWN (rank
// 1), then the second replaces it as PROXY_HTTPS (rank 2).
bool ParseProxyList(const std::string& list, ProxyInfo* proxy) {
  static const char kSeparators[] = " ;\t";
  size_t pos = 0;
  while ((pos = list.find_first_not_of(kSeparators, pos)) !=
         std::string::npos) {
    size_t end = list.find_first_of(kSeparators, pos);
    if (end == std::string::npos)
      end = list.size();
    const std::string item = list.substr(pos, end - pos);
    // Advanced before the checks, so that each continue below moves on to the next item.
    pos = end;

    if (item.size() >= kMaxProxyItem) {
      LOG(LS_WARNING) << "Proxy address too long [" << item << "]";
      continue;
    }
    const size_t colon = item.find(':');
    if (colon == std::string::npos) {
      LOG(LS_WARNING) << "Proxy address without port [" << item << "]";
      continue;
    }
    const std::string address = item.substr(0, colon);
    const char* port_text = item.c_str() + colon + 1;
    char* port_end = nullptr;
    const uint16_t port =
        static_cast<uint16_t>(strtol(port_text, &port_end, 0));
    if (*port_end != '\0') {
      LOG(LS_WARNING) << "Proxy address with invalid port [" << address << "]";
      continue;
    }

    ProxyType type = PROXY_UNKNOWN;
    std::string host = address;
    const size_t equals = address.find('=');
    if (equals != std::string::npos) {
      const std::string protocol = address.substr(0, equals);
      host = address.substr(equals + 1);
      if (EqualsIgnoreCase(protocol, "socks")) {
        type = PROXY_SOCKS5;
      } else if (EqualsIgnoreCase(protocol, "https")) {
        type = PROXY_HTTPS;
      } else {
        LOG(LS_WARNING) << "Proxy address with unknown protocol [" << protocol
                        << "]";
        type = PROXY_UNKNOWN;
      }
    }

    // Strictly greater: among items of equal kind the first one stays, as does an equal one
    // already in |proxy|.
    if (ProxyPriority(type) > ProxyPriority(proxy->type)) {
      proxy->type = type;
      proxy->address.SetIP(host);
      proxy->address.SetPort(port);
    }
  }
  return proxy->type != PROXY_NONE;
}

bool BypassListMatch(const Url& url, const std::string& list, char separator) {
  size_t start = 0;
  // The last item sets |start| to one past the size, which ends the loop: "a,b" is read from 0 and
  // 2, and 4 stops it.
  while (start <= list.size()) {
    size_t end = list.find(separator, start);
    if (end == std::string::npos)
      end = list.size();
    const std::string item = string_trim(list.substr(start, end - start));
    start = end + 1;
    // An empty item (a doubled or trailing separator) names no host.
    if (item.empty() || item.size() > kMaxBypassItem)
      continue;
    if (ProxyItemMatch(url, item))
      return true;
  }
  return false;
}

// Takes the lock that HomeFolder reads under, so lookups may be running on other threads; one that
// has already copied the folder goes on with the old one.
void SetProxyDetectHomeForTesting(const std::string& home) {
  std::lock_guard<std::mutex> hold(HomeLock());
  HomeOverride() = home;
}

}  // namespace rtc
