/*
 * Checks how a session reacts to the room's media messages. Messages are built with protobuf,
 * injected as if they came from the server, and judged by three records: the steps the session
 * took, the calls its audio, video and screen sinks received, and the reports gathered in room_. A
 * publication names its owner by node id only, so a test delivers the user record first unless the
 * missing owner is its subject. The table tests run their cases on one session, so they clear the
 * records and remove leftover resources, snapshot entries or tasks where the next case would meet
 * them. Retries are driven by Tick, in milliseconds.
 */
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/peerconnection/streamsessionbase.h"
#include "src/nyxbase/peerconnection/testing/session_test_base.h"
#include "src/nyxbase/rtthread.h"
#include "src/pdu/testing/protoc_decode.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/thread.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;

// A publication with a main stream and no assist streams. The owner is a node id, which the
// session turns into a user id through the records sent by Users.
room_pdu::RoomResourceInfo Info(int32_t owner,
                                const std::string& device,
                                room_pdu::MediaType type,
                                const std::string& name = "main") {
  room_pdu::RoomResourceInfo info;
  info.set_resource_id(device);
  info.set_owner_id(owner);
  info.mutable_stream()->set_stream_name(name);
  info.mutable_stream()->set_type(type);
  info.mutable_stream()->set_sdp("a=ssrc:1 cname:x");
  return info;
}

// The message handlers read only the user id and the node id; the other fields are fixed filler,
// with the id serving as the name too.
room_pdu::UserInfo User(const std::string& id, int32_t node) {
  room_pdu::UserInfo user;
  user.set_user_id(id);
  user.set_node_id(node);
  user.set_user_name(id);
  user.set_role(room_pdu::attendee);
  user.set_privileges(0);
  user.set_status(room_pdu::online);
  return user;
}

// Session fixture with shorthands that inject one room message each, and filters over the recorded
// steps.
class SessionMessagesTest : public testing::SessionTestBase {
 protected:
  // Own media in these tests belong to "me" at node 1, which is the owner OwnPublished puts in its
  // info. A join reply replaces both ids.
  void SetUp() override {
    SessionTestBase::SetUp();
    session_->setSelfIds("me", 1);
  }

  void Users(std::initializer_list<room_pdu::UserInfo> users) {
    room_pdu::UserInfoMsg msg;
    for (const auto& user : users)
      *msg.add_user() = user;
    Inject(room_pdu::USER_INFO_MSG, msg);
  }
  // The message id is fixed at 1, since the handler reads nothing but the info.
  void Publish(const room_pdu::RoomResourceInfo& info) {
    room_pdu::PubRoomResourceMsg msg;
    *msg.mutable_info() = info;
    msg.set_id(1);
    Inject(room_pdu::PUB_ROOM_RESOURCE_MSG, msg);
  }
  void Unpublish(const room_pdu::RoomResourceInfo& info) {
    room_pdu::UnpubRoomResourceMsg msg;
    *msg.mutable_info() = info;
    Inject(room_pdu::UNPUB_ROOM_RESOURCE_MSG, msg);
  }
  // The description is "refused" even with result 0; the handler puts it into a report only when
  // the result is not 0.
  void PubReply(int32_t id, int32_t result) {
    room_pdu::PubRoomResourceMsgRep rep;
    rep.set_id(id);
    rep.set_result(result);
    rep.set_description("refused");
    Inject(room_pdu::PUB_ROOM_RESOURCE_MSG_REP, rep);
  }
  void SubReply(int32_t id, int32_t result) {
    room_pdu::SubRoomResourceMsgRep rep;
    rep.set_id(id);
    rep.set_result(result);
    Inject(room_pdu::SUB_ROOM_RESOURCE_MSG_REP, rep);
  }
  // One of our own media, published, as the room announced it.
  void OwnPublished(const MediaId& id, room_pdu::MediaType type) {
    // Created by the remote path and then turned into a local, published one. The reply handler
    // needs it because it looks the resource up and picks the sink by its stream type.
    auto r = session_->m_resourceManager->CreateRemoteStreamResource(
        id, Info(1, id.deviceId, type));
    r->setLocal();
    r->clearRemotePubed();
    r->setPubed();
  }
  // The steps but the handlers themselves.
  Lines Steps() {
    // Drops the steps that begin with the six letters "Handle", so what remains is what the
    // handlers asked the session to do, such as subscribeMedia.
    Lines out;
    for (const std::string& step : session_->steps()) {
      if (step.compare(0, 6, "Handle") != 0)
        out.push_back(step);
    }
    return out;
  }
  // Returns the matching steps themselves, in order, not their number. A trailing space in the
  // prefix matters: "HandlePubResourceMsg " leaves out the steps of HandlePubResourceMsgs and
  // HandlePubResourceMsgDelayed.
  Lines Count(const std::string& prefix) {
    Lines out;
    for (const std::string& step : session_->steps()) {
      if (step.compare(0, prefix.size(), prefix) == 0)
        out.push_back(step);
    }
    return out;
  }
};

TEST_F(SessionMessagesTest, AJoinReplySetsTheOwnIdsAndTakesTheResources) {
  // Without this record the owner, node 5, would be unknown and the camera would wait for a retry
  // instead of being announced at once.
  Users({User("ann", 5)});
  room_pdu::JoinRep rep;
  rep.set_result(0);
  rep.set_node_id(9);
  *rep.mutable_user_info() = User("self", 9);
  *rep.mutable_room_info()->add_resource_infos() =
      Info(5, "cam", room_pdu::video);
  Inject(room_pdu::JOIN_REP, rep);
  EXPECT_EQ("self", session_->m_selfUserId);
  EXPECT_EQ(9, session_->m_selfNodeId);
  EXPECT_EQ("self", session_->m_userId2NodeId->GetUserId(9));
  EXPECT_TRUE(session_->m_resourceManager->GetStreamResource(
      MediaId("ann", "cam", MediaId::kVideo)));
  EXPECT_EQ(Lines{"onPublishVideoNotify ann cam"}, video_.calls());
  // No reconnection before: no recovery.
  rtcbase::testing::SdkThreadBarrier();
  // Recovery would be posted to the SDK thread, so its absence means something only after the
  // barrier has let that thread run.
  EXPECT_TRUE(Count("RecoverAllStreams").empty());
}

TEST_F(SessionMessagesTest, ARefusedJoinStillSetsTheIdsAndRecoversButAddsNothing) {
  Users({User("ann", 5)});
  // Set by hand, so that the join reply finds a recovery due.
  session_->m_recoverOnJoin = true;
  room_pdu::JoinRep rep;
  rep.set_result(1003);
  rep.set_node_id(9);
  *rep.mutable_user_info() = User("self", 9);
  *rep.mutable_room_info()->add_resource_infos() =
      Info(5, "cam", room_pdu::video);
  // Posted, so it runs after the handler returned: on the SDK thread,
  // which this check holds.
  GetSdkThread()->Invoke<void>([&] {
    Inject(room_pdu::JOIN_REP, rep);
    EXPECT_EQ(9, session_->m_selfNodeId);
    EXPECT_FALSE(session_->m_recoverOnJoin);
    EXPECT_TRUE(Count("RecoverAllStreams").empty());
  });
  rtcbase::testing::SdkThreadBarrier();
  EXPECT_EQ(Lines{"RecoverAllStreams"}, Count("RecoverAllStreams"));
  // The refused reply carries a camera of a known owner, so only the result can have kept it out.
  EXPECT_FALSE(session_->m_resourceManager->GetStreamResource(
      MediaId("ann", "cam", MediaId::kVideo)));
  EXPECT_TRUE(video_.calls().empty());
}

// The devices are named b, a, c so that handling in sorted order would show. Three media types are
// mixed for the same reason: grouping by type would change the order too.
TEST_F(SessionMessagesTest, AResourceListIsHandledInMessageOrder) {
  Users({User("ann", 5)});
  room_pdu::RoomResourceInfos infos;
  *infos.add_resource_infos() = Info(5, "b", room_pdu::video);
  *infos.add_resource_infos() = Info(5, "a", room_pdu::desktop);
  *infos.add_resource_infos() = Info(5, "c", room_pdu::audio);
  Inject(room_pdu::ROOM_RESOURCE_INFOS, infos);
  EXPECT_EQ((Lines{"HandlePubResourceMsg b", "HandlePubResourceMsg a",
                   "HandlePubResourceMsg c"}),
            Count("HandlePubResourceMsg "));
  EXPECT_TRUE(room_.Contains(
      "rtcimp::StreamSessionBase::HandlePubResourceMsgs:remote resource hase:3",
      2));
}

// Pairs the room's number of a medium with the media id's: video is 1 and 2, audio 2 and 1,
// desktop 3 and 3.
struct TypeCase {
  room_pdu::MediaType pdu;
  int32_t type;
};

TEST_F(SessionMessagesTest, ThePublishedTypeBecomesTheMediaIdsType) {
  Users({User("ann", 5)});
  // With automatic audio the microphone would be subscribed and the audio sink would hear nothing.
  session_->setAutoAudioSubscrib(false);
  const TypeCase cases[] = {{room_pdu::video, MediaId::kVideo},
                            {room_pdu::audio, MediaId::kAudio},
                            {room_pdu::desktop, MediaId::kScreen}};
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.pdu);
    // The name carries the room's number, so the expected calls below are for dev1 as video, dev2
    // as audio and dev3 as screen.
    const std::string device = "dev" + std::to_string(c.pdu);
    Publish(Info(5, device, c.pdu));
    auto r = session_->m_resourceManager->GetStreamResource(
        MediaId("ann", device, c.type));
    ASSERT_TRUE(r);
    EXPECT_EQ(c.type, r->mediaId.type);
    EXPECT_TRUE(r->isRemote());
    EXPECT_TRUE(r->isPubed());
    EXPECT_EQ(device, r->resourceInfo().resource_id());
  }
  EXPECT_EQ(Lines{"onPublishVideoNotify ann dev1"}, video_.calls());
  EXPECT_EQ(Lines{"onPublishAudioNotify ann dev2"}, audio_.calls());
  EXPECT_EQ(Lines{"onPublishScreenNotify ann dev3"}, screen_.calls());
}

// The owner's user record comes 1200 ms after the publication: the third
// retry, 1500 ms after arrival, takes it.
TEST_F(SessionMessagesTest, AnUnknownPublisherIsRetriedUntilItsUserArrives) {
  Publish(Info(5, "cam", room_pdu::video));
  EXPECT_TRUE(room_.Contains("Not found user,do delay. owner_id=5,resource_id=cam", 2));
  // These three steps reach 1200 ms. The retries at 500 and 1000 ms have run and found no owner.
  Tick(500);
  Tick(500);
  Tick(200);
  Users({User("ann", 5)});
  // The user record alone announces nothing; the publication waits for its next retry.
  EXPECT_TRUE(video_.calls().empty());
  Tick(300);
  EXPECT_EQ(Lines{"onPublishVideoNotify ann cam"}, video_.calls());
  // Each retry is given the delay waited before its own step, so the one that runs at 1500 ms
  // shows 1000.
  EXPECT_EQ((Lines{"HandlePubResourceMsgDelayed cam 0",
                   "HandlePubResourceMsgDelayed cam 500",
                   "HandlePubResourceMsgDelayed cam 1000"}),
            Count("HandlePubResourceMsgDelayed"));
  // Ample time for a leftover retry to announce the camera twice.
  Tick(5000);
  EXPECT_EQ(1u, video_.calls().size());
}

TEST_F(SessionMessagesTest, APublisherThatStaysUnknownIsForgottenAfterSixSeconds) {
  Publish(Info(5, "cam", room_pdu::video));
  // Covers 15 seconds, well past the end of the retries. They run from 500 to 6000 ms in steps of
  // 500, which makes 12, given 0 to 5500.
  for (int i = 0; i < 30; ++i)
    Tick(500);
  const Lines retries = Count("HandlePubResourceMsgDelayed");
  ASSERT_EQ(12u, retries.size());
  EXPECT_EQ("HandlePubResourceMsgDelayed cam 0", retries.front());
  EXPECT_EQ("HandlePubResourceMsgDelayed cam 5500", retries.back());
  // Only the arrival is reported; the retries that find no owner stay silent.
  EXPECT_EQ(1u, room_.reports().size());
  EXPECT_TRUE(video_.calls().empty());
  // An unknown owner resolves to an empty user id, so a resource created too early would be found
  // under that id.
  EXPECT_FALSE(session_->m_resourceManager->GetStreamResource(
      MediaId("", "cam", MediaId::kVideo)));
}

// The trailing 1 in the steps is the media id's number for audio, not the room's 2. The audio sink
// hears of neither the publication nor its end.
TEST_F(SessionMessagesTest, RemoteAudioIsSubscribedWithoutAskingByDefault) {
  Users({User("ann", 5)});
  Publish(Info(5, "mic", room_pdu::audio));
  Unpublish(Info(5, "mic", room_pdu::audio));
  EXPECT_EQ((Lines{"subscribeMedia ann mic 1", "unsubscribeMedia ann mic 1"}),
            Steps());
  EXPECT_TRUE(audio_.calls().empty());
}

// The opposite of the default: the sink gets both notices and the session neither subscribes nor
// unsubscribes by itself.
TEST_F(SessionMessagesTest, WithoutAutomaticAudioTheAudioModuleIsTold) {
  Users({User("ann", 5)});
  session_->setAutoAudioSubscrib(false);
  Publish(Info(5, "mic", room_pdu::audio));
  Unpublish(Info(5, "mic", room_pdu::audio));
  EXPECT_TRUE(Steps().empty());
  EXPECT_EQ((Lines{"onPublishAudioNotify ann mic",
                   "onUnpublishAudioNotify ann mic"}),
            audio_.calls());
  EXPECT_FALSE(session_->m_resourceManager->isPubedStream(
      MediaId("ann", "mic", MediaId::kAudio)));
}

TEST_F(SessionMessagesTest, UnpublicationsMarkTheResourceAndTellTheModule) {
  Users({User("ann", 5)});
  Publish(Info(5, "cam", room_pdu::video));
  Publish(Info(5, "scr", room_pdu::desktop));
  // Only the reports are cleared, so the sink expectations below still include the publish
  // notices.
  room_.Clear();
  Unpublish(Info(5, "cam", room_pdu::video));
  Unpublish(Info(5, "scr", room_pdu::desktop));
  EXPECT_FALSE(session_->m_resourceManager->isPubedStream(
      MediaId("ann", "cam", MediaId::kVideo)));
  EXPECT_EQ(Lines({"onPublishVideoNotify ann cam",
                   "onUnpublishVideoNotify ann cam"}),
            video_.calls());
  EXPECT_EQ(Lines({"onPublishScreenNotify ann scr",
                   "onUnpublishScreenNotify ann scr"}),
            screen_.calls());
  EXPECT_TRUE(room_.Contains("HandleUnPubResourceMsg:userId = ann", 2));
}

// One row of the reconnection table: what the snapshot holds before the publication arrives, and
// what the session does, tells the sink and keeps in the snapshot afterwards.
struct SnapshotCase {
  const char* name;
  room_pdu::MediaType pdu;
  bool inSnapshot;
  bool subscribed;
  Lines steps;
  Lines notices;  // of the video or screen sink
  bool stillInSnapshot;
};

// After a reconnection the publications come again: what was subscribed
// is subscribed again without the module, what was only announced is
// dropped from the snapshot silently, what is new is announced.
TEST_F(SessionMessagesTest, APublicationConsultsTheSnapshot) {
  // In the first row level 2 is the quality set on the old resource and stream 0 is the first
  // track of the new publication. A screen is subscribed again without either.
  const SnapshotCase cases[] = {
      {"video subscribed before", room_pdu::video, true, true,
       {"subscribeMedia ann d 2 stream=0 level=2"}, {}, true},
      {"video announced before", room_pdu::video, true, false, {}, {}, false},
      {"new video", room_pdu::video, false, false, {},
       {"onPublishVideoNotify ann d"}, false},
      {"screen subscribed before", room_pdu::desktop, true, true,
       {"subscribeMedia ann d 3"}, {}, true},
      {"screen announced before", room_pdu::desktop, true, false, {}, {},
       false},
      {"new screen", room_pdu::desktop, false, false, {},
       {"onPublishScreenNotify ann d"}, false},
  };
  Users({User("ann", 5)});
  for (const SnapshotCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MediaId id("ann", "d", toMediaType(c.pdu));
    auto& resources = session_->m_resourceManager;
    // Builds the state after a reconnection: the resource is copied to the snapshot while it
    // exists, then deleted, so that only the snapshot knows it when the publication comes.
    if (c.inSnapshot) {
      auto r = resources->CreateRemoteStreamResource(id, Info(5, "d", c.pdu));
      if (c.subscribed)
        r->setSubed();
      r->setSubVideoLevel(2);
      resources->BackupStreamResources();
      resources->DeleteStreamResource(id);
    }
    session_->ClearSteps();
    video_.Clear();
    screen_.Clear();
    Publish(Info(5, "d", c.pdu));
    EXPECT_EQ(c.steps, Steps());
    EXPECT_EQ(c.notices,
              c.pdu == room_pdu::video ? video_.calls() : screen_.calls());
    // An entry subscribed again stays in the snapshot at this point; one that was only announced
    // has been removed.
    EXPECT_EQ(c.stillInSnapshot,
              static_cast<bool>(resources->GetBackupStreamResource(id)));
    // All cases use device d of ann, and an entry or resource left behind would change the next
    // case of the same type.
    resources->RemoveBackupStreamResource(id);
    resources->DeleteStreamResource(id);
  }
}

// One row per medium and asker, with the calls expected on each of the three sinks, so that an
// answer on the wrong sink fails as well.
struct ReplacedCase {
  const char* name;
  room_pdu::MediaType pdu;
  bool moduleAsked;  // else the session subscribed by itself
  Lines audio, video, screen;
};

// A waiting subscription that a newer request of its medium replaces is
// answered once, to the sink of its own media type, when a module asked
// for it; one the session made for itself goes without an answer.
TEST_F(SessionMessagesTest, AReplacedSubscriptionIsAnsweredOnlyToWhoAsked) {
  const ReplacedCase cases[] = {
      {"automatic microphone", room_pdu::audio, false, {}, {}, {}},
      {"microphone the module asked for", room_pdu::audio, true,
       {"onSubscriptionAudio 1014 ann d"}, {}, {}},
      {"camera the module asked for", room_pdu::video, true, {},
       {"onSubscriptionVideoResult 1014 ann d"}, {}},
      {"screen the module asked for", room_pdu::desktop, true, {}, {},
       {"onSubscriptionScreenResult 1014 ann d"}},
  };
  Users({User("ann", 5)});
  for (const ReplacedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MediaId id("ann", "d", toMediaType(c.pdu));
    // Automatic audio is on only where the session is to subscribe by itself; Publish then queues
    // the subscription. In the other cases the call below does, as a module would.
    session_->setAutoAudioSubscrib(!c.moduleAsked);
    Publish(Info(5, "d", c.pdu));
    if (c.moduleAsked) {
      ASSERT_EQ(0, session_->subscribeMedia(id));
    }
    // Makes sure there is something to replace; otherwise the rows that expect silence would pass
    // for nothing.
    ASSERT_TRUE(session_->m_taskManager->isTaskWaiting(id, "sub"));
    audio_.Clear();
    video_.Clear();
    screen_.Clear();
    // The queue is not started: the subscription still waits, and the
    // unsubscription replaces it.
    ASSERT_EQ(0, session_->unsubscribeMedia(id));
    Tick(0);
    EXPECT_EQ(c.audio, audio_.calls());
    EXPECT_EQ(c.video, video_.calls());
    EXPECT_EQ(c.screen, screen_.calls());
    // The unsubscription is still queued. It is taken out because the next case may use the same
    // media id, as both microphone cases do.
    MediaTaskList waiting;
    session_->m_taskManager->TakeAllTasks(waiting);
    session_->m_resourceManager->DeleteStreamResource(id);
  }
}

// How the subscription comes about: made by the session on publication, taken up again from the
// snapshot, or asked for by a call to subscribeMedia.
enum class Road { kAutomatic, kRestored, kModule };

struct GivenUpCase {
  const char* name;
  room_pdu::MediaType pdu;
  Road road;
  Lines audio, video;
};

// A waiting subscription that the queue gives up (its time passed, or the
// connection never came up) is answered 1014 to the module that asked for
// it, also when it was taken up again after a reconnection on the module's
// behalf (which leaves the snapshot); one the session made for itself is
// only logged.
TEST_F(SessionMessagesTest, AGivenUpSubscriptionIsAnsweredOnlyToWhoAsked) {
  // The restored rows expect the same answer as the module's own, since the session acts for the
  // module there. Only the automatic row expects no call.
  const GivenUpCase cases[] = {
      {"automatic microphone", room_pdu::audio, Road::kAutomatic, {}, {}},
      {"camera taken up again after a reconnection", room_pdu::video,
       Road::kRestored, {}, {"onSubscriptionVideoResult 1014 ann d"}},
      {"microphone taken up again after a reconnection", room_pdu::audio,
       Road::kRestored, {"onSubscriptionAudio 1014 ann d"}, {}},
      {"camera the module asked for", room_pdu::video, Road::kModule, {},
       {"onSubscriptionVideoResult 1014 ann d"}},
      {"microphone the module asked for", room_pdu::audio, Road::kModule,
       {"onSubscriptionAudio 1014 ann d"}, {}},
  };
  Users({User("ann", 5)});
  auto& resources = session_->m_resourceManager;
  for (const GivenUpCase& c : cases) {
    SCOPED_TRACE(c.name);
    const MediaId id("ann", "d", toMediaType(c.pdu));
    // Must be off for the restored microphone: the automatic path comes before the snapshot lookup
    // and would make the subscription the session's own.
    session_->setAutoAudioSubscrib(c.road == Road::kAutomatic);
    // Leaves a subscribed entry in the snapshot alone, so that Publish below queues the
    // subscription without a call from the module.
    if (c.road == Road::kRestored) {
      auto r = resources->CreateRemoteStreamResource(id, Info(5, "d", c.pdu));
      r->setSubed();
      resources->BackupStreamResources();
      resources->DeleteStreamResource(id);
    }
    Publish(Info(5, "d", c.pdu));
    if (c.road == Road::kModule) {
      ASSERT_EQ(0, session_->subscribeMedia(id));
    }
    ASSERT_TRUE(session_->m_taskManager->isTaskWaiting(id, "sub"));
    audio_.Clear();
    video_.Clear();
    room_.Clear();
    // What the queue does with a task it gives up.
    MediaTaskList waiting;
    session_->m_taskManager->TakeAllTasks(waiting);
    // One task exactly, so the one given up is the subscription this case made.
    ASSERT_EQ(1u, waiting.size());
    session_->OnTaskFailed(waiting.front());
    Tick(0);
    EXPECT_EQ(c.audio, audio_.calls());
    EXPECT_EQ(c.video, video_.calls());
    // Expected in every row, the automatic one included: the failure is reported at level 3 even
    // when no module is told.
    EXPECT_TRUE(room_.Contains(
        "SubscribeCallback: Result=1014 mediaId=" + toString(id), 3));
    // Being subscribed again leaves the entry in the snapshot; giving up is what removes it. The
    // removal below matters only if this expectation fails, since the test goes on.
    EXPECT_FALSE(resources->GetBackupStreamResource(id));
    resources->RemoveBackupStreamResource(id);
    resources->DeleteStreamResource(id);
  }
}

// The resource is created before the sink is looked at, so it exists although nobody was told and
// no subscription was made.
TEST_F(SessionMessagesTest, WithoutItsSinkAVideoPublicationOnlyKeepsTheResource) {
  Users({User("ann", 5)});
  session_->setVideoSink(nullptr);
  Publish(Info(5, "cam", room_pdu::video));
  EXPECT_TRUE(session_->m_resourceManager->GetStreamResource(
      MediaId("ann", "cam", MediaId::kVideo)));
  EXPECT_TRUE(Steps().empty());
}

// One reply to our own publication. The medium is given in both numberings, and calls joins what
// all three sinks received.
struct PubReplyCase {
  const char* name;
  MediaId id;
  room_pdu::MediaType pdu;
  int32_t result;
  bool sinks;
  Lines steps;
  Lines calls;
};

TEST_F(SessionMessagesTest, APublishReplyReachesTheModuleAndARefusalIsUndone) {
  const MediaId cam("me", "cam", MediaId::kVideo);
  const MediaId mic("me", "mic", MediaId::kAudio);
  const MediaId scr("me", "scr", MediaId::kScreen);
  const PubReplyCase cases[] = {
      {"video accepted", cam, room_pdu::video, 0, true, {},
       {"onPublishVideoResult 0 me cam"}},
      {"video refused", cam, room_pdu::video, 5, true,
       {"UnpublishMedia_S me cam 2 notify=0"}, {"onPublishVideoResult 5 me cam"}},
      {"audio accepted", mic, room_pdu::audio, 0, true, {},
       {"onPublishAudio 0 me mic"}},
      {"screen refused", scr, room_pdu::desktop, 7, true,
       {"UnpublishMedia_S me scr 3 notify=0"}, {"onPublishScreenResult 7 me scr"}},
      {"refused without a sink", cam, room_pdu::video, 5, false,
       {"UnpublishMedia_S me cam 2 notify=0"}, {}},
  };
  // Raised before each use, so the cases answer requests 501 to 505 and none can consume
  // another's.
  int32_t request = 500;
  for (const PubReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The camera appears in three rows and a refusal unpublishes it, so each case sets its medium
    // up again.
    OwnPublished(c.id, c.pdu);
    // Only the video sink is taken away, which is enough because the row without sinks is a
    // camera.
    session_->setVideoSink(c.sinks ? &video_ : nullptr);
    session_->AddPendingRequest(++request, c.id);
    session_->ClearSteps();
    video_.Clear();
    audio_.Clear();
    screen_.Clear();
    PubReply(request, c.result);
    EXPECT_EQ(c.steps, Steps());
    // Joined over all sinks, so a call on a sink of another media type fails the comparison too.
    Lines calls = video_.calls();
    for (const auto& line : audio_.calls())
      calls.push_back(line);
    for (const auto& line : screen_.calls())
      calls.push_back(line);
    EXPECT_EQ(c.calls, calls);
    // The reply has consumed the request, refused or not; taking it once more gives an empty id.
    EXPECT_TRUE(session_->TakePendingRequest(request).isEmpty());
    if (c.result != 0) {
      EXPECT_TRUE(room_.Contains("HandlePubResourceMsgRep:result = " +
                                     std::to_string(c.result) +
                                     " description = refused",
                                 3));
    }
  }
}

TEST_F(SessionMessagesTest, APublishReplyToNoRequestIsIgnored) {
  const MediaId cam("me", "cam", MediaId::kVideo);
  OwnPublished(cam, room_pdu::video);
  session_->AddPendingRequest(600, cam);
  // Request 601 was never made. Reply 600 is then accepted and consumes its request, so the
  // refusal that repeats 600 finds none and must not unpublish the camera.
  PubReply(601, 5);
  PubReply(600, 0);
  PubReply(600, 5);
  EXPECT_TRUE(Steps().empty());
  EXPECT_EQ(Lines{"onPublishVideoResult 0 me cam"}, video_.calls());
}

TEST_F(SessionMessagesTest, ASubscribeReplyUndoesARefusalAndForgetsTheRequest) {
  const MediaId cam("ann", "cam", MediaId::kVideo);
  // Two requests for one medium, so that a refusal of the first can be told from the acceptance of
  // the second. No resource is needed, as the subscribe reply works from the media id alone.
  session_->AddPendingRequest(700, cam);
  session_->AddPendingRequest(701, cam);
  // An unknown id is reported but changes nothing, even with a result of 0.
  SubReply(777, 0);
  EXPECT_TRUE(room_.Contains(
      "HandleSubResourceMsgRep: invalid pdu, id: 777,result: 0", 2));
  SubReply(700, 9);
  // The step shows notify=0: the undoing itself does not notify, and the result goes out through
  // the subscribe callback.
  EXPECT_EQ(Lines{"UnsubscribeMedia_S ann cam 2 notify=0"}, Steps());
  EXPECT_TRUE(room_.Contains(
      "HandleSubResourceMsgRep: response is failed. MediaId: userId = ann", 2));
  session_->ClearSteps();
  SubReply(701, 0);
  EXPECT_TRUE(Steps().empty());
  EXPECT_TRUE(session_->TakePendingRequest(700).isEmpty());
  EXPECT_TRUE(session_->TakePendingRequest(701).isEmpty());
}

// A reply whose body does not read, or lacks its result, would pass for a
// success: it is dropped with one line and its request stays pending.
TEST_F(SessionMessagesTest, RepliesThatDoNotReadAreDropped) {
  const MediaId cam("me", "cam", MediaId::kVideo);
  OwnPublished(cam, room_pdu::video);
  session_->AddPendingRequest(800, cam);
  rtc::LogCapture log(rtc::LS_WARNING);
  // The length is given explicitly, so exactly these two bytes form the body. The test expects the
  // parser to reject them.
  channel_->Inject(
      Frame(room_pdu::PUB_ROOM_RESOURCE_MSG_REP, std::string("\x08\xa0", 2)));
  room_pdu::PubRoomResourceMsgRep noResult;
  noResult.set_id(800);
  // Partial serialization writes a message even when a required field is unset, which is how the
  // result can be left out.
  channel_->Inject(Frame(room_pdu::PUB_ROOM_RESOURCE_MSG_REP,
                         noResult.SerializePartialAsString()));
  room_pdu::SubRoomResourceMsgRep subNoResult;
  subNoResult.set_id(800);
  channel_->Inject(Frame(room_pdu::SUB_ROOM_RESOURCE_MSG_REP,
                         subNoResult.SerializePartialAsString()));
  room_pdu::JoinRep joinNoResult;
  joinNoResult.set_node_id(44);
  channel_->Inject(
      Frame(room_pdu::JOIN_REP, joinNoResult.SerializePartialAsString()));
  // The two publish replies fail at different stages, one at reading and one at the missing
  // result, and each leaves one line of its own.
  EXPECT_EQ(1u, log.Count("PUB_ROOM_RESOURCE_MSG_REP whose body does not read"));
  EXPECT_EQ(1u, log.Count("PUB_ROOM_RESOURCE_MSG_REP without result"));
  EXPECT_EQ(1u, log.Count("SUB_ROOM_RESOURCE_MSG_REP without result"));
  EXPECT_EQ(1u, log.Count("JOIN_REP without result"));
  EXPECT_TRUE(video_.calls().empty());
  // The join reply is dropped before the ids are taken, so its node id 44 must not appear.
  EXPECT_NE(44, session_->m_selfNodeId);
  // Three replies were dropped before any of them took the request, so it can still be taken here.
  EXPECT_EQ(cam, session_->TakePendingRequest(800));
}

TEST_F(SessionMessagesTest, SetRemoteUnpubedMarksWhatThereIs) {
  Users({User("ann", 5)});
  Publish(Info(5, "cam", room_pdu::video));
  const MediaId cam("ann", "cam", MediaId::kVideo);
  EXPECT_TRUE(session_->m_resourceManager->isPubedStream(cam));
  EXPECT_TRUE(session_->setRemoteUnpubed(cam));
  EXPECT_FALSE(session_->m_resourceManager->isPubedStream(cam));
  // An id without a resource gives true as well. The single video call below is the publish
  // notice: marking a medium this way tells no sink.
  EXPECT_TRUE(session_->setRemoteUnpubed(MediaId("bob", "x", MediaId::kAudio)));
  EXPECT_EQ(1u, video_.calls().size());
}

// The bytes protoc makes of a text message of testdata/session_messages;
// "" on failure.
std::string ProtocEncode(const std::string& message, const std::string& file) {
  // The message files are found from this root, so without the variable nothing can be encoded.
  const char* root = getenv("NYX_SOURCE_ROOT");
  if (!root)
    return "";
  // The shell feeds the text file to protoc and discards its error output, so a failure shows only
  // as an empty result. ROOM_PDU_PROTO_DIR is joined to the literals around it at compile time.
  const std::string command =
      std::string(pdu_testing::Protoc()) + " --encode=room_pdu." + message +
      " --proto_path=" ROOM_PDU_PROTO_DIR " room_cmd_2.1.0.proto < " + root +
      "/sdk/nyxbase/src/nyxbase/peerconnection/testdata/session_messages/" +
      file + " 2>/dev/null";
  std::string bytes;
  if (FILE* out = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    // Read in blocks and appended by length, because encoded messages may contain zero bytes.
    while ((n = fread(buffer, 1, sizeof(buffer), out)) > 0)
      bytes.append(buffer, n);
    // A non-zero exit status clears the bytes, so that partial output does not pass for a message.
    if (pclose(out) != 0)
      bytes.clear();
  }
  return bytes;
}

// A room's messages as an independent encoder writes them, in the order a
// server sends them.
TEST_F(SessionMessagesTest, MessagesEncodedByProtocPlayARoom) {
  // Stops here with a plain cause; otherwise the first body would come back empty.
  ASSERT_TRUE(getenv("NYX_SOURCE_ROOT"));
  // Ties a text file to the message name protoc encodes it as and the type it is framed with. The
  // order of the table is the order of injection.
  struct Fixture {
    const char* file;
    const char* message;
    room_pdu::RoomPduType type;
  };
  const Fixture fixtures[] = {
      {"user_info_msg.txt", "UserInfoMsg", room_pdu::USER_INFO_MSG},
      {"join_rep.txt", "JoinRep", room_pdu::JOIN_REP},
      {"pub_room_resource_msg.txt", "PubRoomResourceMsg",
       room_pdu::PUB_ROOM_RESOURCE_MSG},
      {"room_resource_infos.txt", "RoomResourceInfos",
       room_pdu::ROOM_RESOURCE_INFOS},
      {"unpub_room_resource_msg.txt", "UnpubRoomResourceMsg",
       room_pdu::UNPUB_ROOM_RESOURCE_MSG},
      {"pub_room_resource_msg_rep.txt", "PubRoomResourceMsgRep",
       room_pdu::PUB_ROOM_RESOURCE_MSG_REP},
      {"sub_room_resource_msg_rep.txt", "SubRoomResourceMsgRep",
       room_pdu::SUB_ROOM_RESOURCE_MSG_REP},
  };
  const MediaId ownCam("self", "cam", MediaId::kVideo);
  // The reply files are expected to answer these two numbers: 31 for our own camera and 32 for the
  // subscription to ann's.
  session_->AddPendingRequest(31, ownCam);
  session_->AddPendingRequest(32, MediaId("ann", "ann-cam", MediaId::kVideo));
  bool ownPublished = false;
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.file);
    const std::string body = ProtocEncode(f.message, f.file);
    ASSERT_FALSE(body.empty());
    // Our camera is set up only when its reply is due, after the join reply has made us "self".
    // The reply handler would return early without the resource.
    if (f.type == room_pdu::PUB_ROOM_RESOURCE_MSG_REP && !ownPublished) {
      OwnPublished(ownCam, room_pdu::video);
      ownPublished = true;
    }
    channel_->Inject(Frame(f.type, body, 0, 9));
  }
  EXPECT_EQ("self", session_->m_selfUserId);
  EXPECT_EQ(9, session_->m_selfNodeId);
  // Calls from several messages in one list: the announcements, the end of ann's camera, then the
  // two replies. The subscribe reply is still passed on although that camera was unpublished
  // before it.
  EXPECT_EQ((Lines{"onPublishVideoNotify ann ann-cam",
                   "onPublishVideoNotify bob bob-cam",
                   "onUnpublishVideoNotify ann ann-cam",
                   "onPublishVideoResult 1027 self cam",
                   "onSubscriptionVideoResult 0 ann ann-cam"}),
            video_.calls());
  EXPECT_EQ(Lines{"onPublishScreenNotify bob bob-screen"}, screen_.calls());
  // Bob's microphone is subscribed by the session itself, as automatic audio is on by default, and
  // the refused publication of our camera is undone.
  EXPECT_EQ((Lines{"subscribeMedia bob bob-mic 1",
                   "UnpublishMedia_S self cam 2 notify=0"}),
            Steps());
  auto bobCam = session_->m_resourceManager->GetStreamResource(
      MediaId("bob", "bob-cam", MediaId::kVideo));
  ASSERT_TRUE(bobCam);
  // Shows that the assist streams and the main stream's height survive the way from the encoded
  // message into the options a module is given.
  EXPECT_TRUE(bobCam->getOptions().hasAssist1());
  EXPECT_TRUE(bobCam->getOptions().hasAssist2());
  EXPECT_EQ(
      720u,
      bobCam->getOptions().getStreamCapability(vexo::nyx::stream_main).height);
  EXPECT_FALSE(session_->m_resourceManager->isPubedStream(
      MediaId("ann", "ann-cam", MediaId::kVideo)));
  EXPECT_TRUE(session_->TakePendingRequest(31).isEmpty());
  EXPECT_TRUE(session_->TakePendingRequest(32).isEmpty());
}

}  // namespace
}  // namespace rtcimp
