/*
 * Drives a session through a fake signal channel and fake peer connections, and checks what it
 * sends, how it treats received frames, and how it rebuilds and closes its connection. An injected
 * frame passes through OnReceive to a handler, which leaves a line in the session's step list;
 * tests clear that list, act, and compare the lines. Sent frames are read back from the channel,
 * and created connections from media_. The rejoin tests depend on a strict order: old connection,
 * new channel, announcements, then reconnect().
 */
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/peerconnection/streamsessionbase.h"
#include "src/nyxbase/peerconnection/testing/session_test_base.h"
#include "src/nyxbase/videorender/testing/recording_video_render.h"
#include "src/pdu/testing/protoc_decode.h"
#include "talk/app/webrtc/mediastream.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using testing::FakeSignalChannel;
using testing::TestStreamSession;
using Lines = std::vector<std::string>;

// Handled() filters the step list by the prefix "Handle", so steps such as RecoverAllStreams or
// subscribeMedia do not disturb the counts of received messages.
class SessionSignallingTest : public testing::SessionTestBase {
 protected:
  // The handler steps the session has taken so far.
  Lines Handled() {
    Lines out;
    for (const std::string& step : session_->steps()) {
      if (step.compare(0, 6, "Handle") == 0)
        out.push_back(step);
    }
    return out;
  }
};

struct SendCase {
  const char* name;
  // False detaches the session from its channel for this row.
  bool channel;
  int32_t type;
  int32_t src;
  int32_t dst;
  const char* body;
  // Also decides how many frames must be on the channel: one for 0, none for an error.
  int result;
};

TEST_F(SessionSignallingTest, SendPduChecksTheChannelFirstThenItsArguments) {
  // The first three rows have no channel, and two of them also carry a bad argument; they still
  // give 1016 because sendPdu looks at the channel first. The last row shows that 0 is a legal
  // source and destination, as negative numbers alone are refused.
  const SendCase cases[] = {
      {"no channel", false, room_pdu::PUB_ROOM_RESOURCE_MSG, 1, 0, "x", 1016},
      {"no channel, bad dst", false, room_pdu::PUB_ROOM_RESOURCE_MSG, 1, -1,
       "x", 1016},
      {"no channel, empty body", false, room_pdu::PUB_ROOM_RESOURCE_MSG, 1, 0,
       "", 1016},
      {"negative src", true, room_pdu::PUB_ROOM_RESOURCE_MSG, -1, 0, "x", 1008},
      {"negative dst", true, room_pdu::PUB_ROOM_RESOURCE_MSG, 1, -1, "x", 1008},
      {"empty body", true, room_pdu::PUB_ROOM_RESOURCE_MSG, 1, 0, "", 1008},
      {"type the schema lacks", true, 12345, 1, 0, "x", 1008},
      {"room and server node 0", true, room_pdu::SUB_ROOM_RESOURCE_MSG, 0, 0,
       "x", 0},
  };
  for (const SendCase& c : cases) {
    SCOPED_TRACE(c.name);
    session_->setSignalChannel(c.channel ? channel_.get() : nullptr);
    // Cleared for each row, so that the count below belongs to this send alone.
    channel_->ClearSent();
    EXPECT_EQ(c.result, session_->sendPdu(c.type, 0, c.src, c.dst, c.body));
    EXPECT_EQ(c.result == 0 ? 1u : 0u, channel_->Sent().size());
  }
}

TEST_F(SessionSignallingTest, ARefusedFrameGivesTheChannelsCode) {
  // sendPdu returns what the channel's Send gives, so this 1016 comes from the channel and not
  // from the check for a missing one.
  channel_->RefuseSends(true);
  EXPECT_EQ(1016, session_->sendPdu(room_pdu::PUB_ROOM_RESOURCE_MSG, 0, 3, 0,
                                    "body"));
  channel_->RefuseSends(false);
  // A refusal leaves nothing behind in the session: the same call succeeds as soon as the channel
  // takes frames again.
  EXPECT_EQ(0, session_->sendPdu(room_pdu::PUB_ROOM_RESOURCE_MSG, 0, 3, 0,
                                 "body"));
}

// An independent reader of the schema reads what the session sends.
TEST_F(SessionSignallingTest, ASentFrameDecodesWithProtoc) {
  room_pdu::SubRoomResourceMsg msg;
  msg.mutable_info()->set_resource_id("cam-1");
  msg.mutable_info()->set_owner_id(5);
  msg.mutable_info()->mutable_stream()->set_stream_name("main");
  msg.mutable_info()->mutable_stream()->set_type(room_pdu::video);
  msg.set_sub_node_id(7);
  msg.set_id(33);
  ASSERT_EQ(0, session_->sendPdu(room_pdu::SUB_ROOM_RESOURCE_MSG, 0, 7, 0,
                                 msg.SerializeAsString()));
  ASSERT_EQ(1u, channel_->Sent().size());
  // Reading the frame with the generated classes alone could hide an error that writer and reader
  // share, so it is decoded from the .proto file.
  const std::string text = pdu_testing::ProtocDecode(
      "room_pdu.Packet", "room_cmd_2.1.0.proto", channel_->Sent()[0]);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(std::string::npos, text.find("type: SUB_ROOM_RESOURCE_MSG"));
  // Priority and destination are zero and must still appear in the text, which shows that they are
  // written to the frame and not left out as defaults.
  EXPECT_NE(std::string::npos, text.find("priority: 0"));
  EXPECT_NE(std::string::npos, text.find("src: 7"));
  EXPECT_NE(std::string::npos, text.find("dst: 0"));
  room_pdu::Packet packet;
  ASSERT_TRUE(packet.ParseFromString(channel_->Sent()[0]));
  // The envelope carries the message as plain bytes, so it has to be taken out and decoded a
  // second time under its own message type.
  const std::string body = pdu_testing::ProtocDecode(
      "room_pdu.SubRoomResourceMsg", "room_cmd_2.1.0.proto", packet.body());
  EXPECT_NE(std::string::npos, body.find("resource_id: \"cam-1\""));
  EXPECT_NE(std::string::npos, body.find("sub_node_id: 7"));
}

TEST_F(SessionSignallingTest, SendPduFromThreeThreadsKeepsEveryFrameWhole) {
  constexpr int kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < kEach; ++i) {
        // The thread's number travels as the source, which lets the frames be sorted by sender
        // afterwards.
        EXPECT_EQ(0, session_->sendPdu(room_pdu::MODIFY_RESOURCE_REQ, 0, t, 0,
                                       "body " + std::to_string(i)));
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  const auto sent = channel_->Sent();
  // Three threads with 200 sends each make 600 frames, in whatever order the threads ran.
  ASSERT_EQ(3u * kEach, sent.size());
  int perSource[3] = {0, 0, 0};
  for (const std::string& frame : sent) {
    room_pdu::Packet packet;
    ASSERT_TRUE(packet.ParseFromString(frame));
    // The source is used as an index into perSource, so both bounds are asserted before that.
    ASSERT_GE(packet.src(), 0);
    ASSERT_LT(packet.src(), 3);
    ++perSource[packet.src()];
  }
  for (int count : perSource)
    EXPECT_EQ(kEach, count);
}

TEST_F(SessionSignallingTest, SetSignalChannelAttachesOnceAndNullDetaches) {
  room_pdu::UserInfoMsg users;
  auto* user = users.add_user();
  user->set_user_id("ann");
  user->set_node_id(4);
  user->set_user_name("Ann");
  user->set_role(room_pdu::attendee);
  user->set_privileges(0);
  user->set_status(room_pdu::online);
  // Set again: still one listener of the channel.
  EXPECT_EQ(0, session_->setSignalChannel(channel_.get()));
  Inject(room_pdu::USER_INFO_MSG, users);
  // Had the repeated attach added a second listener, one frame would be handled twice and the
  // count would be 2.
  EXPECT_EQ(1u, Handled().size());
  EXPECT_EQ("ann", session_->m_userId2NodeId->GetUserId(4));

  auto other = rtcbase::scoped_refptr<FakeSignalChannel>(new FakeSignalChannel);
  EXPECT_EQ(0, session_->setSignalChannel(other.get()));
  session_->ClearSteps();
  // Inject here uses the fixture's first channel, which the session has left, so the frame must
  // reach no handler.
  Inject(room_pdu::USER_INFO_MSG, users);
  EXPECT_TRUE(Handled().empty());
  other->Inject(Frame(room_pdu::USER_INFO_MSG, users.SerializeAsString()));
  EXPECT_EQ(1u, Handled().size());

  // Null detaches the session from the second channel and leaves it with none, so frames stop
  // coming in and sends give 1016.
  EXPECT_EQ(0, session_->setSignalChannel(nullptr));
  session_->ClearSteps();
  other->Inject(Frame(room_pdu::USER_INFO_MSG, users.SerializeAsString()));
  EXPECT_TRUE(Handled().empty());
  EXPECT_EQ(1016, session_->sendPdu(room_pdu::USER_MSG, 0, 1, 0, "x"));
}

// One packet type with the name its handler writes to the step list.
struct DispatchCase {
  room_pdu::RoomPduType type;
  const char* handler;  // "" for none
};

TEST_F(SessionSignallingTest, EachMediaTypeReachesItsHandlerAndOthersNone) {
  // The first seven types have a case of their own in OnReceive; the other five are known to the
  // schema but fall to its default branch and are ignored without a step.
  const DispatchCase cases[] = {
      {room_pdu::JOIN_REP, "HandleRoomResourceInJoinRep"},
      {room_pdu::PUB_ROOM_RESOURCE_MSG, "HandlePubResourceMsgBody"},
      {room_pdu::UNPUB_ROOM_RESOURCE_MSG, "HandleUnPubResourceMsg"},
      {room_pdu::PUB_ROOM_RESOURCE_MSG_REP, "HandlePubResourceMsgRep"},
      {room_pdu::SUB_ROOM_RESOURCE_MSG_REP, "HandleSubResourceMsgRep"},
      {room_pdu::ROOM_RESOURCE_INFOS, "HandlePubResourceMsgs"},
      {room_pdu::USER_INFO_MSG, "HandleUserInfo"},
      {room_pdu::INVITE_ROOM_REQ1, ""},
      {room_pdu::SUB_ROOM_RESOURCE_MSG, ""},
      {room_pdu::OFFER_REQ, ""},
      {room_pdu::CANDIDATE_MSG, ""},
      {room_pdu::USER_MSG, ""},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.type);
    session_->ClearSteps();
    // Four body bytes that read as no message: the handler sees them and
    // drops them.
    channel_->Inject(Frame(c.type, std::string("\x0a\x02zz", 4)));
    const Lines handled = Handled();
    if (*c.handler) {
      ASSERT_EQ(1u, handled.size());
      // A step line holds the handler's name and the size of the body, so the 4 shows that the
      // body arrived whole.
      EXPECT_EQ(std::string(c.handler) + " 4", handled[0]);
    } else {
      EXPECT_TRUE(handled.empty());
    }
  }
}

TEST_F(SessionSignallingTest, FramesThatDoNotReadCleanlyAreDropped) {
  // The base for the damaged frames. An empty body is acceptable to the envelope, as the last
  // check of this test shows.
  const std::string good = Frame(room_pdu::USER_INFO_MSG, "");
  // Field 15, varint 1: a field the envelope does not know.
  const std::string unknownField = good + std::string("\x78\x01", 2);
  const std::string unknownType =
      room_pdu::SerializeEnvelope(room_pdu::USER_INFO_MSG, 0, 0, 0, "") ;
  // Still a readable frame at this point; it turns bad when its type bytes are replaced below.
  std::string badType = unknownType;
  // Type 2051 as a varint is 0x83 0x10; 0x84 makes it 2052 + ... an unused
  // number: replace it with 9999 (0x8f 0x4e).
  ASSERT_EQ('\x08', badType[0]);
  // Byte 0 is the field's tag and the type fills the next two, so the swap keeps the frame's
  // length and leaves the rest intact. 9999 is 78 * 128 + 15: the low part 15 with the
  // continuation bit is 0x8f, and 78 is 0x4e.
  badType.replace(1, 2, std::string("\x8f\x4e", 2));
  const std::string truncated = good.substr(0, good.size() - 1);
  // The empty string is turned away by the length check before any parsing, and the lone 0x08 is a
  // tag whose value never comes.
  const std::vector<std::string> frames = {
      unknownField, badType, truncated, "garbage\xff\xff", std::string(),
      std::string("\x08", 1)};
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    session_->ClearSteps();
    channel_->Inject(frames[i]);
    EXPECT_TRUE(Handled().empty());
  }
  session_->ClearSteps();
  // The undamaged frame is still handled after all the drops, so each drop was due to its own
  // damage and did not stop the session from receiving.
  channel_->Inject(good);
  EXPECT_EQ(Lines{"HandleUserInfo 0"}, Handled());
}

TEST_F(SessionSignallingTest, ReconnectReplacesTheConnectionAfterTheRecovery) {
  testing::RecordingConnectionSink sink;
  // The assignment inside the assertion is meant: it stores the connection and checks it at once.
  ASSERT_TRUE(session_->m_peerConnection = session_->CreatePeerConnection());
  // This reference keeps the old connection readable after the session has let it go.
  auto old = media_.last();
  size_t stepsAtCreation = 0;
  // Set after the first connection exists, so it fires for the new one alone and notes how many
  // steps had been taken by then.
  media_.set_on_create([&](testing::FakePeerConnection*) {
    stepsAtCreation = session_->steps().size();
  });
  // Any state other than new would do: the test needs a value that the reset to 0 visibly changes.
  session_->m_iceConnectionState = 2;
  session_->m_taskManager->start();
  rtc::LogCapture log(rtc::LS_INFO);
  const int rv = session_->reconnect(&sink, true);
  // reconnect() also passes on the result of setting the local description, which this test leaves
  // open; 1001 is what it gives when no connection was made.
  EXPECT_NE(1001, rv);
  EXPECT_TRUE(log.Contains("Lose old peerconnection."));
  EXPECT_EQ(1, old->closes());
  ASSERT_EQ(2u, media_.connections().size());
  EXPECT_EQ(media_.last().get(), session_->m_peerConnection.get());
  EXPECT_EQ(0, media_.last()->closes());
  EXPECT_TRUE(session_->m_recoverOnJoin);
  EXPECT_EQ(&sink, session_->m_connectionSink);
  EXPECT_TRUE(session_->m_dropReceiveMedia);
  EXPECT_EQ(0, session_->m_iceConnectionState);
  // The recovery ran before the new connection was made.
  EXPECT_EQ(Lines{"RecoverAllStreams"}, session_->steps());
  // One step at the moment of creation means RecoverAllStreams was already done, so streams of the
  // old connection are dealt with before the new one exists.
  EXPECT_EQ(1u, stepsAtCreation);
  // The queue waits for the new connection.
  session_->ClearSteps();
  // reconnect() stopped the task manager, so the task is accepted with 0 but must not run, even
  // after the time that passes below.
  EXPECT_EQ(0, session_->m_taskManager->AsyncDoTask(
                   CreateMediaTask(MediaId("u1", "cam", MediaId::kVideo),
                                   MediaOptType_Pub, 7000),
                   false, false));
  Tick(1200);
  EXPECT_TRUE(Handled().empty());
  EXPECT_TRUE(session_->steps().empty());
}

TEST_F(SessionSignallingTest, ReconnectWithoutAConnectionFromTheFactoryFails) {
  testing::RecordingConnectionSink sink;
  // The factory now gives no connection, which sends reconnect() down its 1001 path.
  media_.set_fail(true);
  rtc::LogCapture log(rtc::LS_ERROR);
  EXPECT_EQ(1001, session_->reconnect(&sink, false));
  EXPECT_TRUE(log.Contains(" CreatePeerConnection faild. connection is null"));
  EXPECT_FALSE(session_->m_peerConnection);
  // The recovery is queued all the same, for the next attempt.
  EXPECT_TRUE(session_->m_recoverOnJoin);
  // The recovery comes before the creation in reconnect(), so a failed creation does not skip it.
  EXPECT_EQ(Lines{"RecoverAllStreams"}, session_->steps());
}

// A re-join: the room hands the session the new channel first, the server
// announces the room's publications on it (on the channel's thread), and
// only then does the join reply have the connection rebuilt.
class SessionRejoinTest : public SessionSignallingTest {
 protected:
  // The four media play different parts: kMic and kCam are subscribed on the old connection,
  // kNewCam first appears on the new channel, and kGoneCam is announced and withdrawn before the
  // reconnection.
  const MediaId kMic{"u2", "mic", MediaId::kAudio};
  const MediaId kCam{"u2", "cam", MediaId::kVideo};
  const MediaId kNewCam{"u2", "cam2", MediaId::kVideo};
  const MediaId kGoneCam{"u2", "cam3", MediaId::kVideo};

  static room_pdu::RoomResourceInfo Info(const MediaId& id) {
    room_pdu::RoomResourceInfo info;
    // Node 2 stands for "u2"; the tests add that pair to m_userId2NodeId first, so that the
    // announced owner can be matched to the user.
    info.set_owner_id(2);
    info.set_resource_id(id.deviceId);
    // The kind matters for held announcements: two of them count as the same medium when owner,
    // resource and stream type all agree.
    info.mutable_stream()->set_type(id.isAudio() ? room_pdu::audio
                                                 : room_pdu::video);
    info.mutable_stream()->set_stream_name(id.deviceId + "_main");
    return info;
  }
  static std::string Pub(const MediaId& id) {
    room_pdu::PubRoomResourceMsg msg;
    msg.set_id(1);
    *msg.mutable_info() = Info(id);
    return Frame(room_pdu::PUB_ROOM_RESOURCE_MSG, room_pdu::SerializeBody(msg));
  }
  static std::string Unpub(const MediaId& id) {
    room_pdu::UnpubRoomResourceMsg msg;
    *msg.mutable_info() = Info(id);
    return Frame(room_pdu::UNPUB_ROOM_RESOURCE_MSG,
                 room_pdu::SerializeBody(msg));
  }
  // The old connection, up, with u2's microphone and camera subscribed.
  void OldConnection() {
    session_->setSelfIds("me", 1);
    session_->m_userId2NodeId->Add("u2", 2);
    // The connection has to stand before the new channel is set, because setSignalChannel starts
    // holding announcements only if there is one.
    ASSERT_TRUE(session_->m_peerConnection = session_->CreatePeerConnection());
    session_->m_iceConnectionState = 2;
    for (const MediaId& id : {kMic, kCam}) {
      auto r =
          session_->m_resourceManager->CreateRemoteStreamResource(id, Info(id));
      ASSERT_TRUE(r);
      r->setSubed();
      // This level must survive the reconnection: it returns as level=3 in the new camera
      // subscription.
      r->setSubVideoLevel(3);
    }
  }
  // The frames, delivered on a thread of the channel's own.
  static void Deliver(FakeSignalChannel* channel,
                      const std::vector<std::string>& frames) {
    std::thread reader([&] {
      for (const std::string& frame : frames)
        channel->Inject(frame);
    });
    // Joining before the return keeps the captured references valid and ensures that all frames
    // have been delivered, in their given order.
    reader.join();
  }
  Lines Subscriptions() {
    Lines out;
    for (const std::string& step : session_->steps()) {
      // Nine is the length of "subscribe", so lines such as "subscribeMedia u2 mic 1" pass and the
      // handler steps do not.
      if (step.compare(0, 9, "subscribe") == 0)
        out.push_back(step);
    }
    return out;
  }
};

TEST_F(SessionRejoinTest,
       WhatTheNewChannelAnnouncesBeforeTheReconnectionIsKeptForIt) {
  OldConnection();
  rtcbase::scoped_refptr<FakeSignalChannel> fresh = new FakeSignalChannel();
  // A different channel while the old connection stands: from here on, announcements are held
  // until reconnect().
  session_->setSignalChannel(fresh.get());
  session_->ClearSteps();
  // Traced through the held list: four entries go in, the withdrawal removes cam3, and the second
  // microphone replaces the first in its place, leaving mic, cam and cam2.
  Deliver(fresh.get(), {Pub(kMic), Pub(kCam), Pub(kNewCam), Pub(kGoneCam),
                        Unpub(kGoneCam), Pub(kMic)});
  // Waits for work queued on the SDK thread, since checking for empty lists earlier could pass
  // merely because nothing had run yet.
  rtcbase::testing::SdkThreadBarrier();
  // Nothing met the old connection's subscriptions, nothing was announced.
  EXPECT_TRUE(Subscriptions().empty());
  EXPECT_TRUE(video_.calls().empty());
  // The old subscription is untouched until reconnect() clears it.
  EXPECT_TRUE(session_->m_resourceManager->isSubedStream(kMic));
  EXPECT_FALSE(session_->m_resourceManager->GetStreamResource(kNewCam));

  testing::RecordingConnectionSink sink;
  session_->ClearSteps();
  EXPECT_NE(1001, session_->reconnect(&sink, false));
  rtcbase::testing::SdkThreadBarrier();
  // After the old media were cleared, the new connection's publications:
  // what was subscribed is subscribed again (the microphone by the room's
  // audio rule), the new camera is announced, the withdrawn one is not,
  // and the microphone announced twice counts once.
  const Lines steps = session_->steps();
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ("RecoverAllStreams", steps.front());
  // The order is that of the held list: the repeated microphone kept its first place and so comes
  // before the camera.
  EXPECT_EQ((Lines{"subscribeMedia u2 mic 1",
                   "subscribeMedia u2 cam 2 stream=0 level=3"}),
            Subscriptions());
  EXPECT_EQ(Lines{"onPublishVideoNotify u2 cam2"}, video_.calls());
  EXPECT_FALSE(session_->m_resourceManager->GetStreamResource(kGoneCam));
  // The stale subscriptions are gone: the new ones are not refused as
  // repeated.
  for (const MediaId& id : {kMic, kCam}) {
    EXPECT_TRUE(session_->m_resourceManager->isPubedStream(id));
    EXPECT_TRUE(session_->m_resourceManager->isRemoteStream(id));
    // No reply to the new subscriptions was injected, so they have been asked for but are not yet
    // marked as subscribed.
    EXPECT_FALSE(session_->m_resourceManager->isSubedStream(id));
  }

  // Later announcements are handled as they come.
  session_->ClearSteps();
  video_.Clear();
  // reconnect() ended the holding, so this camera, withdrawn earlier, is announced at once.
  fresh->Inject(Pub(kGoneCam));
  EXPECT_EQ(Lines{"onPublishVideoNotify u2 cam3"}, video_.calls());
  // Moves the session back to the fixture's channel, which takes it off the local one before the
  // test ends.
  session_->setSignalChannel(channel_.get());
  session_->m_taskManager->stop();
}

TEST_F(SessionRejoinTest,
       WithoutAConnectionANewChannelsAnnouncementsAreHandledAtOnce) {
  session_->setSelfIds("me", 1);
  session_->m_userId2NodeId->Add("u2", 2);
  rtcbase::scoped_refptr<FakeSignalChannel> fresh = new FakeSignalChannel();
  // The channel is new but no connection stands, so there is no reconnection to wait for and
  // nothing is held.
  session_->setSignalChannel(fresh.get());
  fresh->Inject(Pub(kNewCam));
  EXPECT_EQ(Lines{"onPublishVideoNotify u2 cam2"}, video_.calls());
  session_->setSignalChannel(channel_.get());
}

// The taps go whether or not their stops took them out; the connection is
// closed and the first published stream taken off it.
TEST_F(SessionSignallingTest, CloseConnectStopsTapsAndClosesTheConnection) {
  // The own id decides which stop closeConnect uses: "mine" belongs to u1 and takes the local one,
  // "theirs" belongs to u2 and takes the remote one.
  session_->setSelfIds("u1", 1);
  auto local = session_->m_audioDataListeners->addProxy(
      "mine", vexo::nyx::AudioCodecInst(), nullptr);
  local->mediaId = MediaId("u1", "mic", MediaId::kAudio);
  auto remote = session_->m_audioDataListeners->addProxy(
      "theirs", vexo::nyx::AudioCodecInst(), nullptr);
  remote->mediaId = MediaId("u2", "mic", MediaId::kAudio);
  // This tap is given no medium, so it counts as not the user's own and takes the remote stop as
  // well.
  session_->m_audioDataListeners->addProxy(
      "all", vexo::nyx::AudioCodecInst(), nullptr);

  const MediaId mic("u1", "mic", MediaId::kAudio);
  auto resource = session_->m_resourceManager->CreateAudioStreamResource(mic);
  ASSERT_TRUE(resource);
  // The microphone must be marked as published and carry a stream, or closeConnect would find
  // nothing to take off the connection.
  resource->setPubed();
  resource->setStream(webrtc::MediaStream::Create("u1"));
  session_->m_peerConnection = session_->CreatePeerConnection();
  auto pc = media_.last();
  ASSERT_TRUE(pc);
  testing::RecordingVideoRender render;
  const MediaId cam("u2", "cam", MediaId::kVideo);
  ASSERT_EQ(0, session_->m_renderManager->AttachRender(cam, &render));
  // Confirms that the render is attached, so that the null after the close means it was detached.
  ASSERT_EQ(&render, session_->m_renderManager->GetRenderByMediaId(cam));

  EXPECT_EQ(0, session_->closeConnect());
  EXPECT_EQ(nullptr, session_->m_renderManager->GetRenderByMediaId(cam));
  EXPECT_FALSE(session_->m_audioDataListeners->hasProxies());
  EXPECT_EQ(Lines{"u1"}, pc->streams_removed());
  EXPECT_EQ(1, pc->closes());
  // The reference stays until the concrete session lets it go.
  EXPECT_EQ(pc.get(), session_->m_peerConnection.get());
}

TEST_F(SessionSignallingTest, CloseConnectLetsTheMixerGo) {
  // The local reference outlives the session's, so the mixer's taps can still be inspected once
  // the session has dropped it.
  auto mixer = AudioMixer::Create();
  mixer->addProxy("mix", vexo::nyx::AudioCodecInst(), nullptr);
  session_->m_audioMixer = mixer;
  session_->m_peerConnection = session_->CreatePeerConnection();
  EXPECT_EQ(0, session_->closeConnect());
  EXPECT_FALSE(session_->m_audioMixer);
  // The taps are cleared before the mixer is stopped, so whoever still holds the mixer finds it
  // without any.
  EXPECT_FALSE(mixer->hasProxies());
}

TEST_F(SessionSignallingTest, CloseConnectWithoutAConnection) {
  session_->m_audioDataListeners->addProxy(
      "all", vexo::nyx::AudioCodecInst(), nullptr);
  // The taps are cleared and the result is 0 even with no connection to close.
  EXPECT_EQ(0, session_->closeConnect());
  EXPECT_FALSE(session_->m_audioDataListeners->hasProxies());
  // Closing must not make a connection just to have one to close.
  EXPECT_TRUE(media_.connections().empty());
}

}  // namespace
}  // namespace rtcimp
