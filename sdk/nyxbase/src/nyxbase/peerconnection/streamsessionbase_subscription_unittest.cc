/*
 * Drives a StreamSessionBase through its public operations and checks what comes out on each side:
 * return codes, queued tasks, sink calls, room reports and sent packets. Resources are put in
 * place by hand with PutRemote and PutLocal, since the session looks media up there before it
 * acts. Calls into the session are mostly wrapped in Sdk, which hands back the int of its lambda;
 * those that return nothing end in a dummy 0. Subscription results are fed in by calling the
 * callbacks directly, so no server is needed.
 */
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/streamsessionbase.h"
#include "src/nyxbase/peerconnection/testing/media_session_test_base.h"
#include "src/nyxbase/videorender/testing/recording_video_render.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;

// Our own devices and those of u2 share the ids "cam" and "mic", so a mix-up of users shows in the
// user part of a line such as "onSubscriptionVideoResult 0 u2 cam".
const MediaId kCam("me", "cam", MediaId::kVideo);
const MediaId kMic("me", "mic", MediaId::kAudio);
const MediaId kRemoteCam("u2", "cam", MediaId::kVideo);
const MediaId kRemoteMic("u2", "mic", MediaId::kAudio);
const MediaId kRemoteScreen("u3", "desk", MediaId::kScreen);

class StreamSessionSubscriptionTest : public testing::MediaSessionTestBase {};

// The task manager is started only further down, so the five requests pile up and their order can
// be read. The camera subscription is queued last and comes out first; the publication of our own
// camera, though video too, keeps its place behind it.
TEST_F(StreamSessionSubscriptionTest, VideoSubscriptionsOvertakeTheQueue) {
  PutRemote(kRemoteCam, {"u2cam_main", "u2cam_ass1"});
  PutRemote(kRemoteMic, {"u2mic"});
  PutRemote(kRemoteScreen, {"u3desk"});
  EXPECT_EQ(0, Sdk([&] { return session_->publishMedia(kCam); }));
  EXPECT_EQ(0, Sdk([&] { return session_->publishMedia(kMic); }));
  EXPECT_EQ(0, Sdk([&] { return session_->subscribeMedia(kRemoteMic); }));
  EXPECT_EQ(0, Sdk([&] { return session_->subscribeMedia(kRemoteScreen); }));
  EXPECT_EQ(0, Sdk([&] {
              return session_->subscribeMedia(kRemoteCam,
                                              vexo::nyx::stream_assist1,
                                              vexo::nyx::quality_normal);
            }));
  MediaTaskList tasks;
  EXPECT_EQ((Lines{"u2cam:Sub", "mecam:Pub", "memic:Pub", "u2mic:Sub",
                   "u3desk:Sub"}),
            TakeTasks(&tasks));
  // With the camera task at the front, its fields show that the layer and level asked for travel
  // inside the task.
  SubscribeCameraTask* camera = AsSubscribeCameraTask(tasks.front().get());
  ASSERT_TRUE(camera);
  EXPECT_EQ(vexo::nyx::stream_assist1, camera->stream);
  EXPECT_EQ(vexo::nyx::quality_normal, camera->level.load());

  // The plain form asks for the main layer at the best level when it runs.
  session_->m_taskManager->start();
  EXPECT_EQ(0, Sdk([&] { return session_->subscribeMedia(kRemoteCam); }));
  Tick(0);
  // stream=0 and level=4 are stream_main and quality_high, which the one-argument form fills in
  // for a camera.
  EXPECT_EQ("SubscribeMedia_S u2 cam 2 stream=0 level=4",
            session_->steps().back());
}

// Each refusal is the return value of the request itself, and the empty list at the end shows that
// none of the three left a task behind.
TEST_F(StreamSessionSubscriptionTest, TheQueueChecksTheRemoteResource) {
  // Not published by its owner.
  auto withdrawn = PutRemote(kRemoteCam, {"u2cam"});
  // PutRemote leaves a resource published by its owner, so the mark has to be taken away for this
  // case.
  withdrawn->clearRemotePubed();
  EXPECT_EQ(1015, Sdk([&] { return session_->subscribeMedia(kRemoteCam); }));
  // Subscribed already; an unsubscription of what is not subscribed.
  PutRemote(kRemoteMic, {"u2mic"}, true);
  // The true given to PutRemote made the microphone subscribed. The same code, 1021, answers a
  // second subscription and an unsubscription that has nothing to end.
  EXPECT_EQ(1021, Sdk([&] { return session_->subscribeMedia(kRemoteMic); }));
  PutRemote(kRemoteScreen, {"u3desk"});
  EXPECT_EQ(1021,
            Sdk([&] { return session_->unsubscribeMedia(kRemoteScreen); }));
  EXPECT_TRUE(TakeTasks().empty());
}

// Each id goes through all four callbacks and the complete list of sink calls is compared, so a
// result that also reached a sink of another type would fail the test.
TEST_F(StreamSessionSubscriptionTest, ResultsReachTheSinkOfTheirMediaType) {
  // Belongs to none of the three sinks, so its expected list is empty.
  const MediaId kNoType("u9", "x", MediaId::kUnknown);
  struct Case {
    MediaId id;
    Lines expected;  // publish, unpublish, subscribe, unsubscribe with 0
  } const cases[] = {
      {kRemoteMic,
       {"onPublishAudio 0 u2 mic", "onUnpublishAudio 0 u2 mic",
        "onSubscriptionAudio 0 u2 mic", "onUnSubscriptionAudio 0 u2 mic"}},
      {kRemoteCam,
       {"onPublishVideoResult 0 u2 cam", "onUnpublishVideoResult 0 u2 cam",
        "onSubscriptionVideoResult 0 u2 cam",
        "onUnSubscriptionVideoResult 0 u2 cam"}},
      {kRemoteScreen,
       {"onPublishScreenResult 0 u3 desk", "onUnpublishScreenResult 0 u3 desk",
        "onSubscriptionScreenResult 0 u3 desk",
        "onUnSubscriptionScreenResult 0 u3 desk"}},
      {kNoType, {}},
  };
  for (const Case& c : cases) {
    ClearSinks();
    Sdk([&] {
      session_->PublishCallback(0, c.id);
      session_->UnpublishCallback(0, c.id);
      session_->SubscribeCallback(0, c.id);
      session_->UnsubscribeCallback(0, c.id);
      return 0;
    });
    EXPECT_EQ(c.expected, SinkCalls()) << c.id.deviceId;
  }
  // Sixteen results of 0 have passed by now; not one of them may leave a report.
  EXPECT_TRUE(room_.reports().empty());

  // A failure is logged and reported before it reaches the sink.
  ClearSinks();
  rtc::LogCapture log(rtc::LS_ERROR);
  Sdk([&] {
    // The first failure has a sink and the second has none. Both must be reported, but only the
    // camera's shows up among the sink calls.
    session_->SubscribeCallback(1014, kRemoteCam);
    session_->UnpublishCallback(1011, kNoType);
    return 0;
  });
  EXPECT_EQ((Lines{"onSubscriptionVideoResult 1014 u2 cam"}), SinkCalls());
  EXPECT_TRUE(room_.Contains(
      "SubscribeCallback: Result=1014 mediaId=" + toString(kRemoteCam), 3));
  EXPECT_TRUE(room_.Contains("UnpublishCallback: Result=1011", 3));
  EXPECT_TRUE(log.Contains(" Result=1011 mediaId="));

  // A missing sink drops the result.
  ClearSinks();
  // The id is still a valid camera; with its sink taken away the result must neither crash nor
  // turn up at another sink.
  session_->setVideoSink(nullptr);
  Sdk([&] {
    session_->PublishCallback(0, kRemoteCam);
    return 0;
  });
  EXPECT_TRUE(SinkCalls().empty());
}

TEST_F(StreamSessionSubscriptionTest, ASubscribedStreamIsBoundByLabelThenTrack) {
  // The names in braces are the stream names of the resource, the main layer first and the assist
  // layer after it.
  auto cam = PutRemote(kRemoteCam, {"u2cam_main", "u2cam_ass1"});
  auto mic = PutRemote(kRemoteMic, {"u2mic"});
  // The connection receives one stream labelled after the camera, and one
  // holding the microphone's track under another label.
  auto camStream = webrtc::MediaStream::Create("u2cam_main");
  camStream->AddTrack(webrtc::VideoTrack::Create("u2cam_main", nullptr));
  auto other = webrtc::MediaStream::Create("u2");
  auto micTrack = webrtc::AudioTrack::Create("u2mic", nullptr);
  other->AddTrack(micTrack);
  // The streams must be at the connection before the calls below, because OnRemoteStreamSubscribed
  // looks them up once, at the moment it is called, and does not wait for them.
  pc_->FireAddStream(camStream);
  pc_->FireAddStream(other);
  pc_->Flush();

  EXPECT_EQ(0, Sdk([&] {
              return session_->OnRemoteStreamSubscribed(kRemoteCam,
                                                        "u2cam_main", true);
            }));
  EXPECT_TRUE(cam->isSubed());
  // The label matches a stream, so the resource holds the stream itself and no search by track id
  // takes place.
  EXPECT_EQ(camStream.get(), cam->getStream().get());
  EXPECT_EQ((Lines{"onSubscriptionVideoResult 0 u2 cam"}), SinkCalls());

  ClearSinks();
  EXPECT_EQ(0, Sdk([&] {
              return session_->OnRemoteStreamSubscribed(kRemoteMic, "u2mic",
                                                        false);
            }));
  EXPECT_TRUE(mic->isSubed());
  // No stream is labelled "u2mic", so the track of that id is taken out of the stream "u2". Only
  // the track is set, and getStream stays empty.
  EXPECT_EQ(micTrack.get(), mic->getMainTrack().get());
  EXPECT_FALSE(mic->getStream());
  // Bound and marked just like the camera, but with notify false the module hears nothing.
  EXPECT_TRUE(SinkCalls().empty());

  // An audio id is never bound to a video track of that name.
  auto unbound = PutRemote(MediaId("u2", "mic2", MediaId::kAudio), {"u2cam_main"});
  // "nothing" names neither a stream nor a track at the connection. The call still returns 0, and
  // the resource stays without a track.
  EXPECT_EQ(0, Sdk([&] {
              return session_->OnRemoteStreamSubscribed(
                  MediaId("u2", "mic2", MediaId::kAudio), "nothing", false);
            }));
  EXPECT_FALSE(unbound->hasTrack());

  // Ending: renderers go for video, the module hears when asked to.
  Sdk([&] {
    // Both calls end a subscription, but only the first asks for notice, hence a single line at
    // the sinks.
    session_->OnMediaUnsubscribed(kRemoteCam, true);
    session_->OnMediaUnsubscribed(kRemoteMic, false);
    return 0;
  });
  EXPECT_EQ((Lines{"onUnSubscriptionVideoResult 0 u2 cam"}), SinkCalls());
}

// Covers both outcomes of a restoration: swallowed when the render can be put back, reported when
// it cannot or when the medium has no render.
TEST_F(StreamSessionSubscriptionTest, ARestoredSubscriptionIsNotReported) {
  testing::RecordingVideoRender render;
  PutRemote(kRemoteCam, {"u2cam"}, true);
  PutRemote(kRemoteScreen, {"u3desk"}, true);
  PutRemote(kRemoteMic, {"u2mic"}, true);
  // Attached before the backup is made, so that the session knows a render it can put back on the
  // camera.
  EXPECT_EQ(0, Sdk([&] {
              return session_->attachRender(kRemoteCam, &render);
            }));
  // Stands for the loss of the connection: an entry in the backup is what makes SubscribeCallback
  // treat a result as a restoration.
  resources_->BackupStreamResources();

  // Back after the reconnection, the camera shows its new track silently.
  Sdk([&] {
    session_->SubscribeCallback(0, kRemoteCam);
    return 0;
  });
  EXPECT_TRUE(SinkCalls().empty());
  // The entry is used up by the first result, even though the sinks heard nothing.
  EXPECT_FALSE(resources_->GetBackupStreamResource(kRemoteCam));
  EXPECT_EQ(kRemoteCam.deviceId,
            session_->getMediaIdOfRender(&render).deviceId);

  // A screen whose renderers cannot be put back, a restored microphone and
  // a failed restoration are reported as usual.
  Sdk([&] {
    // The screen has no render attached and is not announced again as a camera would be. The
    // microphone skips the render step. The camera's entry went with its first result, so its 1014
    // takes the ordinary way.
    session_->SubscribeCallback(0, kRemoteScreen);
    session_->SubscribeCallback(0, kRemoteMic);
    session_->SubscribeCallback(1014, kRemoteCam);
    return 0;
  });
  // Not in order of time: the screen was called first and is listed last. The calls are grouped by
  // sink, audio, video, screen, so the list proves order only within one sink.
  EXPECT_EQ((Lines{"onSubscriptionAudio 0 u2 mic",
                   "onSubscriptionVideoResult 1014 u2 cam",
                   "onSubscriptionScreenResult 0 u3 desk"}),
            SinkCalls());
  // Each of the three entries has been dropped, whether its result was reported or not.
  EXPECT_FALSE(resources_->hasBackupStreamResources());
  // The render is a local object while the session belongs to the fixture, so it is detached
  // before it goes out of scope.
  EXPECT_EQ(0, Sdk([&] { return session_->detachRender(&render); }));
}

// A camera subscribed before a reconnection whose render the module took
// away meanwhile (its owner left, and is back): the module hears of the
// camera as of a new publication, then of its subscription (an
// application attaches its render on that); a render attached then shows
// it.
TEST_F(StreamSessionSubscriptionTest, ARestoredCameraWithoutRenderIsAnnounced) {
  // No render is attached before the backup, so there is none to put back and SubscribeCallback
  // goes on to AnnounceRestored.
  PutRemote(kRemoteCam, {"u2cam"}, true);
  resources_->BackupStreamResources();
  Sdk([&] {
    session_->SubscribeCallback(0, kRemoteCam);
    return 0;
  });
  // Both lines come from the video sink, so their order here is the order of the calls: the
  // publication has to be known before its subscription is reported.
  EXPECT_EQ((Lines{"onPublishVideoNotify u2 cam",
                   "onSubscriptionVideoResult 0 u2 cam"}),
            SinkCalls());
  EXPECT_FALSE(resources_->hasBackupStreamResources());
  testing::RecordingVideoRender render;
  EXPECT_EQ(0, Sdk([&] {
              // Attaching after the announcement must work as for any subscribed camera, and the
              // render then leads back to the camera's id.
              return session_->attachRender(kRemoteCam, &render);
            }));
  EXPECT_EQ(kRemoteCam.deviceId,
            session_->getMediaIdOfRender(&render).deviceId);
  EXPECT_EQ(0, Sdk([&] { return session_->detachRender(&render); }));
}

// The steps build on each other in the order of the checks in changeSubscribedVideoQuality. The
// kept level, the subscribed name and the number of sent packets carry over, so a step put in
// between changes what the later ones expect.
TEST_F(StreamSessionSubscriptionTest, TheVideoLevelLadder) {
  auto sub = [&](const MediaId& id, vexo::nyx::VideoQuality level) {
    return Sdk([&] { return session_->changeSubscribedVideoQuality(id, level); });
  };
  // Audio has no levels; nothing goes before the connection is up.
  EXPECT_EQ(1004, sub(kRemoteMic, vexo::nyx::quality_low));
  EXPECT_TRUE(room_.Contains("audio no supported. mediaId=", 3));
  // Only the connection is in the way here: the camera has no resource yet either, but that is
  // checked later and would give 11052.
  EXPECT_EQ(1027, sub(kRemoteCam, vexo::nyx::quality_low));
  EXPECT_TRUE(room_.Contains("no connected. mediaId=", 3));
  session_->m_iceConnected = true;

  // No resource at all.
  EXPECT_EQ(11052, sub(kRemoteCam, vexo::nyx::quality_low));
  EXPECT_TRUE(room_.Contains("no streamResource. mediaId=", 2));

  // A subscription that waits takes the new level with it.
  auto cam = PutRemote(kRemoteCam, {"u2cam_main", "u2cam_ass1"});
  EXPECT_EQ(0, Sdk([&] { return session_->subscribeMedia(kRemoteCam); }));
  // The resource is not subscribed yet, so the 0 comes from the waiting task, which takes level 1
  // in place of the 4 it was queued with.
  EXPECT_EQ(0, sub(kRemoteCam, vexo::nyx::quality_low));
  EXPECT_TRUE(room_.Contains("update devid=cam,quality=1", 2));
  MediaTaskList tasks;
  EXPECT_EQ((Lines{"u2cam:Sub"}), TakeTasks(&tasks));
  ASSERT_TRUE(AsSubscribeCameraTask(tasks.front().get()));
  EXPECT_EQ(1, AsSubscribeCameraTask(tasks.front().get())->level.load());

  // Known but not subscribed: nothing to change.
  EXPECT_EQ(0, sub(kRemoteCam, vexo::nyx::quality_low));
  EXPECT_TRUE(channel_->Sent().empty());

  // Subscribed at its level already.
  cam->setSubed();
  // The name decides which layer the request will carry; here it is the second of the two given to
  // PutRemote.
  cam->setSubTrackId("u2cam_ass1");
  cam->setSubVideoLevel(vexo::nyx::quality_normal);
  EXPECT_EQ(0, sub(kRemoteCam, vexo::nyx::quality_normal));
  EXPECT_TRUE(channel_->Sent().empty());

  // A new level goes to the media server for the subscribed layer.
  EXPECT_EQ(0, sub(kRemoteCam, vexo::nyx::quality_high));
  // The first packet of the test, as the empty checks above show; the later counts of 1 and 2
  // include it.
  std::vector<room_pdu::Packet> sent = SentPackets();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(room_pdu::MODIFY_RESOURCE_REQ, sent[0].type());
  EXPECT_EQ(0, sent[0].priority());
  EXPECT_EQ(kSelfNode, sent[0].src());
  EXPECT_EQ(0, sent[0].dst());
  room_pdu::ModifyResourceReq req;
  ASSERT_TRUE(req.ParseFromString(sent[0].body()));
  EXPECT_EQ("cam", req.id());
  EXPECT_EQ(vexo::nyx::quality_high, req.video_level());
  EXPECT_EQ(2, req.info().owner_id());
  EXPECT_EQ("res-cam", req.info().resource_id());
  // Only the field of the subscribed layer may be set, although the resource knows a main layer as
  // well.
  EXPECT_FALSE(req.info().has_stream());
  ASSERT_TRUE(req.info().has_stream_assist1());
  EXPECT_EQ("u2cam_ass1", req.info().stream_assist1().stream_name());
  EXPECT_EQ(3u, req.info().stream_assist1().sdp_version());
  EXPECT_FALSE(req.info().has_stream_assist2());
  // The level is kept because the send went through; the steps below start from quality_high.
  EXPECT_EQ(vexo::nyx::quality_high, cam->getSubVideoLevel());
  EXPECT_TRUE(room_.Contains("mediaId = cam, quality = 4", 2));

  // A stream name the announcement lacks has no layer to ask for: a
  // request naming none would not read at the server.
  cam->setSubTrackId("gone");
  EXPECT_EQ(1011, sub(kRemoteCam, vexo::nyx::quality_low));
  // Still the one packet from before, so the refusal came ahead of the send.
  EXPECT_EQ(1u, SentPackets().size());
  EXPECT_TRUE(room_.Contains("not found the subscribed stream gone.", 3));
  EXPECT_EQ(vexo::nyx::quality_high, cam->getSubVideoLevel());

  // The main layer by its name.
  cam->setSubTrackId("u2cam_main");
  // quality_low was refused just above without being kept, so it still differs from the kept
  // quality_high and is sent now.
  EXPECT_EQ(0, sub(kRemoteCam, vexo::nyx::quality_low));
  sent = SentPackets();
  ASSERT_EQ(2u, sent.size());
  // Parsing clears the message first, so the stream_assist1 of the first packet cannot linger in
  // req and spoil the check below.
  ASSERT_TRUE(req.ParseFromString(sent[1].body()));
  EXPECT_EQ("u2cam_main", req.info().stream().stream_name());
  EXPECT_FALSE(req.info().has_stream_assist1());

  // Not sent: the level stays.
  channel_->RefuseSends(true);
  EXPECT_EQ(1016, sub(kRemoteCam, vexo::nyx::quality_normal));
  // The refused quality_normal must not be kept, or the next request for it would be taken for
  // unchanged and never sent.
  EXPECT_EQ(vexo::nyx::quality_low, cam->getSubVideoLevel());
  EXPECT_TRUE(room_.Contains("sendData Failed. mediaId = cam", 2));
}

// The second camera is only in preview and the remote screen is not subscribed; both are there to
// be left out of the lists.
TEST_F(StreamSessionSubscriptionTest, KindTextsAreComparedExactly) {
  PutLocal(kCam, StreamStatus_pubed, {"cam_main"});
  PutLocal(MediaId("me", "cam2", MediaId::kVideo), StreamStatus_preview,
           {"cam2"});
  PutLocal(kMic, StreamStatus_pubed, {"mic"});
  PutRemote(kRemoteCam, {"u2cam"}, true);
  PutRemote(kRemoteMic, {"u2mic"}, true);
  PutRemote(kRemoteScreen, {"u3desk"});

  // Holds one entry from the start to show that a refused kind text leaves the caller's vector
  // alone.
  std::vector<MediaId> media = {kRemoteScreen};
  EXPECT_FALSE(session_->getPublishedMedias(media, "Video"));
  // "desktop" is the name of the media type and not the text for it, which is "screen".
  EXPECT_FALSE(session_->getSubscribedMedias(media, "desktop"));
  EXPECT_EQ(1u, media.size());

  // The two rows for "screen" expect true with no devices: a known kind without a match is not an
  // error.
  struct Case {
    const char* kind;
    bool published;
    Lines devices;
  } const cases[] = {
      {"video", true, {"cam"}},  {"audio", true, {"mic"}},
      {"screen", true, {}},      {"video", false, {"cam"}},
      {"audio", false, {"mic"}}, {"screen", false, {}},
  };
  for (const Case& c : cases) {
    // Emptied for each row, because the queries add to the vector they are given.
    media.clear();
    EXPECT_TRUE(c.published ? session_->getPublishedMedias(media, c.kind)
                            : session_->getSubscribedMedias(media, c.kind));
    Lines devices;
    for (const MediaId& id : media)
      devices.push_back(id.deviceId);
    EXPECT_EQ(c.devices, devices) << c.kind << c.published;
  }
}

TEST_F(StreamSessionSubscriptionTest, QueriesLookAtTheResourcesKind) {
  // Still expected as published below: marking a camera as unpublishing does not change the status
  // that isMediaPublished reads.
  PutLocal(kCam, StreamStatus_pubed, {"cam_main"})->markUnpublishing();
  PutLocal(kMic, StreamStatus_preview, {"mic"});
  PutRemote(kRemoteCam, {"u2cam"}, true);
  PutRemote(kRemoteMic, {"u2mic"});
  // The last row has no resource at all, and all four queries answer false for it instead of
  // failing. Our microphone in preview shows that a preview is not a publication.
  struct Case {
    MediaId id;
    bool preview, unpublishing, published, subscribed;
  } const cases[] = {
      {kCam, false, true, true, false},
      {kMic, true, false, false, false},
      {kRemoteCam, false, false, true, true},
      {kRemoteMic, false, false, true, false},
      {kRemoteScreen, false, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.preview, session_->isMediaInPreview(c.id)) << c.id.deviceId;
    EXPECT_EQ(c.unpublishing, session_->isMediaUnpublishing(c.id))
        << c.id.deviceId;
    EXPECT_EQ(c.published, session_->isMediaPublished(c.id)) << c.id.deviceId;
    EXPECT_EQ(c.subscribed, session_->isMediaSubscribed(c.id))
        << c.id.deviceId;
  }
}

// Covers two calls that end in an error. The first finds no resource and stops in the session; the
// second gets past that check, and its 1015 is the resource manager's answer handed through.
TEST_F(StreamSessionSubscriptionTest, ChangeVideoQualityResizesALocalLayer) {
  rtc::LogCapture log(rtc::LS_ERROR);
  EXPECT_EQ(1011, Sdk([&] {
              return session_->changeVideoQuality(
                  kCam, vexo::nyx::stream_main,
                  vexo::nyx::CameraCapability(320, 240, 15), false);
            }));
  EXPECT_TRUE(room_.Contains("Not found stream resource by mediaId, ", 3));
  PutRemote(kRemoteCam, {"u2cam"});
  EXPECT_EQ(1015, Sdk([&] {
              return session_->changeVideoQuality(
                  kRemoteCam, vexo::nyx::stream_main,
                  vexo::nyx::CameraCapability(320, 240, 15), false);
            }));
  // The note is written before the manager is asked, so it is there although the change itself was
  // turned down.
  EXPECT_TRUE(room_.Contains(
      "Video format changed, but bitrate need changed also.", 2));
}

}  // namespace
}  // namespace rtcimp
