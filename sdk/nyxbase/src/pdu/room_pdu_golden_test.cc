// Golden encodings of a few envelopes and bodies: our bytes must equal the
// hand-derived ones, and protoc, reading the schema on its own, must decode
// them to the fields we meant.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/pdu/room_pdu_envelope.h"
#include "src/pdu/testing/protoc_decode.h"

namespace room_pdu {
namespace {

std::string OpenRequestBody() {
  OpenReq req;
  req.set_id(7001);
  req.set_access_tocken("tok");
  req.set_version("win_v3.0.2.10");
  req.set_signal_tocken("");
  req.set_is_cluster(1);
  return SerializeBody(req);
}

std::string OpenRequestPacket() {
  std::string packet;
  BuildRoomPacket(OPEN_REQ, 0, 0, OpenRequestBody(), &packet);
  return packet;
}

std::string UnknownTypeResent() {
  const char wire[] = "\x08\x92\x21\x10\x00\x18\x05\x20\x00";
  Packet packet;
  ParseEnvelope(wire, sizeof(wire) - 1, &packet);
  return SerializeBody(packet);
}

std::string PrivateDataFromNegativeSrc() {
  DATA data;
  data.set_content(std::string("\0\x01", 2));
  return SerializeEnvelope(PUBLIC_DATA, 0, -1, 0, SerializeBody(data));
}

std::string LockedRoomInfo() {
  RoomInfo1 info;
  info.set_room_id("r");
  info.set_room_status(locked_room);
  return SerializeBody(info);
}

std::string MouseCommand() {
  CmdCtrlMsg cmd;
  cmd.set_otype(1);
  cmd.set_token("t");
  cmd.set_requestid(0);
  cmd.mutable_mousev()->set_mouset(513);
  cmd.mutable_mousev()->set_x_pos(960);
  cmd.mutable_mousev()->set_y_pos(540);
  return SerializeBody(cmd);
}

std::string KickOut() {
  UserMsg inner;
  inner.set_node_id(3);
  inner.set_opt(kickoff);
  inner.set_reason(9);
  inner.set_opt_node_id(3);
  UserIndiction outer;
  outer.set_operator_id(3);
  outer.set_type(USER_MSG);
  outer.set_body(SerializeBody(inner));
  return SerializeBody(outer);
}

struct Golden {
  const char* name;
  std::string (*build)();
  const char* message;
  std::vector<unsigned char> bytes;
  const char* text;
};

const Golden kGoldens[] = {
    {"keep-alive",
     [] { return BuildPing(0); },
     "Packet",
     {0x08, 0x01, 0x10, 0x00},
     "type: PING\npriority: 0\n"},
    {"open request",
     OpenRequestBody,
     "OpenReq",
     {0x08, 0xd9, 0x36, 0x12, 0x03, 't', 'o', 'k',  0x1a,
      0x00, 0x22, 0x0d, 'w',  'i',  'n', '_', 'v',  '3',
      '.',  '0',  '.',  '2',  '.',  '1', '0', 0x30, 0x01},
     "id: 7001\n"
     "access_tocken: \"tok\"\n"
     "signal_tocken: \"\"\n"
     "version: \"win_v3.0.2.10\"\n"
     "is_cluster: 1\n"},
    {"open request envelope",
     OpenRequestPacket,
     "Packet",
     {0x08, 0xd9, 0x36, 0x10, 0x00, 0x18, 0x00, 0x20, 0x00, 0x2a,
      0x1b, 0x08, 0xd9, 0x36, 0x12, 0x03, 't',  'o',  'k',  0x1a,
      0x00, 0x22, 0x0d, 'w',  'i',  'n',  '_',  'v',  '3',  '.',
      '0',  '.',  '2',  '.',  '1',  '0',  0x30, 0x01},
     "type: OPEN_REQ\n"
     "priority: 0\n"
     "src: 0\n"
     "dst: 0\n"
     "body: "
     "\"\\010\\3316\\022\\003tok\\032\\000\\\"\\rwin_v3.0.2.100\\001\"\n"},
    {"unknown type sent again",
     UnknownTypeResent,
     "Packet",
     {0x10, 0x00, 0x18, 0x05, 0x20, 0x00, 0x08, 0x92, 0x21},
     "priority: 0\nsrc: 5\ndst: 0\n1: 4242\n"},
    {"negative src",
     PrivateDataFromNegativeSrc,
     "Packet",
     {0x08, 0xbb, 0x17, 0x10, 0x00, 0x18, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
      0xff, 0xff, 0xff, 0x01, 0x20, 0x00, 0x2a, 0x04, 0x0a, 0x02, 0x00, 0x01},
     "type: PUBLIC_DATA\n"
     "priority: 0\n"
     "src: -1\n"
     "dst: 0\n"
     "body: \"\\n\\002\\000\\001\"\n"},
    {"field sixteen",
     LockedRoomInfo,
     "RoomInfo1",
     {0x0a, 0x01, 'r', 0x80, 0x01, 0x03},
     "room_id: \"r\"\nroom_status: locked_room\n"},
    {"mouse command without keyboard",
     MouseCommand,
     "CmdCtrlMsg",
     {0x08, 0x01, 0x12, 0x01, 't', 0x18, 0x00, 0x22, 0x09, 0x08, 0x81, 0x04,
      0x10, 0xc0, 0x07, 0x18, 0x9c, 0x04},
     "otype: 1\n"
     "token: \"t\"\n"
     "requestid: 0\n"
     "mouseV {\n"
     "  mouseT: 513\n"
     "  x_pos: 960\n"
     "  y_pos: 540\n"
     "}\n"},
    {"kick-out",
     KickOut,
     "UserIndiction",
     {0x08, 0x03, 0x10, 0x84, 0x10, 0x1a, 0x08, 0x08, 0x03, 0x10, 0x02, 0x18,
      0x09, 0x20, 0x03},
     "operator_id: 3\n"
     "type: USER_MSG\n"
     "body: \"\\010\\003\\020\\002\\030\\t \\003\"\n"},
};

std::string ProtocDecode(const std::string& message, const std::string& bytes) {
  return pdu_testing::ProtocDecode("room_pdu." + message, "room_cmd_2.1.0.proto",
                                   bytes);
}

TEST(RoomPduGoldenTest, OurBytesAreTheGoldenBytes) {
  for (const Golden& g : kGoldens) {
    EXPECT_EQ(g.build(), std::string(g.bytes.begin(), g.bytes.end())) << g.name;
  }
}

TEST(RoomPduGoldenTest, ProtocDecodesTheGoldenBytes) {
  for (const Golden& g : kGoldens) {
    EXPECT_EQ(
        ProtocDecode(g.message, std::string(g.bytes.begin(), g.bytes.end())),
        g.text)
        << g.name;
  }
}

}  // namespace
}  // namespace room_pdu
