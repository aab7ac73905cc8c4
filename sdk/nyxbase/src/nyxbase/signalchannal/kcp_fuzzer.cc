// The input is a run of datagrams, each led by two bytes of length, fed to
// a control block whose conversation is taken from the first datagram (so
// that the fuzzer reaches past the conversation check). Between datagrams
// the clock moves and messages are taken out; nothing may crash and every
// message taken must fit the buffer.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "webrtc/base/checks.h"
#include "src/nyxbase/signalchannal/kcp.h"

namespace {
int Drop(const char* data, int len, rtcbase::KcpControlBlock*, void*) {
  RTC_CHECK(data && len > 0 && len <= 1400);
  return 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6)
    return 0;
  uint32_t conv;
  memcpy(&conv, data + 2, 4);
  rtcbase::KcpControlBlock* kcp = rtcbase::kcp_create(conv, nullptr);
  rtcbase::kcp_set_output(kcp, &Drop);
  rtcbase::kcp_set_window(kcp, 128, 128);
  rtcbase::kcp_set_nodelay(kcp, 0, 10, 0, 0);
  rtcbase::kcp_send(kcp, "probe", 5);
  std::vector<char> buf(1 << 16);
  uint32_t now = 1000;
  size_t pos = 0;
  while (size - pos >= 2) {
    const size_t len = data[pos] | (data[pos + 1] << 8);
    pos += 2;
    const size_t n = len < size - pos ? len : size - pos;
    const int r = rtcbase::kcp_input(
        kcp, reinterpret_cast<const char*>(data + pos), static_cast<int>(n));
    RTC_CHECK(r <= 0 && r >= -3);
    pos += n;
    now += 7;
    rtcbase::kcp_update(kcp, now);
    int got;
    while ((got = rtcbase::kcp_recv(kcp, buf.data(),
                                    static_cast<int>(buf.size()))) >= 0) {
      RTC_CHECK(static_cast<size_t>(got) <= buf.size());
    }
  }
  rtcbase::kcp_release(kcp);
  return 0;
}
