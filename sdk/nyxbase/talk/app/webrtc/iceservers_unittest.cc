/*
 * Checks ParseIceServers from URL text to configuration entries and log lines. A table drives one
 * URL per call and expects either a single STUN or TURN entry with a silent log, or no entry and a
 * given warning. The other tests pass several URLs or records at once, to check the order of the
 * entries, that a bad URL does not stop the later ones, and that warnings hide credentials.
 */
#include "talk/app/webrtc/iceservers.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"

namespace webrtc {
namespace {

// Leaves |uri| empty, so the URLs of such a record come from |urls| alone; a test that wants both
// sets |uri| afterwards.
IceServer Server(const std::vector<std::string>& urls,
                 const std::string& username = "",
                 const std::string& password = "") {
  IceServer s;
  s.urls = urls;
  s.username = username;
  s.password = password;
  return s;
}

// One URL, one expected outcome: a STUN entry, a TURN entry, or a skip with
// a warning line.
struct UrlCase {
  const char* url;
  const char* kind;  // "stun", "turn" or "skip"
  // For an IPv6 row this is the address without its brackets.
  const char* host;
  int port;
  // Compared for TURN rows only, as are |secure| and |user|, since a STUN entry holds nothing but
  // an address.
  const char* transport;
  bool secure;
  // "rec" is the name of the record itself; a user part in the URL takes precedence over it.
  const char* user;
  const char* warning;  // for skips
};

// The port defaults to 3478 for "stun", "stuns" and "turn" and to 5349 for "turns". The "turns"
// scheme yields "tcp" even when the URL asks for udp. Ports 1 and 65535 are the accepted bounds,
// with 0 and 65536 just outside them. " 42abc" reads as 42, because leading space and trailing
// letters are tolerated. Schemes and transport values match in lower case only, so "STUN:host" and
// "transport=UDP" are skipped.
const UrlCase kUrlCases[] = {
    {"stun:host:19302", "stun", "host", 19302, "", false, "", ""},
    {"stun:host", "stun", "host", 3478, "", false, "", ""},
    {"stuns:host", "stun", "host", 3478, "", false, "", ""},
    {"turn:host", "turn", "host", 3478, "udp", false, "rec", ""},
    {"turn:host?transport=tcp", "turn", "host", 3478, "tcp", false, "rec", ""},
    {"turns:host", "turn", "host", 5349, "tcp", true, "rec", ""},
    {"turns:host:443?transport=udp", "turn", "host", 443, "tcp", true, "rec",
     ""},
    {"turn:u1%40dept@host:3479?transport=tcp", "turn", "host", 3479, "tcp",
     false, "u1@dept", ""},
    {"turn:host?foo=bar", "turn", "host", 3478, "udp", false, "rec", ""},
    {"stun:[2001:db8::1]:3478", "stun", "2001:db8::1", 3478, "", false, "",
     ""},
    {"stun:[2001:db8::1]", "stun", "2001:db8::1", 3478, "", false, "", ""},
    {"stun:host: 42abc", "stun", "host", 42, "", false, "", ""},
    {"stun:host:65535", "stun", "host", 65535, "", false, "", ""},
    {"stun:host:1", "stun", "host", 1, "", false, "", ""},
    {"turn:host?transport=sctp", "skip", "", 0, "", false, "",
     "Transport param should always be udp or tcp."},
    {"turn:host?transport", "skip", "", 0, "", false, "",
     "Transport param should always be udp or tcp."},
    {"turn:host?transport=UDP", "skip", "", 0, "", false, "",
     "Transport param should always be udp or tcp."},
    {"sip:host", "skip", "", 0, "", false, "",
     "Invalid transport parameter in ICE URI: sip:host"},
    {"stun", "skip", "", 0, "", false, "",
     "Invalid transport parameter in ICE URI: stun"},
    {"stun:", "skip", "", 0, "", false, "",
     "Invalid transport parameter in ICE URI: stun:"},
    {"STUN:host", "skip", "", 0, "", false, "",
     "Invalid transport parameter in ICE URI: STUN:host"},
    {"invalid:host", "skip", "", 0, "", false, "",
     "Invalid transport parameter in ICE URI: invalid:host"},
    {"stun:2001:db8::1", "skip", "", 0, "", false, "",
     "Invalid Hostname format: stun:2001:db8::1"},
    {"stun:[2001:db8::1", "skip", "", 0, "", false, "",
     "Invalid Hostname format: stun:[2001:db8::1"},
    {"stun:@", "skip", "", 0, "", false, "",
     "Invalid Hostname format: stun:***@"},
    {"stun:host:", "skip", "", 0, "", false, "",
     "Invalid Hostname format: stun:host:"},
    {"stun:host:0", "skip", "", 0, "", false, "", "Invalid port: 0"},
    {"stun:host:70000", "skip", "", 0, "", false, "", "Invalid port: 70000"},
    {"stun:host:65536", "skip", "", 0, "", false, "", "Invalid port: 65536"},
    {"stun:host:-5", "skip", "", 0, "", false, "", "Invalid port: -5"},
    {"stun:[::1]:99999999999999999999", "skip", "", 0, "", false, "",
     "Invalid port: "},
};

TEST(ParseIceServersTest, UrlTable) {
  for (const UrlCase& c : kUrlCases) {
    // All rows share the same assertions, so the trace is what names the failing URL.
    SCOPED_TRACE(c.url);
    // The capture and both lists are made anew for each row, so an earlier row can neither supply
    // an expected warning nor add to the counts.
    rtc::LogCapture log(rtc::LS_WARNING);
    StunConfigurations stun;
    TurnConfigurations turn;
    // The result is true for the skip rows as well; a refused URL shows only in the lists and the
    // log.
    EXPECT_TRUE(
        ParseIceServers({Server({c.url}, "rec", "pw")}, &stun, &turn));
    std::string kind = c.kind;
    if (kind == "skip") {
      EXPECT_TRUE(stun.empty());
      EXPECT_TRUE(turn.empty());
      EXPECT_TRUE(log.Contains(c.warning)) << log.Text();
      continue;
    }
    // A usable URL must not warn. This includes "turn:host?foo=bar", whose unknown parameter is
    // ignored silently.
    EXPECT_TRUE(log.Messages().empty()) << log.Text();
    if (kind == "stun") {
      // Fatal on mismatch, because the next checks read element 0.
      ASSERT_EQ(1u, stun.size());
      EXPECT_TRUE(turn.empty());
      // A literal address leaves the host name empty, so its printed form is compared instead,
      // such as "2001:db8::1".
      EXPECT_EQ(c.host, stun[0].server.hostname().empty()
                            ? stun[0].server.ipaddr().ToString()
                            : stun[0].server.hostname());
      EXPECT_EQ(c.port, stun[0].server.port());
    } else {
      ASSERT_EQ(1u, turn.size());
      EXPECT_TRUE(stun.empty());
      EXPECT_EQ(c.host, turn[0].server.hostname());
      EXPECT_EQ(c.port, turn[0].server.port());
      EXPECT_EQ(c.transport, turn[0].transport_type);
      EXPECT_EQ(c.secure, turn[0].secure);
      // For "u1%40dept" the expected name is "u1@dept": the escape is decoded after the user part
      // has been split off at the real "@".
      EXPECT_EQ(c.user, turn[0].username);
      EXPECT_EQ("pw", turn[0].password);
    }
  }
}

TEST(ParseIceServersTest, RecordsUriFallbackAndEmptyEntries) {
  rtc::LogCapture log(rtc::LS_WARNING);
  IceServer uri_only;
  uri_only.uri = "stun:only-uri";
  IceServer both = Server({"stun:from-list", "", "stun:second"});
  both.uri = "stun:ignored";
  IceServer empty;
  StunConfigurations stun;
  TurnConfigurations turn;
  EXPECT_TRUE(ParseIceServers({uri_only, both, empty}, &stun, &turn));
  // One entry from |uri_only| and two from |both|, in the order of the records and of the URLs
  // within them; "stun:ignored" adds nothing because |urls| is not empty.
  ASSERT_EQ(3u, stun.size());
  EXPECT_EQ("only-uri", stun[0].server.hostname());
  EXPECT_EQ("from-list", stun[1].server.hostname());
  EXPECT_EQ("second", stun[2].server.hostname());
  // The empty URL of the list and the record without any URL.
  EXPECT_EQ(2u, log.Count("Empty uri."));
}

TEST(ParseIceServersTest, LaterUrlsSurviveBadOnesAndListsAppend) {
  StunConfigurations stun = {StunServerConfig(rtc::SocketAddress("pre", 1))};
  TurnConfigurations turn;
  EXPECT_TRUE(ParseIceServers(
      {Server({"bogus", "turn:a:1", "stun:b:2", "turn:c:0", "turns:d"})},
      &stun, &turn));
  // The entry present before the call stays first and "b" follows it. "bogus" and "turn:c:0" are
  // dropped, while "turns:d" after them is still used.
  ASSERT_EQ(2u, stun.size());
  EXPECT_EQ("b", stun[1].server.hostname());
  ASSERT_EQ(2u, turn.size());
  EXPECT_EQ("a", turn[0].server.hostname());
  EXPECT_EQ("d", turn[1].server.hostname());
}

TEST(ParseIceServersTest, WarningsCarryNoUserInformationOrPassword) {
  // Captures from the lowest severity, so that messages below warning level are searched too.
  rtc::LogCapture log(rtc::LS_SENSITIVE);
  StunConfigurations stun;
  TurnConfigurations turn;
  // Every URL carries a user part and is refused for a different flaw: the port text, an unclosed
  // bracket, the scheme or the transport.
  ParseIceServers({Server({"turn:alice%40corp@h:0x", "turn:alice@h:zz",
                           "turn:alice@[h", "xturn:alice@h:1",
                           "turn:alice@h:1?transport=x"},
                          "bob", "s3cret")},
                  &stun, &turn);
  EXPECT_TRUE(turn.empty());
  // Without this check the three searches below would also pass on an empty log.
  EXPECT_FALSE(log.Messages().empty());
  EXPECT_FALSE(log.Contains("alice")) << log.Text();
  EXPECT_FALSE(log.Contains("bob")) << log.Text();
  EXPECT_FALSE(log.Contains("s3cret")) << log.Text();
  // The user part is replaced by "***", while host and port stay readable for diagnosis.
  EXPECT_TRUE(log.Contains("Invalid Hostname format: turn:***@h:zz"));
}

}  // namespace
}  // namespace webrtc
