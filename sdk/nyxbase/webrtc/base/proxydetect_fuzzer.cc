// A Firefox preference file (prefs.js) as found in a user's profile, read for
// its network.proxy settings; the same text also goes through the proxy-list
// and bypass-list readers, which take values from those settings. Nothing
// may fail a check; every setting read has a name and a value.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "webrtc/base/checks.h"
#include "webrtc/base/httpcommon.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/pathutils.h"
#include "webrtc/base/proxydetect.h"
#include "webrtc/base/proxyinfo.h"

namespace {

std::string& PrefsPath() {
  static std::string path;
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  char name[] = "/tmp/nyx_prefs_fuzz_XXXXXX";
  const int fd = mkstemp(name);
  RTC_CHECK_GE(fd, 0);
  close(fd);
  PrefsPath() = name;
  atexit([] { unlink(PrefsPath().c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (PrefsPath().empty())
    LLVMFuzzerInitialize(nullptr, nullptr);
  FILE* f = fopen(PrefsPath().c_str(), "wb");
  RTC_CHECK(f);
  RTC_CHECK_EQ(size, fwrite(data, 1, size, f));
  fclose(f);

  rtc::PrefMap settings;
  RTC_CHECK(rtc::ReadFirefoxPrefs(rtc::Pathname(PrefsPath()), "network.proxy.",
                                  &settings));

  const std::string text(reinterpret_cast<const char*>(data), size);
  rtc::ProxyInfo proxy;
  rtc::ParseProxyList(text, &proxy);
  rtc::BypassListMatch(rtc::Url("http://host.example.com:8080/"), text, ',');
  rtc::BypassListMatch(rtc::Url("http://10.1.2.3/"), text, ';');
  return 0;
}
