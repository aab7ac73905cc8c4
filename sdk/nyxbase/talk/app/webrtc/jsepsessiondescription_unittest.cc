/*
 * Exercises session descriptions, trickle candidates and FindConstraint. The description tests
 * start from a fixture offer with three contents, audio, video and data, usually without
 * candidates, and then add candidates by mid, by index or by content position. They check which
 * list receives a candidate, which credentials it ends up with and what is refused. The constraint
 * test stands apart and checks the lookup order and the counter.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "talk/app/webrtc/fakeconstraints.h"
#include "talk/app/webrtc/jsepsessiondescription.h"
#include "talk/app/webrtc/testing/sdp_offer_fixture.h"
#include "talk/app/webrtc/webrtcsdp.h"

namespace webrtc {
namespace {

using testing::BuildFixtureDescription;
using testing::OfferShape;

TEST(SdpSessionDescriptionTest, CreatesOnlySupportedTypes) {
  OfferShape shape;
  shape.candidates = false;
  const std::string text =
      SerializeSessionDescription(*BuildFixtureDescription(shape));
  for (const char* type : {"offer", "pranswer", "answer"}) {
    std::unique_ptr<SessionDescriptionInterface> desc(
        CreateSessionDescription(type, text));
    ASSERT_NE(nullptr, desc) << type;
    EXPECT_EQ(type, desc->type());
    EXPECT_EQ(3u, desc->number_of_mediasections());
  }
  // The match is exact, so other capitalisation, an unknown word and the empty text all give null
  // even though the SDP is good.
  for (const char* type : {"Offer", "ANSWER", "rollback", ""})
    EXPECT_EQ(nullptr, CreateSessionDescription(type, text)) << type;
  SdpErrorInfo error;
  // The type is valid here, so the failure comes from reading the text, whose first line is not
  // "v=".
  EXPECT_EQ(nullptr, CreateSessionDescription("offer", "x\r\n", &error));
  EXPECT_EQ("Expect line: v=", error.description);
}

TEST(SdpSessionDescriptionTest, InitializesOneCandidateListPerContent) {
  SdpSessionDescription jdesc(SessionDescriptionInterface::kOffer);
  EXPECT_FALSE(jdesc.Initialize(nullptr, "1", "1"));
  EXPECT_EQ(0u, jdesc.number_of_mediasections());
  // Without a description there are no lists, so even index 0 is out of range.
  EXPECT_EQ(nullptr, jdesc.candidates(0));

  std::unique_ptr<SdpSessionDescription> fixture =
      BuildFixtureDescription(OfferShape());
  // Initialize takes its argument over while the fixture still owns its own description, hence the
  // Copy(). Id and version come from the arguments, not from the fixture.
  ASSERT_TRUE(jdesc.Initialize(fixture->description()->Copy(), "9", "8"));
  EXPECT_EQ("9", jdesc.session_id());
  EXPECT_EQ("8", jdesc.session_version());
  EXPECT_EQ(3u, jdesc.number_of_mediasections());
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(0u, jdesc.candidates(i)->count());
  EXPECT_EQ(nullptr, jdesc.candidates(3));
  // A smaller description drops the surplus lists.
  auto* one = new cricket::SessionDescription();
  // Not deleted here: the Initialize call below takes |one| over and frees the description held
  // before.
  one->AddContent("audio", cricket::NS_JINGLE_RTP,
                  new cricket::AudioContentDescription());
  ASSERT_TRUE(jdesc.Initialize(one, "9", "9"));
  EXPECT_NE(nullptr, jdesc.candidates(0));
  EXPECT_EQ(nullptr, jdesc.candidates(1));
}

// The fixture's offer (audio, video, data) with no candidate yet, and one
// to add.
std::unique_ptr<SdpSessionDescription> WithoutCandidates() {
  OfferShape shape;
  shape.candidates = false;
  return BuildFixtureDescription(shape);
}

// Carries no user name or password, so the tests can tell filled credentials from given ones.
cricket::Candidate HostCandidate() {
  return testing::FixtureCandidate(cricket::LOCAL_PORT_TYPE, "10.0.0.1", 5000,
                                   1, "f");
}

TEST(SdpSessionDescriptionTest, AddsCandidatesToTheirMediaSection) {
  std::unique_ptr<SdpSessionDescription> jdesc = WithoutCandidates();
  const cricket::Candidate c = HostCandidate();

  // The mid decides over the index.
  SdpIceCandidate by_mid("video", 0, c);
  // Mid "video" is content 1, so the given index 0 is overruled and the stored candidate reports
  // 1.
  EXPECT_TRUE(jdesc->AddCandidate(&by_mid));
  EXPECT_EQ(1u, jdesc->candidates(1)->count());
  EXPECT_EQ(1, jdesc->candidates(1)->at(0)->sdp_mline_index());
  // Filled from the transport of its content.
  EXPECT_EQ("videoUf", jdesc->candidates(1)->at(0)->candidate().username());
  EXPECT_EQ("pwdvideoUf0123456789abcdef",
            jdesc->candidates(1)->at(0)->candidate().password());

  // An empty mid goes by the index.
  SdpIceCandidate by_index("", 1, c);
  // Reaches the same list through its index, yet counts as a second entry because its empty mid
  // differs from "video".
  EXPECT_TRUE(jdesc->AddCandidate(&by_index));
  EXPECT_EQ(2u, jdesc->candidates(1)->count());

  // The same candidate twice is kept once, and both adds succeed.
  SdpIceCandidate again("video", 1, c);
  // Completed with the video credentials first, it then equals the entry added through |by_mid|,
  // so the count stays at 2.
  EXPECT_TRUE(jdesc->AddCandidate(&again));
  EXPECT_EQ(2u, jdesc->candidates(1)->count());

  // Its own user name and password are kept.
  cricket::Candidate own = c;
  // Both values are set, so nothing is taken from the audio transport.
  own.set_username("mine");
  own.set_password("minepw");
  SdpIceCandidate with_credentials("audio", 0, own);
  EXPECT_TRUE(jdesc->AddCandidate(&with_credentials));
  EXPECT_EQ("mine", jdesc->candidates(0)->at(0)->candidate().username());

  // Refused: unknown mid (even with a good index), negative or too large
  // index, null, a content without transport.
  SdpIceCandidate unknown_mid("screen", 0, c);
  SdpIceCandidate negative("", -1, c);
  SdpIceCandidate too_large("", 3, c);
  // Index 0 would be valid here, but a mid that names no content is refused without falling back
  // to it.
  EXPECT_FALSE(jdesc->AddCandidate(&unknown_mid));
  EXPECT_FALSE(jdesc->AddCandidate(&negative));
  // The fixture has contents 0 to 2, so 3 is the first index past the end.
  EXPECT_FALSE(jdesc->AddCandidate(&too_large));
  EXPECT_FALSE(jdesc->AddCandidate(nullptr));
  // The content "data" itself remains, so the mid still resolves; the add fails at the transport
  // lookup that would supply the credentials.
  jdesc->description()->RemoveTransportInfoByName("data");
  SdpIceCandidate no_transport("data", 2, c);
  EXPECT_FALSE(jdesc->AddCandidate(&no_transport));

  // Equality is on the completed candidate.
  EXPECT_FALSE(jdesc->candidates(1)->HasCandidate(&again));
  // |again| itself was never changed by the add and still lacks credentials, so it matches
  // nothing; an entry taken from the list matches itself.
  EXPECT_TRUE(jdesc->candidates(1)->HasCandidate(jdesc->candidates(1)->at(1)));
  // Empties the lists but keeps them, so candidates(i) can still be dereferenced below.
  jdesc->ClearCandidates();
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(0u, jdesc->candidates(i)->count());
}

TEST(SdpSessionDescriptionTest, AddsCandidatesByContentIndexAsGiven) {
  std::unique_ptr<SdpSessionDescription> jdesc = WithoutCandidates();
  const cricket::Candidate c = HostCandidate();

  // Each call consumes its argument through std::move, so each one gets a fresh copy of |c|.
  cricket::Candidate first = c;
  EXPECT_TRUE(jdesc->AddCandidateAt(2, "data", std::move(first)));
  ASSERT_EQ(1u, jdesc->candidates(2)->count());
  EXPECT_EQ("data", jdesc->candidates(2)->at(0)->sdp_mid());
  EXPECT_EQ(2, jdesc->candidates(2)->at(0)->sdp_mline_index());
  // Its credentials stay as given: the caller has set them.
  EXPECT_EQ("", jdesc->candidates(2)->at(0)->candidate().username());

  // The same candidate again is kept once; past the last content, refused.
  cricket::Candidate again = c;
  EXPECT_TRUE(jdesc->AddCandidateAt(2, "data", std::move(again)));
  EXPECT_EQ(1u, jdesc->candidates(2)->count());
  cricket::Candidate beyond = c;
  // The limit is the number of lists, 3, and the mid "data" does not rescue a wrong index.
  EXPECT_FALSE(jdesc->AddCandidateAt(3, "data", std::move(beyond)));
  // The adds at index 2 must not have reached the other contents.
  for (size_t i = 0; i < 2; ++i)
    EXPECT_EQ(0u, jdesc->candidates(i)->count());
}

TEST(SdpIceCandidateTest, CreatesFromTrickleText) {
  SdpErrorInfo error;
  std::unique_ptr<IceCandidateInterface> candidate(CreateIceCandidate(
      "audio", 0, "candidate:1 1 udp 2130706431 10.0.0.1 5000 typ host",
      &error));
  ASSERT_NE(nullptr, candidate);
  EXPECT_EQ("audio", candidate->sdp_mid());
  EXPECT_EQ(0, candidate->sdp_mline_index());
  EXPECT_EQ(5000, candidate->candidate().address().port());
  std::string text;
  EXPECT_TRUE(candidate->ToString(&text));
  // The writer adds "generation 0" although the text read had no such field, so the round trip is
  // not literal.
  EXPECT_EQ("candidate:1 1 udp 2130706431 10.0.0.1 5000 typ host generation 0",
            text);
  // This text has only three fields: the foundation, the component and the protocol.
  EXPECT_EQ(nullptr,
            CreateIceCandidate("audio", 0, "candidate:1 1 udp", &error));
  EXPECT_EQ("Expects at least 8 fields.", error.description);
}

TEST(FindConstraintTest, LooksUpMandatoryBeforeOptional) {
  bool value = false;
  size_t mandatory = 0;
  // Null constraints count as not found, and the counter stays at 0.
  EXPECT_FALSE(FindConstraint(nullptr, "k", &value, &mandatory));

  FakeConstraints constraints;
  constraints.AddMandatory("both", "true");
  constraints.AddOptional("both", "false");
  constraints.AddOptional("optional", "false");
  constraints.AddMandatory("one", "1");
  constraints.AddMandatory("word", "yes");

  // The mandatory "true" hides the optional "false", and the counter goes from 0 to 1.
  EXPECT_TRUE(FindConstraint(&constraints, "both", &value, &mandatory));
  EXPECT_TRUE(value);
  EXPECT_EQ(1u, mandatory);
  // Set to the opposite of the expected result, so the check proves that the lookup wrote it.
  value = true;
  EXPECT_TRUE(FindConstraint(&constraints, "optional", &value, &mandatory));
  EXPECT_FALSE(value);
  // A hit among the optional constraints leaves the counter alone.
  EXPECT_EQ(1u, mandatory);
  // A mandatory hit counts even when its value does not read.
  EXPECT_FALSE(FindConstraint(&constraints, "one", &value, &mandatory));
  // "yes" is no boolean text either. The counter may be null, so only the lookup of "one" has
  // raised it, from 1 to 2.
  EXPECT_FALSE(FindConstraint(&constraints, "word", &value, nullptr));
  EXPECT_EQ(2u, mandatory);
  // A key in neither list changes nothing.
  EXPECT_FALSE(FindConstraint(&constraints, "absent", &value, &mandatory));
  EXPECT_EQ(2u, mandatory);
}

}  // namespace
}  // namespace webrtc
