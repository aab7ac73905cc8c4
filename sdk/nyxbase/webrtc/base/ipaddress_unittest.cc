/*
 * Tests the address type and its helpers, largely through tables whose rows pair an input text
 * with the expected results. The IP() helper turns text into an address for the other tests, so
 * they depend on the parsing that the first table checks. Inputs sit on both sides of a limit
 * where possible, such as the edges of a private range, a buffer one character short, or a cut on
 * a word boundary. The remaining tests cover raw conversion results, ordering, hashing, interface
 * flags and resolver results.
 */
#include "webrtc/base/ipaddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <string.h>
#include <sys/socket.h>

#include <map>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/inet.h"
#include "webrtc/base/socket.h"

namespace rtc {
namespace {

// A text that does not parse is reported as a failure with the text itself, but the test goes on
// with the unspecified address.
IPAddress IP(const std::string& text) {
  IPAddress ip;
  EXPECT_TRUE(IPFromString(text, &ip)) << text;
  return ip;
}

// Text in, whether it parses, the family and the text printed back.
struct ParseCase {
  const char* text;
  bool ok;
  // The runtime's family number; 0 on failure, because IPFromString then resets its output to the
  // unspecified address.
  int family;
  // The canonical text, which may differ from the input; empty when parsing fails.
  const char* printed;
};

const ParseCase kParseCases[] = {
    {"1.2.3.4", true, kAfInet, "1.2.3.4"},
    {"0.0.0.0", true, kAfInet, "0.0.0.0"},
    {"255.255.255.255", true, kAfInet, "255.255.255.255"},
    {"1.2.3.4.", true, kAfInet, "1.2.3.4"},
    {"001.02.3.4", true, kAfInet, "1.2.3.4"},
    {"1.2.3", false, 0, ""},
    {"1.2.3.4.5", false, 0, ""},
    {"1.2.3.4..", false, 0, ""},
    {"256.1.1.1", false, 0, ""},
    {"1..2.3", false, 0, ""},
    {"1.2.3.-4", false, 0, ""},
    {" 1.2.3.4", false, 0, ""},
    {"1.2.3.4 ", false, 0, ""},
    {"", false, 0, ""},
    {"::", true, kAfInet6, "::"},
    {"::1", true, kAfInet6, "::1"},
    {"0:1:2:3:4:5:6:7", true, kAfInet6, "::1:2:3:4:5:6:7"},
    {"1:0:2:3:4:5:6:7", true, kAfInet6, "1::2:3:4:5:6:7"},
    {"1:2:3:4:5:6:7:0", true, kAfInet6, "1:2:3:4:5:6:7::"},
    // The longest run wins; the first one on a tie.
    {"1:0:0:2:0:0:0:3", true, kAfInet6, "1:0:0:2::3"},
    {"1:0:0:2:0:0:3:4", true, kAfInet6, "1::2:0:0:3:4"},
    {"2001:DB8::A", true, kAfInet6, "2001:db8::a"},
    {"fe80::1", true, kAfInet6, "fe80::1"},
    {"::ffff:1.2.3.4", true, kAfInet6, "::ffff:1.2.3.4"},
    {"::FFFF:1.2.3.4", true, kAfInet6, "::ffff:1.2.3.4"},
    {"::1.2.3.4", true, kAfInet6, "::1.2.3.4"},
    {"::ffff:0102:0304", true, kAfInet6, "::ffff:1.2.3.4"},
    {"::fffe:1.2.3.4", false, 0, ""},
    {"::ffff:1.2.3", false, 0, ""},
    {"::1:1.2.3.4", false, 0, ""},
    {"1::1.2.3.4", false, 0, ""},
    {"0x1::", false, 0, ""},
    {"1::2::3", false, 0, ""},
    {"1:2:3:4:5:6:7", false, 0, ""},
    {"1:2:3:4:5:6:7:8:9", false, 0, ""},
    {"1:2:3:4::5:6:7:8", false, 0, ""},
    {":1::", false, 0, ""},
    {"1:", false, 0, ""},
    {"1:::2", false, 0, ""},
    {"g::", false, 0, ""},
};

TEST(IPAddressTest, ParsesAndPrintsTable) {
  for (const ParseCase& c : kParseCases) {
    SCOPED_TRACE(c.text);
    IPAddress ip(0x01020304u);
    EXPECT_EQ(c.ok, IPFromString(c.text, &ip));
    EXPECT_EQ(c.family, ip.family());
    EXPECT_EQ(c.printed, ip.ToString());
    // Failing rows are left out, since their printed text is empty and does not parse.
    if (c.ok) {
      // What is printed parses back to the same address.
      IPAddress again;
      EXPECT_TRUE(IPFromString(ip.ToString(), &again));
      EXPECT_EQ(ip, again);
    }
  }
}

TEST(IPAddressTest, InetPtonResults) {
  uint8_t out[16];
  // A fill pattern that makes a write by a failed parse visible.
  memset(out, 0xAA, sizeof(out));
  // The rtc functions take kAfInet6, not the system's AF_INET6; where the two numbers differ, the
  // system one is an unknown family and gives -1 rather than 0.
  EXPECT_EQ(-1, rtc::inet_pton(AF_INET6, "::1", out)) << "system number";
  EXPECT_EQ(0, rtc::inet_pton(kAfInet, nullptr, out));
  EXPECT_EQ(0, rtc::inet_pton(kAfInet, "1.2.3", out));
  // A failed parse leaves the output alone.
  EXPECT_EQ(0xAA, out[0]);
  EXPECT_EQ(1, rtc::inet_pton(kAfInet, "1.2.3.4", out));
  EXPECT_EQ(1, out[0]);
  EXPECT_EQ(4, out[3]);
}

TEST(IPAddressTest, InetNtopBufferSizes) {
  const uint8_t v4[4] = {1, 2, 3, 4};
  const uint8_t v6[16] = {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  char buf[80];
  EXPECT_EQ(nullptr, rtc::inet_ntop(kAfInet, v4, buf, 21));
  EXPECT_EQ(buf, rtc::inet_ntop(kAfInet, v4, buf, 22));
  EXPECT_STREQ("1.2.3.4", buf);
  EXPECT_EQ(nullptr, rtc::inet_ntop(kAfInet6, v6, buf, 64));
  EXPECT_EQ(buf, rtc::inet_ntop(kAfInet6, v6, buf, 65));
  EXPECT_STREQ("fe80::1", buf);
  // The buffer is large enough here, so only the family number can cause the null.
  EXPECT_EQ(nullptr, rtc::inet_ntop(AF_INET6, v6, buf, sizeof(buf)));
  EXPECT_EQ(nullptr, rtc::inet_ntop(kAfInet, nullptr, buf, sizeof(buf)));
  EXPECT_EQ(nullptr, rtc::inet_ntop(kAfInet, v4, nullptr, sizeof(buf)));
}

TEST(IPAddressTest, ConstructorsAndAccessors) {
  IPAddress none;
  EXPECT_EQ(kAfUnspec, none.family());
  EXPECT_EQ("", none.ToString());
  EXPECT_EQ(0u, none.Size());

  IPAddress v4(0x7F000001u);
  EXPECT_EQ(kAfInet, v4.family());
  EXPECT_EQ("127.0.0.1", v4.ToString());
  // s_addr is in network order, hence htonl on the expected value; the next check reads the same
  // address in host order.
  EXPECT_EQ(htonl(0x7F000001u), v4.ipv4_address().s_addr);
  EXPECT_EQ(0x7F000001u, v4.v4AddressAsHostOrderInteger());
  EXPECT_EQ(4u, v4.Size());
  EXPECT_EQ(v4, IPAddress(v4.ipv4_address()));

  IPAddress v6 = IP("2001:db8::1");
  // The bytes 20 01 0d b8 are not read as an IPv4 value, because the accessor checks the family
  // first.
  EXPECT_EQ(0u, v6.v4AddressAsHostOrderInteger());
  EXPECT_EQ(16u, v6.Size());
  EXPECT_EQ(v6, IPAddress(v6.ipv6_address()));

  std::ostringstream os;
  os << v6;
  EXPECT_EQ("2001:db8::1", os.str());
}

TEST(IPAddressTest, FailedParseClearsOutput) {
  // Begins with a valid address, so the unspecified result can only come from the failed parse.
  IPAddress ip(0x01020304u);
  EXPECT_FALSE(IPFromString("not an address", &ip));
  EXPECT_TRUE(IPIsUnspec(ip));
}

TEST(IPAddressTest, SensitiveStringHidesTheHost) {
  EXPECT_EQ("192.168.1.x", IP("192.168.1.77").ToSensitiveString());
  EXPECT_EQ("2001:db8:85a3:x:x:x:x:x",
            IP("2001:db8:85a3::8a2e:370:7334").ToSensitiveString());
  EXPECT_EQ("", IPAddress().ToSensitiveString());
  // The last component must not appear anywhere in the text; 40 occurs in no other part of this
  // address.
  EXPECT_EQ(std::string::npos,
            IP("10.20.30.40").ToSensitiveString().find("40"));
}

// Classification of one address: any, loopback, private, link-local,
// site-local, ULA, MAC-based, precedence.
struct ClassCase {
  const char* text;
  // The expected results of the predicates, in the order in which ClassificationTable calls them.
  bool any, loopback, priv, link_local, site_local, ula, mac_based;
  // The exact IPAddressPrecedence value, so changing a rank means changing the rows that carry it.
  int precedence;
};

const ClassCase kClassCases[] = {
    {"0.0.0.0", true, false, false, false, false, false, false, 30},
    {"127.0.0.1", false, true, true, false, false, false, false, 30},
    {"127.0.0.2", false, false, true, false, false, false, false, 30},
    {"10.1.2.3", false, false, true, false, false, false, false, 30},
    {"172.15.255.255", false, false, false, false, false, false, false, 30},
    {"172.16.0.1", false, false, true, false, false, false, false, 30},
    {"172.31.255.255", false, false, true, false, false, false, false, 30},
    {"172.32.0.1", false, false, false, false, false, false, false, 30},
    {"192.168.0.1", false, false, true, false, false, false, false, 30},
    {"192.169.0.1", false, false, false, false, false, false, false, 30},
    {"169.254.1.1", false, false, true, false, false, false, false, 30},
    {"8.8.8.8", false, false, false, false, false, false, false, 30},
    {"::", true, false, false, false, false, false, false, 1},
    {"::ffff:0.0.0.0", true, false, false, false, false, false, false, 30},
    {"::1", false, true, true, false, false, false, false, 60},
    {"fe80::1", false, false, true, true, false, false, false, 40},
    {"fe81::1", false, false, false, false, false, false, false, 40},
    {"fec0::1", false, false, false, false, true, false, false, 1},
    {"fc00::1", false, false, false, false, false, true, false, 50},
    {"fd12::1", false, false, false, false, false, true, false, 50},
    {"::ffff:1.2.3.4", false, false, false, false, false, false, false, 30},
    {"2002::1", false, false, false, false, false, false, false, 20},
    {"2001::1", false, false, false, false, false, false, false, 10},
    {"2001:db8::1", false, false, false, false, false, false, false, 40},
    {"::1.2.3.4", false, false, false, false, false, false, false, 1},
    {"3ffe::1", false, false, false, false, false, false, false, 1},
    {"2001:db8::211:22ff:fe33:4455", false, false, false, false, false, false,
     true, 40},
    {"2001:db8::0011:22ff:fe33:4455", false, false, false, false, false, false,
     false, 40},
};

TEST(IPAddressTest, ClassificationTable) {
  for (const ClassCase& c : kClassCases) {
    SCOPED_TRACE(c.text);
    IPAddress ip = IP(c.text);
    EXPECT_EQ(c.any, IPIsAny(ip));
    EXPECT_EQ(c.loopback, IPIsLoopback(ip));
    EXPECT_EQ(c.priv, IPIsPrivate(ip));
    EXPECT_EQ(c.link_local, IPIsLinkLocal(ip));
    EXPECT_EQ(c.site_local, IPIsSiteLocal(ip));
    EXPECT_EQ(c.ula, IPIsULA(ip));
    EXPECT_EQ(c.mac_based, IPIsMacBased(ip));
    EXPECT_EQ(c.precedence, IPAddressPrecedence(ip));
  }
  // The unspecified address has no row in the table because IP() expects its text to parse, and no
  // text yields this address.
  IPAddress none;
  EXPECT_TRUE(IPIsUnspec(none));
  EXPECT_FALSE(IPIsAny(none));
  EXPECT_FALSE(IPIsLoopback(none));
  EXPECT_FALSE(IPIsPrivate(none));
  EXPECT_EQ(0, IPAddressPrecedence(none));
}

// 2001:db9:: differs from the prefix only in its fourth byte. A length of 16 stops after two bytes
// and matches, while 32 reaches the difference.
TEST(IPAddressTest, IsPrefixComparesWholeBytes) {
  const uint8_t prefix[16] = {0x20, 0x01, 0x0d, 0xb8};
  EXPECT_TRUE(IPIsPrefix(IP("2001:db8:1::"), prefix, 32));
  EXPECT_TRUE(IPIsPrefix(IP("2001:db9::"), prefix, 16));
  EXPECT_FALSE(IPIsPrefix(IP("2001:db9::"), prefix, 32));
}

struct TruncateCase {
  const char* text;
  // Kept bits; may be negative or larger than the family's width.
  int length;
  const char* expected;  // empty: the unspecified address
};

// For /20, the third byte 77 is 0x4D and keeps its upper four bits, 0x40, giving 64. The IPv6
// lengths 32, 64 and 96 cut on a 32-bit word boundary, where the whole next word must be cleared;
// 36 and 56 cut inside a word. Length 0 gives the zero address of the family, whereas -1 gives no
// address.
const TruncateCase kTruncateCases[] = {
    {"192.168.77.250", 32, "192.168.77.250"},
    {"192.168.77.250", 40, "192.168.77.250"},
    {"192.168.77.250", 24, "192.168.77.0"},
    {"192.168.77.250", 20, "192.168.64.0"},
    {"192.168.77.250", 1, "128.0.0.0"},
    {"192.168.77.250", 0, "0.0.0.0"},
    {"192.168.77.250", -1, ""},
    {"2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff", 128,
     "2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff"},
    {"2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff", 64, "2001:db8:aaaa:bbbb::"},
    {"2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff", 56, "2001:db8:aaaa:bb00::"},
    {"2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff", 36, "2001:db8:a000::"},
    {"2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff", 32, "2001:db8::"},
    {"2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff", 96,
     "2001:db8:aaaa:bbbb:cccc:dddd::"},
    {"2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff", 0, "::"},
};

TEST(IPAddressTest, TruncateTable) {
  for (const TruncateCase& c : kTruncateCases) {
    // Several rows share one text, so the length is needed to tell which row failed.
    SCOPED_TRACE(std::string(c.text) + "/" + std::to_string(c.length));
    EXPECT_EQ(c.expected, TruncateIP(IP(c.text), c.length).ToString());
  }
  EXPECT_TRUE(IPIsUnspec(TruncateIP(IPAddress(), 8)));
}

TEST(IPAddressTest, OrderingIsStrictAndGroupsFamilies) {
  // Sorted as the order requires: unspecified, IPv4 by value, IPv6 by bytes.
  const std::vector<IPAddress> sorted = {
      IPAddress(),     IP("1.2.3.4"), IP("1.2.3.5"), IP("9.0.0.0"),
      IP("200.0.0.1"), IP("::"),      IP("::1"),     IP("::ffff:1.2.3.4"),
      IP("fe80::1"),   IP("ff00::")};
  for (size_t i = 0; i < sorted.size(); ++i) {
    for (size_t j = 0; j < sorted.size(); ++j) {
      SCOPED_TRACE(sorted[i].ToString() + " vs " + sorted[j].ToString());
      EXPECT_EQ(i < j, sorted[i] < sorted[j]);
      EXPECT_EQ(i == j, sorted[i] == sorted[j]);
      EXPECT_EQ(i != j, sorted[i] != sorted[j]);
    }
  }
  // An IPv4 address and its mapped IPv6 form are different addresses.
  EXPECT_NE(IP("1.2.3.4"), IP("::ffff:1.2.3.4"));

  std::map<IPAddress, int> m;
  m[IP("10.0.0.1")] = 1;
  m[IP("10.0.0.1")] = 2;
  m[IP("::1")] = 3;
  EXPECT_EQ(2u, m.size());
}

// Adapts HashIP to the function object that std::unordered_set expects.
struct IPHash {
  size_t operator()(const IPAddress& ip) const { return HashIP(ip); }
};

TEST(IPAddressTest, EqualAddressesHashEqually) {
  EXPECT_EQ(HashIP(IP("1.2.3.4")), HashIP(IPAddress(0x01020304u)));
  // Two spellings of one address: the hash is taken from the parsed bytes, so letter case and the
  // explicit zero word make no difference.
  EXPECT_EQ(HashIP(IP("fe80::1")), HashIP(IP("FE80:0::1")));
  std::unordered_set<IPAddress, IPHash> set = {IP("1.2.3.4"), IP("1.2.3.4"),
                                               IP("::1"), IPAddress()};
  EXPECT_EQ(3u, set.size());
  EXPECT_EQ(1u, set.count(IP("::1")));
}

TEST(IPAddressTest, InterfaceAddressComparesFlags) {
  InterfaceAddress a(IP("2001:db8::1"), IPV6_ADDRESS_FLAG_TEMPORARY);
  InterfaceAddress b(IP("2001:db8::1"), IPV6_ADDRESS_FLAG_TEMPORARY);
  InterfaceAddress c(IP("2001:db8::1"), IPV6_ADDRESS_FLAG_DEPRECATED);
  EXPECT_EQ(a, b);
  // Same address bytes, so only the flags can make these two unequal.
  EXPECT_NE(a, c);
  EXPECT_EQ(IPV6_ADDRESS_FLAG_DEPRECATED, c.ipv6_flags());
  EXPECT_EQ("2001:db8::1", c.ToString());
}

TEST(IPAddressTest, FromAddrInfo) {
  IPAddress out;
  EXPECT_FALSE(IPFromAddrInfo(nullptr, &out));
  addrinfo info;
  // Zeroing leaves ai_addr null, which is the case checked next.
  memset(&info, 0, sizeof(info));
  EXPECT_FALSE(IPFromAddrInfo(&info, &out));

  sockaddr_in6 sa6;
  memset(&sa6, 0, sizeof(sa6));
  sa6.sin6_family = AF_INET6;
  // A nonzero scope, so that the equality below shows it is not carried into the address.
  sa6.sin6_scope_id = 3;
  in6_addr a6 = IP("fe80::2").ipv6_address();
  sa6.sin6_addr = a6;
  info.ai_addr = reinterpret_cast<sockaddr*>(&sa6);
  EXPECT_TRUE(IPFromAddrInfo(&info, &out));
  EXPECT_EQ(IP("fe80::2"), out);

  sockaddr_in sa4;
  memset(&sa4, 0, sizeof(sa4));
  sa4.sin_family = AF_INET;
  // Stored in network order as a resolver would give it: 0x0A000001 is 10.0.0.1.
  sa4.sin_addr.s_addr = htonl(0x0A000001u);
  info.ai_addr = reinterpret_cast<sockaddr*>(&sa4);
  EXPECT_TRUE(IPFromAddrInfo(&info, &out));
  EXPECT_EQ(IP("10.0.0.1"), out);

  // The address bytes stay the same; the changed family alone must cause the refusal.
  sa4.sin_family = AF_UNIX;
  EXPECT_FALSE(IPFromAddrInfo(&info, &out));
}

}  // namespace
}  // namespace rtc
