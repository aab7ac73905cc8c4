#include "webrtc/base/socketaddress.h"

#include <arpa/inet.h>
#include <string.h>

#include <set>
#include <sstream>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/socket.h"

namespace rtc {
namespace {

IPAddress IP(const std::string& text) {
  IPAddress ip;
  EXPECT_TRUE(IPFromString(text, &ip)) << text;
  return ip;
}

// A socket address made from host text and port, and what it reports.
struct TextCase {
  const char* host;
  int port;
  bool literal;
  bool unresolved;
  bool loopback;
  int family;
  const char* to_string;
  const char* sensitive;
};

const TextCase kTextCases[] = {
    {"1.2.3.4", 5678, true, false, false, kAfInet, "1.2.3.4:5678",
     "1.2.3.x:5678"},
    {"fe80::1", 5000, true, false, false, kAfInet6, "[fe80::1]:5000",
     "[fe80:0:0:x:x:x:x:x]:5000"},
    {"::1", 3478, true, false, true, kAfInet6, "[::1]:3478",
     "[0:0:0:x:x:x:x:x]:3478"},
    {"127.0.0.1", 80, true, false, true, kAfInet, "127.0.0.1:80",
     "127.0.0.x:80"},
    {"myhost", 80, false, true, false, kAfUnspec, "myhost:80", "myhost:80"},
    {"localhost", 1, false, true, false, kAfUnspec, "localhost:1",
     "localhost:1"},
    // The port keeps its low 16 bits.
    {"1.2.3.4", 65536 + 7, true, false, false, kAfInet, "1.2.3.4:7",
     "1.2.3.x:7"},
};

TEST(SocketAddressTest, FromTextTable) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.host);
    SocketAddress addr(c.host, c.port);
    EXPECT_EQ(c.host, addr.hostname());
    EXPECT_EQ(c.literal, addr.literal());
    EXPECT_EQ(c.unresolved, addr.IsUnresolvedIP());
    EXPECT_EQ(c.loopback, addr.IsLoopbackIP());
    EXPECT_EQ(c.family, addr.family());
    EXPECT_EQ(c.to_string, addr.ToString());
    EXPECT_EQ(c.sensitive, addr.ToSensitiveString());
    EXPECT_EQ(0, addr.scope_id());
    std::ostringstream os;
    os << addr;
    EXPECT_EQ(c.to_string, os.str());
  }
}

TEST(SocketAddressTest, EmptyAndClear) {
  SocketAddress addr;
  EXPECT_TRUE(addr.IsNil());
  EXPECT_FALSE(addr.IsUnresolvedIP());
  EXPECT_EQ(":0", addr.ToString());

  addr = SocketAddress("host", 1);
  EXPECT_FALSE(addr.IsNil());
  addr.Clear();
  EXPECT_TRUE(addr.IsNil());
  EXPECT_EQ(SocketAddress(), addr);

  // A port alone is not nil.
  addr.SetPort(1);
  EXPECT_FALSE(addr.IsNil());
}

TEST(SocketAddressTest, SettersKeepTheInvariants) {
  SocketAddress addr("example.org", 80);
  addr.SetScopeID(4);
  addr.SetResolvedIP(IP("93.184.216.34"));
  EXPECT_EQ("example.org", addr.hostname());
  EXPECT_FALSE(addr.literal());
  EXPECT_FALSE(addr.IsUnresolvedIP());
  EXPECT_EQ(0, addr.scope_id());
  EXPECT_EQ("example.org:80", addr.ToString());
  EXPECT_EQ(0x5DB8D822u, addr.ip());

  addr.SetScopeID(4);
  addr.SetIP(IP("10.0.0.1"));
  EXPECT_EQ("", addr.hostname());
  EXPECT_EQ(0, addr.scope_id());
  EXPECT_EQ("10.0.0.1:80", addr.ToString());

  addr.SetIP("not an ip");
  EXPECT_TRUE(IPIsUnspec(addr.ipaddr()));
  EXPECT_TRUE(addr.IsUnresolvedIP());

  SocketAddress from_int(0x7F000001u, 9);
  EXPECT_EQ("127.0.0.1:9", from_int.ToString());
  EXPECT_EQ(SocketAddress(IP("127.0.0.1"), 9), from_int);
}

TEST(SocketAddressTest, LoopbackByName) {
  // "localhost" counts as loopback only once its IP is any or resolved.
  SocketAddress addr("localhost", 1);
  EXPECT_FALSE(addr.IsLoopbackIP());
  addr.SetResolvedIP(IPAddress(0u));
  EXPECT_TRUE(addr.IsLoopbackIP());
  addr.SetResolvedIP(IP("127.0.0.1"));
  EXPECT_TRUE(addr.IsLoopbackIP());
  addr.SetResolvedIP(IP("10.0.0.1"));
  EXPECT_FALSE(addr.IsLoopbackIP());
  EXPECT_TRUE(addr.IsPrivateIP());
  EXPECT_TRUE(SocketAddress("127.0.0.2", 1).IsPrivateIP());
  EXPECT_FALSE(SocketAddress("127.0.0.2", 1).IsLoopbackIP());
}

SocketAddress AnyNamed(const std::string& host, int port) {
  SocketAddress addr(host, port);
  addr.SetResolvedIP(IPAddress(0u));
  return addr;
}

SocketAddress Named(const std::string& host, const char* ip, int port) {
  SocketAddress addr(host, port);
  addr.SetResolvedIP(IP(ip));
  return addr;
}

TEST(SocketAddressTest, EqualityAndOrderUseHostNamesOnlyForAnyIPs) {
  EXPECT_NE(AnyNamed("a", 1), AnyNamed("b", 1));
  EXPECT_TRUE(AnyNamed("a", 1) < AnyNamed("b", 1));
  EXPECT_FALSE(AnyNamed("b", 1) < AnyNamed("a", 1));
  EXPECT_EQ(AnyNamed("a", 1), AnyNamed("a", 1));

  EXPECT_EQ(Named("a", "1.2.3.4", 1), Named("b", "1.2.3.4", 1));
  EXPECT_FALSE(Named("a", "1.2.3.4", 1) < Named("b", "1.2.3.4", 1));
  EXPECT_FALSE(Named("b", "1.2.3.4", 1) < Named("a", "1.2.3.4", 1));

  // Unresolved names compare by name as well.
  EXPECT_NE(SocketAddress("a", 1), SocketAddress("b", 1));
  EXPECT_EQ(SocketAddress("a", 1), SocketAddress("a", 1));

  // Sorted: IP first, then host name (any IPs), then port.
  const std::vector<SocketAddress> sorted = {SocketAddress("", 7),
                                             SocketAddress("a", 1),
                                             SocketAddress("a", 2),
                                             SocketAddress("b", 1),
                                             AnyNamed("", 5),
                                             AnyNamed("x", 1),
                                             SocketAddress("1.2.3.4", 1),
                                             SocketAddress("1.2.3.4", 2),
                                             SocketAddress("2.0.0.0", 0),
                                             SocketAddress("::1", 1)};
  for (size_t i = 0; i < sorted.size(); ++i) {
    for (size_t j = 0; j < sorted.size(); ++j) {
      SCOPED_TRACE(sorted[i].ToString() + " vs " + sorted[j].ToString());
      EXPECT_EQ(i < j, sorted[i] < sorted[j]);
      EXPECT_EQ(i == j, sorted[i] == sorted[j]);
    }
  }
  std::set<SocketAddress> set(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted.size(), set.size());
}

struct AddrHash {
  size_t operator()(const SocketAddress& a) const { return a.Hash(); }
};

TEST(SocketAddressTest, HashAgreesWithEquality) {
  EXPECT_EQ(Named("a", "1.2.3.4", 1).Hash(), Named("b", "1.2.3.4", 1).Hash());
  std::unordered_set<SocketAddress, AddrHash> set = {
      Named("a", "1.2.3.4", 1), Named("b", "1.2.3.4", 1),
      AnyNamed("a", 1),         AnyNamed("b", 1),
      SocketAddress("::1", 1),  SocketAddress("::1", 2)};
  EXPECT_EQ(5u, set.size());
}

TEST(SocketAddressTest, SockAddrStorageRoundTrip) {
  sockaddr_storage storage;
  SocketAddress v4("1.2.3.4", 5678);
  EXPECT_EQ(16u, v4.ToSockAddrStorage(&storage));
  const sockaddr_in* sin = reinterpret_cast<const sockaddr_in*>(&storage);
  EXPECT_EQ(AF_INET, sin->sin_family);
  EXPECT_EQ(htons(5678), sin->sin_port);
  EXPECT_EQ(htonl(0x01020304u), sin->sin_addr.s_addr);
  SocketAddress back;
  EXPECT_TRUE(SocketAddressFromSockAddrStorage(storage, &back));
  EXPECT_EQ(v4, back);

  SocketAddress v6("fe80::1", 443);
  v6.SetScopeID(7);
  EXPECT_EQ(28u, v6.ToSockAddrStorage(&storage));
  const sockaddr_in6* sin6 = reinterpret_cast<const sockaddr_in6*>(&storage);
  EXPECT_EQ(AF_INET6, sin6->sin6_family);
  EXPECT_EQ(7u, sin6->sin6_scope_id);
  EXPECT_TRUE(SocketAddressFromSockAddrStorage(storage, &back));
  EXPECT_EQ(v6, back);
  EXPECT_EQ(7, back.scope_id());

  memset(&storage, 0xFF, sizeof(storage));
  EXPECT_EQ(0u, SocketAddress("unresolved", 1).ToSockAddrStorage(&storage));
  EXPECT_EQ(0, storage.ss_family);

  // Other families leave the output alone.
  storage.ss_family = AF_UNIX;
  back = v4;
  EXPECT_FALSE(SocketAddressFromSockAddrStorage(storage, &back));
  EXPECT_EQ(v4, back);
  EXPECT_FALSE(SocketAddressFromSockAddrStorage(storage, nullptr));
}

TEST(SocketAddressTest, EmptyWithFamily) {
  EXPECT_EQ("0.0.0.0:0", EmptySocketAddressWithFamily(kAfInet).ToString());
  EXPECT_EQ("[::]:0", EmptySocketAddressWithFamily(kAfInet6).ToString());
  EXPECT_TRUE(EmptySocketAddressWithFamily(AF_INET6).IsNil());
}

TEST(SocketAddressTest, UriStrings) {
  SocketAddress v6("2001:db8::5", 1);
  EXPECT_EQ("[2001:db8::5]", v6.HostAsURIString());
  EXPECT_EQ("[2001:db8:0:x:x:x:x:x]", v6.HostAsSensitiveURIString());
  EXPECT_EQ("1", v6.PortAsString());
  SocketAddress named = Named("turn.example.com", "10.1.1.1", 3478);
  EXPECT_EQ("turn.example.com", named.HostAsURIString());
  EXPECT_EQ("turn.example.com", named.HostAsSensitiveURIString());
  SocketAddress bare(IP("10.1.1.1"), 3478);
  EXPECT_EQ("10.1.1.x:3478", bare.ToSensitiveString());
}

}  // namespace
}  // namespace rtc
