/*
 * Exercises the negotiation rules directly, without a session. Describe() builds a fixture
 * description, a test spoils it in place through Media() or its transport infos, and
 * ValidateSessionDescription judges it against a hand-filled context, with the refusal text
 * compared whole. States and errors are passed as plain numbers, so the tables also pin the
 * numbering of the enums behind them. The last test feeds IceRestartAnswerLatch pairs of
 * descriptions that differ in a single ICE credential or in none.
 */
#include "talk/app/webrtc/webrtcsession_states.h"

#include <memory>
#include <set>
#include <string>

#include "gtest/gtest.h"
#include "talk/app/webrtc/jsepsessiondescription.h"
#include "talk/app/webrtc/testing/sdp_offer_fixture.h"
#include "talk/session/media/mediacontentdescription.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/base/testing/log_capture.h"

namespace webrtc {
namespace {

using testing::BuildFixtureDescription;
using testing::OfferShape;

// Covers six action and source pairs over the states 0 to 15, so a state allowed by mistake fails
// just as one refused by mistake does. Provisional and final answers share their rows: a local one
// needs state 2 or 3, a remote one 1 or 5.
TEST(NegotiationStatesTest, AllowedStatesPerActionAndSource) {
  struct Row {
    NegotiationAction action;
    DescriptionSource source;
    // States that accept the pair; the other numbers from 0 to 15 must be refused.
    std::set<int> allowed;
  } rows[] = {
      {kNegotiationOffer, kLocalDescriptionSource, {0, 1, 4, 6, 14}},
      {kNegotiationOffer, kRemoteDescriptionSource, {0, 2, 4, 6, 14}},
      {kNegotiationPrAnswer, kLocalDescriptionSource, {2, 3}},
      {kNegotiationPrAnswer, kRemoteDescriptionSource, {1, 5}},
      {kNegotiationAnswer, kLocalDescriptionSource, {2, 3}},
      {kNegotiationAnswer, kRemoteDescriptionSource, {1, 5}},
  };
  for (const Row& row : rows) {
    for (int state = 0; state <= 15; ++state) {
      // count() on a set is 0 or 1. For a local offer, state 1 is in the set and expects true,
      // while state 2 is not and expects false.
      EXPECT_EQ(row.allowed.count(state) == 1,
                ActionAllowedInState(row.action, row.source, state))
          << "action " << row.action << " source " << row.source << " state "
          << state;
    }
  }
}

TEST(NegotiationStatesTest, ActionsAndNames) {
  EXPECT_EQ(kNegotiationOffer, ActionFromType("offer"));
  EXPECT_EQ(kNegotiationPrAnswer, ActionFromType("pranswer"));
  EXPECT_EQ(kNegotiationAnswer, ActionFromType("answer"));
  EXPECT_EQ(kNegotiationOffer, ActionFromType("rollback"));
  EXPECT_EQ("STATE_INIT", SessionStateName(0));
  EXPECT_EQ("STATE_RECEIVEDACCEPT", SessionStateName(6));
  EXPECT_EQ("STATE_RECEIVEDTERMINATE", SessionStateName(13));
  EXPECT_EQ("STATE_DEINIT", SessionStateName(15));
  // 16 is the first number past STATE_DEINIT, and 6 below is the first past ERROR_TRANSPORT, so
  // both must give the empty text.
  EXPECT_EQ("", SessionStateName(16));
  EXPECT_EQ("ERROR_CONTENT", SessionErrorName(4));
  EXPECT_EQ("", SessionErrorName(6));
  // The function adds the final full stop itself; "DTLS failed" is passed without one.
  EXPECT_EQ("Session error code: ERROR_TRANSPORT. Session error "
            "description: DTLS failed.",
            SessionErrorText(5, "DTLS failed"));
}

// The builder's smart pointer gives the object up through release(), which leaves the returned
// pointer as its single owner.
std::unique_ptr<SessionDescriptionInterface> Describe(OfferShape shape) {
  return std::unique_ptr<SessionDescriptionInterface>(
      BuildFixtureDescription(shape).release());
}

// Downcasts without a check, so |name| has to be that of a media content present in |desc|. The
// result still belongs to |desc|, which lets a test alter the content in place.
cricket::MediaContentDescription* Media(SessionDescriptionInterface* desc,
                                        const std::string& name) {
  return static_cast<cricket::MediaContentDescription*>(
      desc->description()->GetContentDescriptionByName(name));
}

// Cases run independently of each other. Each takes a freshly built description and a context in
// state 0 with DTLS on, lets |spoil| change one or both, and expects either the full refusal text
// or none.
TEST(NegotiationStatesTest, RefusalTextsInValidationOrder) {
  OfferShape sdes;
  sdes.dtls = false;
  OfferShape answer_shape;
  answer_shape.type = "answer";
  std::unique_ptr<SessionDescriptionInterface> offer = Describe(OfferShape());

  struct Case {
    const char* name;
    // May be null, which leaves the description and the context as built.
    std::function<void(SessionDescriptionInterface*,
                       DescriptionValidationContext*)>
        spoil;
    OfferShape shape;
    DescriptionSource source;
    const char* expected;  // "" when accepted
  } cases[] = {
      {"good offer", nullptr, OfferShape(), kLocalDescriptionSource, ""},
      {"session error",
       [](SessionDescriptionInterface*, DescriptionValidationContext* c) {
         // An existing session error is reported without the description's type, which leaves two
         // spaces between "local" and "sdp" in the expected text.
         c->session_error = 4;
         c->session_error_description = "no codec";
       },
       OfferShape(), kLocalDescriptionSource,
       "Failed to set local  sdp: Session error code: ERROR_CONTENT. "
       "Session error description: no codec."},
      {"remote answer first", nullptr, answer_shape, kRemoteDescriptionSource,
       "Failed to set remote answer sdp: Called in wrong state: STATE_INIT"},
      {"no fingerprint",
       [](SessionDescriptionInterface* d, DescriptionValidationContext*) {
         // Only the video transport loses its fingerprint; one accepted content without it is
         // enough to refuse the whole description.
         d->description()
             ->GetTransportInfoByName(cricket::CN_VIDEO)
             ->description.identity_fingerprint.reset();
       },
       OfferShape(), kRemoteDescriptionSource,
       "Failed to set remote offer sdp: Called with SDP without DTLS "
       "fingerprint."},
      {"no SDES keys",
       [](SessionDescriptionInterface* d, DescriptionValidationContext* c) {
         // With DTLS off the SDES keys become the question. They are demanded only because
         // sdes_required is set; the next case drops the same keys with the flag left false and
         // passes.
         c->dtls_enabled = false;
         c->sdes_required = true;
         Media(d, cricket::CN_AUDIO)
             ->set_cryptos(std::vector<cricket::CryptoParams>());
       },
       sdes, kLocalDescriptionSource,
       "Failed to set local offer sdp: Called with SDP without SDES "
       "crypto."},
      {"SDES not required",
       [](SessionDescriptionInterface* d, DescriptionValidationContext* c) {
         c->dtls_enabled = false;
         Media(d, cricket::CN_AUDIO)
             ->set_cryptos(std::vector<cricket::CryptoParams>());
       },
       sdes, kLocalDescriptionSource, ""},
      {"no ice-pwd",
       [](SessionDescriptionInterface* d, DescriptionValidationContext*) {
         // The user fragment stays, so a missing password alone is enough, although the text names
         // both.
         d->description()
             ->GetTransportInfoByName(cricket::CN_AUDIO)
             ->description.ice_pwd.clear();
       },
       OfferShape(), kLocalDescriptionSource,
       "Failed to set local offer sdp: Called with SDP without ice-ufrag "
       "and ice-pwd."},
      {"BUNDLE without rtcp-mux",
       [](SessionDescriptionInterface* d, DescriptionValidationContext*) {
         // The fixture is bundled by default, so a single content without rtcp-mux breaks the
         // rule.
         Media(d, cricket::CN_VIDEO)->set_rtcp_mux(false);
       },
       OfferShape(), kLocalDescriptionSource,
       "Failed to set local offer sdp: RTCP-MUX must be enabled when "
       "BUNDLE is enabled."},
      {"answer matches offer",
       [&](SessionDescriptionInterface*, DescriptionValidationContext* c) {
         // State 1 allows a remote answer, and the offer it responds to is then the local
         // description.
         c->state = 1;
         // The context holds a raw pointer, so |offer| must live until the loop below has
         // finished.
         c->local_description = offer.get();
       },
       answer_shape, kRemoteDescriptionSource, ""},
      {"answer lacks an m-line",
       [&](SessionDescriptionInterface*, DescriptionValidationContext* c) {
         c->state = 1;
         c->local_description = offer.get();
         c->dtls_enabled = false;
       },
       [] {
         OfferShape s;
         s.type = "answer";
         // Leaves the data content out, which gives the answer one m-line fewer than the offer.
         s.data = 0;
         return s;
       }(),
       kRemoteDescriptionSource,
       "Failed to set remote answer sdp: Offer and answer descriptions "
       "m-lines are not matching. Rejecting answer."},
  };
  for (const Case& c : cases) {
    std::unique_ptr<SessionDescriptionInterface> desc = Describe(c.shape);
    DescriptionValidationContext context;
    // On unless the case turns it off. The rest of the context keeps its defaults: no session
    // error, state 0 and no applied descriptions.
    context.dtls_enabled = true;
    if (c.spoil)
      c.spoil(desc.get(), &context);
    // Made anew for each case, so a text logged by an earlier one cannot satisfy the check below.
    rtc::LogCapture log(rtc::LS_ERROR);
    std::string error;
    const bool ok =
        ValidateSessionDescription(desc.get(), c.source, context, &error);
    // An empty expected text stands for acceptance, and |error| must then be empty as well.
    EXPECT_EQ(c.expected[0] == '\0', ok) << c.name << ": " << error;
    EXPECT_EQ(c.expected, error) << c.name;
    if (!ok) {
      EXPECT_TRUE(log.Contains(c.expected)) << c.name;
    }
  }
}

// The video content loses its fingerprint, rtcp-mux and ice-ufrag, all things the validation looks
// at. Being rejected it is not examined, so the description still passes.
TEST(NegotiationStatesTest, RejectedContentsSkipTheChecks) {
  OfferShape shape;
  shape.reject_video = true;
  std::unique_ptr<SessionDescriptionInterface> desc = Describe(shape);
  desc->description()
      ->GetTransportInfoByName(cricket::CN_VIDEO)
      ->description.identity_fingerprint.reset();
  Media(desc.get(), cricket::CN_VIDEO)->set_rtcp_mux(false);
  desc->description()
      ->GetTransportInfoByName(cricket::CN_VIDEO)
      ->description.ice_ufrag.clear();
  DescriptionValidationContext context;
  context.dtls_enabled = true;
  std::string error;
  EXPECT_TRUE(ValidateSessionDescription(desc.get(), kRemoteDescriptionSource,
                                         context, &error))
      << error;
}

TEST(NegotiationStatesTest, NullDescriptionAndPrAnswerSwap) {
  DescriptionValidationContext context;
  std::string error;
  EXPECT_FALSE(ValidateSessionDescription(nullptr, kRemoteDescriptionSource,
                                          context, nullptr));
  EXPECT_FALSE(ValidateSessionDescription(nullptr, kRemoteDescriptionSource,
                                          context, &error));
  // Without a description there is no type to name, hence the two spaces after "remote".
  EXPECT_EQ("Failed to set remote  sdp: Invalid session description.", error);

  // A provisional answer is not held to the offer's m-lines.
  std::unique_ptr<SessionDescriptionInterface> offer = Describe(OfferShape());
  OfferShape pranswer;
  pranswer.type = "pranswer";
  // Drops the data m-line, the same mismatch that gets a final answer refused in the table above.
  pranswer.data = 0;
  std::unique_ptr<SessionDescriptionInterface> desc = Describe(pranswer);
  context.state = 1;
  context.local_description = offer.get();
  EXPECT_TRUE(ValidateSessionDescription(desc.get(), kRemoteDescriptionSource,
                                         context, &error));
}

// Tries a missing old description, equal credentials, a changed answer, a changed offer and a
// changed but rejected content. Only the changed offer sets the latch.
TEST(IceRestartAnswerLatchTest, SetOnlyByChangedCredentialsOfAnOffer) {
  std::unique_ptr<SessionDescriptionInterface> old_offer =
      Describe(OfferShape());
  std::unique_ptr<SessionDescriptionInterface> same = Describe(OfferShape());
  IceRestartAnswerLatch latch;
  // With nothing to compare against, a first offer cannot be a restart.
  EXPECT_FALSE(latch.CheckForRemoteIceRestart(nullptr, same.get()));
  EXPECT_FALSE(latch.CheckForRemoteIceRestart(old_offer.get(), same.get()));
  EXPECT_FALSE(latch.Get());

  OfferShape answer_shape;
  answer_shape.type = "answer";
  std::unique_ptr<SessionDescriptionInterface> answer = Describe(answer_shape);
  // Changed credentials, as in a restart, but in an answer, which must not set the latch.
  answer->description()
      ->GetTransportInfoByName(cricket::CN_AUDIO)
      ->description.ice_pwd = "changedpassword0123456";
  EXPECT_FALSE(latch.CheckForRemoteIceRestart(old_offer.get(), answer.get()));

  std::unique_ptr<SessionDescriptionInterface> restart =
      Describe(OfferShape());
  // One new user fragment on the data content is enough; audio and video keep their credentials.
  restart->description()
      ->GetTransportInfoByName(cricket::CN_DATA)
      ->description.ice_ufrag = "newU";
  rtc::LogCapture log(rtc::LS_INFO);
  EXPECT_TRUE(latch.CheckForRemoteIceRestart(old_offer.get(), restart.get()));
  EXPECT_TRUE(latch.Get());
  EXPECT_TRUE(log.Contains("Remote peer request ice restart."));
  latch.Reset();
  EXPECT_FALSE(latch.Get());

  // A changed but rejected content is no restart.
  OfferShape rejecting;
  rejecting.reject_video = true;
  std::unique_ptr<SessionDescriptionInterface> rejected = Describe(rejecting);
  rejected->description()
      ->GetTransportInfoByName(cricket::CN_VIDEO)
      ->description.ice_ufrag = "newV";
  EXPECT_FALSE(latch.CheckForRemoteIceRestart(old_offer.get(),
                                              rejected.get()));
}

}  // namespace
}  // namespace webrtc
