#pragma once

#include <map>
#include <string>

#include "webrtc/base/proxyinfo.h"

namespace rtc {

class Pathname;
class Url;

// Whose proxy settings to read, from the caller's user-agent text.
enum BrowserKind {
  BROWSER_FIREFOX = 0,
  BROWSER_IE = 1,
  BROWSER_OTHER = 2,
  BROWSER_UNKNOWN = 3,
};

// Preference values by name. Get hands out a reference, so an absent name's
// default is copied into a spare text owned by the map.
class PrefMap {
 public:
  void Add(const std::string& name, const std::string& value) {
    map_[name] = value;
  }
  const std::string& Get(const std::string& name, const std::string& def) {
    std::map<std::string, std::string>::const_iterator it = map_.find(name);
    if (it != map_.end())
      return it->second;
    spare_ = def;
    return spare_;
  }
  bool IsSet(const std::string& name) const {
    return map_.find(name) != map_.end();
  }

 private:
  std::map<std::string, std::string> map_;
  std::string spare_;
};

// The proxy the user's browser or system would use for |url|, read on the
// calling thread. |agent| (may be null) chooses the source: Firefox's
// preferences for a Firefox agent, or for an empty agent when Firefox is the
// default browser; otherwise the proxy environment variables. With
// |long_operation|, settings that ask for WPAD or a PAC script are
// evaluated; that is not available on this platform, so such settings end
// in false with no proxy.
bool GetProxySettingsForUrl(const char* agent,
                            const char* url,
                            ProxyInfo* proxy,
                            bool long_operation);

// Null: BROWSER_OTHER; "Firefox" inside: BROWSER_FIREFOX; else "MSIE"
// inside: BROWSER_IE; else non-empty: BROWSER_OTHER; empty:
// BROWSER_UNKNOWN.
BrowserKind GetBrowserKind(const char* agent);

// Whether the desktop's default handler of http links is Firefox: the first
// "x-scheme-handler/http" entry of the "[Default Applications]" section of
// the user's mimeapps.list ($XDG_CONFIG_HOME, else ~/.config) names it.
bool IsFirefoxDefaultBrowser();

// Firefox's manual proxy, PAC script URL or auto-detection flag from the
// "network.proxy." preferences of the default profile. False when there is
// no profile or no preference file.
bool ReadFirefoxProxySettings(const char* url, ProxyInfo* proxy);

// The system's proxy settings, which here are the environment: http_proxy,
// https_proxy and no_proxy, each also in upper case (the lower-case one
// wins). Proxy values are URLs ("http://host:port/", "socks5://host:port")
// or "host:port"; credentials in them are not used and never logged. Always
// true: an environment without proxy variables means a direct connection.
bool ReadEnvironmentProxySettings(const char* url, ProxyInfo* proxy);

// WPAD and PAC evaluation. There is no such service on this platform:
// always false.
bool AutoDetectWithWinHttp(const char* agent,
                           const char* url,
                           ProxyInfo* proxy);

// The default profile folder of Firefox, from profiles.ini in
// ~/.mozilla/firefox: the section marked "Default=1", else the last one.
bool GetDefaultFirefoxProfile(Pathname* profile_path);

// Reads the user_pref lines of a Firefox preference file whose names start
// with |prefix| into |settings|, keyed without the prefix; string values
// lose their quotes, empty values are dropped. False when the file cannot
// be opened.
bool ReadFirefoxPrefs(const Pathname& filename,
                      const char* prefix,
                      PrefMap* settings);

// Reads a proxy list ("host:port", "socks=host:port", "https=host:port" ...,
// separated by spaces, ';' or tabs) into |proxy|, which takes the item of
// the highest kind (socks5, then https, then unknown) unless it already
// holds a higher one. Malformed items are logged and skipped. True when
// |proxy| has a proxy afterwards.
bool ParseProxyList(const std::string& list, ProxyInfo* proxy);

// Whether an item of |list| (separated by |separator|) names the host of
// |url|: a ".suffix", a wildcard pattern, or an IPv4 address with an
// optional "/prefix"; a ":port" ending restricts the item to that port.
bool BypassListMatch(const Url& url, const std::string& list, char separator);

// The home folder under which the Firefox profiles and the desktop's
// default applications are looked up: by default $HOME, else the password
// database's entry. Tests point it at a folder of their own; an empty text
// restores the default.
void SetProxyDetectHomeForTesting(const std::string& home);

}  // namespace rtc
