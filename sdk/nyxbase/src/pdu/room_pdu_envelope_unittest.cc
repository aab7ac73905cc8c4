// Building, serializing and reading envelopes and bodies: every type of the
// catalogue through the wire and back, incomplete and unknown content, and
// malformed records.

#include "src/pdu/room_pdu_envelope.h"

#include <memory>
#include <string>

#include <google/protobuf/message.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include "src/pdu/room_pdu_catalogue.h"
#include "src/pdu/testing/message_filler.h"

namespace room_pdu {
namespace {

using google::protobuf::Message;
using google::protobuf::MessageFactory;
using google::protobuf::util::MessageDifferencer;

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes)
    s.push_back(static_cast<char>(b));
  return s;
}

std::unique_ptr<Message> NewBody(const PduTypeInfo& info) {
  return std::unique_ptr<Message>(
      MessageFactory::generated_factory()->GetPrototype(info.body())->New());
}

class RoomPduEnvelopeRoundTripTest : public ::testing::TestWithParam<size_t> {};

// Every type with its body filled in full travels through the envelope and
// comes back field for field, zero bytes and negative numbers included.
TEST_P(RoomPduEnvelopeRoundTripTest, BodyAndEnvelopeSurviveTheWire) {
  const PduTypeInfo& info = PduTypeAt(GetParam());
  SCOPED_TRACE(RoomPduType_Name(info.type));

  std::unique_ptr<Message> sent;
  std::string body;
  if (info.body) {
    sent = NewBody(info);
    test::FillAllFields(sent.get());
    body = SerializeBody(*sent);
    ASSERT_FALSE(body.empty());
  }
  const std::string wire = SerializeEnvelope(info.type, 7, 12, -34, body);

  Packet packet;
  ASSERT_TRUE(ParseCleanEnvelope(wire.data(), wire.size(), &packet));
  EXPECT_TRUE(packet.IsInitialized());
  EXPECT_EQ(packet.type(), info.type);
  EXPECT_EQ(packet.priority(), 7);
  EXPECT_EQ(packet.src(), 12);
  EXPECT_EQ(packet.dst(), -34);
  EXPECT_TRUE(packet.has_body());
  EXPECT_EQ(packet.body(), body);
  EXPECT_EQ(SerializeBody(packet), wire);

  if (info.body) {
    std::unique_ptr<Message> received = NewBody(info);
    EXPECT_TRUE(ReadBody(packet.type(), packet.body(), received.get()));
    EXPECT_TRUE(MessageDifferencer::Equals(*sent, *received))
        << received->DebugString();
    EXPECT_EQ(
        received->GetReflection()->GetUnknownFields(*received).field_count(),
        0);
  }
}

INSTANTIATE_TEST_SUITE_P(AllTypes,
                         RoomPduEnvelopeRoundTripTest,
                         ::testing::Range<size_t>(0, PduTypeCount()),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                           return RoomPduType_Name(PduTypeAt(p.param).type);
                         });

TEST(RoomPduEnvelopeTest, PingCarriesTypeAndSequenceOnly) {
  EXPECT_EQ(BuildPing(0), Bytes({0x08, 0x01, 0x10, 0x00}));
  EXPECT_EQ(BuildPing(300), Bytes({0x08, 0x01, 0x10, 0xac, 0x02}));

  // Missing src and dst neither stop the sender nor the partial reader.
  const std::string ping = BuildPing(0);
  Packet packet;
  EXPECT_TRUE(ParseEnvelope(ping.data(), ping.size(), &packet));
  EXPECT_TRUE(ParseCleanEnvelope(ping.data(), ping.size(), &packet));
  EXPECT_EQ(packet.type(), PING);
  EXPECT_FALSE(packet.has_src());
  EXPECT_FALSE(packet.has_body());

  // The complete parse names what is missing and still keeps what it read.
  Packet complete;
  EXPECT_FALSE(complete.ParseFromString(ping));
  EXPECT_EQ(complete.InitializationErrorString(), "src, dst");
  EXPECT_EQ(complete.type(), PING);
}

struct SendCase {
  const char* name;
  int32_t src;
  int32_t dst;
  const char* body;
  int result;
};

TEST(RoomPduEnvelopeTest, SendPathRefusesNegativeNodesAndEmptyBodies) {
  const SendCase cases[] = {
      {"to the room", 5, 0, "x", kPduOk},
      {"to a node", 5, 9, "x", kPduOk},
      {"before room entry", 0, 0, "x", kPduOk},
      {"negative src", -1, 0, "x", kPduIllegalArgument},
      {"negative dst", 5, -1, "x", kPduIllegalArgument},
      {"empty body", 5, 0, "", kPduIllegalArgument},
  };
  for (const SendCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string wire = "untouched";
    EXPECT_EQ(BuildRoomPacket(PUBLIC_TEXT_MSG, c.src, c.dst, c.body, &wire),
              c.result);
    if (c.result != kPduOk) {
      EXPECT_EQ(wire, "untouched");
      continue;
    }
    Packet packet;
    ASSERT_TRUE(ParseCleanEnvelope(wire.data(), wire.size(), &packet));
    EXPECT_TRUE(packet.has_priority());
    EXPECT_EQ(packet.priority(), 0);
    EXPECT_EQ(packet.src(), c.src);
    EXPECT_EQ(packet.dst(), c.dst);
    EXPECT_EQ(packet.body(), c.body);
  }
}

TEST(RoomPduEnvelopeTest, EmptyBodyIsWrittenAsAnEmptyField) {
  EXPECT_EQ(SerializeEnvelope(OPEN_REQ, 0, 0, 0, ""),
            Bytes({0x08, 0xd9, 0x36, 0x10, 0x00, 0x18, 0x00, 0x20, 0x00, 0x2a,
                   0x00}));
}

TEST(RoomPduEnvelopeTest, NegativeNodeIdTakesTenBytesAndComesBack) {
  const std::string wire = SerializeEnvelope(PUBLIC_DATA, 0, -1, 0, "x");
  EXPECT_EQ(wire, Bytes({0x08, 0xbb, 0x17, 0x10, 0x00, 0x18, 0xff,
                         0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                         0xff, 0x01, 0x20, 0x00, 0x2a, 0x01, 'x'}));
  Packet packet;
  ASSERT_TRUE(ParseEnvelope(wire.data(), wire.size(), &packet));
  EXPECT_EQ(packet.src(), -1);
}

// A type this side does not know is kept, not lost: the envelope reads as
// RoomPduType_Unkonw, and writing it again sends the number after the known
// fields.
TEST(RoomPduEnvelopeTest, UnknownTypeNumberIsKeptAsUnknownField) {
  const std::string wire =
      Bytes({0x08, 0x92, 0x21, 0x10, 0x00, 0x18, 0x05, 0x20, 0x00});
  Packet packet;
  EXPECT_TRUE(ParseEnvelope(wire.data(), wire.size(), &packet));
  EXPECT_FALSE(packet.has_type());
  EXPECT_EQ(packet.type(), RoomPduType_Unkonw);
  EXPECT_EQ(packet.src(), 5);
  ASSERT_EQ(packet.unknown_fields().field_count(), 1);
  EXPECT_EQ(packet.unknown_fields().field(0).number(), 1);
  EXPECT_EQ(packet.unknown_fields().field(0).varint(), 4242u);
  EXPECT_EQ(SerializeBody(packet),
            Bytes({0x10, 0x00, 0x18, 0x05, 0x20, 0x00, 0x08, 0x92, 0x21}));

  // The stream sessions do not take it.
  EXPECT_FALSE(ParseCleanEnvelope(wire.data(), wire.size(), &packet));
}

TEST(RoomPduEnvelopeTest, ExtraFieldIsReadByTheSessionOnly) {
  std::string wire = BuildPing(3);
  wire += Bytes({0x30, 0x07});  // field 6, varint 7
  Packet packet;
  EXPECT_TRUE(ParseEnvelope(wire.data(), wire.size(), &packet));
  EXPECT_EQ(packet.type(), PING);
  EXPECT_EQ(packet.priority(), 3);
  EXPECT_EQ(SerializeBody(packet), wire);
  EXPECT_FALSE(ParseCleanEnvelope(wire.data(), wire.size(), &packet));
}

// An enumeration number outside its enumeration leaves the field unset,
// reading its first value, and goes out again from the unknown fields.
TEST(RoomPduEnvelopeTest, UnknownEnumerationValuesSurvive) {
  MediaStream stream;
  ASSERT_TRUE(stream.ParsePartialFromString(Bytes({0x0a, 0x01, 's', 0x10, 7})));
  EXPECT_FALSE(stream.has_type());
  EXPECT_EQ(stream.type(), video);
  EXPECT_EQ(SerializeBody(stream), Bytes({0x0a, 0x01, 's', 0x10, 7}));

  OutgoingSelectStreamReq select;
  // exporter_type (8) = 8 ahead of id (1) = 1.
  ASSERT_TRUE(select.ParsePartialFromString(Bytes({0x40, 8, 0x08, 1})));
  EXPECT_FALSE(select.has_exporter_type());
  EXPECT_EQ(select.exporter_type(), EXPORTER_TYPE_RECORD);
  EXPECT_EQ(select.id(), 1);
  EXPECT_EQ(SerializeBody(select), Bytes({0x08, 1, 0x40, 8}));

  // A value that is known replaces the field as usual.
  ResourceIndiction idc;
  ASSERT_TRUE(idc.ParsePartialFromString(Bytes({0x10, 9, 0x10, 2})));
  EXPECT_EQ(idc.opt(), unpub);
  ASSERT_TRUE(idc.ParsePartialFromString(Bytes({0x10, 9})));
  EXPECT_EQ(idc.opt(), pub);
}

TEST(RoomPduEnvelopeTest, IncompleteBodiesAreReadAllTheSame) {
  // A mouse command never carries keyV.
  CmdCtrlMsg cmd;
  cmd.set_otype(1);
  cmd.set_token("t");
  cmd.set_requestid(0);
  cmd.mutable_mousev()->set_mouset(513);
  cmd.mutable_mousev()->set_x_pos(960);
  cmd.mutable_mousev()->set_y_pos(540);
  ASSERT_FALSE(cmd.IsInitialized());
  const std::string body = SerializeBody(cmd);

  CmdCtrlMsg partial;
  EXPECT_TRUE(partial.ParsePartialFromString(body));
  CmdCtrlMsg complete;
  EXPECT_FALSE(complete.ParseFromString(body));
  EXPECT_EQ(complete.mousev().x_pos(), 960);

  // The engine reads it completely and goes on with what it read.
  CmdCtrlMsg read;
  EXPECT_TRUE(ReadBody(CMD_CTRL_MSG, body, &read));
  EXPECT_EQ(read.token(), "t");
  EXPECT_EQ(read.mousev().mouset(), 513u);
}

TEST(RoomPduEnvelopeTest, IncompleteInviteStatusIsDropped) {
  OutgoingInviteStatusNotify notify;
  notify.set_type(OutgoingInviteTypeSIP);
  notify.set_room_id("r");
  notify.set_sip_addr("sip:a");
  notify.set_status(180);
  OutgoingInviteStatusNotify read;
  EXPECT_FALSE(
      ReadBody(OUTGOING_INVITE_STATUS_NOTIFY, SerializeBody(notify), &read));
  notify.set_msg("ringing");
  EXPECT_TRUE(
      ReadBody(OUTGOING_INVITE_STATUS_NOTIFY, SerializeBody(notify), &read));
  EXPECT_EQ(read.status(), 180);
  // An empty body reads as all defaults everywhere else.
  InviteRoomRep1 rep;
  EXPECT_TRUE(ReadBody(INVITE_ROOM_REP1, "", &rep));
  EXPECT_EQ(rep.result(), 0);
  EXPECT_EQ(rep.setup(), "active");
}

struct MalformedCase {
  const char* name;
  std::string wire;
};

TEST(RoomPduEnvelopeTest, MalformedRecordsFailWithoutHarm) {
  const MalformedCase cases[] = {
      {"truncated varint", Bytes({0x08, 0x01, 0x10, 0x80})},
      {"body longer than record", Bytes({0x08, 0x01, 0x2a, 0x05, 'a'})},
      {"end-group without start", Bytes({0x08, 0x01, 0x0c})},
      {"field number 0", Bytes({0x08, 0x01, 0x00, 0x00})},
      {"overlong varint", Bytes({0x08, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                 0xff, 0xff, 0xff, 0x01})},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Packet packet;
    EXPECT_FALSE(ParseEnvelope(c.wire.data(), c.wire.size(), &packet));
    EXPECT_FALSE(ParseCleanEnvelope(c.wire.data(), c.wire.size(), &packet));
    Packet complete;
    EXPECT_FALSE(complete.ParseFromString(c.wire));
  }
  // What was read before the fault stays.
  Packet packet;
  const std::string wire = Bytes({0x08, 0x01, 0x10, 0x80});
  ParseEnvelope(wire.data(), wire.size(), &packet);
  EXPECT_EQ(packet.type(), PING);
}

// A well-formed ping of `size` bytes: the keep-alive and one long unknown
// field 6 (its length takes four bytes at these sizes).
std::string PingOfSize(size_t size) {
  std::string wire = BuildPing(1) + Bytes({0x32});
  const size_t payload = size - wire.size() - 4;
  for (size_t v = payload; v; v >>= 7)
    wire.push_back(static_cast<char>((v & 0x7f) | (v > 0x7f ? 0x80 : 0)));
  wire.append(payload, 'x');
  return wire;
}

TEST(RoomPduEnvelopeTest, RecordsAbove64MiBAreRefusedUnread) {
  const size_t kLimit = size_t{64} << 20;
  std::string wire = PingOfSize(kLimit);
  ASSERT_EQ(wire.size(), kLimit);
  Packet packet;
  EXPECT_TRUE(ParseEnvelope(wire.data(), wire.size(), &packet));
  EXPECT_EQ(packet.type(), PING);

  wire = PingOfSize(kLimit + 1);
  ASSERT_EQ(wire.size(), kLimit + 1);
  Packet whole;
  ASSERT_TRUE(whole.ParsePartialFromString(wire));
  EXPECT_FALSE(ParseEnvelope(wire.data(), wire.size(), &packet));
  EXPECT_FALSE(packet.has_type());
}

TEST(RoomPduEnvelopeTest, RepeatedInputMergesAsTheWireSays) {
  // The same singular field twice: the last wins; a sub-message twice is
  // merged; a repeated field collects every occurrence.
  RoomDataInfo first;
  first.set_room_id("a");
  first.add_kvs()->set_key("k1");
  RoomDataInfo second;
  second.set_room_id("b");
  second.add_kvs()->set_key("k2");
  RoomDataInfo both;
  ASSERT_TRUE(both.ParsePartialFromString(SerializeBody(first) +
                                          SerializeBody(second)));
  EXPECT_EQ(both.room_id(), "b");
  ASSERT_EQ(both.kvs_size(), 2);
  EXPECT_EQ(both.kvs(1).key(), "k2");

  PubRoomResourceMsg a;
  a.mutable_info()->set_resource_id("cam");
  PubRoomResourceMsg b;
  b.mutable_info()->set_owner_id(4);
  PubRoomResourceMsg merged;
  ASSERT_TRUE(
      merged.ParsePartialFromString(SerializeBody(a) + SerializeBody(b)));
  EXPECT_EQ(merged.info().resource_id(), "cam");
  EXPECT_EQ(merged.info().owner_id(), 4);

  // Merging appends repeated elements.
  UserInfoMsg three;
  for (int i = 0; i < 3; ++i)
    three.add_user()->set_node_id(i);
  UserInfoMsg two;
  two.add_user();
  two.add_user();
  three.MergeFrom(two);
  EXPECT_EQ(three.user_size(), 5);
}

struct PeerCase {
  RoomPduType type;
  int32_t src;
  bool taken;
};

TEST(RoomPduEnvelopeTest, PeerConnectionTakesItsPeersPacketsOnly) {
  const int32_t kPeer = 7;
  const PeerCase cases[] = {
      {OFFER_REQ, kPeer, true},           {OFFER_REQ, 8, false},
      {CANDIDATE_MSG1, 0, false},         {UNPUB_ROOM_RESOURCE_MSG, 8, true},
      {UNPUB_ROOM_RESOURCE_MSG, 0, true},
  };
  for (const PeerCase& c : cases) {
    Packet packet;
    packet.set_type(c.type);
    packet.set_src(c.src);
    EXPECT_EQ(PeerConnectionTakes(packet, kPeer), c.taken)
        << RoomPduType_Name(c.type) << " from " << c.src;
  }
}

}  // namespace
}  // namespace room_pdu
