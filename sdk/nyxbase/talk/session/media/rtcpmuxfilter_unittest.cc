/*
 * Drives the filter through sequences of offers and answers and checks the result, the state and
 * the log, then tests its packet sorting on single header bytes. The negotiation table feeds each
 * row's events through Apply into a fresh filter, so rows cannot affect each other. The later
 * tests call the filter directly to reach refusals, the forced active state and the states in
 * which RTCP is accepted.
 */
#include "talk/session/media/rtcpmuxfilter.h"

#include <gtest/gtest.h>

#include "webrtc/base/testing/log_capture.h"

namespace cricket {
namespace {

typedef RtcpMuxFilter F;

enum Step { OFFER, PRANSWER, ANSWER };

// One call on the filter: which description it is, whether it enables multiplexing, and which side
// it comes from.
struct Event {
  Step step;
  bool enable;
  ContentSource source;
};

bool Apply(F* filter, const Event& e) {
  switch (e.step) {
    case OFFER:
      return filter->SetOffer(e.enable, e.source);
    case PRANSWER:
      return filter->SetProvisionalAnswer(e.enable, e.source);
    case ANSWER:
      return filter->SetAnswer(e.enable, e.source);
  }
  // Reached only for a value outside the enum, as the switch returns for all three steps.
  return false;
}

// Sequences of offers and answers, with the result of the last step and the
// state it leaves.
struct Case {
  const char* name;
  std::vector<Event> events;
  // Results of earlier events are not compared, so an unexpected refusal there shows only through
  // its effect on the end of the row.
  bool last_result;
  F::State state;
  // Kept apart from the state because IsActive also holds in the two provisional answer states,
  // not just in ST_ACTIVE.
  bool active;
};

TEST(RtcpMuxFilterTest, NegotiationTable) {
  // In these names o, p and a stand for offer, provisional answer and answer, L and R for local
  // and remote, and a trailing 0 for multiplexing off.
  const Event oL = {OFFER, true, CS_LOCAL}, oR = {OFFER, true, CS_REMOTE};
  const Event oL0 = {OFFER, false, CS_LOCAL}, oR0 = {OFFER, false, CS_REMOTE};
  const Event pL = {PRANSWER, true, CS_LOCAL}, pR = {PRANSWER, true, CS_REMOTE};
  const Event pL0 = {PRANSWER, false, CS_LOCAL};
  const Event pR0 = {PRANSWER, false, CS_REMOTE};
  const Event aL = {ANSWER, true, CS_LOCAL}, aR = {ANSWER, true, CS_REMOTE};
  const Event aL0 = {ANSWER, false, CS_LOCAL}, aR0 = {ANSWER, false, CS_REMOTE};
  // For example, {oL, pR, pR0} goes to ST_SENTOFFER, then ST_RECEIVEDPRANSWER, then back to
  // ST_SENTOFFER, still open to a final answer; with aR0 as the last event it would end in
  // ST_INIT.
  const Case cases[] = {
      {"local offer", {oL}, true, F::ST_SENTOFFER, false},
      {"remote offer", {oR}, true, F::ST_RECEIVEDOFFER, false},
      {"changed local offer", {oL, oL0}, true, F::ST_SENTOFFER, false},
      {"remote offer after local", {oL, oR}, false, F::ST_SENTOFFER, false},
      {"local offer after remote", {oR, oL}, false, F::ST_RECEIVEDOFFER, false},
      {"offer and answer", {oL, aR}, true, F::ST_ACTIVE, true},
      {"remote offer, local answer", {oR, aL}, true, F::ST_ACTIVE, true},
      {"plain remote offer, plain answer", {oR0, aL0}, true, F::ST_INIT, false},
      {"answer refusing", {oL, aR0}, true, F::ST_INIT, false},
      {"answer enabling a plain offer",
       {oL0, aR},
       false,
       F::ST_SENTOFFER,
       false},
      {"answer without offer", {aR}, false, F::ST_INIT, false},
      {"answer from the offerer's side",
       {oL, aL},
       false,
       F::ST_SENTOFFER,
       false},
      {"remote pranswer", {oL, pR}, true, F::ST_RECEIVEDPRANSWER, true},
      {"local pranswer", {oR, pL}, true, F::ST_SENTPRANSWER, true},
      {"pranswer disabling", {oL, pR, pR0}, true, F::ST_SENTOFFER, false},
      {"local pranswer disabling",
       {oR, pL, pL0},
       true,
       F::ST_RECEIVEDOFFER,
       false},
      {"pranswer enabling a plain offer",
       {oL0, pR},
       false,
       F::ST_SENTOFFER,
       false},
      {"pranswer disabling a plain offer",
       {oL0, pR0},
       true,
       F::ST_SENTOFFER,
       false},
      {"pranswer then answer", {oL, pR, aR}, true, F::ST_ACTIVE, true},
      {"local pranswer then answer", {oR, pL, aL}, true, F::ST_ACTIVE, true},
      {"pranswer then refusing answer", {oL, pR, aR0}, true, F::ST_INIT, false},
      {"pranswer in init", {pL}, false, F::ST_INIT, false},
      {"offer in a pranswer state",
       {oL, pR, oL},
       false,
       F::ST_RECEIVEDPRANSWER,
       true},
      // Final multiplexing is sticky: only keeping it on succeeds.
      {"active, offer off", {oL, aR, oL0}, false, F::ST_ACTIVE, true},
      {"active, offer on", {oL, aR, oR}, true, F::ST_ACTIVE, true},
      {"active, answer off", {oL, aR, aR0}, false, F::ST_ACTIVE, true},
      {"active, pranswer on", {oL, aR, pL}, true, F::ST_ACTIVE, true},
  };
  for (const Case& c : cases) {
    F filter;
    bool result = false;
    for (const Event& e : c.events)
      result = Apply(&filter, e);
    EXPECT_EQ(c.last_result, result) << c.name;
    EXPECT_EQ(c.state, filter.state()) << c.name;
    EXPECT_EQ(c.active, filter.IsActive()) << c.name;
  }
}

// No expected message is contained in another, so a line logged by an earlier step cannot satisfy
// a later check.
TEST(RtcpMuxFilterTest, RefusalsLogTheirReason) {
  rtc::LogCapture log;
  F filter;
  EXPECT_FALSE(filter.SetAnswer(true, CS_REMOTE));
  EXPECT_TRUE(log.Contains("Invalid state for RTCP mux answer"));
  EXPECT_FALSE(filter.SetProvisionalAnswer(true, CS_REMOTE));
  EXPECT_TRUE(log.Contains("Invalid state for RTCP mux provisional answer"));
  // A plain offer puts the filter in ST_SENTOFFER with the flag off. The remote answers below then
  // pass the state check and are refused for their parameters instead.
  ASSERT_TRUE(filter.SetOffer(false, CS_LOCAL));
  // Refused because it crosses the local offer, which stays in place for the two answers that
  // follow.
  EXPECT_FALSE(filter.SetOffer(true, CS_REMOTE));
  EXPECT_TRUE(log.Contains("Invalid state for change of RTCP mux offer"));
  EXPECT_FALSE(filter.SetAnswer(true, CS_REMOTE));
  EXPECT_TRUE(log.Contains("Invalid parameters in RTCP mux answer"));
  EXPECT_FALSE(filter.SetProvisionalAnswer(true, CS_REMOTE));
  EXPECT_TRUE(
      log.Contains("Invalid parameters in RTCP mux provisional answer"));
}

TEST(RtcpMuxFilterTest, SetActiveFromAnyState) {
  F filter;
  // Starts from a plain offer, which no answer could turn into multiplexing, so ST_ACTIVE can only
  // come from SetActive.
  ASSERT_TRUE(filter.SetOffer(false, CS_REMOTE));
  filter.SetActive();
  EXPECT_EQ(F::ST_ACTIVE, filter.state());
  // Once active, the filter returns the flag it is given, so switching off fails.
  EXPECT_FALSE(filter.SetAnswer(false, CS_LOCAL));
}

// Byte 1 without its top bit in 64..95 is RTCP (types 192..223).
TEST(RtcpMuxFilterTest, DemuxRtcpBySecondByte) {
  struct {
    uint8_t byte1;
    bool rtcp;
  } const bytes[] = {
      {0xC8, true},   // sender report 200
      {0xC9, true},   // receiver report 201
      {0xC0, true},   // 192, the lowest
      {0xDF, true},   // 223, the highest
      {0x40, true},   // 64 without marker
      {0xBF, false},  // 63 with marker
      {0xE0, false},  // 224
      {0x60, false},  // payload type 96
      {0xE0 & 0x7F, false}, {0x00, false},
  };
  // Two filters must recognise RTCP, the active one and the one that sent an enabling offer; the
  // other two must refuse every packet in the table.
  F active;
  active.SetActive();
  F sent_offer;
  ASSERT_TRUE(sent_offer.SetOffer(true, CS_LOCAL));
  F received_offer;
  ASSERT_TRUE(received_offer.SetOffer(true, CS_REMOTE));
  F sent_plain_offer;
  ASSERT_TRUE(sent_plain_offer.SetOffer(false, CS_LOCAL));
  for (const auto& b : bytes) {
    const char packet[] = {static_cast<char>(0x80), static_cast<char>(b.byte1),
                           0, 1};
    // The unary plus prints the byte as a number instead of a character.
    EXPECT_EQ(b.rtcp, active.DemuxRtcp(packet, sizeof(packet))) << +b.byte1;
    EXPECT_EQ(b.rtcp, sent_offer.DemuxRtcp(packet, sizeof(packet))) << +b.byte1;
    EXPECT_FALSE(received_offer.DemuxRtcp(packet, sizeof(packet)));
    EXPECT_FALSE(sent_plain_offer.DemuxRtcp(packet, sizeof(packet)));
  }
  // Too short to hold the type byte, so it is refused whatever its value, as is length 0.
  const char one[] = {static_cast<char>(0xC8)};
  EXPECT_FALSE(active.DemuxRtcp(one, 1));
  EXPECT_FALSE(active.DemuxRtcp(one, 0));
}

}  // namespace
}  // namespace cricket
