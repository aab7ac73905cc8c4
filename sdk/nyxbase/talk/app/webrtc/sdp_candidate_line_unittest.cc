/*
 * Checks candidate lines in both directions and the choice of a default destination, each as a
 * table of cases run through one loop. Texts are read with DeserializeCandidate into an
 * SdpIceCandidate, and the resulting Candidate is compared field by field, or on refusal compared
 * with the value it had before. Writing starts from Candidate objects and compares whole texts, so
 * order, blanks and line ends count too. SCOPED_TRACE names the failing case, since the assertions
 * in a loop share their source lines.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "talk/app/webrtc/jsepicecandidate.h"
#include "talk/app/webrtc/sdp_candidate_line.h"
#include "talk/app/webrtc/webrtcsdp.h"
#include "webrtc/ice/base/ice_types.h"

namespace webrtc {
namespace {

// Exactly eight fields, the fewest a line may have: foundation, component, transport, priority,
// address, port, "typ" and the type. The transport is in capitals so that the cases built on this
// text also show that it is stored as "udp".
const char kHost[] = "candidate:1 1 UDP 2130706431 10.0.0.1 5000 typ host";

TEST(SdpCandidateLineTest, ReadsTrickleTexts) {
  struct Case {
    std::string text;
    std::string type;
    std::string protocol;
    // Empty means the related address is not checked for this case, not that it must be empty.
    std::string related;
    std::string tcptype;
    uint32_t generation;
  };
  // Cases without a generation expect 0. The text with the NUL passes its length, 44, because a
  // string built from the bare literal would stop after "uDp" at 17 characters and the rest of the
  // line would not be tested. In the text with "foo bar", the unknown pair must be stepped over as
  // two fields, or "generation 1" behind it would be read out of step.
  const Case cases[] = {
      {kHost, cricket::LOCAL_PORT_TYPE, "udp", "", "", 0},
      {std::string("a=") + kHost + "\r\n", cricket::LOCAL_PORT_TYPE, "udp", "",
       "", 0},
      {std::string(kHost) + "\n", cricket::LOCAL_PORT_TYPE, "udp", "", "", 0},
      {"candidate:1 1 udp 1 10.0.0.1 5000 typ srflx raddr 192.168.1.2 rport "
       "6000 generation 2",
       cricket::STUN_PORT_TYPE, "udp", "192.168.1.2:6000", "", 2},
      {"candidate:1 2 tcp 1 10.0.0.1 5000 typ host tcptype passive "
       "generation 0",
       cricket::LOCAL_PORT_TYPE, "tcp", "", "passive", 0},
      {"candidate:1 1 SSLTCP 1 10.0.0.1 443 typ relay",
       cricket::RELAY_PORT_TYPE, "ssltcp", "", "", 0},
      {"candidate:1 1 sslTcp 1 10.0.0.1 443 typ relay",
       cricket::RELAY_PORT_TYPE, "ssltcp", "", "", 0},
      // The transport ends at a NUL, as a C string would.
      {std::string("candidate:1 1 uDp\0x 1 10.0.0.1 5000 typ host", 44),
       cricket::LOCAL_PORT_TYPE, "udp", "", "", 0},
      // Unknown pairs are skipped; a lone last field is ignored.
      {"candidate:1 1 udp 1 10.0.0.1 5000 typ host foo bar generation 1 x",
       cricket::LOCAL_PORT_TYPE, "udp", "", "", 1},
      // rport without raddr.
      {"candidate:1 1 udp 1 10.0.0.1 5000 typ host rport 7 generation 4",
       cricket::LOCAL_PORT_TYPE, "udp", "", "", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new candidate for each case, so that a field the line leaves out shows its default and not
    // the value of the case before.
    SdpIceCandidate candidate("audio", 0);
    // Fatal on failure, as the field checks below mean nothing for a candidate that was not read.
    // The null error also shows that a caller may leave the details out.
    ASSERT_TRUE(DeserializeCandidate(c.text, &candidate, nullptr));
    const cricket::Candidate& read = candidate.candidate();
    EXPECT_EQ(c.type, read.type());
    EXPECT_EQ(c.protocol, read.protocol());
    EXPECT_EQ("10.0.0.1", read.address().ipaddr().ToString());
    EXPECT_EQ("1", read.foundation());
    EXPECT_EQ(c.generation, read.generation());
    EXPECT_EQ(c.tcptype, read.tcptype());
    EXPECT_EQ("", read.username());
    if (!c.related.empty()) {
      EXPECT_EQ(c.related, read.related_address().ToString());
    }
    // The line carries no id, so this is the one the candidate was created with, eight characters
    // long.
    EXPECT_EQ(8u, read.id().size());
  }
  // Values the table has no columns for: component 2, a foundation that is not a number, an IPv6
  // address, and the user name and password pairs. The priority 4294967295 is the largest 32-bit
  // unsigned value, so reading it through a signed int would fail here.
  SdpIceCandidate candidate("audio", 0);
  ASSERT_TRUE(DeserializeCandidate(
      "candidate:a 2 udp 4294967295 ::1 9 typ host username u password p",
      &candidate, nullptr));
  EXPECT_EQ(2, candidate.candidate().component());
  EXPECT_EQ(4294967295u, candidate.candidate().priority());
  EXPECT_EQ(9, candidate.candidate().address().port());
  EXPECT_EQ("u", candidate.candidate().username());
  EXPECT_EQ("p", candidate.candidate().password());
}

TEST(SdpCandidateLineTest, RefusesBadTrickleTexts) {
  struct Case {
    std::string text;
    std::string description;
  };
  // Mostly one defect per text, so that the message shows which check refused it. "typ" as the
  // last word leaves seven fields; "type host" has eight, but the seventh is not "typ", and both
  // give the same message. "ud" and "udpp" catch a comparison by prefix. The byte 0xc4 is 'D'
  // (0x44) with the top bit set, so a case-blind comparison that drops that bit would take the
  // transport for "udp".
  const Case cases[] = {
      {std::string(kHost) + "\r\n" + kHost, "Expect one line only"},
      {std::string(kHost) + "\r\n\r\n", "Expect one line only"},
      {"foo:1 1 udp 1 10.0.0.1 5000 typ host",
       "Expect line: candidate:<candidate-str>"},
      {"candidate 1 1 udp 1 10.0.0.1 5000 typ host",
       "Expect line: candidate:<candidate-str>"},
      {"candidate:1 1 udp 1 10.0.0.1 5000 typ", "Expects at least 8 fields."},
      {"candidate:1 1 udp 1 10.0.0.1 5000 type host",
       "Expects at least 8 fields."},
      {"candidate:1 x udp 1 10.0.0.1 5000 typ host", "Invalid value: x."},
      {"candidate:1 1 udp p 10.0.0.1 5000 typ host", "Invalid value: p."},
      {"candidate:1 1 udp 1 10.0.0.1 port typ host", "Invalid value: port."},
      {"candidate:1 1 sctp 1 10.0.0.1 5000 typ host",
       "Unsupported transport type."},
      {"candidate:1 1 ud 1 10.0.0.1 5000 typ host",
       "Unsupported transport type."},
      {"candidate:1 1 udpp 1 10.0.0.1 5000 typ host",
       "Unsupported transport type."},
      {"candidate:1 1 u\xc4p 1 10.0.0.1 5000 typ host",
       "Unsupported transport type."},
      {"candidate:1 1 udp 1 10.0.0.1 5000 typ prflx",
       "Unsupported candidate type."},
      {"candidate:1 1 udp 1 10.0.0.1 5000 typ host tcptype passive",
       "Invalid non-TCP candidate"},
      {"candidate:1 1 tcp 1 10.0.0.1 5000 typ host tcptype foo",
       "Invalid TCP candidate type."},
      {"candidate:1 1 udp 1 10.0.0.1 5000 typ srflx raddr 1.2.3.4 rport z",
       "Invalid value: z."},
      {"candidate:1 1 udp 1 10.0.0.1 5000 typ host generation x",
       "Invalid value: x."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts from known values that differ from those in the texts, so that a field stored before
    // the refusal would show in the comparison at the end of the loop.
    const cricket::Candidate before(1, "udp", rtc::SocketAddress("1.1.1.1", 1),
                                    1, "", "", cricket::LOCAL_PORT_TYPE, 0,
                                    "f");
    SdpIceCandidate candidate("audio", 0, before);
    SdpErrorInfo error;
    EXPECT_FALSE(DeserializeCandidate(c.text, &candidate, &error));
    EXPECT_EQ(c.description, error.description);
    // The error names the first line only. Without a CR, find gives npos and substr keeps the
    // whole text; for the two-line case the expected line is kHost alone.
    EXPECT_EQ(c.text.substr(0, c.text.find('\r')), error.line);
    EXPECT_TRUE(before.IsEquivalent(candidate.candidate()));
  }
  // The factory reports a text it cannot read, here one with a single field, by returning null.
  EXPECT_EQ(nullptr, CreateIceCandidate("audio", 0, "candidate:1"));
}

TEST(SdpCandidateLineTest, WritesCandidateLinesOfKnownTypes) {
  // Has a user name and password so that the expected texts below, which hold neither, prove that
  // they are left out.
  cricket::Candidate host(1, "udp", rtc::SocketAddress("10.0.0.1", 5000),
                          2130706431, "user", "secret",
                          cricket::LOCAL_PORT_TYPE, 0, "f1");
  cricket::Candidate srflx(2, "udp", rtc::SocketAddress("203.0.113.1", 6000), 1,
                           "", "", cricket::STUN_PORT_TYPE, 7, "f2");
  // Port 5001 differs from the candidate's own 6000, so mixing up the two addresses would change
  // the line. The host candidate has no related address and gets no raddr and rport.
  srflx.set_related_address(rtc::SocketAddress("10.0.0.1", 5001));
  cricket::Candidate relay_tcp(1, "tcp", rtc::SocketAddress("fe80::1", 443), 9,
                               "", "", cricket::RELAY_PORT_TYPE, 0, "f3");
  // A type that the line has no word for: four candidates go in below and three lines come out.
  cricket::Candidate prflx(1, "udp", rtc::SocketAddress("10.0.0.9", 1), 1, "",
                           "", cricket::PRFLX_PORT_TYPE, 0, "f4");
  std::string text;
  BuildCandidateLines({host, srflx, relay_tcp, prflx}, &text);
  EXPECT_EQ(
      "a=candidate:f1 1 udp 2130706431 10.0.0.1 5000 typ host generation 0\r\n"
      "a=candidate:f2 2 udp 1 203.0.113.1 6000 typ srflx raddr 10.0.0.1 rport "
      "5001 generation 7\r\n"
      "a=candidate:f3 1 tcp 9 fe80::1 443 typ relay tcptype  generation 0\r\n",
      text);

  // The trickle form; user name and password are never written.
  EXPECT_EQ("candidate:f1 1 udp 2130706431 10.0.0.1 5000 typ host generation 0",
            SerializeCandidate(SdpIceCandidate("audio", 0, host)));
  SdpIceCandidate unknown("audio", 0, prflx);
  // Not empty at first, so that the last check, which wants the candidate text at position 0, also
  // proves that ToString replaces the content instead of appending to it.
  std::string out = "x";
  EXPECT_EQ("", SerializeCandidate(unknown));
  EXPECT_FALSE(unknown.ToString(&out));
  SdpIceCandidate known("audio", 0, srflx);
  EXPECT_TRUE(known.ToString(&out));
  EXPECT_EQ(0u, out.find("candidate:f2 2 udp"));
}

// Gives every candidate the same priority, 1, so that the choice under test can only come from
// type, address family, transport, component and order in the list.
cricket::Candidate Make(const std::string& type,
                        const std::string& ip,
                        int port,
                        int component = 1,
                        const std::string& protocol = "udp") {
  return cricket::Candidate(component, protocol, rtc::SocketAddress(ip, port),
                            1, "", "", type, 0, "f");
}

// Asks for component 1 in each case and joins the three results into one text. Ports or addresses
// differ between the candidates of a case, so the text tells which one was chosen.
TEST(SdpCandidateLineTest, ChoosesTheDefaultDestination) {
  using C = std::vector<cricket::Candidate>;
  const std::string host = cricket::LOCAL_PORT_TYPE;
  const std::string srflx = cricket::STUN_PORT_TYPE;
  const std::string relay = cricket::RELAY_PORT_TYPE;
  struct Case {
    const char* name;
    C candidates;
    std::string expected;  // "port address type"
  };
  // In "relay over srflx over host" the preferred relay stands third, with a srflx after it, so
  // neither taking the first nor taking the last candidate would pass. The two IPv6 cases belong
  // together: a relay on IPv6 loses to a host on IPv4, yet an IPv6 candidate is used when it is
  // the only one.
  const Case cases[] = {
      {"none", {}, "9 0.0.0.0 IP4"},
      {"TCP only",
       {Make(relay, "1.1.1.1", 1, 1, "tcp"),
        Make(host, "2.2.2.2", 2, 1, "ssltcp")},
       "9 0.0.0.0 IP4"},
      {"other component", {Make(host, "2.2.2.2", 2, 2)}, "9 0.0.0.0 IP4"},
      {"IPv4 relay over IPv6 host and IPv4 host",
       {Make(host, "2001:db8::1", 10), Make(relay, "1.1.1.1", 11),
        Make(host, "2.2.2.2", 12)},
       "11 1.1.1.1 IP4"},
      {"relay over srflx over host",
       {Make(host, "2.2.2.2", 1), Make(srflx, "3.3.3.3", 2),
        Make(relay, "4.4.4.4", 3), Make(srflx, "5.5.5.5", 4)},
       "3 4.4.4.4 IP4"},
      {"first of equal preference stays",
       {Make(host, "2.2.2.2", 1), Make(host, "3.3.3.3", 2)},
       "1 2.2.2.2 IP4"},
      {"IPv6 never replaces IPv4",
       {Make(host, "2.2.2.2", 1), Make(relay, "2001:db8::2", 2)},
       "1 2.2.2.2 IP4"},
      {"IPv6 alone", {Make(srflx, "2001:db8::3", 7)}, "7 2001:db8::3 IP6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string port, ip, type;
    GetDefaultDestination(c.candidates, 1, &port, &ip, &type);
    EXPECT_EQ(c.expected, port + " " + ip + " " + type);
  }
}

}  // namespace
}  // namespace webrtc
