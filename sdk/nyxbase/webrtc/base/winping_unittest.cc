/*
 * Checks WinPing from the outside: how it classifies outcomes, what each request carries, how its
 * buffers grow and which handles it closes. Most tests run against a scripted echo service that
 * the fixture installs before the test body builds a WinPing, because the service is picked up by
 * new objects. A test sets the script's public fields, pings, then reads back the recorded calls
 * and closed handles. The last test uses the system's own service over loopback instead.
 */
#include "webrtc/base/winping.h"

#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/socket.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/ping_namespace.h"

namespace rtc {
namespace {

// A text that does not parse is reported but does not stop the test, since gtest's ASSERT macros
// cannot be used in a function that returns a value.
IPAddress IP(const std::string& text) {
  IPAddress ip;
  EXPECT_TRUE(IPFromString(text, &ip)) << text;
  return ip;
}

// An echo service that answers from a script and records what it was asked.
class ScriptedIcmp : public IcmpEchoApi {
 public:
  struct Call {
    Handle handle;
    IPAddress dest;
    // A copy of the payload, so a recorded call stays intact when a later ping reuses or replaces
    // the request buffer.
    std::string data;
    Options options;
    uint32_t reply_size;
  };

  // Setting v4_handle or v6_handle to kInvalidHandle scripts a failed open for that family; the
  // error is written only then.
  Handle CreateHandle(int family, int* error) override {
    Handle h = family == kAfInet6 ? v6_handle : v4_handle;
    if (h == kInvalidHandle)
      *error = kWsaEAccess;
    return h;
  }
  // The handle is recorded even when fail_close makes the close report failure.
  bool CloseHandle(Handle handle, int* error) override {
    closed.push_back(handle);
    *error = kEInvalid;
    return !fail_close;
  }
  uint32_t SendEcho(Handle handle,
                    const IPAddress& dest,
                    const void* data,
                    uint32_t data_size,
                    const Options& options,
                    void*,
                    uint32_t reply_size,
                    uint32_t,
                    int* error) override {
    // Recorded before the scripted error is considered, so failed echoes count as calls too.
    // Nothing is written to the reply buffer; the return value alone signals success.
    calls.push_back({handle, dest,
                     std::string(static_cast<const char*>(data), data_size),
                     options, reply_size});
    if (next_error != 0) {
      *error = next_error;
      return 0;
    }
    return 1;
  }
  bool HasIPv6() override { return has_ipv6; }

  Handle v4_handle = 3;
  Handle v6_handle = 4;
  bool has_ipv6 = true;
  bool fail_close = false;
  // 0 means success. The value stays in force for every later echo until a test changes it.
  int next_error = 0;
  std::vector<Call> calls;
  std::vector<Handle> closed;
};

class WinPingTest : public ::testing::Test {
 protected:
  WinPingTest() { previous_ = SetIcmpEchoApiForTesting(&icmp_); }
  // Runs before icmp_ is destroyed, so the installed pointer never outlives the script.
  ~WinPingTest() override { SetIcmpEchoApiForTesting(previous_); }

  ScriptedIcmp icmp_;
  IcmpEchoApi* previous_;
};

TEST_F(WinPingTest, OutcomesTable) {
  const struct {
    int error;
    WinPing::PingResult result;
    bool logged;
  } kCases[] = {
      {0, WinPing::PING_SUCCESS, false},
      {IcmpEchoApi::kPacketTooBig, WinPing::PING_TOO_LARGE, false},
      {IcmpEchoApi::kRequestTimedOut, WinPing::PING_TIMEOUT, false},
      {kWsaEHostUnreach, WinPing::PING_FAIL, true},
  };
  // One object serves all rows, so a ping that fails must leave it usable for the next.
  WinPing ping;
  ASSERT_TRUE(ping.IsValid());
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.error);
    icmp_.next_error = c.error;
    LogCapture log(LS_ERROR);
    EXPECT_EQ(c.result, ping.Ping(IP("192.168.7.9"), 100, 1000, 1, false));
    EXPECT_EQ(c.logged, log.Contains("IcmpSendEcho(192.168.7.x, 100): 10065"));
  }
}

TEST_F(WinPingTest, ZeroParametersSendNothing) {
  WinPing ping;
  LogCapture log(LS_ERROR);
  EXPECT_EQ(WinPing::PING_INVALID_PARAMS,
            ping.Ping(IP("1.2.3.4"), 0, 1, 1, true));
  EXPECT_EQ(WinPing::PING_INVALID_PARAMS,
            ping.Ping(IP("1.2.3.4"), 1, 0, 1, true));
  EXPECT_EQ(WinPing::PING_INVALID_PARAMS,
            ping.Ping(IP("1.2.3.4"), 1, 1, 0, true));
  EXPECT_EQ(3u, log.Count("IcmpSendEcho: data_size/timeout/ttl is 0."));
  EXPECT_TRUE(icmp_.calls.empty());
}

TEST_F(WinPingTest, RequestCarriesOptionsAndFamilyHandle) {
  WinPing ping;
  EXPECT_EQ(WinPing::PING_SUCCESS,
            ping.Ping(IP("10.0.0.1"), 20, 500, 7, false));
  EXPECT_EQ(WinPing::PING_SUCCESS,
            ping.Ping(IP("2001:db8::1"), 20, 500, 64, true));
  ASSERT_EQ(2u, icmp_.calls.size());
  EXPECT_EQ(icmp_.v4_handle, icmp_.calls[0].handle);
  EXPECT_EQ(IP("10.0.0.1"), icmp_.calls[0].dest);
  EXPECT_EQ(std::string(20, 'z'), icmp_.calls[0].data);
  EXPECT_EQ(7, icmp_.calls[0].options.ttl);
  EXPECT_EQ(IcmpEchoApi::kFlagDontFragment, icmp_.calls[0].options.flags);
  // The reply room is the payload plus 28 bytes for IPv4, here 48, and plus 52 for IPv6, here 72.
  EXPECT_EQ(28u + 20u, icmp_.calls[0].reply_size);
  EXPECT_EQ(icmp_.v6_handle, icmp_.calls[1].handle);
  EXPECT_EQ(0, icmp_.calls[1].options.flags);
  EXPECT_EQ(20u + 52u, icmp_.calls[1].reply_size);

  // Other families send nothing and fail.
  EXPECT_EQ(WinPing::PING_FAIL, ping.Ping(IPAddress(), 20, 500, 1, true));
  EXPECT_EQ(2u, icmp_.calls.size());
}

TEST_F(WinPingTest, BuffersOnlyGrow) {
  WinPing ping;
  EXPECT_EQ(0u, ping.data_size_for_testing());
  // 36 is 28 plus the 8-byte minimum, so the 4-byte ping below needs no larger reply buffer.
  EXPECT_EQ(36u, ping.reply_size_for_testing());
  ping.Ping(IP("10.0.0.1"), 4, 500, 1, true);
  // The reply holds at least 8 bytes of echoed data.
  EXPECT_EQ(4u, ping.data_size_for_testing());
  EXPECT_EQ(36u, ping.reply_size_for_testing());
  EXPECT_EQ(36u, icmp_.calls.back().reply_size);
  ping.Ping(IP("10.0.0.1"), 1000, 500, 1, true);
  EXPECT_EQ(1000u, ping.data_size_for_testing());
  EXPECT_EQ(1028u, ping.reply_size_for_testing());
  // A smaller ping keeps both allocations, yet the service is told the sizes of this request: 10
  // bytes of data and 10 + 28 = 38 of reply.
  ping.Ping(IP("10.0.0.1"), 10, 500, 1, true);
  EXPECT_EQ(1000u, ping.data_size_for_testing());
  EXPECT_EQ(1028u, ping.reply_size_for_testing());
  EXPECT_EQ(std::string(10, 'z'), icmp_.calls.back().data);
  EXPECT_EQ(38u, icmp_.calls.back().reply_size);
}

TEST_F(WinPingTest, OpeningAndClosing) {
  {
    SCOPED_TRACE("IPv6 handle missing: still valid, only that one closed");
    icmp_.v6_handle = IcmpEchoApi::kInvalidHandle;
    LogCapture log(LS_ERROR);
    {
      WinPing ping;
      EXPECT_TRUE(ping.IsValid());
      EXPECT_TRUE(log.Contains("Icmp6CreateFile: 10013"));
    }
    // The inner scope has destroyed the WinPing by now, which is what closes its handles. The
    // blocks share one script, so each resets what the previous one changed.
    EXPECT_EQ((std::vector<IcmpEchoApi::Handle>{3}), icmp_.closed);
  }
  {
    SCOPED_TRACE("IPv4 handle missing: invalid");
    icmp_.closed.clear();
    icmp_.v4_handle = IcmpEchoApi::kInvalidHandle;
    icmp_.v6_handle = 4;
    LogCapture log(LS_ERROR);
    {
      WinPing ping;
      EXPECT_FALSE(ping.IsValid());
      EXPECT_TRUE(log.Contains("IcmpCreateFile: 10013"));
    }
    // An IPv6 handle was on offer here, yet none may be closed.
    EXPECT_TRUE(icmp_.closed.empty());
  }
  {
    SCOPED_TRACE("no IPv6 on the machine, close failures logged");
    icmp_.v4_handle = 3;
    icmp_.has_ipv6 = false;
    icmp_.fail_close = true;
    LogCapture log(LS_WARNING);
    { WinPing ping; }
    EXPECT_EQ((std::vector<IcmpEchoApi::Handle>{3}), icmp_.closed);
    EXPECT_TRUE(log.Contains("IcmpCloseHandle: 22"));
  }
}

// The system's own echo over loopback, where this machine allows
// unprivileged ICMP sockets.
TEST(WinPingSystemTest, PingsLoopback) {
  // A namespace of the test's own allows ICMP sockets whatever the
  // machine's net.ipv4.ping_group_range says.
  ScopedPingNamespace netns;
  if (!netns.ok())
    GTEST_SKIP() << netns.error();
  // Built after the namespace is entered, because the constructor opens the handles.
  WinPing ping;
  ASSERT_TRUE(ping.IsValid());
  EXPECT_EQ(WinPing::PING_SUCCESS,
            ping.Ping(IP("127.0.0.1"), 56, 2000, 64, true));
  // The largest probe of the MTU estimate fits the loopback device.
  EXPECT_EQ(WinPing::PING_SUCCESS,
            ping.Ping(IP("127.0.0.1"), 65535 - 28, 2000, 1, false));
  // An IPv4 packet holds at most 65535 bytes, 28 of them IP and ICMP headers, so 65507 is the
  // largest payload and 70000 cannot fit on any device.
  EXPECT_EQ(WinPing::PING_TOO_LARGE,
            ping.Ping(IP("127.0.0.1"), 70000, 2000, 1, false));
  if (WinPing::HasIPv6Enabled()) {
    EXPECT_EQ(WinPing::PING_SUCCESS, ping.Ping(IP("::1"), 56, 2000, 64, true));
  }
}

}  // namespace
}  // namespace rtc
