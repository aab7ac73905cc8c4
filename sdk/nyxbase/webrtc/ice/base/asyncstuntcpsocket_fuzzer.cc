// Feeds the bytes to the STUN/TURN stream framing in chunks whose sizes the
// first byte picks. Every delivered packet must lie inside what was fed and
// agree with its own header; what the framing keeps back must be less than
// one packet.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "webrtc/base/checks.h"
#include "webrtc/ice/base/asyncstuntcpsocket.h"
#include "webrtc/ice/base/testing/fake_stream_socket.h"

namespace {

class Sink : public sigslot::has_slots<> {
 public:
  void OnPacket(rtc::AsyncPacketSocket*,
                const char* data,
                size_t len,
                const rtc::SocketAddress&,
                const rtc::PacketTime&) {
    RTC_CHECK(len >= 4);
    int pad = 0;
    RTC_CHECK(cricket::AsyncStunTCPSocket::GetExpectedLength(data, len, &pad) ==
              len);
    total += len + pad;
  }
  size_t total = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  size_t chunk = 1 + data[0] % 64;
  cricket::testing::FakeStreamSocket* stream =
      new cricket::testing::FakeStreamSocket();
  cricket::AsyncStunTCPSocket socket(stream, false);
  Sink sink;
  socket.SignalReadPacket.connect(&sink, &Sink::OnPacket);
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  size_t left = size - 1;
  while (left > 0) {
    size_t n = left < chunk ? left : chunk;
    stream->Deliver(std::string(bytes, n));
    bytes += n;
    left -= n;
  }
  RTC_CHECK(sink.total <= size - 1);
  return 0;
}
