// The catalogue against the schema: one entry per type, bodies that exist,
// and the types that share or borrow a body.

#include "src/pdu/room_pdu_catalogue.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "src/pdu/room_pdu_envelope.h"

namespace room_pdu {
namespace {

TEST(RoomPduCatalogueTest, HasEveryTypeOnceInSchemaOrder) {
  const auto* types = RoomPduType_descriptor();
  ASSERT_EQ(PduTypeCount(), static_cast<size_t>(types->value_count()));
  for (size_t i = 0; i < PduTypeCount(); ++i) {
    const PduTypeInfo& info = PduTypeAt(i);
    EXPECT_EQ(info.type, types->value(i)->number()) << i;
    EXPECT_EQ(FindPduType(info.type), &info);
  }
}

TEST(RoomPduCatalogueTest, FindsNothingForOtherNumbers) {
  for (int number : {-1, 3, 9, 11, 1013, 2030, 4242, 7010, 9040, 20010})
    EXPECT_EQ(FindPduType(number), nullptr) << number;
}

// Only the keep-alive pair and the unknown type travel without a body; every
// other type names a message of the schema.
TEST(RoomPduCatalogueTest, BodiesAreMessagesOfTheSchema) {
  const std::set<RoomPduType> bodiless = {RoomPduType_Unkonw, PING, PONG};
  for (size_t i = 0; i < PduTypeCount(); ++i) {
    const PduTypeInfo& info = PduTypeAt(i);
    SCOPED_TRACE(RoomPduType_Name(info.type));
    if (bodiless.count(info.type)) {
      EXPECT_EQ(info.body, nullptr);
      continue;
    }
    ASSERT_NE(info.body, nullptr);
    EXPECT_EQ(info.body()->file(), Packet::descriptor()->file());
    // A type that nobody handles has no body anybody fixed.
    if (!info.senders && !info.receivers) {
      EXPECT_TRUE(info.flags & kPduBodyUnused);
    }
    // A tunnelled command belongs to the live module alone.
    if (info.flags & kPduTunnelled) {
      EXPECT_EQ(info.senders | info.receivers, uint32_t{kPartySvrLiveModule});
    }
  }
}

TEST(RoomPduCatalogueTest, TypesThatShareABody) {
  const std::pair<RoomPduType, RoomPduType> pairs[] = {
      {PUBLIC_TEXT_MSG, PRIVATE_TEXT_MSG}, {PUBLIC_DATA, PRIVATE_DATA},
      {VIDEO_INDICTION, AUDIO_INDICTION},  {PUB_VIDEO_REQ, PUB_AUDIO_REQ},
      {CANDIDATE_MSG, CANDIDATE_MSG1},
  };
  for (const auto& [a, b] : pairs) {
    EXPECT_EQ(FindPduType(a)->body(), FindPduType(b)->body())
        << RoomPduType_Name(a) << " " << RoomPduType_Name(b);
  }
}

// The server's candidates come laid out as CandidateMsg1 and are read as
// CandidateMsg: the first three fields agree, the room token is left aside.
TEST(RoomPduCatalogueTest, ServerCandidateReadsAsPeerCandidate) {
  CandidateMsg1 sent;
  sent.set_candidate("candidate:1 1 udp 2122260223 10.0.0.1 5000 typ host");
  sent.set_sdp_mline_index(1);
  sent.set_sdp_mid("video");
  sent.set_room_tocken("tok");

  const PduTypeInfo* info = FindPduType(CANDIDATE_MSG1);
  ASSERT_EQ(info->body(), CandidateMsg::descriptor());
  CandidateMsg read;
  EXPECT_TRUE(ReadBody(CANDIDATE_MSG1, SerializeBody(sent), &read));
  EXPECT_EQ(read.candidate(), sent.candidate());
  EXPECT_EQ(read.sdp_mline_index(), 1);
  EXPECT_EQ(read.sdp_mid(), "video");
  EXPECT_FALSE(read.has_node_id());
  ASSERT_EQ(read.unknown_fields().field_count(), 1);
  EXPECT_EQ(read.unknown_fields().field(0).number(), 4);
}

}  // namespace
}  // namespace room_pdu
