/*
 * Unit tests for ICE candidates, transport descriptions and the session description that ties
 * contents, transports and groups together by content name. The candidate tests start from one
 * filled-in object and vary copies of it, so a failure points at one difference. The session tests
 * count live content objects through an int they share with them, which turns ownership questions
 * into number checks. Each test builds its own objects and depends on no other test having run.
 */
#include "webrtc/ice/base/sessiondescription.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "webrtc/ice/base/candidate.h"
#include "webrtc/ice/base/transportdescription.h"

namespace cricket {
namespace {

// Minimal concrete content: the tag tells instances apart, and the counter goes up on construction
// and down on destruction, so it equals the number of instances not yet deleted.
class TestContentDescription : public ContentDescription {
 public:
  explicit TestContentDescription(const std::string& tag, int* live)
      : tag(tag), live_(live) {
    ++*live_;
  }
  ~TestContentDescription() override { --*live_; }
  // Goes through the counting constructor on purpose. A compiler-made copy would lower the counter
  // in its destructor without ever having raised it.
  ContentDescription* Copy() const override {
    return new TestContentDescription(tag, live_);
  }
  std::string tag;

 private:
  // Borrowed, and written to by the destructor, so the int must outlive every instance that points
  // at it.
  int* live_;
};

TEST(CandidateTest, DefaultsAndIds) {
  Candidate a;
  Candidate b;
  EXPECT_EQ(8u, a.id().size());
  EXPECT_NE(a.id(), b.id());
  EXPECT_EQ(0, a.component());
  EXPECT_TRUE(a.address().IsNil());
  // Copying keeps the id; only a freshly constructed candidate gets a new one.
  Candidate c = a;
  EXPECT_EQ(a.id(), c.id());
}

TEST(CandidateTest, EquivalenceIgnoresIdPriorityAndNetwork) {
  Candidate a(1, "udp", rtc::SocketAddress("192.168.1.2", 5000), 100, "ufrag",
              "pwd", "local", 0, "f1");
  Candidate b = a;
  // These four setters touch the fields that equivalence must ignore, so a and b still count as
  // the same candidate.
  b.set_id("other");
  b.set_priority(7);
  b.set_network_name("eth1");
  b.set_network_type(4);
  EXPECT_TRUE(a.IsEquivalent(b));
  // One entry per field that must break equivalence. The lambdas capture nothing, which lets them
  // convert to plain function pointers.
  struct Change {
    const char* name;
    void (*apply)(Candidate*);
  } changes[] = {
      {"component", [](Candidate* c) { c->set_component(2); }},
      {"protocol", [](Candidate* c) { c->set_protocol("tcp"); }},
      {"address", [](Candidate* c) {
         // Only the port differs, 5001 against 5000, so the comparison has to cover more than the
         // IP.
         c->set_address(rtc::SocketAddress("192.168.1.2", 5001));
       }},
      {"username", [](Candidate* c) { c->set_username("x"); }},
      {"password", [](Candidate* c) { c->set_password("x"); }},
      {"type", [](Candidate* c) { c->set_type("stun"); }},
      {"generation", [](Candidate* c) { c->set_generation(1); }},
      {"foundation", [](Candidate* c) { c->set_foundation("f2"); }},
      {"related address", [](Candidate* c) {
         c->set_related_address(rtc::SocketAddress("10.0.0.1", 1));
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    // A fresh copy each round keeps one change from carrying over and hiding a field that is not
    // compared.
    Candidate d = a;
    change.apply(&d);
    EXPECT_FALSE(a.IsEquivalent(d));
  }
}

TEST(CandidateTest, LogTextNeverCarriesThePassword) {
  Candidate a(1, "udp", rtc::SocketAddress("192.168.1.2", 5000), 100, "ufrag",
              "secretpwd", "local", 0, "f1");
  a.set_related_address(rtc::SocketAddress("10.1.2.3", 9));
  // The ordinary text shows both addresses and the username fragment but stops before the
  // password.
  EXPECT_EQ(
      "Cand[f1:1:udp:100:192.168.1.2:5000:local:10.1.2.3:9:ufrag]",
      a.ToString(false));
  // With true, both addresses must vanish from the text as well.
  std::string sensitive = a.ToString(true);
  EXPECT_EQ(std::string::npos, sensitive.find("192.168.1.2"));
  EXPECT_EQ(std::string::npos, sensitive.find("10.1.2.3"));
  EXPECT_EQ(std::string::npos, sensitive.find("secretpwd"));
  // The internal form is the one that ends in the password, so log statements must use ToString
  // instead.
  EXPECT_EQ(
      "Cand[f1:1:udp:100:192.168.1.2:5000:local:10.1.2.3:9:ufrag:secretpwd]",
      a.ToStringInternal(false));
}

TEST(TransportDescriptionTest, ConnectionRoleTexts) {
  // The mixed-case rows show that matching ignores case; "none" and the empty text are refused
  // even though a NONE role exists.
  struct Case {
    const char* text;
    bool ok;
    ConnectionRole role;
  } cases[] = {
      {"active", true, CONNECTIONROLE_ACTIVE},
      {"passive", true, CONNECTIONROLE_PASSIVE},
      {"ACTPASS", true, CONNECTIONROLE_ACTPASS},
      {"HoldConn", true, CONNECTIONROLE_HOLDCONN},
      {"none", false, CONNECTIONROLE_NONE},
      {"", false, CONNECTIONROLE_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Preset to NONE, so the refused rows also check that a failed parse does not store another
    // role.
    ConnectionRole role = CONNECTIONROLE_NONE;
    EXPECT_EQ(c.ok, StringToConnectionRole(c.text, &role));
    EXPECT_EQ(c.role, role);
  }
  std::string text;
  EXPECT_FALSE(ConnectionRoleToString(CONNECTIONROLE_NONE, &text));
  EXPECT_FALSE(ConnectionRoleToString(static_cast<ConnectionRole>(5), &text));
  ASSERT_TRUE(ConnectionRoleToString(CONNECTIONROLE_ACTPASS, &text));
  EXPECT_EQ("actpass", text);
}

TEST(TransportDescriptionTest, CopiesOwnTheirFingerprint) {
  const uint8_t digest[3] = {1, 2, 3};
  rtc::SSLFingerprint fp("sha-256", digest, sizeof(digest));
  // Declared outside the inner block so that it is still there after its source is destroyed.
  TransportDescription copy;
  {
    TransportDescription desc(NS_JINGLE_ICE_UDP, {}, "u", "p", ICE_MODE_LITE,
                              CONNECTIONROLE_ACTPASS, &fp, {});
    copy = desc;
    // Assignment and copy construction are separate operations, so both are exercised.
    TransportDescription constructed(desc);
    // Different pointers prove a deep copy: each description holds its own fingerprint object.
    EXPECT_NE(desc.identity_fingerprint.get(),
              constructed.identity_fingerprint.get());
  }
  ASSERT_TRUE(copy.identity_fingerprint);
  EXPECT_EQ(fp, *copy.identity_fingerprint);
  EXPECT_EQ(ICE_MODE_LITE, copy.ice_mode);
}

TEST(SessionDescriptionTest, ContentsLookupAndRemoval) {
  // Declared before desc and therefore destroyed after it; the content still held at the end
  // lowers this counter when desc goes away.
  int live = 0;
  SessionDescription desc;
  desc.AddContent("audio", "urn:xmpp:jingle:apps:rtp:1",
                  new TestContentDescription("first", &live));
  desc.AddContent("audio", "urn:xmpp:jingle:apps:rtp:1", true,
                  new TestContentDescription("second", &live));
  ASSERT_EQ(2u, desc.contents().size());
  // Two contents may share a name; lookup returns the one added first.
  EXPECT_EQ("first", static_cast<const TestContentDescription*>(
                         desc.GetContentDescriptionByName("audio"))
                         ->tag);
  EXPECT_EQ(nullptr, desc.GetContentByName("video"));
  EXPECT_TRUE(desc.RemoveContentByName("audio"));
  EXPECT_EQ(1, live);
  // Only the second content was added as rejected, so this shows that removal took the first match
  // and left the other.
  EXPECT_TRUE(desc.GetContentByName("audio")->rejected);
  EXPECT_FALSE(desc.RemoveContentByName("video"));
}

TEST(SessionDescriptionTest, TransportInfosAreUniquePerContent) {
  SessionDescription desc;
  EXPECT_TRUE(desc.AddTransportInfo(
      TransportInfo("audio", TransportDescription(NS_JINGLE_ICE_UDP, "u1", "p1"))));
  // A second transport for the same content is refused, and the "u1" check below shows that the
  // first one stays untouched.
  EXPECT_FALSE(desc.AddTransportInfo(
      TransportInfo("audio", TransportDescription(NS_JINGLE_ICE_UDP, "u2", "p2"))));
  EXPECT_EQ("u1", desc.GetTransportDescriptionByName("audio")->ice_ufrag);
  EXPECT_FALSE(desc.RemoveTransportInfoByName("video"));
  EXPECT_TRUE(desc.RemoveTransportInfoByName("audio"));
  EXPECT_EQ(nullptr, desc.GetTransportInfoByName("audio"));
}

TEST(SessionDescriptionTest, GroupsKeepNamesOnce) {
  SessionDescription desc;
  ContentGroup bundle("BUNDLE");
  EXPECT_EQ(nullptr, bundle.FirstContentName());
  bundle.AddContentName("audio");
  bundle.AddContentName("video");
  // The repeated name is dropped, which is why the size below is 2 and not 3.
  bundle.AddContentName("audio");
  EXPECT_EQ(2u, bundle.content_names().size());
  EXPECT_EQ("audio", *bundle.FirstContentName());
  desc.AddGroup(bundle);
  // Groups, unlike names inside a group, may repeat. Lookup finds the first, with two names, until
  // one removal uncovers this empty one.
  desc.AddGroup(ContentGroup("BUNDLE"));
  EXPECT_TRUE(desc.HasGroup("BUNDLE"));
  EXPECT_EQ(2u, desc.GetGroupByName("BUNDLE")->content_names().size());
  desc.RemoveGroupByName("BUNDLE");
  EXPECT_TRUE(desc.HasGroup("BUNDLE"));
  EXPECT_TRUE(desc.GetGroupByName("BUNDLE")->content_names().empty());
  // Removing a group that is not there does nothing.
  desc.RemoveGroupByName("LS");
  desc.RemoveGroupByName("BUNDLE");
  EXPECT_FALSE(desc.HasGroup("BUNDLE"));
}

TEST(SessionDescriptionTest, CopySurvivesTheSource) {
  int live = 0;
  std::unique_ptr<SessionDescription> copy;
  {
    SessionDescription desc;
    desc.AddContent("video", "urn:xmpp:jingle:apps:rtp:1",
                    new TestContentDescription("v", &live));
    desc.AddTransportInfo(
        TransportInfo("video", TransportDescription(NS_JINGLE_ICE_UDP, "u", "p")));
    // Copy hands back a raw pointer that the caller owns. The live count is 2 here and falls to 1
    // when desc leaves the block.
    copy.reset(desc.Copy());
    EXPECT_NE(desc.GetContentDescriptionByName("video"),
              copy->GetContentDescriptionByName("video"));
  }
  EXPECT_EQ(1, live);
  EXPECT_EQ("v", static_cast<const TestContentDescription*>(
                     copy->GetContentDescriptionByName("video"))
                     ->tag);
  EXPECT_EQ("u", copy->GetTransportDescriptionByName("video")->ice_ufrag);
  copy.reset();
  EXPECT_EQ(0, live);
}

}  // namespace
}  // namespace cricket
