/*
 * Exercises a port through what can be seen from outside it: the packets that TestPort records,
 * the signals it fires, its log lines and its candidates. Requests arrive either as encoded bytes
 * from Build, which pass through ParseStunPacket or OnReadPacket, or as messages put together in
 * place, which go straight to the methods that answer them. The tables make a new port for each
 * case, so a dialect settled or a packet recorded in one case cannot reach the next, while the
 * fixture's counters and network do carry over. The two lifetime tests depend on Run to move time
 * past the port's 30 second limit.
 */
#include "webrtc/ice/base/port.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "webrtc/base/crc32.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/ice/base/connection.h"
#include "webrtc/ice/base/testing/port_test_fixture.h"

namespace cricket {
namespace {

// The legacy dialect joins two fragments without a separator, so "lfragrfrag" can be divided only
// with the help of the port's own fragment. The test strings below spell these two fragments out
// and must change with them.
const char kLocalUfrag[] = "lfrag";
const char kLocalPwd[] = "lpassword-lpassword-lpas";
const char kRemoteUfrag[] = "rfrag";

class PortTest : public testing::PortTestBase {
 protected:
  void OnRoleConflict(PortInterface*) { ++role_conflicts_; }
  void OnDestroyed(PortInterface*) { ++destroyed_; }
  // Keeps just the last event and does not count them. A test that expects no event clears
  // unknown_addr_ first and then checks that it is still nil.
  void OnUnknownAddress(PortInterface*,
                        const rtc::SocketAddress& addr,
                        ProtocolType proto,
                        IceStunMessage* msg,
                        const std::string& remote_ufrag,
                        bool flag) {
    unknown_addr_ = addr;
    unknown_ufrag_ = remote_ufrag;
    unknown_proto_ = proto;
    unknown_flag_ = flag;
    unknown_id_ = msg->transaction_id();
  }
  void OnPortReadPacket(PortInterface*,
                        const char* data,
                        size_t size,
                        const rtc::SocketAddress&) {
    // Built from pointer and size, because a packet need not end in a zero byte and may contain
    // some.
    port_packets_.emplace_back(data, size);
  }

  // The caller owns the returned port. Most tests put it into a unique_ptr; the test in which the
  // port deletes itself must keep a bare pointer.
  TestPort* Local(IceProtocolType protocol) {
    TestPort* port = MakePort("10.0.0.1", kLocalUfrag, kLocalPwd, protocol);
    port->SignalRoleConflict.connect(this, &PortTest::OnRoleConflict);
    port->SignalDestroyed.connect(this, &PortTest::OnDestroyed);
    port->SignalUnknownAddress.connect(this, &PortTest::OnUnknownAddress);
    port->SignalReadPacket.connect(this, &PortTest::OnPortReadPacket);
    return port;
  }

  int role_conflicts_ = 0;
  int destroyed_ = 0;
  rtc::SocketAddress unknown_addr_;
  std::string unknown_ufrag_;
  std::string unknown_id_;
  // This start value and the true of unknown_flag_ differ from what the test expects of a real
  // event (PROTO_UDP and false), so its checks fail if the slot never ran.
  ProtocolType unknown_proto_ = PROTO_LAST;
  bool unknown_flag_ = true;
  std::vector<std::string> port_packets_;
  // The peer's address, used both as the source of packets and as the remote candidate's address,
  // which is why GetConnection(from_) finds the connection in the lifetime test.
  const rtc::SocketAddress from_{"10.0.0.2", 5000};
};

TEST_F(PortTest, CandidatePriorityAndFoundation) {
  struct Case {
    const char* address;
    uint32_t type_preference;
    int network_preference;
    uint32_t relay_preference;
    int component;
    // Type preference in the top byte, local preference in the middle 16 bits, 256 minus the
    // component in the low byte. The local preference is the network preference shifted by 8,
    // or-ed with the address precedence, plus the relay preference. For the fourth row that is
    // (256 + 30) + 2 = 288, so the priority is 288 * 256 + 255 = 73983.
    uint32_t expected;
  } cases[] = {
      // IPv4 has address precedence 30, global IPv6 40.
      {"192.168.1.2", 126, 0, 0, 1, (126u << 24) | (30u << 8) | 255u},
      {"2001:db8::1", 126, 0, 0, 1, (126u << 24) | (40u << 8) | 255u},
      {"192.168.1.2", 100, 0, 0, 2, (100u << 24) | (30u << 8) | 254u},
      {"192.168.1.2", 0, 1, 2, 1, (0u << 24) | (((1u << 8) | 30u) + 2u) << 8 | 255u},
      {"2001:db8::1", 110, 3, 0, 1, (110u << 24) | (((3u << 8) | 40u) << 8) | 255u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // The network belongs to the fixture and keeps its preference from one case to the next, so
    // each case sets its own before the address is added.
    network_.set_preference(c.network_preference);
    std::unique_ptr<TestPort> port(Local(ICEPROTO_RFC5245));
    port->set_component(c.component);
    rtc::SocketAddress addr(c.address, 1234);
    port->AddAddress(addr, addr, rtc::SocketAddress(), "udp", "", "local",
                     c.type_preference, c.relay_preference, false);
    const Candidate& cand = port->Candidates().back();
    EXPECT_EQ(c.expected, cand.priority());
    EXPECT_EQ(c.component, cand.component());
    EXPECT_EQ(kLocalUfrag, cand.username());
    EXPECT_EQ("eth0", cand.network_name());
    // The address goes through IPAddress::ToString instead of being pasted from the table, so the
    // expected text has the same spelling of an IPv6 address as the printed form. The port number
    // is left out of it.
    std::string text = std::string("local") + rtc::SocketAddress(c.address, 0)
                                                  .ipaddr()
                                                  .ToString() +
                       "udp";
    EXPECT_EQ(std::to_string(rtc::ComputeCrc32(text.data(), text.size())),
              cand.foundation());
  }
  // 19 is the length of the text: 5 for the type, 11 for the address, 3 for the protocol. The
  // address passed in has port 9, which must not change the result.
  EXPECT_EQ(std::to_string(rtc::ComputeCrc32("local192.168.1.2udp", 19)),
            Port::ComputeFoundation("local", "udp",
                                    rtc::SocketAddress("192.168.1.2", 9)));
  // Same base and protocol but another type must give another foundation.
  EXPECT_NE(Port::ComputeFoundation("stun", "udp",
                                    rtc::SocketAddress("192.168.1.2", 9)),
            Port::ComputeFoundation("local", "udp",
                                    rtc::SocketAddress("192.168.1.2", 9)));
}

TEST_F(PortTest, CredentialsAreMadeWhenMissing) {
  // An empty fragment makes the port replace both credentials. A password that comes without a
  // fragment is dropped, not combined with a generated fragment.
  std::unique_ptr<TestPort> port(
      TestPort::Create(&thread_, &factory_, &network_, IP("10.0.0.1"), "",
                       "ignored"));
  ASSERT_TRUE(port);
  EXPECT_EQ(16u, port->ice_username_fragment().size());
  EXPECT_EQ(24u, port->password().size());
  EXPECT_NE("ignored", port->password());
}

TEST_F(PortTest, CheckUsernamePerDialect) {
  struct Case {
    IceProtocolType protocol;
    int component;
    const char* ufrag;
    // The peer's fragment comes first, because the receiver looks for its own at the front. The
    // legacy rows for component 2 move the last character one step along A-Z, a-z, 0-9, +, / and
    // wrap at the end: g becomes h, Z becomes a, z becomes 0, 9 becomes +, and / returns to A.
    const char* check_username;  // what a check to "rfrag" carries
  } cases[] = {
      {ICEPROTO_RFC5245, 1, "lfrag", "rfrag:lfrag"},
      {ICEPROTO_RFC5245, 2, "lfrag", "rfrag:lfrag"},
      {ICEPROTO_HYBRID, 1, "lfrag", "rfraglfrag"},
      {ICEPROTO_LEGACY, 1, "lfrag", "rfraglfrag"},
      {ICEPROTO_LEGACY, 2, "lfrag", "rfraglfrah"},
      {ICEPROTO_LEGACY, 2, "abc/", "rfragabcA"},
      {ICEPROTO_LEGACY, 2, "abcZ", "rfragabca"},
      {ICEPROTO_LEGACY, 2, "abcz", "rfragabc0"},
      {ICEPROTO_LEGACY, 2, "abc9", "rfragabc+"},
      {ICEPROTO_LEGACY, 2, "abc+", "rfragabc/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.check_username);
    std::unique_ptr<TestPort> port(
        MakePort("10.0.0.1", c.ufrag, kLocalPwd, c.protocol));
    // Set after construction, so the shifted character has to be worked out when the username is
    // built and not when the port is made.
    port->set_component(c.component);
    std::string username;
    port->BuildCheckUsername(kRemoteUfrag, &username);
    EXPECT_EQ(c.check_username, username);
  }
}

// Splitting does not compare the local part with the port's own fragment: "a:b" succeeds on a port
// whose fragment is "lfrag". Refusing a foreign fragment is left to ParseStunPacket, which answers
// it with 401.
TEST_F(PortTest, SplitCheckUsernamePerDialect) {
  struct Case {
    IceProtocolType protocol;
    const char* username;
    bool ok;
    const char* local;
    const char* remote;
    // A hybrid port takes the dialect from the username: a colon means the standard one, no colon
    // the legacy one. The other ports report their own dialect, even when the split fails.
    IceProtocolType detected;
  } cases[] = {
      {ICEPROTO_RFC5245, "lfrag:rfrag", true, "lfrag", "rfrag", ICEPROTO_RFC5245},
      {ICEPROTO_RFC5245, "lfrag:r:x", true, "lfrag", "r:x", ICEPROTO_RFC5245},
      {ICEPROTO_RFC5245, "lfragrfrag", false, "", "", ICEPROTO_RFC5245},
      {ICEPROTO_LEGACY, "lfragrfrag", true, "lfrag", "rfrag", ICEPROTO_LEGACY},
      {ICEPROTO_LEGACY, "lfr", false, "", "", ICEPROTO_LEGACY},
      {ICEPROTO_HYBRID, "a:b", true, "a", "b", ICEPROTO_RFC5245},
      {ICEPROTO_HYBRID, "lfragrfrag", true, "lfrag", "rfrag", ICEPROTO_LEGACY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.username);
    std::unique_ptr<TestPort> port(
        MakePort("10.0.0.1", kLocalUfrag, kLocalPwd, c.protocol));
    IceStunMessage msg;
    msg.AddAttribute(new StunByteStringAttribute(STUN_ATTR_USERNAME, c.username));
    std::string local, remote;
    // No row expects the hybrid value, so a call that leaves the output unwritten is noticed.
    IceProtocolType detected = ICEPROTO_HYBRID;
    EXPECT_EQ(c.ok, port->SplitCheckUsername(&msg, &local, &remote, &detected));
    EXPECT_EQ(c.local, local);
    EXPECT_EQ(c.remote, remote);
    EXPECT_EQ(c.detected, detected);
  }
  std::unique_ptr<TestPort> port(Local(ICEPROTO_RFC5245));
  IceStunMessage none;
  // Filled beforehand to show that a message without USERNAME clears the output instead of leaving
  // old text in it.
  std::string local = "x", remote = "y";
  IceProtocolType detected;
  EXPECT_FALSE(port->SplitCheckUsername(&none, &local, &remote, &detected));
  EXPECT_EQ("", local);
}

TEST_F(PortTest, ParseStunPacketAnswers) {
  const std::string good_user = std::string(kLocalUfrag) + ":" + kRemoteUfrag;
  // Two results are kept apart here. When is_stun is false the bytes are not taken as STUN at all;
  // when it is true without a message, the packet was STUN but has been dealt with, and the caller
  // has nothing more to do.
  struct Case {
    const char* name;
    IceProtocolType protocol;
    std::string bytes;
    bool is_stun;
    bool has_msg;
    // In the standard dialect a missing USERNAME or MESSAGE-INTEGRITY gives 400, and one that is
    // present but does not match gives 401. Responses and indications are never answered, so a
    // malformed error response is dropped in silence.
    int answered;  // error code sent back, 0: nothing sent
  } cases[] = {
      {"valid check", ICEPROTO_RFC5245,
       Build(STUN_BINDING_REQUEST, good_user, kLocalPwd, true), true, true, 0},
      {"no fingerprint", ICEPROTO_RFC5245,
       Build(STUN_BINDING_REQUEST, good_user, kLocalPwd, false), false, false, 0},
      {"no username", ICEPROTO_RFC5245,
       Build(STUN_BINDING_REQUEST, "", kLocalPwd, true), true, false, 400},
      {"no integrity", ICEPROTO_RFC5245,
       Build(STUN_BINDING_REQUEST, good_user, "", true), true, false, 400},
      {"bad local username", ICEPROTO_RFC5245,
       Build(STUN_BINDING_REQUEST, "other:rfrag", kLocalPwd, true), true, false,
       401},
      {"no colon", ICEPROTO_RFC5245,
       Build(STUN_BINDING_REQUEST, "lfragrfrag", kLocalPwd, true), true, false,
       401},
      {"bad integrity", ICEPROTO_RFC5245,
       Build(STUN_BINDING_REQUEST, good_user, "wrong", true), true, false, 401},
      {"response", ICEPROTO_RFC5245,
       Build(STUN_BINDING_RESPONSE, "", "", true), true, true, 0},
      {"error without code", ICEPROTO_RFC5245,
       Build(STUN_BINDING_ERROR_RESPONSE, "", "", true), true, false, 0},
      {"error with code", ICEPROTO_RFC5245,
       Build(STUN_BINDING_ERROR_RESPONSE, "", "", true,
             [](StunMessage* m) {
               m->AddAttribute(new StunErrorCodeAttribute(
                   STUN_ATTR_ERROR_CODE, 401, "Unauthorized"));
             }),
       true, true, 0},
      {"indication", ICEPROTO_RFC5245,
       Build(STUN_BINDING_INDICATION, "", "", true), true, true, 0},
      {"other type", ICEPROTO_RFC5245, Build(0x0003, "", "", true), true, false,
       0},
      {"legacy check", ICEPROTO_LEGACY,
       Build(STUN_BINDING_REQUEST, "lfragrfrag", "", false), true, true, 0},
      {"legacy short username", ICEPROTO_LEGACY,
       Build(STUN_BINDING_REQUEST, "lf", "", false), true, false, 401},
      {"trailing byte", ICEPROTO_LEGACY,
       Build(STUN_BINDING_REQUEST, "lfragrfrag", "", false) + "x", false, false,
       0},
      {"not STUN", ICEPROTO_LEGACY, std::string(40, 'x'), false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TestPort> port(Local(c.protocol));
    IceStunMessage* raw = nullptr;
    // Must be overwritten in each case: with the peer's fragment for a request that passed, with
    // an empty string otherwise.
    std::string remote = "junk";
    EXPECT_EQ(c.is_stun, port->ParseStunPacket(c.bytes.data(), c.bytes.size(),
                                               from_, &raw, &remote));
    // The caller has to delete the message, so it is taken over at once, before a check can leave
    // the loop body. A null pointer is fine here.
    std::unique_ptr<IceStunMessage> msg(raw);
    EXPECT_EQ(c.has_msg, msg != nullptr);
    if (msg && msg->type() == STUN_BINDING_REQUEST)
      EXPECT_EQ(kRemoteUfrag, remote);
    else
      EXPECT_EQ("", remote);
    if (c.answered == 0) {
      EXPECT_EQ(0, port->sent_packets());
      continue;
    }
    std::unique_ptr<IceStunMessage> answer = port->last_stun_msg();
    ASSERT_TRUE(answer);
    EXPECT_EQ(from_, port->last_destination());
    EXPECT_EQ(STUN_BINDING_ERROR_RESPONSE, answer->type());
    // The id that Build puts into the request. The answer must repeat it, since the peer matches
    // answers to its checks by this id.
    EXPECT_EQ("abcdefghijkl", answer->transaction_id());
    ASSERT_TRUE(answer->GetErrorCode());
    if (c.protocol == ICEPROTO_RFC5245) {
      EXPECT_EQ(c.answered, answer->GetErrorCode()->code());
      // Unauthenticated requests get no integrity, but a fingerprint.
      EXPECT_EQ(nullptr, answer->GetByteString(STUN_ATTR_MESSAGE_INTEGRITY));
      // The fingerprint covers the encoded bytes, so the recorded packet is checked and not the
      // parsed message.
      EXPECT_TRUE(StunMessage::ValidateFingerprint(port->last_packet().data(),
                                                   port->last_packet().size()));
    } else {
      // The legacy dialect splits the code by 256 and not by 100: 401 is sent as class 1 and
      // number 145, since 256 + 145 = 401. Reading it with code() would give another value.
      EXPECT_EQ(c.answered, answer->GetErrorCode()->eclass() * 256 +
                                answer->GetErrorCode()->number());
    }
  }
}

// The first request that passes settles the dialect of a hybrid port. If a refused request could
// do so, a stray packet would fix the port on a dialect that the real peer may not speak.
TEST_F(PortTest, HybridPortSwitchesOnlyAfterTheRequestPassed) {
  std::unique_ptr<TestPort> port(Local(ICEPROTO_HYBRID));
  const std::string user = std::string(kLocalUfrag) + ":" + kRemoteUfrag;
  IceStunMessage* raw = nullptr;
  std::string remote;
  // A forged standard check without a valid integrity changes nothing.
  std::string forged = Build(STUN_BINDING_REQUEST, user, "guess", true);
  EXPECT_TRUE(port->ParseStunPacket(forged.data(), forged.size(), from_, &raw,
                                    &remote));
  EXPECT_EQ(nullptr, raw);
  EXPECT_EQ(ICEPROTO_HYBRID, port->IceProtocol());
  // The colon in the username marks this check as standard, so integrity is demanded even though
  // the port itself is still hybrid.
  std::string unsigned_check = Build(STUN_BINDING_REQUEST, user, "", true);
  EXPECT_TRUE(port->ParseStunPacket(unsigned_check.data(),
                                    unsigned_check.size(), from_, &raw,
                                    &remote));
  EXPECT_EQ(nullptr, raw);
  EXPECT_EQ(ICEPROTO_HYBRID, port->IceProtocol());

  std::string good = Build(STUN_BINDING_REQUEST, user, kLocalPwd, true);
  ASSERT_TRUE(
      port->ParseStunPacket(good.data(), good.size(), from_, &raw, &remote));
  // The pointer keeps its old value after this, so the null check after the next call also proves
  // that ParseStunPacket resets the output when it drops a packet.
  delete raw;
  EXPECT_EQ(ICEPROTO_RFC5245, port->IceProtocol());
  // From now on integrity (and fingerprint) are required.
  port->ClearSent();
  std::string without_mi = Build(STUN_BINDING_REQUEST, user, "", true);
  EXPECT_TRUE(port->ParseStunPacket(without_mi.data(), without_mi.size(), from_,
                                    &raw, &remote));
  EXPECT_EQ(nullptr, raw);
  EXPECT_EQ(400, port->last_stun_msg()->GetErrorCode()->code());

  // A legacy check turns another hybrid port to the legacy dialect.
  std::unique_ptr<TestPort> other(
      MakePort("10.0.0.3", kLocalUfrag, kLocalPwd, ICEPROTO_HYBRID));
  // No colon, no integrity and no fingerprint: enough for the legacy dialect, and accepted here
  // because the port is still hybrid.
  std::string legacy = Build(STUN_BINDING_REQUEST, "lfragrfrag", "", false);
  ASSERT_TRUE(other->ParseStunPacket(legacy.data(), legacy.size(), from_, &raw,
                                     &remote));
  delete raw;
  EXPECT_EQ(ICEPROTO_LEGACY, other->IceProtocol());
}

// What a response carries depends on the dialect. The standard one is signed and has the XORed
// address, the legacy one has the plain address and repeats the USERNAME, and a port still hybrid
// sends neither address nor username. The retransmit count is returned in all three.
TEST_F(PortTest, BindingResponsesPerDialect) {
  struct Case {
    IceProtocolType protocol;
    const char* request_user;
  } cases[] = {
      {ICEPROTO_RFC5245, "lfrag:rfrag"},
      {ICEPROTO_LEGACY, "lfragrfrag"},
      {ICEPROTO_HYBRID, "lfragrfrag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.protocol);
    rtc::LogCapture log(rtc::LS_INFO);
    std::unique_ptr<TestPort> port(Local(c.protocol));
    // The request has no MESSAGE-INTEGRITY and is answered all the same, even by the standard
    // port. SendBindingResponse does not authenticate; that has to happen in ParseStunPacket
    // before it is called.
    IceStunMessage request;
    request.SetType(STUN_BINDING_REQUEST);
    request.SetTransactionID("abcdefghijkl");
    request.AddAttribute(
        new StunByteStringAttribute(STUN_ATTR_USERNAME, c.request_user));
    request.AddAttribute(new StunUInt32Attribute(STUN_ATTR_RETRANSMIT_COUNT, 7));
    port->SendBindingResponse(&request, from_);
    std::unique_ptr<IceStunMessage> response = port->last_stun_msg();
    ASSERT_TRUE(response);
    EXPECT_EQ(STUN_BINDING_RESPONSE, response->type());
    EXPECT_EQ("abcdefghijkl", response->transaction_id());
    EXPECT_EQ(7u, response->GetUInt32(STUN_ATTR_RETRANSMIT_COUNT)->value());
    EXPECT_TRUE(
        log.Contains("Received a remote ping with high retransmit count: 7"));
    const std::string& bytes = port->last_packet();
    const StunAddressAttribute* mapped =
        response->GetAddress(STUN_ATTR_MAPPED_ADDRESS);
    switch (c.protocol) {
      case ICEPROTO_RFC5245:
        ASSERT_TRUE(response->GetAddress(STUN_ATTR_XOR_MAPPED_ADDRESS));
        EXPECT_EQ(from_, mapped->GetAddress());
        // Signed with the local password, the same one that the peer's request to this port is
        // signed with.
        EXPECT_TRUE(StunMessage::ValidateMessageIntegrity(
            bytes.data(), bytes.size(), kLocalPwd));
        EXPECT_TRUE(StunMessage::ValidateFingerprint(bytes.data(), bytes.size()));
        break;
      case ICEPROTO_LEGACY:
        ASSERT_TRUE(mapped);
        // The value type tells a plain address from a XORed one, which the address comparison
        // below would not show.
        EXPECT_EQ(STUN_VALUE_ADDRESS, mapped->value_type());
        EXPECT_EQ(from_, mapped->GetAddress());
        EXPECT_EQ(c.request_user,
                  response->GetByteString(STUN_ATTR_USERNAME)->GetString());
        break;
      default:
        EXPECT_EQ(nullptr, mapped);
        EXPECT_EQ(nullptr, response->GetByteString(STUN_ATTR_USERNAME));
    }
    // The port logs at INFO while it answers, and its password must not turn up in that text.
    EXPECT_EQ(std::string::npos, log.Text().find(kLocalPwd));
  }
  // Without USERNAME nothing is sent.
  std::unique_ptr<TestPort> port(Local(ICEPROTO_RFC5245));
  IceStunMessage bare;
  port->SendBindingResponse(&bare, from_);
  EXPECT_EQ(0, port->sent_packets());
}

TEST_F(PortTest, ErrorResponseEncodingPerDialect) {
  struct Case {
    IceProtocolType protocol;
    int eclass;
    int number;
    // For 487 the standard port sends 4 and 87 (4 * 100 + 87), the legacy port 1 and 231 (256 +
    // 231), and the hybrid port leaves both at zero, so that just the reason text tells the peer
    // what happened. Unlike the 400 and 401 answers, this one is signed in the standard dialect.
    bool integrity;
  } cases[] = {
      {ICEPROTO_RFC5245, 4, 87, true},
      {ICEPROTO_LEGACY, 1, 231, false},
      {ICEPROTO_HYBRID, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.protocol);
    std::unique_ptr<TestPort> port(Local(c.protocol));
    IceStunMessage request;
    request.SetTransactionID("abcdefghijkl");
    request.AddAttribute(new StunByteStringAttribute(STUN_ATTR_USERNAME, "u"));
    port->SendBindingErrorResponse(&request, from_, 487, "Role Conflict");
    std::unique_ptr<IceStunMessage> response = port->last_stun_msg();
    ASSERT_TRUE(response);
    const StunErrorCodeAttribute* error = response->GetErrorCode();
    EXPECT_EQ(c.eclass, error->eclass());
    EXPECT_EQ(c.number, error->number());
    EXPECT_EQ("Role Conflict", error->reason());
    EXPECT_EQ(c.integrity,
              response->GetByteString(STUN_ATTR_MESSAGE_INTEGRITY) != nullptr);
    EXPECT_EQ(c.protocol == ICEPROTO_LEGACY,
              response->GetByteString(STUN_ATTR_USERNAME) != nullptr);
  }
}

// The port's tie-breaker is 100. When both sides claim the same role, either the port signals the
// conflict and lets the request go on, or it answers 487 and stops it. A controlling port gives
// way to 100 or more; a controlled port signals at 99 and refuses from 100 up. On a tie the port
// therefore leaves the controlling role to the peer in both cases.
TEST_F(PortTest, RoleConflictTieBreakers) {
  enum Attr { CONTROLLING, CONTROLLED, NONE };
  struct Case {
    const char* name;
    IceRole role;
    Attr attr;
    uint64_t remote_tiebreaker;
    // With the port's own fragment, "lfrag", the same role and an equal tie-breaker are no
    // conflict: the port is hearing its own check. The row "controlling, equal" has the same
    // numbers with a foreign fragment and does signal.
    const char* remote_ufrag;
    bool result;
    int conflicts;
    bool answered_487;
  } cases[] = {
      {"controlling, theirs larger", ICE_ROLE_CONTROLLING, CONTROLLING, 200,
       "rfrag", true, 1, false},
      {"controlling, equal", ICE_ROLE_CONTROLLING, CONTROLLING, 100, "rfrag",
       true, 1, false},
      {"controlling, theirs smaller", ICE_ROLE_CONTROLLING, CONTROLLING, 99,
       "rfrag", false, 0, true},
      {"controlling vs controlled", ICE_ROLE_CONTROLLING, CONTROLLED, 500,
       "rfrag", true, 0, false},
      {"controlled, theirs smaller", ICE_ROLE_CONTROLLED, CONTROLLED, 99,
       "rfrag", true, 1, false},
      {"controlled, equal", ICE_ROLE_CONTROLLED, CONTROLLED, 100, "rfrag",
       false, 0, true},
      {"controlled, theirs larger", ICE_ROLE_CONTROLLED, CONTROLLED, 101,
       "rfrag", false, 0, true},
      {"controlled vs controlling", ICE_ROLE_CONTROLLED, CONTROLLING, 1,
       "rfrag", true, 0, false},
      {"unknown role", ICE_ROLE_UNKNOWN, CONTROLLING, 1, "rfrag", true, 0,
       false},
      {"no role attribute", ICE_ROLE_CONTROLLING, NONE, 0, "rfrag", true, 0,
       false},
      {"talking to itself", ICE_ROLE_CONTROLLING, CONTROLLING, 100, "lfrag",
       true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter lives in the fixture, not in the port, so it would add up over the cases.
    role_conflicts_ = 0;
    std::unique_ptr<TestPort> port(Local(ICEPROTO_RFC5245));
    port->SetIceRole(c.role);
    port->SetIceTiebreaker(100);
    IceStunMessage request;
    request.SetTransactionID("abcdefghijkl");
    if (c.attr != NONE) {
      request.AddAttribute(new StunUInt64Attribute(
          c.attr == CONTROLLING ? STUN_ATTR_ICE_CONTROLLING
                                : STUN_ATTR_ICE_CONTROLLED,
          c.remote_tiebreaker));
    }
    EXPECT_EQ(c.result,
              port->CheckRoleConflict(from_, &request, c.remote_ufrag));
    EXPECT_EQ(c.conflicts, role_conflicts_);
    if (c.answered_487) {
      ASSERT_TRUE(port->last_stun_msg());
      EXPECT_EQ(487, port->last_stun_msg()->GetErrorCode()->code());
    } else {
      EXPECT_EQ(0, port->sent_packets());
    }
  }
}

TEST_F(PortTest, UnknownAddressesAndNonStunData) {
  rtc::LogCapture log(rtc::LS_INFO);
  std::unique_ptr<TestPort> port(Local(ICEPROTO_RFC5245));
  std::string check = Build(STUN_BINDING_REQUEST, "lfrag:rfrag", kLocalPwd, true);
  port->OnReadPacket(check.data(), check.size(), from_, PROTO_UDP);
  EXPECT_EQ(from_, unknown_addr_);
  EXPECT_EQ(kRemoteUfrag, unknown_ufrag_);
  EXPECT_EQ(PROTO_UDP, unknown_proto_);
  EXPECT_FALSE(unknown_flag_);
  // The id is logged as hex: a to l are the bytes 61 to 6c.
  EXPECT_TRUE(log.Contains("Received STUN ping  id=6162636465666768696a6b6c "
                           "from unknown address "));
  port->OnReadPacket("hello", 5, from_, PROTO_UDP);
  EXPECT_TRUE(log.Contains("Received non-STUN packet from unknown address ("));
  // A losing role conflict stops the request before the channel sees it.
  unknown_addr_.Clear();
  port->SetIceRole(ICE_ROLE_CONTROLLING);
  port->SetIceTiebreaker(1000);
  // Both sides are controlling and 5 is less than 1000, so CheckRoleConflict answers 487 and
  // OnReadPacket must stop before it signals an unknown address.
  std::string conflicting = Build(
      STUN_BINDING_REQUEST, "lfrag:rfrag", kLocalPwd, true, [](StunMessage* m) {
        m->AddAttribute(new StunUInt64Attribute(STUN_ATTR_ICE_CONTROLLING, 5));
      });
  port->OnReadPacket(conflicting.data(), conflicting.size(), from_, PROTO_UDP);
  EXPECT_TRUE(unknown_addr_.IsNil());
  EXPECT_TRUE(log.Contains("Received conflicting role from the peer."));
  // Routed to the port, packets skip all of this.
  port->RoutePacketsToPort();
  port->OnReadPacket("hello", 5, from_, PROTO_UDP);
  // Exactly one, although "hello" came in twice: the first arrived before RoutePacketsToPort, when
  // data from an unknown address was logged and dropped.
  ASSERT_EQ(1u, port_packets_.size());
  EXPECT_EQ("hello", port_packets_[0]);
}

TEST_F(PortTest, ControlledPortDeletesItself30sAfterItsLastConnection) {
  // A bare pointer, because the port deletes itself in this test. An owner here would delete it a
  // second time.
  TestPort* port = Local(ICEPROTO_RFC5245);
  port->SetIceRole(ICE_ROLE_CONTROLLED);
  Candidate remote(1, "udp", from_, 1, kRemoteUfrag, "rpwd", "local", 0, "1");
  Connection* conn = port->CreateConnection(remote, PortInterface::FROM_OTHER_PORT);
  ASSERT_TRUE(conn);
  EXPECT_EQ(conn, port->GetConnection(from_));
  conn->Destroy();
  // Destroy only schedules the removal; the thread has to run before the connection leaves the
  // port's map.
  Run(1);
  EXPECT_EQ(nullptr, port->GetConnection(from_));
  // Brings the time since Destroy to 29991 ms, just short of the limit, so the port must still be
  // there.
  Run(29990);
  EXPECT_EQ(0, destroyed_);
  // A connection that comes and goes in between does not save the port.
  Connection* brief =
      port->CreateConnection(remote, PortInterface::FROM_OTHER_PORT);
  brief->Destroy();
  // Passes the limit at 30011 ms, counted from the loss of the first connection. If the brief
  // connection had restarted the wait, the port would live for nearly 30 seconds more. The pointer
  // must not be used after this call.
  Run(20);
  EXPECT_EQ(1, destroyed_);
  // The second time-out check found nothing left to delete: the port is
  // gone after the first.
}

TEST_F(PortTest, ControllingPortStays) {
  std::unique_ptr<TestPort> port(Local(ICEPROTO_RFC5245));
  port->SetIceRole(ICE_ROLE_CONTROLLING);
  Candidate remote(1, "udp", from_, 1, kRemoteUfrag, "rpwd", "local", 0, "1");
  port->CreateConnection(remote, PortInterface::FROM_OTHER_PORT)->Destroy();
  // Longer than the 30 seconds after which a controlled port goes. The port is idle by then, as
  // the empty map shows, so its role alone keeps it alive.
  Run(31000);
  EXPECT_EQ(0, destroyed_);
  EXPECT_TRUE(port->connections().empty());
}

TEST_F(PortTest, CompatibleAddresses) {
  std::unique_ptr<TestPort> v4(Local(ICEPROTO_RFC5245));
  // Compatibility goes by address family: the port sits on an IPv4 address and takes an IPv4 peer,
  // but not an IPv6 one.
  EXPECT_TRUE(v4->IsCompatibleAddress(rtc::SocketAddress("1.2.3.4", 1)));
  EXPECT_FALSE(v4->IsCompatibleAddress(rtc::SocketAddress("2001:db8::1", 1)));
  ProtocolType proto;
  // The lookup accepts the name in capitals, while ProtoToString returns it in lower case. An
  // unknown name is reported by the return value.
  EXPECT_TRUE(StringToProto("SSLTCP", &proto));
  EXPECT_EQ(PROTO_SSLTCP, proto);
  EXPECT_FALSE(StringToProto("sctp", &proto));
  EXPECT_STREQ("tcp", ProtoToString(PROTO_TCP));
}

}  // namespace
}  // namespace cricket
