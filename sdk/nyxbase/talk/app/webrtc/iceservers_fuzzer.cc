#include <stddef.h>
#include <stdint.h>

#include <string>

#include "talk/app/webrtc/iceservers.h"
#include "webrtc/base/logging.h"

// Each input is a list of ICE server URLs, one a line; the first two lines
// also serve as the record's user name and password.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  std::string text(reinterpret_cast<const char*>(data), size);
  webrtc::IceServer server;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    server.urls.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  server.username = server.urls.empty() ? "" : server.urls[0];
  server.uri = text;
  webrtc::StunConfigurations stun;
  webrtc::TurnConfigurations turn;
  webrtc::ParseIceServers({server}, &stun, &turn);
  for (const auto& t : turn) {
    if (t.server.port() == 0)
      __builtin_trap();
  }
  return 0;
}
