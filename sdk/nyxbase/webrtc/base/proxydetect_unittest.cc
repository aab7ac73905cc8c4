#include "webrtc/base/proxydetect.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/httpcommon.h"
#include "webrtc/base/pathutils.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtc {
namespace {

namespace fs = std::filesystem;

// --- Proxy lists -------------------------------------------------------------

struct ProxyListCase {
  const char* list;
  bool result;
  ProxyType type;
  const char* host;
  int port;
  const char* warning;  // A warning the list must log, or null.
};

class ParseProxyListTest : public testing::TestWithParam<ProxyListCase> {};

TEST_P(ParseProxyListTest, TakesTheHighestKind) {
  const ProxyListCase& c = GetParam();
  LogCapture capture(LS_VERBOSE);
  ProxyInfo proxy;
  EXPECT_EQ(c.result, ParseProxyList(c.list, &proxy));
  EXPECT_EQ(c.type, proxy.type);
  EXPECT_EQ(c.host, proxy.address.hostname());
  EXPECT_EQ(c.port, proxy.address.port());
  if (c.warning) {
    EXPECT_TRUE(capture.Contains(c.warning)) << capture.Text();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists,
    ParseProxyListTest,
    testing::Values(
        ProxyListCase{"http=10.0.0.1:8080;https=10.0.0.2:8443", true,
                      PROXY_HTTPS, "10.0.0.2", 8443,
                      "Proxy address with unknown protocol [http]"},
        ProxyListCase{"http=10.0.0.1:8080;https=10.0.0.2:8443 "
                      "socks=10.0.0.3:1080",
                      true, PROXY_SOCKS5, "10.0.0.3", 1080, nullptr},
        // The first of equal kinds stays; case does not matter.
        ProxyListCase{"\t;SOCKS=s1:1 ;; Socks=s2:2", true, PROXY_SOCKS5, "s1",
                      1, nullptr},
        ProxyListCase{"proxy.corp:3128", true, PROXY_UNKNOWN, "proxy.corp",
                      3128, nullptr},
        // Ports are read like C literals and kept as 16 bits.
        ProxyListCase{"h:0x1F90", true, PROXY_UNKNOWN, "h", 8080, nullptr},
        ProxyListCase{"h:010", true, PROXY_UNKNOWN, "h", 8, nullptr},
        ProxyListCase{"h:65616", true, PROXY_UNKNOWN, "h", 80, nullptr},
        // Malformed items are skipped.
        ProxyListCase{"https=h1:80a https=h2:81", true, PROXY_HTTPS, "h2", 81,
                      "Proxy address with invalid port [https=h1]"},
        ProxyListCase{"proxyonly", false, PROXY_NONE, "", 0,
                      "Proxy address without port [proxyonly]"},
        ProxyListCase{"a:1x;b", false, PROXY_NONE, "", 0, nullptr},
        ProxyListCase{"", false, PROXY_NONE, "", 0, nullptr}));

TEST(ParseProxyListLimitsTest, SkipsOverlongItemsAndKeepsAHigherProxy) {
  LogCapture capture(LS_VERBOSE);
  ProxyInfo proxy;
  const std::string item = std::string(1018, 'h') + ":12345";  // 1024 chars
  EXPECT_FALSE(ParseProxyList(item, &proxy));
  EXPECT_TRUE(capture.Contains("Proxy address too long [" + item + "]"));

  // A proxy of a higher kind already there is not replaced.
  proxy.type = PROXY_SOCKS5;
  proxy.address = SocketAddress("s", 1080);
  EXPECT_TRUE(ParseProxyList("https=h:443", &proxy));
  EXPECT_EQ(PROXY_SOCKS5, proxy.type);
  EXPECT_EQ("s", proxy.address.hostname());
}

// --- Bypass lists ------------------------------------------------------------

struct BypassCase {
  const char* url;
  const char* list;
  char separator;
  bool match;
};

class BypassListMatchTest : public testing::TestWithParam<BypassCase> {};

TEST_P(BypassListMatchTest, Matches) {
  const BypassCase& c = GetParam();
  EXPECT_EQ(c.match, BypassListMatch(Url(c.url), c.list, c.separator))
      << c.url << " against [" << c.list << "]";
}

const char kSuffixAndNet[] = "*.example.com, 10.0.0.0/8";

INSTANTIATE_TEST_SUITE_P(
    Items,
    BypassListMatchTest,
    testing::Values(
        // Wildcard and IPv4 network.
        BypassCase{"http://www.example.com/", kSuffixAndNet, ',', true},
        BypassCase{"http://A.B.Example.COM/", kSuffixAndNet, ',', true},
        BypassCase{"http://10.20.30.40/", kSuffixAndNet, ',', true},
        BypassCase{"http://11.0.0.1/", kSuffixAndNet, ',', false},
        BypassCase{"http://example.org/", kSuffixAndNet, ',', false},
        // A name that merely looks like the network is not inside it.
        BypassCase{"http://10.example.org/", kSuffixAndNet, ',', false},
        // A leading dot: longer names ending in it, not the bare name.
        BypassCase{"http://www.corp.net/", ".corp.net", ',', true},
        BypassCase{"http://corp.net/", ".corp.net", ',', false},
        BypassCase{"http://WWW.CORP.NET/", ".corp.net", ',', true},
        BypassCase{"http://xcorp.net/", ".corp.net", ',', false},
        // A plain name matches exactly, ignoring case.
        BypassCase{"http://LocalHost:8080/", "localhost, 127.0.0.1", ',', true},
        BypassCase{"http://127.0.0.1/", "localhost, 127.0.0.1", ',', true},
        BypassCase{"http://127.0.0.2/", "localhost, 127.0.0.1", ',', false},
        BypassCase{"http://sub.localhost/", "localhost", ',', false},
        // A port restricts the item.
        BypassCase{"http://intranet:8080/", "intranet:8080", ',', true},
        BypassCase{"http://intranet/", "intranet:8080", ',', false},
        BypassCase{"https://10.1.1.1/", "10.0.0.0/8:443", ';', true},
        BypassCase{"http://10.1.1.1/", "10.0.0.0/8:443", ';', false},
        // Prefix lengths: absent is /32, above 32 is /32, negative is /0.
        BypassCase{"http://192.168.1.5/", "192.168.1.5", ' ', true},
        BypassCase{"http://192.168.1.6/", "192.168.1.5", ' ', false},
        BypassCase{"http://192.168.1.6/", "192.168.1.5/40", ' ', false},
        BypassCase{"http://8.8.8.8/", "1.2.3.4/-1", ' ', true},
        BypassCase{"http://8.8.8.8/", "0.0.0.0/0", ' ', true},
        BypassCase{"http://192.168.1.200/", "192.168.1.128/25", ' ', true},
        BypassCase{"http://192.168.1.100/", "192.168.1.128/25", ' ', false},
        // Separators and white space around items.
        BypassCase{"http://b.test/", "a.test;  b.test ;c.test", ';', true},
        BypassCase{"http://b.test/", "a.test;b.test", ',', false},
        BypassCase{"http://any.where/", "*", ',', true},
        BypassCase{"http://h/", ",,", ',', false},
        // "<local>" has no meaning of its own here: only a literal name.
        BypassCase{"http://intranet/", "<local>", ';', false}));

TEST(BypassListLimitsTest, SkipsItemsLongerThan255) {
  const std::string host255 = std::string(251, 'h') + ".com";
  const std::string host256 = std::string(252, 'h') + ".com";
  EXPECT_TRUE(BypassListMatch(Url("http://" + host255 + "/"), host255, ','));
  EXPECT_FALSE(BypassListMatch(Url("http://" + host256 + "/"), host256, ','));
}

TEST(BypassListLimitsTest, QuestionMarkMatchesOneCharacter) {
  EXPECT_TRUE(BypassListMatch(Url("http://host1.lan/"), "host?.lan", ','));
  EXPECT_FALSE(BypassListMatch(Url("http://host12.lan/"), "host?.lan", ','));
}

// --- Browser kind
// -------------------------------------------------------------

TEST(BrowserKindTest, ComesFromTheAgentText) {
  EXPECT_EQ(BROWSER_OTHER, GetBrowserKind(nullptr));
  EXPECT_EQ(BROWSER_UNKNOWN, GetBrowserKind(""));
  EXPECT_EQ(BROWSER_FIREFOX,
            GetBrowserKind("Mozilla/5.0 (X11; Linux) Gecko Firefox/115.0"));
  EXPECT_EQ(BROWSER_IE, GetBrowserKind("Mozilla/4.0 (compatible; MSIE 8.0)"));
  EXPECT_EQ(BROWSER_FIREFOX, GetBrowserKind("MSIE Firefox"));
  EXPECT_EQ(BROWSER_OTHER, GetBrowserKind("firefox"));
  EXPECT_EQ(BROWSER_OTHER, GetBrowserKind("Corvala/1.0"));
}

TEST(PrefMapTest, GetGivesTheValueOrACopyOfTheDefault) {
  PrefMap prefs;
  prefs.Add("http", "a");
  prefs.Add("http", "b");
  EXPECT_TRUE(prefs.IsSet("http"));
  EXPECT_FALSE(prefs.IsSet("ssl"));
  EXPECT_EQ("b", prefs.Get("http", "x"));
  std::string def = "default";
  const std::string& got = prefs.Get("ssl", def);
  def = "changed";
  EXPECT_EQ("default", got);
}

// --- Files and environment
// ------------------------------------------------------

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
 public:
  ~ScopedEnvironment() {
    for (const auto& saved : saved_) {
      if (saved.second.first)
        setenv(saved.first.c_str(), saved.second.second.c_str(), 1);
      else
        unsetenv(saved.first.c_str());
    }
  }

  // |value| null unsets.
  void Set(const std::string& name, const char* value) {
    if (saved_.find(name) == saved_.end()) {
      const char* old = getenv(name.c_str());
      saved_[name] = {old != nullptr, old ? old : ""};
    }
    if (value)
      setenv(name.c_str(), value, 1);
    else
      unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::pair<bool, std::string>> saved_;
};

const char* const kProxyVariables[] = {
    "http_proxy", "HTTP_PROXY", "https_proxy",    "HTTPS_PROXY",
    "no_proxy",   "NO_PROXY",   "XDG_CONFIG_HOME"};

// A home folder of the test's own, with a clean proxy environment.
class ProxySettingsTest : public testing::Test {
 protected:
  ProxySettingsTest() {
    for (const char* name : kProxyVariables)
      env_.Set(name, nullptr);
    char pattern[] = "/tmp/proxydetect_home_XXXXXX";
    home_ = mkdtemp(pattern);
    SetProxyDetectHomeForTesting(home_);
  }
  ~ProxySettingsTest() override {
    SetProxyDetectHomeForTesting("");
    fs::remove_all(home_);
  }

  void WriteFile(const std::string& relative, const std::string& text) {
    const fs::path path = fs::path(home_) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }

  std::string FirefoxFolder() const { return home_ + "/.mozilla/firefox/"; }

  // One relative profile "p.default", marked default, with |prefs|.
  void WriteFirefoxProfile(const std::string& prefs) {
    WriteFile(".mozilla/firefox/profiles.ini",
              "[General]\nStartWithLastProfile=1\n\n"
              "[Profile0]\nName=default\nIsRelative=1\nPath=p.default\n"
              "Default=1\n");
    WriteFile(".mozilla/firefox/p.default/prefs.js", prefs);
  }

  void SetDefaultBrowser(const std::string& handler) {
    WriteFile(".config/mimeapps.list",
              "[Added Associations]\nx-scheme-handler/http=firefox.desktop;\n"
              "\n[Default Applications]\ntext/html=other.desktop\n"
              "x-scheme-handler/http=" +
                  handler + "\n");
  }

  ScopedEnvironment env_;
  std::string home_;
};

struct ProfilesCase {
  const char* name;
  const char* ini;
  const char* profile;  // Relative to the Firefox folder unless absolute;
                        // null: none found.
};

class FirefoxProfileTest : public ProxySettingsTest,
                           public testing::WithParamInterface<ProfilesCase> {};

TEST_P(FirefoxProfileTest, FindsTheDefaultProfile) {
  const ProfilesCase& c = GetParam();
  WriteFile(".mozilla/firefox/profiles.ini", c.ini);
  Pathname profile;
  if (!c.profile) {
    EXPECT_FALSE(GetDefaultFirefoxProfile(&profile));
    return;
  }
  ASSERT_TRUE(GetDefaultFirefoxProfile(&profile));
  const std::string expected =
      c.profile[0] == '/' ? c.profile : FirefoxFolder() + c.profile;
  EXPECT_EQ(expected, profile.folder());
}

INSTANTIATE_TEST_SUITE_P(
    Files,
    FirefoxProfileTest,
    testing::Values(
        ProfilesCase{"DefaultEndsTheSearch",
                     "[Profile0]\nPath=first\nDefault=1\n"
                     "[Profile1]\nPath=second\n",
                     "first/"},
        ProfilesCase{"WithoutDefaultTheLastWins",
                     "[Profile0]\nPath=first\n\n[Profile1]\nPath=second\n",
                     "second/"},
        ProfilesCase{"DefaultZeroDoesNotStop",
                     "[Profile0]\nPath=first\nDefault=0\n"
                     "[Profile1]\nPath=Profiles/second\n",
                     "Profiles/second/"},
        ProfilesCase{"DefaultBeforeAnyPathDoesNotStop",
                     "[Install1]\nDefault=x\n[Profile0]\nPath=only\n", "only/"},
        ProfilesCase{"AbsolutePath",
                     "[Profile0]\nIsRelative=0\nPath=/opt/ff/prof\nDefault=1\n",
                     "/opt/ff/prof/"},
        ProfilesCase{"SectionWithoutPathClearsTheCandidate",
                     "[Profile0]\nPath=first\n[General]\nVersion=2\n", nullptr},
        ProfilesCase{"Empty", "", nullptr}),
    [](const testing::TestParamInfo<ProfilesCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(ProxySettingsTest, NoProfilesFileMeansNoFirefoxSettings) {
  Pathname profile;
  EXPECT_FALSE(GetDefaultFirefoxProfile(&profile));
  ProxyInfo proxy;
  EXPECT_FALSE(ReadFirefoxProxySettings("http://example.com/", &proxy));
}

TEST_F(ProxySettingsTest, ReadsPrefixedUserPrefs) {
  WriteFile("prefs.js",
            "# Mozilla User Preferences\n"
            "/* comment start\n"
            " * comment body */\n"
            "\n"
            "user_pref(\"network.proxy.http\", \"proxy.corp\");\n"
            "user_pref(\"network.proxy.http_port\", 3128);\n"
            "user_pref(\"network.proxy.share_proxy_settings\", true);\n"
            "user_pref(\"network.proxy.ssl\", \"\");\n"
            "user_pref(\"network.proxy.x\", \"a\");\n"
            "user_pref(\"network.proxy.x\", \"b\");\n"
            "user_pref(\"browser.startup.page\", 3);\n"
            "user_pref(\"network.proxy.q\", \"\"\");\n"
            "pref(\"network.proxy.type\", 1);\n"
            "user_pref(\"network.proxy.long\", \"" +
                std::string(1000, 'v') + "\");\n");
  LogCapture capture(LS_VERBOSE);
  PrefMap prefs;
  Pathname file(home_ + "/prefs.js");
  ASSERT_TRUE(ReadFirefoxPrefs(file, "network.proxy.", &prefs));

  EXPECT_EQ("proxy.corp", prefs.Get("http", ""));
  EXPECT_EQ("3128", prefs.Get("http_port", ""));
  EXPECT_EQ("true", prefs.Get("share_proxy_settings", ""));
  EXPECT_FALSE(prefs.IsSet("ssl"));  // empty after dropping the quotes
  EXPECT_EQ("b", prefs.Get("x", ""));
  EXPECT_FALSE(prefs.IsSet("browser.startup.page"));
  EXPECT_FALSE(prefs.IsSet("startup.page"));
  EXPECT_EQ("\"", prefs.Get("q", ""));
  EXPECT_FALSE(prefs.IsSet("type"));
  EXPECT_FALSE(prefs.IsSet("long"));  // the line is over 1024 characters

  EXPECT_TRUE(capture.Contains(
      "rtc::ReadFirefoxPrefs: Unparsed pref [pref(\"network.proxy.type\", "
      "1);]"));
  EXPECT_EQ(1u, capture.Count("Unparsed pref"));
}

TEST_F(ProxySettingsTest, MissingPrefsFileIsLogged) {
  LogCapture capture(LS_VERBOSE);
  PrefMap prefs;
  EXPECT_FALSE(
      ReadFirefoxPrefs(Pathname(home_ + "/none.js"), "network.proxy.", &prefs));
  EXPECT_TRUE(capture.Contains("Failed to open file: " + home_ + "/none.js"));
}

struct FirefoxCase {
  const char* name;
  const char* prefs;
  const char* url;
  ProxyType type;
  const char* host;
  int port;
  bool autodetect;
  const char* autoconfig_url;
  const char* bypass_list;
};

class FirefoxSettingsTest : public ProxySettingsTest,
                            public testing::WithParamInterface<FirefoxCase> {};

TEST_P(FirefoxSettingsTest, FillsTheProxyFromThePreferences) {
  const FirefoxCase& c = GetParam();
  WriteFirefoxProfile(c.prefs);
  ProxyInfo proxy;
  ASSERT_TRUE(ReadFirefoxProxySettings(c.url, &proxy));
  EXPECT_EQ(c.type, proxy.type);
  EXPECT_EQ(c.host, proxy.address.hostname());
  EXPECT_EQ(c.port, proxy.address.port());
  EXPECT_EQ(c.autodetect, proxy.autodetect);
  EXPECT_EQ(c.autoconfig_url, proxy.autoconfig_url);
  EXPECT_EQ(c.bypass_list, proxy.bypass_list);
}

#define PREF(name, value) "user_pref(\"network.proxy." name "\", " value ");\n"
#define ALL_PROXIES                                 \
  PREF("http", "\"h.corp\"")                        \
  PREF("http_port", "3128")                         \
  PREF("ssl", "\"s.corp\"") PREF("ssl_port", "443") \
      PREF("socks", "\"k.corp\"") PREF("socks_port", "1080")

INSTANTIATE_TEST_SUITE_P(
    Prefs,
    FirefoxSettingsTest,
    testing::Values(
        FirefoxCase{"SharedSettingsAreUnknownOnTheHttpProxy",
                    PREF("type", "1") PREF("share_proxy_settings", "true")
                        PREF("http", "\"10.1.1.1\"") PREF("http_port", "8080")
                            PREF("socks", "\"k\"") PREF("socks_port", "1"),
                    "https://meet.example.com/", PROXY_UNKNOWN, "10.1.1.1",
                    8080, false, "", "localhost, 127.0.0.1"},
        FirefoxCase{"SocksBeforeSslBeforeHttp", PREF("type", "1") ALL_PROXIES,
                    "https://meet.example.com/", PROXY_SOCKS5, "k.corp", 1080,
                    false, "", "localhost, 127.0.0.1"},
        FirefoxCase{"SslProxy",
                    PREF("type", "1") PREF("ssl", "\"s\"")
                        PREF("ssl_port", "443") PREF("http", "\"h\"")
                            PREF("http_port", "80"),
                    "https://meet.example.com/", PROXY_HTTPS, "s", 443, false,
                    "", "localhost, 127.0.0.1"},
        FirefoxCase{"HttpProxy",
                    PREF("type", "1") PREF("http", "\"h\"")
                        PREF("http_port", "80"),
                    "https://meet.example.com/", PROXY_HTTPS, "h", 80, false,
                    "", "localhost, 127.0.0.1"},
        FirefoxCase{"ManualWithoutHostLeavesNoProxy", PREF("type", "1"),
                    "https://meet.example.com/", PROXY_NONE, "", 0, false, "",
                    "localhost, 127.0.0.1"},
        FirefoxCase{"BypassedUrlKeepsNoProxy",
                    PREF("type", "1") PREF("http", "\"h\"")
                        PREF("http_port", "80")
                            PREF("no_proxies_on", "\".corp, localhost\""),
                    "http://wiki.corp/", PROXY_NONE, "", 0, false, "",
                    ".corp, localhost"},
        FirefoxCase{"DefaultBypassCoversLocalhost",
                    PREF("type", "1") PREF("http", "\"h\"")
                        PREF("http_port", "80"),
                    "http://localhost:8080/", PROXY_NONE, "", 0, false, "",
                    "localhost, 127.0.0.1"},
        FirefoxCase{"PacScript",
                    PREF("type", "2")
                        PREF("autoconfig_url", "\"http://wpad/proxy.pac\""),
                    "https://meet.example.com/", PROXY_NONE, "", 0, false,
                    "http://wpad/proxy.pac", "localhost, 127.0.0.1"},
        FirefoxCase{"AutoDetectOnly",
                    PREF("type", "4") PREF("http", "\"h\"")
                        PREF("http_port", "80"),
                    "https://meet.example.com/", PROXY_NONE, "", 0, true, "",
                    "localhost, 127.0.0.1"},
        FirefoxCase{"SystemSettingsMeanNoProxy",
                    PREF("type", "5") PREF("http", "\"h\"")
                        PREF("http_port", "80"),
                    "https://meet.example.com/", PROXY_NONE, "", 0, false, "",
                    "localhost, 127.0.0.1"}),
    [](const testing::TestParamInfo<FirefoxCase>& info) {
      return std::string(info.param.name);
    });

struct EnvironmentCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> variables;
  const char* url;
  ProxyType type;
  const char* host;
  int port;
  const char* bypass_list;
};

class EnvironmentSettingsTest
    : public ProxySettingsTest,
      public testing::WithParamInterface<EnvironmentCase> {};

TEST_P(EnvironmentSettingsTest, FillsTheProxyFromTheEnvironment) {
  const EnvironmentCase& c = GetParam();
  for (const auto& variable : c.variables)
    env_.Set(variable.first, variable.second);
  LogCapture capture(LS_SENSITIVE);
  ProxyInfo proxy;
  EXPECT_TRUE(ReadEnvironmentProxySettings(c.url, &proxy));
  EXPECT_EQ(c.type, proxy.type);
  EXPECT_EQ(c.host, proxy.address.hostname());
  EXPECT_EQ(c.port, proxy.address.port());
  EXPECT_EQ(c.bypass_list, proxy.bypass_list);
  EXPECT_FALSE(capture.Contains("s3cret")) << capture.Text();
}

const char kMeet[] = "https://meet.example.com/";

INSTANTIATE_TEST_SUITE_P(
    Variables,
    EnvironmentSettingsTest,
    testing::Values(
        EnvironmentCase{"NothingSetIsDirect", {}, kMeet, PROXY_NONE, "", 0, ""},
        EnvironmentCase{"HttpProxyIsOfUnknownKind",
                        {{"http_proxy", "http://10.0.0.1:3128/"}},
                        kMeet,
                        PROXY_UNKNOWN,
                        "10.0.0.1",
                        3128,
                        ""},
        EnvironmentCase{"HttpsProxyWins",
                        {{"http_proxy", "http://10.0.0.1:3128"},
                         {"https_proxy", "http://10.0.0.2:3129"}},
                        kMeet,
                        PROXY_HTTPS,
                        "10.0.0.2",
                        3129,
                        ""},
        EnvironmentCase{"SocksUrl",
                        {{"https_proxy", "socks5h://10.0.0.3:1080"}},
                        kMeet,
                        PROXY_SOCKS5,
                        "10.0.0.3",
                        1080,
                        ""},
        EnvironmentCase{"BareHostAndPort",
                        {{"HTTPS_PROXY", "proxy.corp:8443"}},
                        kMeet,
                        PROXY_HTTPS,
                        "proxy.corp",
                        8443,
                        ""},
        EnvironmentCase{"LowerCaseBeatsUpperCase",
                        {{"https_proxy", "http://lower:1"},
                         {"HTTPS_PROXY", "http://upper:2"}},
                        kMeet,
                        PROXY_HTTPS,
                        "lower",
                        1,
                        ""},
        EnvironmentCase{
            "EmptyLowerCaseFallsBackToUpperCase",
            {{"https_proxy", ""}, {"HTTPS_PROXY", "http://upper:2"}},
            kMeet,
            PROXY_HTTPS,
            "upper",
            2,
            ""},
        EnvironmentCase{"CredentialsAreDropped",
                        {{"https_proxy", "http://bob:s3cret@10.0.0.2:3129/"}},
                        kMeet,
                        PROXY_HTTPS,
                        "10.0.0.2",
                        3129,
                        ""},
        EnvironmentCase{"CredentialsNeverReachTheBadPortWarning",
                        {{"https_proxy", "http://bob:s3cret@10.0.0.2:31x9"},
                         {"http_proxy", "http://bob:s3cret;x@proxy"}},
                        kMeet,
                        PROXY_NONE,
                        "",
                        0,
                        ""},
        EnvironmentCase{"NoProxyBypasses",
                        {{"https_proxy", "http://10.0.0.2:3129"},
                         {"no_proxy", "localhost,.example.com"}},
                        kMeet,
                        PROXY_NONE,
                        "",
                        0,
                        "localhost,.example.com"},
        EnvironmentCase{"NoProxyOtherHost",
                        {{"https_proxy", "http://10.0.0.2:3129"},
                         {"NO_PROXY", "localhost, 10.0.0.0/8"}},
                        kMeet,
                        PROXY_HTTPS,
                        "10.0.0.2",
                        3129,
                        "localhost, 10.0.0.0/8"}),
    [](const testing::TestParamInfo<EnvironmentCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(ProxySettingsTest, DefaultBrowserComesFromMimeApps) {
  EXPECT_FALSE(IsFirefoxDefaultBrowser());  // no file

  SetDefaultBrowser("firefox-esr.desktop;chromium.desktop;");
  EXPECT_TRUE(IsFirefoxDefaultBrowser());
  SetDefaultBrowser("org.mozilla.FIREFOX.desktop");
  EXPECT_TRUE(IsFirefoxDefaultBrowser());
  // Only the first handler of the defaults section counts.
  SetDefaultBrowser("chromium.desktop;firefox.desktop;");
  EXPECT_FALSE(IsFirefoxDefaultBrowser());

  // $XDG_CONFIG_HOME takes the place of ~/.config.
  WriteFile("xdg/mimeapps.list",
            "[Default Applications]\nx-scheme-handler/http=firefox.desktop\n");
  env_.Set("XDG_CONFIG_HOME", (home_ + "/xdg").c_str());
  EXPECT_TRUE(IsFirefoxDefaultBrowser());
}

TEST_F(ProxySettingsTest, AgentChoosesTheSource) {
  WriteFirefoxProfile(PREF("type", "1") PREF("socks", "\"ff.proxy\"")
                          PREF("socks_port", "1080"));
  env_.Set("https_proxy", "http://env.proxy:3128");

  struct {
    const char* agent;
    const char* mimeapps;  // default http handler, or null for no file
    const char* host;
  } cases[] = {
      {"Mozilla/5.0 Firefox/115.0", nullptr, "ff.proxy"},
      {"Mozilla/4.0 (compatible; MSIE 8.0)", "firefox.desktop", "env.proxy"},
      {nullptr, "firefox.desktop", "env.proxy"},
      {"", "firefox.desktop", "ff.proxy"},
      {"", "chromium.desktop", "env.proxy"},
      {"", nullptr, "env.proxy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.agent ? c.agent : "(null)") + " / " +
                 (c.mimeapps ? c.mimeapps : "(none)"));
    fs::remove(fs::path(home_) / ".config/mimeapps.list");
    if (c.mimeapps)
      SetDefaultBrowser(c.mimeapps);
    ProxyInfo proxy;
    EXPECT_TRUE(GetProxySettingsForUrl(c.agent, kMeet, &proxy, true));
    EXPECT_EQ(c.host, proxy.address.hostname());
  }
}

TEST_F(ProxySettingsTest, AutomaticConfigurationIsNotAvailable) {
  const char kFirefox[] = "Firefox";
  for (const char* prefs :
       {PREF("type", "4"),
        PREF("type", "2") PREF("autoconfig_url", "\"http://wpad/p.pac\"")}) {
    SCOPED_TRACE(prefs);
    WriteFirefoxProfile(prefs);
    ProxyInfo proxy;
    proxy.type = PROXY_UNKNOWN;
    // A short operation reports what the settings ask for.
    EXPECT_TRUE(GetProxySettingsForUrl(kFirefox, kMeet, &proxy, false));
    EXPECT_TRUE(proxy.autodetect || !proxy.autoconfig_url.empty());
    // A long one would evaluate it, which cannot be done here.
    EXPECT_FALSE(GetProxySettingsForUrl(kFirefox, kMeet, &proxy, true));
    EXPECT_EQ(PROXY_NONE, proxy.type);
  }
}

}  // namespace
}  // namespace rtc
