#include "webrtc/base/proxyinfo.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace rtc {
namespace {

TEST(ProxyInfoTest, DefaultIsNoProxy) {
  const ProxyInfo info;
  EXPECT_EQ(PROXY_NONE, info.type);
  EXPECT_STREQ("none", ProxyToString(info.type));
  EXPECT_TRUE(info.address.IsNil());
  EXPECT_FALSE(info.autodetect);
  EXPECT_TRUE(info.autoconfig_url.empty());
  EXPECT_TRUE(info.bypass_list.empty());
  EXPECT_TRUE(info.username.empty());
  EXPECT_EQ(0u, info.password.GetLength());
}

TEST(ProxyInfoTest, TypeNamesFollowTheEnumValues) {
  EXPECT_STREQ("none", ProxyToString(static_cast<ProxyType>(0)));
  EXPECT_STREQ("https", ProxyToString(static_cast<ProxyType>(1)));
  EXPECT_STREQ("socks5", ProxyToString(static_cast<ProxyType>(2)));
  EXPECT_STREQ("unknown", ProxyToString(static_cast<ProxyType>(3)));
  EXPECT_EQ(nullptr, ProxyToString(static_cast<ProxyType>(4)));
  EXPECT_EQ(nullptr, ProxyToString(static_cast<ProxyType>(-1)));
}

TEST(ProxyInfoTest, CopyCarriesEveryFieldAndItsOwnPassword) {
  ProxyInfo info;
  info.type = PROXY_SOCKS5;
  info.address = SocketAddress("10.0.0.3", 1080);
  info.autoconfig_url = "http://wpad/wpad.dat";
  info.autodetect = true;
  info.bypass_list = "localhost";
  info.username = "alice";
  info.password = CryptString(MemoryCryptStringImpl("pw", 2));

  ProxyInfo copy(info);
  info.password.Clear();
  EXPECT_EQ(PROXY_SOCKS5, copy.type);
  EXPECT_EQ(SocketAddress("10.0.0.3", 1080), copy.address);
  EXPECT_EQ("http://wpad/wpad.dat", copy.autoconfig_url);
  EXPECT_TRUE(copy.autodetect);
  EXPECT_EQ("localhost", copy.bypass_list);
  EXPECT_EQ("alice", copy.username);
  std::vector<unsigned char> raw;
  copy.password.CopyRawTo(&raw);
  EXPECT_EQ("pw", std::string(raw.begin(), raw.end()));
}

}  // namespace
}  // namespace rtc
