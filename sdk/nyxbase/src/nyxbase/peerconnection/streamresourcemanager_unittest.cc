/*
 * Checks what StreamResourceManager and StreamResource do with remote media the room announces,
 * and how the lists of published local media behave, also while another thread reads them. An
 * announcement is a RoomResourceInfo that describes the layers; the manager turns it into a stored
 * resource, whose tracks, SSRC and subscription are then set as a session would set them.
 * Unpublishing and unsubscribing together decide when the resource is dropped, and a backup keeps
 * old resources apart while the room announces its media again. The last tests change one resource
 * on the test's thread while a second thread asks for its state.
 */
#include "src/nyxbase/peerconnection/streamresourcemanager.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "talk/app/webrtc/audiotrack.h"
#include "talk/app/webrtc/mediastream.h"
#include "talk/app/webrtc/videotrack.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using testing::FakeRoom;

const MediaId kRemote("u2", "cam", MediaId::kVideo);
const MediaId kRemoteMic("u2", "mic", MediaId::kAudio);
const MediaId kRemoteScreen("u3", "desk", MediaId::kScreen);

// Describes one layer as the room would announce it. The payload number is what the codec is later
// derived from.
room_pdu::MediaStream Layer(const std::string& name,
                            int w,
                            int h,
                            int fps,
                            int payload,
                            room_pdu::MediaType type = room_pdu::video) {
  room_pdu::MediaStream s;
  s.set_stream_name(name);
  s.set_type(type);
  s.set_width(w);
  s.set_height(h);
  s.set_frame_rate(fps);
  s.set_payload(payload);
  return s;
}

// Builds an announcement with a 1280x720 main layer at 30 fps and, if a name is given, a 640x360
// assist1 layer at 15 fps. Both share type and payload. A qualities value of 0 leaves the field
// unset, so the options then come from the layer descriptions.
room_pdu::RoomResourceInfo Info(room_pdu::MediaType type,
                                const std::string& main,
                                const std::string& assist1 = "",
                                int payload = 100,
                                int qualities = 0) {
  room_pdu::RoomResourceInfo info;
  info.set_resource_id("res-" + main);
  info.set_owner_id(2);
  *info.mutable_stream() = Layer(main, 1280, 720, 30, payload, type);
  if (!assist1.empty())
    *info.mutable_stream_assist1() = Layer(assist1, 640, 360, 15, payload, type);
  if (qualities)
    info.set_publishqualities(qualities);
  return info;
}

class StreamResourceManagerTest : public ::testing::Test {
 protected:
  // Declared before rm_, whose initializer takes its address; members are built in this order and
  // destroyed in the reverse one.
  FakeRoom room_;
  rtcbase::scoped_refptr<StreamResourceManager> rm_ =
      StreamResourceManager::Create(&room_);
};

TEST(StreamResourceTypesTest, MediaTypesAndCodecs) {
  // Pairs of input and expected media type. The two numberings swap 1 and 2 and agree on 3, while
  // 0 and 4 both give 0.
  const std::pair<int, int> types[] = {{2, 1}, {1, 2}, {3, 3}, {0, 0}, {4, 0}};
  for (const auto& t : types)
    EXPECT_EQ(t.second, toMediaType(t.first)) << t.first;
  // Several payloads can mean one codec: 107 and 120 both give H264, and 96 gives VP8 just as 100
  // does.
  const std::pair<int, vexo::nyx::VideoCodec> codecs[] = {
      {100, vexo::nyx::codec_vp8},  {107, vexo::nyx::codec_h264},
      {120, vexo::nyx::codec_h264}, {101, vexo::nyx::codec_vp9},
      {119, vexo::nyx::codec_h265}, {96, vexo::nyx::codec_vp8},
  };
  for (const auto& c : codecs)
    EXPECT_EQ(c.second, toVideoCodec(c.first)) << c.first;
}

// A remote resource counts as published from its creation on, and its options are filled from the
// announced layers.
TEST_F(StreamResourceManagerTest, RemoteResourceKeepsItsAnnouncedLayers) {
  auto r = rm_->CreateRemoteStreamResource(
      kRemote, Info(room_pdu::video, "u2cam_main", "u2cam_ass1", 101));
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->isRemote());
  EXPECT_TRUE(r->isPubed());
  EXPECT_EQ(StreamStatus_none, r->getStatus());
  EXPECT_TRUE(rm_->isRemoteStream(kRemote));
  EXPECT_TRUE(r->getOptions().hasMainStream());
  EXPECT_TRUE(r->getOptions().hasAssist1());
  EXPECT_FALSE(r->getOptions().hasAssist2());
  EXPECT_EQ(1280,
            r->getOptions().getStreamCapability(vexo::nyx::stream_main).width);
  EXPECT_EQ(
      15,
      r->getOptions().getStreamCapability(vexo::nyx::stream_assist1).maxFPS);
  // The main description's payload names the codec of every layer.
  EXPECT_EQ(vexo::nyx::codec_vp9,
            r->getOptions().getStreamCodec(vexo::nyx::stream_main));
  EXPECT_EQ(vexo::nyx::codec_vp9,
            r->getOptions().getStreamCodec(vexo::nyx::stream_assist1));

  // Announced again: the existing resource, unchanged.
  auto again = rm_->CreateRemoteStreamResource(
      kRemote, Info(room_pdu::video, "u2cam_other"));
  EXPECT_EQ(r.get(), again.get());
  EXPECT_EQ("u2cam_main", again->resourceInfo().stream().stream_name());

  // A quality word is taken as it is.
  auto screen = rm_->CreateRemoteStreamResource(
      kRemoteScreen, Info(room_pdu::desktop, "u3desk_main", "", 100, 0x1C));
  // The word passed as qualities, 0x1C, comes back unchanged as the options' mask, although this
  // announcement also describes a main layer.
  EXPECT_EQ(0x1Cu, screen->getOptions().getMask());
}

// Covers announcements that carry names belonging to somebody else, which must not redirect the
// lookup from track id to MediaId.
TEST_F(StreamResourceManagerTest, AnnouncedNamesMapBackOnlyToTheirOwner) {
  const MediaId local("u1", "cam", MediaId::kVideo);
  // The id factory hands out this local name first, so it already belongs to u1 when u2 announces
  // it as its own assist1 layer.
  EXPECT_EQ("u1cam_main", rm_->idFactory()->CreateVideoTrackId(local, 0));
  rm_->CreateRemoteStreamResource(
      kRemote, Info(room_pdu::video, "u2cam_main", "u1cam_main"));
  // User u4 announces a name that begins with u2's user and device id. It is mapped to neither of
  // them, so the lookup below gives an empty user id.
  rm_->CreateRemoteStreamResource(
      MediaId("u4", "cam", 2), Info(room_pdu::video, "u2cam_ass2"));
  EXPECT_EQ("u2", rm_->GetMediaIdByTrackId("u2cam_main").userId);
  EXPECT_EQ("u1", rm_->GetMediaIdByTrackId("u1cam_main").userId);
  EXPECT_TRUE(rm_->GetMediaIdByTrackId("u2cam_ass2").userId.empty());
}

// The manager keeps a remote resource as long as its owner publishes it or the local side
// subscribes to it, and drops it once neither holds.
TEST_F(StreamResourceManagerTest, UnpublishAndUnsubscribeFollowTheStateTable) {
  struct Case {
    const char* name;
    bool subscribed;
    // Which calls are made; with both, the unpublishing comes first.
    const char* op;  // "unpub", "unsub", "unpub+unsub"
    bool kept;
    int32_t status;
    int32_t remotePubed;
  };
  // Status 3 marks a resource whose owner has unpublished it while it is still subscribed.
  // Unsubscribing afterwards sets the status back to 0 and drops the resource, as the last row
  // shows.
  const Case cases[] = {
      {"owner unpublishes, not subscribed", false, "unpub", false, 0, 1},
      {"owner unpublishes while subscribed", true, "unpub", true, 3, 0},
      {"unsubscribe while the owner publishes", true, "unsub", true, 0, 1},
      {"unsubscribe after the owner unpublished", true, "unpub+unsub", false,
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A manager for each row, so no resource or SSRC entry is left over from the row before.
    auto rm = StreamResourceManager::Create(nullptr);
    // This reference keeps the object alive, so its status and flags can be read even in the rows
    // where the manager drops it.
    auto r = rm->CreateRemoteStreamResource(
        kRemote, Info(room_pdu::video, "u2cam_main"));
    auto track = webrtc::VideoTrack::Create("u2cam_main", nullptr);
    if (c.subscribed) {
      // Puts the resource into the state a subscription leaves: SSRC, track id, flag and track,
      // with the SSRC also entered in the manager's own table.
      r->setSubedSsrc(1234);
      r->setSubTrackId("u2cam_main");
      r->setSubed();
      r->setTrack(track.get());
      rm->SetSsrcMediaId(1234, kRemote);
    }
    const std::string op = c.op;
    // The combined op contains both words, while "unpub" and "unsub" alone each match only one of
    // the two tests.
    if (op.find("unpub") != std::string::npos)
      rm->UnpubStreamResource(kRemote);
    if (op.find("unsub") != std::string::npos)
      rm->UnsubStreamResource(kRemote);
    EXPECT_EQ(c.kept, rm->GetStreamResource(kRemote) != nullptr);
    EXPECT_EQ(c.status, r->getStatus());
    EXPECT_EQ(c.remotePubed, r->getRemotePubed());
    if (op.find("unsub") != std::string::npos) {
      EXPECT_TRUE(r->getSubTrackId().empty());
      EXPECT_FALSE(r->hasTrack());
    }
    // A deleted resource takes its ssrc entry along.
    EXPECT_EQ(c.kept && c.subscribed ? "u2" : "",
              rm->GetMediaIdBySsrc(1234).userId);
  }
}

TEST_F(StreamResourceManagerTest, MissingResourcesAreReported) {
  rtc::LogCapture log(rtc::LS_INFO);
  rm_->UnpubStreamResource(kRemote);
  rm_->UnsubStreamResource(kRemote);
  // The room's text has no space after the method name's colon, while the log line checked below
  // has one.
  EXPECT_TRUE(room_.Contains(
      "rtcimp::StreamResourceManager::UnpubStreamResource:not found a pubed "
      "stream resource.userId = u2, deviceId = cam, type = video",
      2));
  EXPECT_TRUE(room_.Contains(
      "rtcimp::StreamResourceManager::UnsubStreamResource:not found a subed "
      "stream resource.userId = u2",
      2));
  EXPECT_TRUE(log.Contains("rtcimp::StreamResourceManager::UnpubStreamResource: "
                           "not found a pubed stream resource.userId = u2"));
  // Questions about an unknown id or SSRC are answered with false or an empty MediaId.
  EXPECT_FALSE(rm_->isPubedStream(kRemote));
  EXPECT_TRUE(rm_->GetMediaIdBySsrc(7).userId.empty());
}

// Plays a reconnection: back up the resources, delete the live ones, let the room announce one of
// them again, then take what remains in the backup as the media that did not come back.
TEST_F(StreamResourceManagerTest, BackupHandsOutWhatWasNotAnnouncedAgain) {
  auto video = rm_->CreateRemoteStreamResource(
      kRemote, Info(room_pdu::video, "u2cam_main"));
  video->setSubed();
  video->setSubVideoLevel(2);
  rm_->CreateRemoteStreamResource(kRemoteMic,
                                  Info(room_pdu::audio, "mic", "", 100));
  rm_->CreateRemoteStreamResource(kRemoteScreen,
                                  Info(room_pdu::desktop, "u3desk_main"));
  std::vector<MediaId> subed;
  rm_->GetAllSubedMediaIds(subed);
  ASSERT_EQ(1u, subed.size());
  // Emptied first, so that the count of 1 comes from the second query alone.
  subed.clear();
  rm_->GetSubedMediaIds(room_pdu::video, subed);
  EXPECT_EQ(1u, subed.size());

  // Must come before the deletions below, as it is the backup that keeps the old resources
  // findable afterwards.
  rm_->BackupStreamResources();
  std::vector<MediaId> remote;
  rm_->GetRemoteMediaIds(remote);
  EXPECT_EQ(3u, remote.size());
  // The loop walks over a list the manager filled in, not its own storage, so deleting entries on
  // the way does not disturb it.
  for (const MediaId& id : remote)
    rm_->DeleteStreamResource(id);
  EXPECT_FALSE(rm_->GetStreamResource(kRemote));
  ASSERT_TRUE(rm_->hasBackupStreamResources());

  // The camera is announced again: subscribed anew at its old level.
  auto restored = rm_->CreateRemoteStreamResource(
      kRemote, Info(room_pdu::video, "u2cam_main"));
  // The announcement creates a new object and does not revive the backup. As video still holds the
  // old object, its address can't have been reused, which makes comparing the pointers meaningful.
  EXPECT_NE(video.get(), restored.get());
  // Subscription and video level are read from the backup's old resource, since the restored one
  // starts from the announcement alone.
  auto old = rm_->GetBackupStreamResource(kRemote);
  ASSERT_TRUE(old);
  EXPECT_TRUE(old->isSubed());
  EXPECT_EQ(2, old->getSubVideoLevel());
  // The camera is back, so it leaves the backup; otherwise it would be handed out below among the
  // media that did not return.
  rm_->RemoveBackupStreamResource(kRemote);

  std::vector<MediaId> v, a, d;
  // Sorts the remaining ids into video, audio and desktop lists, in that order, and leaves the
  // backup empty.
  rm_->TakeBackupRemoteMediaIds(v, a, d);
  EXPECT_TRUE(v.empty());
  ASSERT_EQ(1u, a.size());
  EXPECT_EQ("mic", a[0].deviceId);
  ASSERT_EQ(1u, d.size());
  EXPECT_EQ("desk", d[0].deviceId);
  EXPECT_FALSE(rm_->hasBackupStreamResources());
}

// A track is put into the layer whose announced name equals the track's id. A name that matches no
// layer falls back to index 0, so "nothing" gives 0 just as "u2cam_main" does.
TEST_F(StreamResourceManagerTest, TracksFindTheirLayersByName) {
  auto r = rm_->CreateRemoteStreamResource(
      kRemote, Info(room_pdu::video, "u2cam_main", "u2cam_ass1"));
  EXPECT_EQ(0, r->getStreamIndex("u2cam_main"));
  EXPECT_EQ(1, r->getStreamIndex("u2cam_ass1"));
  EXPECT_EQ(0, r->getStreamIndex("nothing"));
  auto assist = webrtc::VideoTrack::Create("u2cam_ass1", nullptr);
  r->setTrack(assist.get());
  EXPECT_EQ(assist.get(), r->getAssist1Track().get());
  // Only assist1 has a track so far, so it is the first one and also the one getVideoTrack hands
  // out.
  EXPECT_EQ(1, r->firstTrackIndex());
  EXPECT_EQ(assist.get(), r->getVideoTrack().get());
  // "x" is no announced name, so this track lands in the main layer, and main then comes before
  // assist1.
  auto unknown = webrtc::VideoTrack::Create("x", nullptr);
  r->setTrack(unknown.get());
  EXPECT_EQ(unknown.get(), r->getMainTrack().get());
  EXPECT_EQ(0, r->firstTrackIndex());

  auto stream = webrtc::MediaStream::Create("s");
  r->attachToStream(stream.get());
  // Main and assist1 are attached together, and detaching removes both and makes the resource
  // forget the stream.
  EXPECT_EQ(2u, stream->GetVideoTracks().size());
  r->detachFromStream(stream.get());
  EXPECT_TRUE(stream->GetVideoTracks().empty());
  EXPECT_FALSE(r->getStream());

  // Only the track goes. The layer's description stays with its name and its width of 640, and its
  // sdp_version reads 3 afterwards.
  r->removeTrack("u2cam_ass1");
  EXPECT_FALSE(r->getAssist1Track());
  EXPECT_EQ(3u, r->getMediaStream(1).sdp_version());
  EXPECT_EQ("u2cam_ass1", r->getMediaStream(1).stream_name());
  EXPECT_EQ(640, r->getMediaStreamByName("u2cam_ass1").width());
  EXPECT_EQ(3u, r->getMediaStreamByName("u2cam_ass1").sdp_version());
  // An index beyond the layers gives an empty description.
  EXPECT_TRUE(r->getMediaStream(7).stream_name().empty());

  // An audio track is never handed out as video.
  auto mic = rm_->CreateRemoteStreamResource(kRemoteMic,
                                             Info(room_pdu::audio, "mic"));
  auto audio = webrtc::AudioTrack::Create("mic", nullptr);
  mic->setTrack(audio.get());
  EXPECT_TRUE(mic->hasTrack());
  EXPECT_FALSE(mic->getVideoTrack());
  auto audio_stream = webrtc::MediaStream::Create("a");
  mic->attachToStream(audio_stream.get());
  EXPECT_EQ(1u, audio_stream->GetAudioTracks().size());

  rtc::LogCapture log(rtc::LS_INFO);
  r->setSubed();
  r->setSubedSsrc(77);
  // The log line shows the announced resource as published and, after setSubed, as subscribed with
  // SSRC 77.
  r->LogState();
  EXPECT_TRUE(log.Contains(
      "rtcimp::StreamResource::LogState: StreamStatus:, isLocal = 0, isRemote "
      "= 1, isPreview = 0, isPubed = 1, isSubed = 1, subedssrc=77 this="))
      << log.Text();
}

}  // namespace
}  // namespace rtcimp

namespace rtcimp {
namespace {

// Local resources as the sessions leave them once the room accepted them.
class LocalResources : public StreamResourceManager {
 public:
  LocalResources() : StreamResourceManager(nullptr) {}
  // Makes a local resource that carries just a media type in its description and a stream labelled
  // with the device id, and stores it last, when it is complete. With pubed false it is stored but
  // must stay out of the published lists.
  rtcbase::scoped_refptr<StreamResource> Put(const MediaId& id,
                                             room_pdu::MediaType type,
                                             bool pubed) {
    auto r = StreamResource::Create(id);
    r->setLocal();
    room_pdu::RoomResourceInfo info;
    info.mutable_stream()->set_type(type);
    r->setResourceInfo(info);
    if (pubed)
      r->setPubed();
    r->setStream(webrtc::MediaStream::Create(id.deviceId));
    StoreStreamResource(r);
    return r;
  }
};

// The manager holds a published camera, a published microphone and an unpublished camera. The
// video list must therefore have one entry, and the stream list and the copied map two each.
TEST(StreamResourceLocalTest, PublishedListsAndQuality) {
  rtcbase::scoped_refptr<LocalResources> rm(
      new rtcbase::RefCountedObject<LocalResources>());
  auto cam = rm->Put(MediaId("me", "cam", 2), room_pdu::video, true);
  rm->Put(MediaId("me", "mic", 1), room_pdu::audio, true);
  rm->Put(MediaId("me", "cam2", 2), room_pdu::video, false);
  std::vector<MediaId> ids;
  rm->GetPubedMediaIds(room_pdu::video, ids);
  ASSERT_EQ(1u, ids.size());
  EXPECT_EQ("cam", ids[0].deviceId);
  std::vector<rtc::scoped_refptr<webrtc::MediaStreamInterface>> streams;
  rm->GetPubedStreams(streams);
  EXPECT_EQ(2u, streams.size());
  std::map<MediaId, rtcbase::scoped_refptr<StreamResource>> copy;
  rm->CopyPubedStreamResources(copy);
  EXPECT_EQ(2u, copy.size());

  // Starts with 1 in each field, so that a failing query which wrote to it would show.
  vexo::nyx::CameraCapability out(1, 1, 1);
  rtc::LogCapture log(rtc::LS_ERROR);
  // The camera is stored, but its description has only a type and gives no layer a capability, so
  // the answer is 1011 as for an unknown id.
  EXPECT_EQ(1011, rm->GetVideoQuality(cam->mediaId, out));
  EXPECT_EQ(1, out.width);
  EXPECT_TRUE(log.Contains(
      "rtcimp::StreamResourceManager::GetVideoQuality: Not found stream "
      "resource by mediaId, userId = me, deviceId = cam"));
  // With main still missing, the quality reported is that of assist1, the layer that has one.
  cam->setStreamOptions(vexo::nyx::stream_assist1,
                        vexo::nyx::CameraCapability(640, 360, 15),
                        vexo::nyx::codec_vp8);
  EXPECT_EQ(0, rm->GetVideoQuality(cam->mediaId, out));
  EXPECT_EQ(640, out.width);
  EXPECT_EQ(1011, rm->GetVideoQuality(MediaId("x", "y", 2), out));
}

// A session attaches and detaches a published stream on the SDK thread
// while a connection that closes on a delivery thread lists the published
// streams: each list holds the stream or nothing, never a torn pointer.
TEST(StreamResourceLocalTest,
     PublishedStreamsAreListedWhileTheStreamIsSwapped) {
  rtcbase::scoped_refptr<LocalResources> rm(
      new rtcbase::RefCountedObject<LocalResources>());
  // Put labels the first stream "mic", which is how the listing thread recognizes it before the
  // swap.
  auto mic = rm->Put(MediaId("me", "mic", 1), room_pdu::audio, true);
  auto next = webrtc::MediaStream::Create("next");
  std::thread lister([&] {
    for (int i = 0; i < 100; ++i) {
      std::vector<rtc::scoped_refptr<webrtc::MediaStreamInterface>> streams;
      rm->GetPubedStreams(streams);
      // The resource stays published all along, so the list always has one entry. Between
      // detaching and attaching that entry may be null, which the next check allows.
      ASSERT_EQ(1u, streams.size());
      EXPECT_TRUE(!streams[0] || streams[0]->label() == "mic" ||
                  streams[0] == next);
    }
  });
  for (int i = 0; i < 100; ++i) {
    mic->detachFromStream(next.get());
    mic->attachToStream(next.get());
  }
  // Joined before the final check, and before the objects the thread uses by reference go out of
  // scope. The loop ends with an attach, so next must be the stream listed.
  lister.join();
  std::vector<rtc::scoped_refptr<webrtc::MediaStreamInterface>> streams;
  rm->GetPubedStreams(streams);
  ASSERT_EQ(1u, streams.size());
  EXPECT_EQ(next.get(), streams[0].get());
}

// The SDK thread publishes, unpublishes and re-describes a camera while a
// delivery thread asks the lists and the status questions: each answer is
// one of the states set, and the last state is what the lists give after.
TEST(StreamResourceLocalTest, StatusAndDescriptionChangeWhileTheListsAreAsked) {
  rtcbase::scoped_refptr<LocalResources> rm(
      new rtcbase::RefCountedObject<LocalResources>());
  auto cam = rm->Put(MediaId("me", "cam", 2), room_pdu::video, true);
  // The two descriptions differ in type but share the layer name, so the asking thread can expect
  // the same name whichever is in force.
  room_pdu::RoomResourceInfo video = Info(room_pdu::video, "cam-main");
  room_pdu::RoomResourceInfo screen = Info(room_pdu::desktop, "cam-main");
  // Needed before the thread starts: Put's own description has no stream name, and the name check
  // in the thread would fail on it.
  cam->setResourceInfo(video);
  std::thread asker([&] {
    for (int i = 0; i < 200; ++i) {
      for (room_pdu::MediaType type : {room_pdu::video, room_pdu::desktop}) {
        std::vector<MediaId> ids;
        rm->GetPubedMediaIds(type, ids);
        // The camera may be between states or described with the other type at this moment, so
        // none or one is right, and more than one is not.
        EXPECT_LE(ids.size(), 1u);
      }
      std::map<MediaId, rtcbase::scoped_refptr<StreamResource>> copy;
      rm->CopyPubedStreamResources(copy);
      EXPECT_LE(copy.size(), 1u);
      // The answers to these three depend on the timing and are not checked; the calls are there
      // to read the status while it is written.
      rm->isPubedStream(cam->mediaId);
      rm->isUnpublishingStream(cam->mediaId);
      rm->isPreviewStream(cam->mediaId);
      EXPECT_EQ("cam-main", cam->getMediaStream(0).stream_name().substr(0, 8));
      cam->needEncode();
    }
  });
  // Even rounds describe a camera and odd ones a screen. Each round passes through unpublishing
  // and cleared states and ends published with the unpublishing mark gone, which is the state
  // checked after the join.
  for (int i = 0; i < 200; ++i) {
    cam->setResourceInfo(i % 2 ? screen : video);
    cam->markUnpublishing();
    cam->clearStatus();
    cam->setNeedEncode(i % 2 == 0);
    cam->setPubed();
    cam->clearUnpublishing();
  }
  asker.join();
  cam->setResourceInfo(screen);
  std::vector<MediaId> ids;
  rm->GetPubedMediaIds(room_pdu::desktop, ids);
  ASSERT_EQ(1u, ids.size());
  EXPECT_EQ("cam", ids[0].deviceId);
  EXPECT_TRUE(rm->isPubedStream(cam->mediaId));
  EXPECT_FALSE(rm->isUnpublishingStream(cam->mediaId));
}

}  // namespace
}  // namespace rtcimp

namespace rtcimp {
namespace {

// The SDK thread subscribes and unsubscribes a remote camera, setting and
// dropping its track, layer name and SSRC and renewing its layers, while a
// render manager and the statistics ask for the track, the layer and the
// quality on their own threads: each answer is one of the states set
// (ThreadSanitizer checks that nothing is read while it is written).
TEST(StreamResourceThreadsTest, SubscriptionChangesWhileTracksAreRead) {
  FakeRoom room;
  auto rm = StreamResourceManager::Create(&room);
  // Announced with both layers and never unpublished by its owner, so unsubscribing keeps the
  // resource and each round works on the same object.
  auto cam = rm->CreateRemoteStreamResource(
      kRemote, Info(room_pdu::video, "u2cam_main", "u2cam_ass1"));
  auto main = webrtc::VideoTrack::Create("u2cam_main", nullptr);
  auto assist = webrtc::VideoTrack::Create("u2cam_ass1", nullptr);
  std::atomic<bool> done{false};
  // Wrong answers are counted in an atomic and compared with 0 after the join.
  std::atomic<int> bad{0};
  std::thread reader([&] {
    while (!done) {
      rtc::scoped_refptr<webrtc::VideoTrackInterface> track =
          cam->getVideoTrack();
      if (track && track->GetId() != "u2cam_main" &&
          track->GetId() != "u2cam_ass1")
        ++bad;
      // There are only main and assist1 here, so the index must be 0 or 1 at each moment.
      if (cam->firstTrackIndex() > 1)
        ++bad;
      cam->hasTrack();
      const std::string name = cam->getSubTrackId();
      if (!name.empty() && name != "u2cam_main" && name != "u2cam_ass1")
        ++bad;
      // The writer renews the main layer with a width of 1280 in each round, the same as
      // announced, and varies only the frame rate between 15 and 16. Any other width or a failed
      // query is therefore wrong.
      vexo::nyx::CameraCapability quality;
      if (rm->GetVideoQuality(kRemote, quality) != 0 || quality.width != 1280)
        ++bad;
      cam->LogState();
    }
  });
  for (int i = 0; i < 300; ++i) {
    // Even rounds use the assist1 track and odd ones main, so the track and the layer name keep
    // changing together.
    webrtc::VideoTrackInterface* track = i % 2 ? main.get() : assist.get();
    cam->setSubed();
    cam->setTrack(track);
    cam->setSubTrackId(track->GetId());
    cam->setSubedSsrc(1000 + i);
    rm->SetSsrcMediaId(cam->getSubedSsrc(), kRemote);
    // The owner announces its layers again.
    cam->setStreamOptions(vexo::nyx::stream_main,
                          vexo::nyx::CameraCapability(1280, 720, 15 + i % 2),
                          vexo::nyx::codec_vp8);
    // Drops track and layer name but keeps the resource. The SSRC entry is then removed by its own
    // call, or the manager would go on mapping each old SSRC to the camera.
    rm->UnsubStreamResource(kRemote);
    rm->RemoveSsrc(cam);
  }
  // The reader loops until this is set, so joining before it would wait forever.
  done = true;
  reader.join();
  EXPECT_EQ(0, bad.load());
  EXPECT_FALSE(cam->hasTrack());
  EXPECT_EQ(0u, cam->getSubedSsrc());
  EXPECT_TRUE(cam->getSubTrackId().empty());
  // The last round has i = 299 and so used SSRC 1000 + 299 = 1299, whose entry must be gone.
  EXPECT_FALSE(rm->GetMediaIdBySsrc(1299).isValid());
  EXPECT_EQ(cam, rm->GetStreamResource(kRemote));
}

}  // namespace
}  // namespace rtcimp
