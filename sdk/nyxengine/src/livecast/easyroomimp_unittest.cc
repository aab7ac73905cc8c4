// The easy room over a real room and its modules with scripted sessions:
// the registry, user ids turned into device ids, publishing the mixed
// picture as "mixervid" with option 1000, the mixer's configuration, work
// deferred until a publish or subscribe result, the manual layout's
// refusal, and the packed I420 picture the capturer is fed.

#include "src/livecast/easyroomimp.h"

#include <string.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/livecast/testing/simple_room_fixture.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "src/room/easyroommanager.h"

namespace rtcimp {
namespace {

using testing::Lines;
using vexo::nyx::CameraCapability;
using vexo::nyx::IEasyRoom;

// Turns each room event into one short text line, so a test can compare a whole run of events with
// a list of strings. The events arrive on the engine's main thread while the test reads on its
// own, so every access to the lines goes through the mutex.
class RecordingEasyListener : public IEasyRoom::IListener {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    Add("join " + std::to_string(result));
  }
  void onLeaveIndication(vexo::nyx::Result reason,
                         const vexo::UserId& fromId) override {
    Add("leave " + std::to_string(reason) + " " + fromId);
  }
  void onPublicData(const char*, unsigned int len,
                    const vexo::UserId& fromId) override {
    Add("public " + std::to_string(len) + " " + fromId);
  }
  void onPrivateData(const char*, unsigned int len,
                     const vexo::UserId& fromId) override {
    Add("private " + std::to_string(len) + " " + fromId);
  }
  void onConnectionStatus(vexo::nyx::ConnectionStatus status) override {
    Add("connection " + std::to_string(status));
  }
  void onUserJoinNotify(const vexo::nyx::User& user) override {
    Add("userJoin " + user.userId);
  }
  void onUserLeaveNotify(const vexo::nyx::User& user) override {
    Add("userLeave " + user.userId);
  }
  void onMicrophoneStatusNotify(vexo::nyx::DeviceStatus status,
                                const std::string& id) override {
    Add("microphone " + std::to_string(status) + " " + id);
  }
  void onCameraStatusNotify(vexo::nyx::DeviceStatus status,
                            const vexo::UserId& userId) override {
    Add("camera " + std::to_string(status) + " " + userId);
  }
  void onMediaResult(int event, int result) override {
    Add("media " + std::to_string(event) + " " + std::to_string(result));
  }

  // Swapping hands over the lines and empties the record in one step under the lock. Each call
  // therefore returns only what came since the last one, and tests also call it just to drop what
  // earlier steps left behind.
  Lines Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    Lines lines;
    lines.swap(lines_);
    return lines;
  }
  // Unlike Take, this leaves the record as it is, so it can be asked repeatedly while waiting for
  // an event.
  bool Has(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& l : lines_) {
      if (l == line)
        return true;
    }
    return false;
  }

 private:
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
  }
  std::mutex mutex_;
  Lines lines_;
};

// Whether some line starts with |prefix|.
bool HasPrefix(const Lines& lines, const std::string& prefix) {
  for (const std::string& line : lines) {
    // A line shorter than the prefix is compared with what it has and comes out unequal, so no
    // length check is needed.
    if (line.compare(0, prefix.size(), prefix) == 0)
      return true;
  }
  return false;
}

// Runs the tests against a room from the registry. easy_ is a plain pointer that the registry's
// room stands behind, and it stays null in tests that never call Obtain.
class EasyRoomTest : public testing::SimpleRoomTest<EasyRoomImp> {
 protected:
  ~EasyRoomTest() override {
    // This body runs before the members and the base fixture are destroyed, so the room is
    // released while listener_ and the fixture's session still exist.
    if (easy_)
      easy_->release();
  }
  void Obtain() {
    easy_ = IEasyRoom::obtain("r1");
    // A failed ASSERT in a helper returns from the helper only; the test that called it goes on.
    ASSERT_NE(nullptr, easy_);
    easy_->setListener(&listener_);
  }
  // The room has several base classes, so the cast may have to adjust the address; a static_cast
  // does that, a reinterpret_cast would not.
  EasyRoomImp* imp() { return static_cast<EasyRoomImp*>(easy_); }
  void JoinEasy() {
    // The first function starts the join and the second tells when it is done. With no join
    // callback given, the result is seen through the listener's "join 0" line, which must
    // therefore not be taken before the wait ends.
    JoinThrough([&] { return easy_->join(U1(), nullptr); },
                [&] { return listener_.Has("join 0"); });
    ASSERT_TRUE(easy_->isWorking());
    // Both records are emptied so that a test's first Take shows only what it did after joining.
    listener_.Take();
    session_->Take();
  }
  // u2 joins and its camera u2_cam is reported as published.
  void RemoteCamera() {
    AnnounceU2({"u2_cam"});
    // The event is handed straight to the room with a device id, while the application is told the
    // user id: "u2_cam" becomes "camera 2 u2", where 2 is ds_published.
    imp()->onCameraStatusNotify(vexo::nyx::ds_published, "u2_cam");
    EXPECT_EQ(Lines{"camera 2 u2"}, listener_.Take());
  }

  IEasyRoom* easy_ = nullptr;
  RecordingEasyListener listener_;
};

// A plain TEST without the fixture, so no engine has been started. The last check shows that a
// refused obtain does not leave an empty registry behind.
TEST(EasyRoomRegistryTest, NothingIsMadeBeforeTheEngineWorks) {
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  EXPECT_EQ(nullptr, IEasyRoom::obtain("r1"));
  EXPECT_TRUE(log.Contains(" NYXEngine is not initialized."));
  EXPECT_EQ(nullptr, EasyRoomManager::Existing());
}

TEST_F(EasyRoomTest, TheRegistryHoldsOneRoomPerTrimmedIdUntilRelease) {
  // The blanks around the id are cut before the lookup, so " r1\t" and "r1" name the same room. An
  // id that is empty after trimming gives null.
  IEasyRoom* room = IEasyRoom::obtain(" r1\t");
  ASSERT_NE(nullptr, room);
  EXPECT_EQ("r1", room->getRoomId());
  EXPECT_EQ(room, IEasyRoom::obtain("r1"));
  EXPECT_EQ(nullptr, IEasyRoom::obtain("  "));
  EXPECT_EQ(nullptr, IEasyRoom::obtain(""));
  IEasyRoom* other = IEasyRoom::obtain("r2");
  EXPECT_NE(room, other);
  // Only r1 and r2 count; neither the repeated obtain nor the two refused ones added an entry.
  EXPECT_EQ(2u, EasyRoomManager::Instance()->size());

  room->release();
  EXPECT_EQ(1u, EasyRoomManager::Instance()->size());
  EXPECT_EQ(nullptr, EasyRoomManager::Instance()->find("r1"));
  // Only non-null is checked, because a newly made room may happen to get the address of the
  // released one. The old pointer must not be used after its release.
  EXPECT_NE(nullptr, IEasyRoom::obtain("r1"));

  // The engine's uninit closes them all and drops the registry.
  EasyRoomManager::release();
  EXPECT_EQ(nullptr, EasyRoomManager::Existing());
  // A second release finds no registry and has to be harmless.
  EasyRoomManager::release();
}

TEST_F(EasyRoomTest, OptionThousandTakesExactlyTrueAndOnlyBeforeJoining) {
  Obtain();
  // The order of the rows matters. "TRUE" follows "true" and reads back "false", so an unknown
  // value is accepted with 0 and switches the option off instead of keeping the old value. The
  // last row turns it on again, so that the refused "false" after joining has something to leave
  // unchanged.
  struct Case {
    const char* value;
    const char* read;
  } cases[] = {{"true", "true"}, {"TRUE", "false"}, {"1", "false"},
               {"true", "true"}};
  for (const Case& c : cases) {
    EXPECT_EQ(0, easy_->setOption(1000, c.value)) << c.value;
    EXPECT_EQ(c.read, easy_->getOption(1000)) << c.value;
  }
  JoinEasy();
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  EXPECT_EQ(1015, easy_->setOption(1000, "false"));
  EXPECT_TRUE(log.Contains(" Failed: isWorking()"));
  EXPECT_EQ("true", easy_->getOption(1000));
}

TEST_F(EasyRoomTest, TheMixedPictureIsPublishedAsMixervidWithTheCameraAsMain) {
  Obtain();
  // Set before joining, as the room refuses this option with 1015 once it is working.
  ASSERT_EQ(0, easy_->setOption(1000, "true"));
  ASSERT_EQ(0, easy_->setVideoParams(CameraCapability(1280, 720, 20)));
  JoinEasy();
  const std::string front = IdOf("Front");

  // No layout yet: nothing can be mixed.
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  EXPECT_EQ(1015, easy_->publishCamera());
  EXPECT_TRUE(log.Contains("m_mixerlot is null, isMixerVideoPubConfig=1"));

  // A width and height of 0 take the size from the room's video parameters, here 1280x720.
  ASSERT_EQ(0, easy_->getVideoMixer()->setMixerTypeaSize(
                   vexo::nyx::vl_auto_overlay, 0, 0));
  // A new layout reaches the mixer when it is given the module.
  EXPECT_EQ((Lines{"setMixerDataListener", "clearOverlayVideo",
                   "setMixerVideoSize 1280x720"}),
            session_->Take());
  // The same kind again keeps the layout: sized and cleared in the mixer.
  ASSERT_EQ(0, easy_->getVideoMixer()->setMixerTypeaSize(
                   vexo::nyx::vl_auto_overlay, 0, 0));
  // No setMixerDataListener this time, since the room already holds the mixer's output from the
  // first call.
  EXPECT_EQ((Lines{"clearOverlayVideo", "setMixerVideoSize 1280x720",
                   "clearOverlayVideo", "setMixerVideoSize 1280x720"}),
            session_->Take());

  ASSERT_EQ(0, easy_->publishCamera());
  // With option 1000 on, the real camera is only previewed, to serve as the mixer's main video.
  // What gets published is u1_mixervid, and the check on the front camera's publishMedia makes
  // sure the raw picture is not sent as well.
  const Lines calls = session_->Take();
  EXPECT_TRUE(HasPrefix(calls, "previewMedia u1/" + front + "/2 "));
  EXPECT_TRUE(HasPrefix(calls, "publishMedia u1/u1_mixervid/2 "));
  EXPECT_TRUE(HasPrefix(calls, "setMixerMainVideo u1/" + front + "/2"));
  EXPECT_FALSE(HasPrefix(calls, "publishMedia u1/" + front));
  // The own user's video is now the mixed picture, published at the mix's
  // size.
  EXPECT_EQ("u1_mixervid", imp()->getPublishedVID("u1"));
  // The mix's own camera entry carries the mixed size, so the main stream is described as
  // 1280x720.
  const CameraCapability mixed =
      cameras()->getCamera("u1_mixervid").publishOptions.getStreamCapability(
          vexo::nyx::stream_main);
  EXPECT_EQ(1280, mixed.width);
  EXPECT_EQ(720, mixed.height);

  ASSERT_EQ(0, easy_->unpublishCamera());
  // Unpublishing undoes both halves, the published mix and the camera preview behind it, and the
  // user's video id goes back to the front camera.
  const Lines after = session_->Take();
  EXPECT_TRUE(HasPrefix(after, "unpublishMedia u1/u1_mixervid/2"));
  EXPECT_TRUE(HasPrefix(after, "unpreviewMedia u1/" + front + "/2"));
  EXPECT_EQ(front, imp()->getPublishedVID("u1"));
}

TEST_F(EasyRoomTest, UserIdsBecomeTheirPublishedCameras) {
  Obtain();
  JoinEasy();
  RemoteCamera();
  EXPECT_EQ("u2_cam", imp()->getPublishedVID("u2"));
  EXPECT_EQ("", imp()->getPublishedVID("u3"));
  EXPECT_EQ("", imp()->getPublishedVID("u1"));  // nothing published yet
  // A layout is in place before the calls for u3, so the 1008 cannot be due to a missing layout;
  // u3 has no published camera to turn the user id into.
  ASSERT_EQ(0, easy_->getVideoMixer()->setMixerTypeaSize(
                   vexo::nyx::vl_auto_overlay, 640, 360));
  EXPECT_EQ(1008, easy_->getVideoMixer()->addSubVideo("u3"));
  EXPECT_EQ(1008, easy_->getVideoMixer()->setMainVideo("u3"));
  // A second report of the same camera lists it once.
  imp()->onCameraStatusNotify(vexo::nyx::ds_published, "u2_cam");
  EXPECT_TRUE(imp()->hasPublishedVideo("u2_cam"));
}

TEST_F(EasyRoomTest, AMainVideoNotSubscribedWaitsForItsSubscribeResult) {
  Obtain();
  JoinEasy();
  RemoteCamera();
  vexo::nyx::IMVideoMixer* mixer = easy_->getVideoMixer();
  ASSERT_EQ(0, mixer->setMixerTypeaSize(vexo::nyx::vl_auto_overlay, 640, 360));
  session_->Take();

  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  // Returns 0 although nothing is mixed yet: the work is queued, the subscription is started, and
  // the mixer is called only when a good subscribe result arrives.
  EXPECT_EQ(0, mixer->setMainVideo("u2"));
  EXPECT_TRUE(log.Contains("wait subscribed..."));
  EXPECT_TRUE(HasPrefix(session_->Take(), "subscribeMedia u2/u2_cam/2"));

  // A failed subscription drops the waiting work, and reports.
  imp()->onSubscribeResult(1001, "u2_cam");
  EXPECT_TRUE(session_->Take().empty());
  EXPECT_EQ(Lines{"media 5 1001"}, listener_.Take());
  // The video is now subscribed and a good result follows, yet the mixer is not called. This shows
  // that the failed result removed the queued work and did not merely skip it.
  session_->SetSubscribed({MediaId("u2", "u2_cam", MediaId::kVideo)});
  imp()->onSubscribeResult(0, "u2_cam");
  EXPECT_TRUE(session_->Take().empty());
  EXPECT_EQ(Lines{"media 5 0"}, listener_.Take());

  // Waiting again, then the subscription comes.
  session_->SetSubscribed({});
  EXPECT_EQ(0, mixer->setMainVideo("u2"));
  session_->Take();
  // The session's state is changed before the result is delivered, because the queued work runs on
  // that result and needs the video subscribed by then.
  session_->SetSubscribed({MediaId("u2", "u2_cam", MediaId::kVideo)});
  // Cleared so that "real setMainVideo" can only come from the deferred run below.
  log.Clear();
  imp()->onSubscribeResult(0, "u2_cam");
  EXPECT_EQ(Lines{"setMixerMainVideo u2/u2_cam/2"}, session_->Take());
  EXPECT_TRUE(log.Contains("real setMainVideo"));
  EXPECT_EQ(Lines{"media 5 0"}, listener_.Take());

  // Removing a video that is not mixed changes nothing.
  mixer->removeSubVideo("u3");
  EXPECT_TRUE(session_->Take().empty());
}

TEST_F(EasyRoomTest, TheManualLayoutRefusesTheCameraAndUnpublishesIt) {
  Obtain();
  JoinEasy();
  RemoteCamera();
  vexo::nyx::IMVideoMixer* mixer = easy_->getVideoMixer();
  ASSERT_EQ(0, mixer->setMixerTypeaSize(vexo::nyx::vl_manual, 640, 360));
  session_->Take();
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  // Without option 1000 the camera itself is published and then added to the mix in the automatic
  // form. The manual layout refuses that with 1006, and the room takes the publish back, which is
  // why both publishMedia and unpublishMedia appear.
  EXPECT_EQ(1006, easy_->publishCamera());
  EXPECT_TRUE(log.Contains("only auto layout supported."));
  EXPECT_TRUE(log.Contains("setMainVideo or addSubVideo failed, ret=1006"));
  const Lines calls = session_->Take();
  const std::string front = IdOf("Front");
  EXPECT_TRUE(HasPrefix(calls, "publishMedia u1/" + front + "/2 "));
  EXPECT_TRUE(HasPrefix(calls, "unpublishMedia u1/" + front + "/2"));

  // The other mixer operations by layout kind.
  EXPECT_EQ(1004, mixer->autoLayoutParams(true, 0.2f, 0.2f, 0.0f, 0.0f));
  EXPECT_EQ(1004, mixer->setMainVideo("u2"));
  EXPECT_EQ(1006, mixer->addSubVideo("u2"));
  // The segment layout is the reverse for sub videos: the forms with a rectangle are refused with
  // 1006. A main video is still refused with 1004.
  ASSERT_EQ(0, mixer->setMixerTypeaSize(vexo::nyx::vl_auto_segment, 0, 0));
  EXPECT_EQ(1006, mixer->addSubVideo("u2", 0, 0.0f, 0.0f, 0.5f, 0.5f));
  EXPECT_EQ(1006, mixer->updateSubVideo("u2", 0, 0.0f, 0.0f, 0.5f, 0.5f));
  EXPECT_EQ(1004, mixer->setMainVideo("u2"));
}

TEST_F(EasyRoomTest, ALayoutOfAnotherKindReplacesTheOldAndEmptiesTheMix) {
  Obtain();
  vexo::nyx::IMVideoMixer* mixer = easy_->getVideoMixer();
  // Layout 0 is refused with 1015 and creates nothing, so the scale type on the next line finds no
  // layout and gives 1008.
  EXPECT_EQ(1015, mixer->setMixerTypeaSize(0, 640, 360));
  EXPECT_EQ(1008, mixer->setScaleType(1));
  ASSERT_EQ(0, easy_->setVideoParams(CameraCapability(1280, 720, 20)));
  JoinEasy();
  ASSERT_EQ(0, mixer->setMixerTypeaSize(vexo::nyx::vl_auto_segment, 0, 0));
  EXPECT_TRUE(HasPrefix(session_->Take(), "setMixerVideoSize 1280x720"));
  ASSERT_EQ(0, easy_->publishCamera());  // the camera takes the first half
  const std::string front = IdOf("Front");
  // Makes the session report the camera as published, so that addSubVideo("u1") further down finds
  // a usable video.
  session_->SetPublished(MediaId("u1", front, MediaId::kVideo), true, false);
  session_->Take();

  // Without a data listener or option 1000 the publish let the mixer's
  // output go; a new layout takes it again.
  ASSERT_EQ(0, mixer->setMixerTypeaSize(vexo::nyx::vl_auto_overlay, 640, 0));
  EXPECT_EQ((Lines{"setMixerDataListener", "clearOverlayVideo",
                   "setMixerVideoSize 640x720"}),
            session_->Take());
  // The overlay is empty again: its parameters may be set.
  EXPECT_EQ(0, mixer->autoLayoutParams(true, 0.2f, 0.2f, 0.0f, 0.0f));
  EXPECT_EQ(0, mixer->addSubVideo("u1"));
  EXPECT_EQ(0, mixer->setScaleType(2));
}

TEST_F(EasyRoomTest, LeavingLetsTheMixerOutputGoSoTheNextJoinTakesItAgain) {
  Obtain();
  ASSERT_EQ(0, easy_->setOption(1000, "true"));
  JoinEasy();
  vexo::nyx::IMVideoMixer* mixer = easy_->getVideoMixer();
  ASSERT_EQ(0, mixer->setMixerTypeaSize(vexo::nyx::vl_auto_overlay, 640, 360));
  ASSERT_EQ(0, easy_->publishCamera());
  session_->Take();
  EXPECT_EQ(0, easy_->leave(0));
  // Leaving detaches the room from the mixer, seen as a null data listener.
  EXPECT_TRUE(HasPrefix(session_->Take(), "setMixerDataListener null"));
  EXPECT_FALSE(easy_->isWorking());
  EXPECT_EQ("", imp()->getPublishedVID("u1"));

  // Joined again: the layout is kept and the output attached anew.
  listener_.Take();
  JoinEasy();
  // Asking for the same layout within one join would not attach the output again; here
  // setMixerDataListener comes first, so leaving did reset that state.
  ASSERT_EQ(0, mixer->setMixerTypeaSize(vexo::nyx::vl_auto_overlay, 640, 360));
  const Lines calls = session_->Take();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ("setMixerDataListener", calls[0]);
}

// --- the mixed picture into the capturer

// Keeps what each fed frame was: its size, whether it is the frame's own
// memory, and the packed bytes it carried.
class SpyCapturer : public testing::FormatOnlyCapturer {
 public:
  SpyCapturer() : FormatOnlyCapturer(vexo::nyx::FOURCC_I420) {}
  int inputCapturedFrame(uint64_t,
                         vexo::nyx::FourCC fourCC,
                         int32_t width,
                         int32_t height,
                         const uint8_t* data,
                         uint32_t size,
                         int32_t,
                         bool) override {
    std::lock_guard<std::mutex> lock(mutex);
    // The bytes are copied during the call because the memory behind data may be reused or gone
    // afterwards. The pointer is kept only to compare addresses. The values follow the order of
    // Fed's members, so both must change together.
    fed.push_back({fourCC, width, height, size, data,
                   std::vector<uint8_t>(data, data + size)});
    return 0;
  }
  struct Fed {
    vexo::nyx::FourCC fourCC;
    int32_t width;
    int32_t height;
    uint32_t size;
    const uint8_t* data;
    std::vector<uint8_t> bytes;
  };
  std::mutex mutex;
  std::vector<Fed> fed;
};

// An easy room whose mixed picture counts as published into |capturer|.
class FedRoom : public EasyRoomImp {
 public:
  FedRoom(const std::string& roomId, vexo::nyx::FakeVideoCapturer* capturer)
      : EasyRoomImp(roomId) {
    // Sets the published state directly, so frames can be fed without an engine, a join or a
    // layout. The lock is the one that guards the mixed-frame path.
    std::lock_guard<std::mutex> lock(m_mixerLock);
    m_mixerCapturer = capturer;
    m_isMixerVideoPublished = true;
  }
  // Runs before the base destructor, which therefore finds no capturer and leaves the test's own
  // object alone.
  ~FedRoom() override {
    std::lock_guard<std::mutex> lock(m_mixerLock);
    m_mixerCapturer = nullptr;  // not the SDK's to destroy
  }
};

// A frame whose rows are |pad| bytes longer than the picture.
class PaddedFrame : public VideoFrameImp {
 public:
  PaddedFrame(int width, int height, int pad)
      : VideoFrameImp(width, height, 0, 0),
        width_(width),
        height_(height),
        pitch_(width + pad),
        chroma_(width / 2 + pad) {
    // 0xEE (238) marks the padding. For the 32x24 frame the picture rows hold 16 to 39 in Y, 100
    // to 111 in U and 200 down to 189 in V, so a padding byte in the packed copy always shows. One
    // value per row and separate ranges per plane also reveal mixed-up rows or swapped planes.
    y_.assign(pitch_ * height, 0xEE);
    u_.assign(chroma_ * (height / 2), 0xEE);
    v_.assign(chroma_ * (height / 2), 0xEE);
    for (int row = 0; row < height; ++row)
      memset(&y_[row * pitch_], 16 + row, width);
    for (int row = 0; row < height / 2; ++row) {
      memset(&u_[row * chroma_], 100 + row, width / 2);
      memset(&v_[row * chroma_], 200 - row, width / 2);
    }
  }
  uint8_t* GetYPlane() override { return y_.data(); }
  const uint8_t* GetYPlane() const override { return y_.data(); }
  uint8_t* GetUPlane() override { return u_.data(); }
  const uint8_t* GetUPlane() const override { return u_.data(); }
  uint8_t* GetVPlane() override { return v_.data(); }
  const uint8_t* GetVPlane() const override { return v_.data(); }
  int32_t GetYPitch() const override { return pitch_; }
  int32_t GetUPitch() const override { return chroma_; }
  int32_t GetVPitch() const override { return chroma_; }
  unsigned CopyToBuffer(uint8_t* buffer, unsigned size) const override {
    // A buffer that is too small gets nothing written and the result is 0; otherwise the number of
    // bytes written is returned.
    const unsigned needed = SizeOf(width_, height_);
    if (size < needed)
      return 0;
    uint8_t* out = buffer;
    for (int row = 0; row < height_; ++row, out += width_)
      memcpy(out, &y_[row * pitch_], width_);
    // The U rows follow the Y rows and V comes last, the I420 order. For 32x24 that is 768 + 192 +
    // 192 = 1152 bytes. The halving assumes an even width and height.
    for (const std::vector<uint8_t>* plane : {&u_, &v_}) {
      for (int row = 0; row < height_ / 2; ++row, out += width_ / 2)
        memcpy(out, &(*plane)[row * chroma_], width_ / 2);
    }
    return needed;
  }
  // What a packed copy holds.
  std::vector<uint8_t> Packed() const {
    std::vector<uint8_t> packed(SizeOf(width_, height_));
    CopyToBuffer(packed.data(), static_cast<unsigned>(packed.size()));
    return packed;
  }

 private:
  int width_;
  int height_;
  int pitch_;
  int chroma_;
  std::vector<uint8_t> y_;
  std::vector<uint8_t> u_;
  std::vector<uint8_t> v_;
};

TEST_F(EasyRoomTest, TheCapturerGetsOnePackedI420PictureOfTheFramesSize) {
  // Declared before the room so that it outlives it; the room holds a bare pointer to it.
  SpyCapturer spy;
  rtcbase::scoped_refptr<FedRoom> room(
      new rtcbase::RefCountedObject<FedRoom>("fed", &spy));

  // Packed planes go as they are, w x h x 3/2 bytes.
  VideoFrameImp packed(64, 48, 0, 0);
  room->mixer_RenderFrame(&packed);
  // A new picture size counts again; padded planes are packed first.
  room->mixer_SetSize(32, 24);
  // With 16 bytes of padding the Y rows are 48 bytes apart and the chroma rows 32, for 32 and 16
  // bytes of picture.
  PaddedFrame padded(32, 24, 16);
  room->mixer_RenderFrame(&padded);

  std::lock_guard<std::mutex> lock(spy.mutex);
  // An ASSERT, as the checks below index both entries.
  ASSERT_EQ(2u, spy.fed.size());
  EXPECT_EQ(vexo::nyx::FOURCC_I420, spy.fed[0].fourCC);
  EXPECT_EQ(64, spy.fed[0].width);
  EXPECT_EQ(48, spy.fed[0].height);
  EXPECT_EQ(64u * 48u * 3u / 2u, spy.fed[0].size);
  EXPECT_EQ(packed.GetYPlane(), spy.fed[0].data);  // no copy

  EXPECT_EQ(32, spy.fed[1].width);
  EXPECT_EQ(32u * 24u * 3u / 2u, spy.fed[1].size);
  // The padded frame must arrive from other memory than its own planes, with exactly the bytes of
  // a tight copy.
  EXPECT_NE(padded.GetYPlane(), spy.fed[1].data);
  EXPECT_EQ(padded.Packed(), spy.fed[1].bytes);
}

}  // namespace
}  // namespace rtcimp
