// What a SOCKS5 or an HTTPS proxy answers, cut into reads: the first byte
// picks the proxy kind, whether credentials are offered, the destination
// port (80 sends plain HTTP through an HTTPS proxy) and the read size; the
// rest is the proxy's bytes. A hang-up and a reconnect are answered by the
// rest of the bytes too. The adapter must end connected or closed without a
// failed check, and hand on only what follows the proxy's answer.

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <memory>
#include <string>

#include "webrtc/base/checks.h"
#include "webrtc/base/cryptstring.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/socketadapters.h"
#include "webrtc/base/testing/scripted_socket.h"

namespace {

class Sink : public sigslot::has_slots<> {
 public:
  explicit Sink(rtc::AsyncSocket* socket) {
    socket->SignalConnectEvent.connect(this, &Sink::OnConnect);
    socket->SignalReadEvent.connect(this, &Sink::OnRead);
    socket->SignalCloseEvent.connect(this, &Sink::OnClose);
  }
  void OnConnect(rtc::AsyncSocket*) { ++connects; }
  void OnRead(rtc::AsyncSocket* s) {
    char buf[512];
    int n;
    while ((n = s->Recv(buf, sizeof(buf))) > 0)
      received += static_cast<size_t>(n);
  }
  void OnClose(rtc::AsyncSocket*, int) { ++closes; }
  int connects = 0;
  int closes = 0;
  size_t received = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  // The notice about a proxy asking for an unknown scheme goes nowhere.
  rtc::AsyncHttpsProxySocket::SetIncompatibleProxyHandler(
      [](const std::string&, const std::string&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const bool socks = data[0] & 1;
  const bool credentials = data[0] & 2;
  const int port = (data[0] & 4) ? 80 : 443;
  const size_t chunk = 1 + (data[0] >> 3) * 4;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  static const char kSecret[] = "pw";
  const rtc::CryptString password(
      rtc::MemoryCryptStringImpl(kSecret, sizeof(kSecret) - 1));
  const std::string user = credentials ? "user" : "";
  const rtc::SocketAddress proxy("10.0.0.9", 1080);
  rtc::ScriptedSocket* raw = new rtc::ScriptedSocket;
  std::unique_ptr<rtc::AsyncSocket> adapter;
  if (socks) {
    adapter.reset(new rtc::AsyncSocksProxySocket(raw, proxy, user, password));
  } else {
    auto* https = new rtc::AsyncHttpsProxySocket(raw, "fuzz", proxy, user,
                                                 password);
    https->SetForceConnect(port != 80);
    adapter.reset(https);
  }
  Sink sink(adapter.get());
  adapter->Connect(rtc::SocketAddress("example.com", port));
  raw->CompleteConnect();
  for (size_t pos = 0; pos < bytes.size(); pos += chunk) {
    if (raw->state == rtc::Socket::CS_CLOSED)
      break;
    if (raw->state == rtc::Socket::CS_CONNECTING)
      raw->CompleteConnect();
    raw->Deliver(bytes.substr(pos, chunk));
  }
  RTC_CHECK_LE(sink.connects, 1);
  RTC_CHECK_LE(sink.received, bytes.size());
  if (sink.connects == 0)
    RTC_CHECK_EQ(0u, sink.received);
  return 0;
}
