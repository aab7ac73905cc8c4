// A free room of the test signalling server goes through the test media
// server, which the signalling server starts and drives: each joiner gets
// ICE credentials the media server knows, the media server's fingerprint
// and setup, and its address as a candidate; announced SSRCs are published
// there and subscriptions made there.

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/signalchannal/testing/fixture_process.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/testing/bare_signal_client.h"
#include "src/room/testing/room_test_server.h"

namespace rtcimp {
namespace {

// Limit of one line read; a wait that reads several lines can last longer.
constexpr int kLimitMs = 10000;

using testing::Field;

// The server's events: the media server's "info" words and every control
// line it was sent, with its reply.
class Events {
 public:
  // The process is borrowed, so it must outlive this object.
  explicit Events(rtcbase::testing::FixtureProcess* server) : server_(server) {}
  // Reads until a line holds |needle|.
  bool WaitFor(const std::string& needle, std::string* line = nullptr) {
    // Lines read by earlier waits are searched first and are never removed. Waits may therefore
    // name events in another order than they arrived, and a needle that matched once matches again
    // at once.
    for (const std::string& seen : seen_) {
      if (seen.find(needle) != std::string::npos) {
        if (line)
          *line = seen;
        return true;
      }
    }
    std::string next;
    // Each line gets the full limit afresh. The wait gives up when a read brings no line, not
    // after a total time.
    while (server_->ReadLine(&next, kLimitMs)) {
      // Kept before it is tested, so a line passed over here can still satisfy a later wait.
      seen_.push_back(next);
      if (next.find(needle) != std::string::npos) {
        if (line)
          *line = next;
        return true;
      }
    }
    return false;
  }

 private:
  rtcbase::testing::FixtureProcess* server_;
  std::vector<std::string> seen_;
};

// Only the user differs between calls: both joiners name the room "free-1", which is why B can
// hear what A announces.
std::string InviteBody(const std::string& userId) {
  room_pdu::InviteRoomReq1 invite;
  invite.set_id(0);
  invite.set_room_id("free-1");
  invite.set_version("v3.0.2");
  invite.set_user_id(userId);
  invite.set_user_name(userId);
  return room_pdu::SerializeBody(invite);
}

// The same description serves publishing, subscribing and undoing both; |owner| is the publisher's
// node in each, also when B sends it.
room_pdu::RoomResourceInfo Camera(int owner) {
  room_pdu::RoomResourceInfo info;
  info.set_resource_id("ua_cam");
  info.set_owner_id(owner);
  room_pdu::MediaStream* stream = info.mutable_stream();
  stream->set_stream_name("ua_cam");
  stream->set_type(room_pdu::video);
  // Three lines but two SSRCs, as 1111 stands on two of them. The test looks for 1111 and 2222 in
  // the control lines.
  stream->set_sdp(
      "a=ssrc:1111 cname:ua\r\na=ssrc:2222 cname:ua\r\n"
      "a=ssrc:1111 msid:ua_cam v0\r\n");
  return info;
}

TEST(RoomMediaServerTest, AFreeRoomGoesThroughTheMediaServer) {
  const char* dir = getenv("NYX_FIXTURES_DIR");
  ASSERT_NE(nullptr, dir) << "NYX_FIXTURES_DIR names tests/fixtures";
  const std::string program = testing::MediaServerProgram();
  ASSERT_FALSE(program.empty()) << "the media_server program is not built";
  const std::string fixtures = dir;
  rtcbase::testing::FixtureProcess server;
  ASSERT_TRUE(server.Start({"/usr/bin/python3", fixtures + "/signal_server.py",
                            fixtures + "/../../sdk/nyxbase/src/pdu"}));
  std::string line;
  // Read directly, before Events exists, so this first line is not among the lines it searches.
  ASSERT_TRUE(server.ReadLine(&line, kLimitMs));
  const int port = atoi(Field(line, "port").c_str());
  ASSERT_GT(port, 0);
  ASSERT_TRUE(server.Write("{\"cmd\": \"room\", \"on\": true, \"mode\": "
                           "\"free\", \"media_server\": \"" +
                           program + "\"}"));
  Events events(&server);
  // Awaited before anyone joins: the port, fingerprint and setup in this line are what the join
  // replies and candidates are compared with.
  ASSERT_TRUE(events.WaitFor("\"ev\": \"media_server\"", &line));
  std::smatch m;
  // The ufrag and pwd here are matched but not captured, as each joiner is to get its own; the
  // groups are port, fingerprint and setup.
  ASSERT_TRUE(std::regex_search(
      line, m,
      std::regex("ok port=([0-9]+) ufrag=\\S+ pwd=\\S+ fingerprint=(\\S+) "
                 "setup=(\\w+)")))
      << line;
  const std::string mediaPort = m[1].str();
  const std::string fingerprint = m[2].str();
  const std::string setup = m[3].str();

  // Each joiner: its own credentials, the server's digest and role, then
  // the media server's address.
  testing::BareSignalClient a, b;
  // Keyed by node, to tell from a control line's ufrag which joiner it concerns.
  std::map<int, std::string> ufrags;
  // A joins first and both stay connected, so B is in the room when A publishes.
  for (testing::BareSignalClient* client : {&a, &b}) {
    const std::string user = client == &a ? "ua" : "ub";
    SCOPED_TRACE(user);
    ASSERT_TRUE(client->Connect(port) && client->Open());
    ASSERT_TRUE(client->SendPacket(room_pdu::INVITE_ROOM_REQ1,
                                   InviteBody(user)));
    room_pdu::Packet packet;
    ASSERT_TRUE(client->ReadPacketOf(room_pdu::INVITE_ROOM_REP1, &packet));
    room_pdu::InviteRoomRep1 reply;
    ASSERT_TRUE(reply.ParseFromString(packet.body()));
    EXPECT_EQ(0, reply.result());
    EXPECT_EQ(room_pdu::free, reply.room_info().room_mode());
    EXPECT_EQ(fingerprint, reply.finger_print());
    EXPECT_EQ(setup, reply.setup());
    // ICE asks for at least 4 characters of ufrag and 22 of password.
    EXPECT_GE(reply.ice_ufrag().size(), 4u);
    EXPECT_GE(reply.ice_pwd().size(), 22u);
    ufrags[client->node()] = reply.ice_ufrag();
    // The pair told to the client must be the very pair the media server was given and accepted
    // with "ok".
    EXPECT_TRUE(events.WaitFor("\"line\": \"client " + reply.ice_ufrag() +
                                   " " + reply.ice_pwd() +
                                   "\", \"reply\": \"ok\""));
    ASSERT_TRUE(client->ReadPacketOf(room_pdu::CANDIDATE_MSG1, &packet));
    room_pdu::CandidateMsg1 candidate;
    ASSERT_TRUE(candidate.ParseFromString(packet.body()));
    // The priority follows the ICE formula for a host candidate of component 1: 126 * 2^24 + 65535
    // * 2^8 + 255 = 2130706431.
    EXPECT_EQ("candidate:1 1 udp 2130706431 127.0.0.1 " + mediaPort +
                  " typ host",
              candidate.candidate());
    EXPECT_EQ("audio", candidate.sdp_mid());
    EXPECT_EQ(0, candidate.sdp_mline_index());
    EXPECT_EQ(reply.room_tocken(), candidate.room_tocken());
  }
  // Two entries also show that the nodes differ, as equal ones would share a key. The ufrags must
  // differ too, or the control lines below could not tell A from B.
  ASSERT_EQ(2u, ufrags.size());
  ASSERT_NE(ufrags[a.node()], ufrags[b.node()]);

  // A's camera: both SSRCs published for A, the announcement answered and
  // passed on to B.
  room_pdu::PubRoomResourceMsg publication;
  *publication.mutable_info() = Camera(a.node());
  // The reply must echo this id; the subscription uses 42, so the two replies cannot be confused.
  publication.set_id(41);
  ASSERT_TRUE(a.SendPacket(room_pdu::PUB_ROOM_RESOURCE_MSG,
                           room_pdu::SerializeBody(publication)));
  room_pdu::Packet packet;
  ASSERT_TRUE(a.ReadPacketOf(room_pdu::PUB_ROOM_RESOURCE_MSG_REP, &packet));
  room_pdu::PubRoomResourceMsgRep published;
  ASSERT_TRUE(published.ParseFromString(packet.body()));
  EXPECT_EQ(41, published.id());
  EXPECT_EQ(0, published.result());
  for (const char* ssrc : {"1111", "2222"}) {
    EXPECT_TRUE(events.WaitFor("\"line\": \"publish " + ufrags[a.node()] +
                               " " + ssrc + "\", \"reply\": \"ok\""));
  }
  // The packet passed on still carries A's node as its source, not the server's.
  ASSERT_TRUE(b.ReadPacketOf(room_pdu::PUB_ROOM_RESOURCE_MSG, &packet));
  EXPECT_EQ(a.node(), packet.src());

  // B subscribes: made at the media server for B, answered.
  room_pdu::SubRoomResourceMsg subscription;
  *subscription.mutable_info() = Camera(a.node());
  // The subscriber is B, while the resource's owner stays A.
  subscription.set_sub_node_id(b.node());
  subscription.set_id(42);
  ASSERT_TRUE(b.SendPacket(room_pdu::SUB_ROOM_RESOURCE_MSG,
                           room_pdu::SerializeBody(subscription)));
  ASSERT_TRUE(b.ReadPacketOf(room_pdu::SUB_ROOM_RESOURCE_MSG_REP, &packet));
  room_pdu::SubRoomResourceMsgRep subscribed;
  ASSERT_TRUE(subscribed.ParseFromString(packet.body()));
  EXPECT_EQ(42, subscribed.id());
  EXPECT_EQ(0, subscribed.result());
  // Subscriptions are made under B's ufrag, whereas the publish lines above carried A's.
  for (const char* ssrc : {"1111", "2222"}) {
    EXPECT_TRUE(events.WaitFor("\"line\": \"subscribe " + ufrags[b.node()] +
                               " " + ssrc + "\", \"reply\": \"ok\""));
  }

  // And undone.
  room_pdu::UnsubRoomResourceMsg unsubscription;
  *unsubscription.mutable_info() = Camera(a.node());
  unsubscription.set_sub_node_id(b.node());
  ASSERT_TRUE(b.SendPacket(room_pdu::UNSUB_ROOM_RESOURCE_MSG,
                           room_pdu::SerializeBody(unsubscription)));
  // One SSRC is awaited for each undoing: 1111 here, 2222 for the unpublishing.
  EXPECT_TRUE(events.WaitFor("\"line\": \"unsubscribe " + ufrags[b.node()] +
                             " 1111\", \"reply\": \"ok\""));
  room_pdu::UnpubRoomResourceMsg unpublication;
  *unpublication.mutable_info() = Camera(a.node());
  ASSERT_TRUE(a.SendPacket(room_pdu::UNPUB_ROOM_RESOURCE_MSG,
                           room_pdu::SerializeBody(unpublication)));
  // Unlike the publish line, this one names the SSRC alone, without a ufrag.
  EXPECT_TRUE(events.WaitFor("\"line\": \"unpublish 2222\", \"reply\": \"ok\""));
  ASSERT_TRUE(b.ReadPacketOf(room_pdu::UNPUB_ROOM_RESOURCE_MSG, &packet));
  EXPECT_EQ(a.node(), packet.src());
  server.Stop();
}

}  // namespace
}  // namespace rtcimp
