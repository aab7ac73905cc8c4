#include "src/nyxbase/peerconnection/streammanager.h"

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/testing/fake_media_factory.h"
#include "src/nyxbase/peerconnection/trackidfactory.h"
#include "talk/app/webrtc/mediastream.h"

namespace rtcimp {
namespace {

class StreamManagerTest : public ::testing::Test {
 protected:
  // Reaches the constructor that takes the factory.
  class Manager : public StreamManager {
   public:
    explicit Manager(webrtc::PeerConnectionFactoryInterface* f)
        : StreamManager(f) {}
  };

  rtcbase::scoped_refptr<StreamManager> Make(
      webrtc::PeerConnectionFactoryInterface* f) {
    return new rtcbase::RefCountedObject<Manager>(f);
  }

  rtc::scoped_refptr<testing::FakeMediaFactory> factory_{
      new rtc::RefCountedObject<testing::FakeMediaFactory>()};
};

TEST_F(StreamManagerTest, CreatesOneStreamPerLabel) {
  auto manager = Make(factory_.get());
  webrtc::MediaStreamInterface* first = manager->CreateStream("a");
  ASSERT_NE(nullptr, first);
  EXPECT_EQ("a", first->label());
  EXPECT_EQ(first, manager->CreateStream("a"));
  EXPECT_EQ(1, factory_->streams_created);
  EXPECT_EQ(first, manager->GetStream("a"));
  EXPECT_EQ(nullptr, manager->GetStream("b"));

  // A number names the entry of its "%u" text.
  webrtc::MediaStreamInterface* seven = manager->CreateStream(7u);
  EXPECT_EQ("7", seven->label());
  EXPECT_EQ(seven, manager->GetStream("7"));
  EXPECT_EQ("4294967295", manager->CreateStream(4294967295u)->label());

  manager->DeleteStream(7u);
  EXPECT_EQ(nullptr, manager->GetStream("7"));
  manager->DeleteStream("never there");
  EXPECT_EQ(first, manager->GetStream("a"));
}

TEST_F(StreamManagerTest, RemoteStreamNeverReplacesAnEntry) {
  auto manager = Make(factory_.get());
  webrtc::MediaStreamInterface* local = manager->CreateStream("s");
  rtc::scoped_refptr<webrtc::MediaStream> remote =
      webrtc::MediaStream::Create("s");
  manager->AddRemoteStream("s", remote.get());
  EXPECT_EQ(local, manager->GetStream("s"));
  manager->AddRemoteStream(9u, remote.get());
  EXPECT_EQ(remote.get(), manager->GetStream("9"));
  // The manager holds its own reference.
  EXPECT_FALSE(remote->HasOneRef());
  manager = nullptr;
  EXPECT_TRUE(remote->HasOneRef());
}

TEST_F(StreamManagerTest, WithoutFactoryCreatesNothing) {
  auto manager = Make(nullptr);
  EXPECT_EQ(nullptr, manager->CreateStream("a"));
  EXPECT_EQ(nullptr, manager->GetStream("a"));
}

TEST(IDFactoryTest, NamesTracksAndMapsThemBack) {
  auto ids = IDFactory::Create();
  const MediaId cam("u1", "cam", MediaId::kVideo);
  const MediaId mic("u1", "mic", MediaId::kAudio);
  const std::pair<int, const char*> cases[] = {
      {0, "u1cam_main"}, {1, "u1cam_ass1"}, {2, "u1cam_ass2"},
      {3, "u1cam"},      {-1, "u1cam"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(c.second, ids->CreateVideoTrackId(cam, c.first));
    const MediaId back = ids->GetMediaId(c.second);
    EXPECT_EQ("u1", back.userId);
    EXPECT_EQ("cam", back.deviceId);
    EXPECT_EQ(MediaId::kVideo, back.type);
  }
  EXPECT_EQ("mic", ids->CreateAudioTrackId(mic));
  EXPECT_EQ(MediaId::kAudio, ids->GetMediaId("mic").type);

  // Audio ids are device ids: the later participant wins.
  ids->CreateAudioTrackId(MediaId("u2", "mic", MediaId::kAudio));
  EXPECT_EQ("u2", ids->GetMediaId("mic").userId);
  ids->SetMediaId(MediaId("u3", "x", 2), "mic");
  EXPECT_EQ("u3", ids->GetMediaId("mic").userId);
}

TEST(IDFactoryTest, UnknownTrackIdIsRecordedEmpty) {
  auto ids = IDFactory::Create();
  const MediaId none = ids->GetMediaId("nobody");
  EXPECT_TRUE(none.userId.empty() && none.deviceId.empty());
  EXPECT_EQ(0, none.type);
  // Now present with that empty value: a remote owner may claim it.
  EXPECT_TRUE(ids->SetRemoteMediaId(MediaId("nobody", "cam", 2), "nobody"));
  EXPECT_EQ("cam", ids->GetMediaId("nobody").deviceId);
}

TEST(IDFactoryTest, RemoteNamesNeedTheirOwnersPrefixAndSpareLocalIds) {
  auto ids = IDFactory::Create();
  const MediaId mine("me", "cam", MediaId::kVideo);
  ids->CreateVideoTrackId(mine, 0);  // "mecam_main"
  struct Case {
    const char* name;
    MediaId owner;
    const char* track;
    bool recorded;
  };
  const Case cases[] = {
      {"own name", MediaId("u2", "cam", 2), "u2cam_main", true},
      {"another user's name", MediaId("u2", "cam", 2), "u3cam_main", false},
      {"our local track", MediaId("me", "cam2", 2), "mecam_main", false},
      {"owner without user id", MediaId("", "cam", 2), "u2cam_ass1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.recorded, ids->SetRemoteMediaId(c.owner, c.track));
    if (c.recorded) {
      EXPECT_EQ(c.owner.deviceId, ids->GetMediaId(c.track).deviceId);
    }
  }
  EXPECT_EQ("cam", ids->GetMediaId("mecam_main").deviceId);
  EXPECT_EQ("me", ids->GetMediaId("mecam_main").userId);
  EXPECT_TRUE(ids->GetMediaId("u3cam_main").userId.empty());
}

}  // namespace
}  // namespace rtcimp
