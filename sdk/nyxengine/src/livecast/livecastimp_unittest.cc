// The livecast over the caster room of a working engine whose application
// manages its rooms (the caster id is the room id, "r1" of the video
// module's test room), with scripted video and audio sessions, a pusher that
// connects nowhere and a recording dialog room: its statuses, the push
// addresses it takes and logs, the sound it asks the mixer for, the order
// in which it attaches and detaches a dialog room and where the pictures
// go meanwhile, and its silence after uninit.

#include "src/livecast/livecastimp.h"

#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/audio/audioimp.h"
#include "src/audio/testing/recording_audio_session.h"
#include "src/livecast/testing/fake_rtmp_pusher.h"
#include "src/livecast/testing/held_call.h"
#include "src/livecast/testing/other_thread_calls.h"
#include "src/livecast/testing/recording_easy_room.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "src/video/testing/video_test_fixture.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;
using vexo::nyx::ILivecast;

class RecordingCastListener : public ILivecast::IListener {
 public:
  void onStatusNotify(int status) override {
    log.Add("status " + std::to_string(status));
  }
  void onPublishStats(int fps, int kbps) override {
    log.Add("stats " + std::to_string(fps) + " " + std::to_string(kbps));
  }
  void onErrorNotify(int code, const std::string& message) override {
    log.Add("error " + std::to_string(code) + " " + message);
  }
  testing::DeviceEventLog log;
};

// From inside every notice, has another thread call the livecast (an
// operation that takes the simple room's lock, and one that takes the
// publishing lock) and waits for it, as a listener does that hands its
// notices to a thread of the application.
class CallingBackCastListener : public RecordingCastListener {
 public:
  explicit CallingBackCastListener(LivecastImp* cast) : cast_(cast) {}
  void onStatusNotify(int status) override {
    CallBack();
    RecordingCastListener::onStatusNotify(status);
  }
  void onPublishStats(int fps, int kbps) override {
    CallBack();
    RecordingCastListener::onPublishStats(fps, kbps);
  }
  void onErrorNotify(int code, const std::string& message) override {
    CallBack();
    RecordingCastListener::onErrorNotify(code, message);
  }
  // Calls that did not return while the notice waited.
  std::atomic<int> late{0};
  testing::OtherThreadCalls calls;

 private:
  void CallBack() {
    if (!calls.Returns([this] {
          cast_->getVideoParams();
          cast_->isRoomAttached();
        }))
      ++late;
  }
  LivecastImp* const cast_;
};

// Releases the livecast from inside its first notice that starts with
// |releaseOn|, as an application does that tears down on an error.
class ReleasingCastListener : public RecordingCastListener {
 public:
  explicit ReleasingCastListener(const std::string& releaseOn)
      : releaseOn_(releaseOn) {}
  void onStatusNotify(int status) override {
    RecordingCastListener::onStatusNotify(status);
    ReleaseOn("status " + std::to_string(status));
  }
  void onPublishStats(int fps, int kbps) override {
    RecordingCastListener::onPublishStats(fps, kbps);
    ReleaseOn("stats");
  }
  void onErrorNotify(int code, const std::string& message) override {
    RecordingCastListener::onErrorNotify(code, message);
    ReleaseOn("error " + std::to_string(code));
  }
  bool released() const { return released_; }

 private:
  void ReleaseOn(const std::string& notice) {
    if (released_ || notice.compare(0, releaseOn_.size(), releaseOn_) != 0)
      return;
    released_ = true;
    ILivecast::release();
  }
  const std::string releaseOn_;
  bool released_ = false;
};

// Counts what reaches it.
class CountingRender : public vexo::nyx::IVideoRender {
 public:
  ~CountingRender() override { NotifyDestroy(); }
  void SetSize(int width, int height) override {
    std::lock_guard<std::mutex> lock(mutex_);
    size_ = std::to_string(width) + "x" + std::to_string(height);
  }
  void RenderFrame(const vexo::nyx::IVideoFrame*) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++frames_;
  }
  int frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }
  std::string size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return size_;
  }

 private:
  std::mutex mutex_;
  int frames_ = 0;
  std::string size_;
};

// Holds the first error notice inside its call.
class HeldCastListener : public RecordingCastListener {
 public:
  explicit HeldCastListener(testing::HeldCall* held) : held_(held) {}
  void onErrorNotify(int code, const std::string& message) override {
    held_->Hold();
    RecordingCastListener::onErrorNotify(code, message);
  }

 private:
  testing::HeldCall* const held_;
};

// Holds the first frame inside its call.
class HeldRender : public CountingRender {
 public:
  explicit HeldRender(testing::HeldCall* held) : held_(held) {}
  void RenderFrame(const vexo::nyx::IVideoFrame* frame) override {
    held_->Hold();
    CountingRender::RenderFrame(frame);
  }

 private:
  testing::HeldCall* const held_;
};

// From inside its first call of each kind, replaces itself as the main
// render with |next|, and answers a capture with 0.
class ReplacingRender : public CountingRender {
 public:
  ReplacingRender(LivecastImp* cast, vexo::nyx::IVideoRender* next)
      : cast_(cast), next_(next) {}
  void SetSize(int width, int height) override {
    Replace();
    CountingRender::SetSize(width, height);
  }
  void RenderFrame(const vexo::nyx::IVideoFrame* frame) override {
    Replace();
    CountingRender::RenderFrame(frame);
  }
  int EnableCapture(bool) override { return 0; }
  int CaptureImage(const std::string&, int) override {
    Replace();
    return 0;
  }

 private:
  void Replace() { EXPECT_EQ(0, cast_->setMainRender(next_)); }
  LivecastImp* const cast_;
  vexo::nyx::IVideoRender* const next_;
};

// Lines of |lines| that start with |prefix|.
Lines Starting(const Lines& lines, const std::string& prefix) {
  Lines kept;
  for (const std::string& line : lines) {
    if (line.compare(0, prefix.size(), prefix) == 0)
      kept.push_back(line);
  }
  return kept;
}

// Takes the picture the livecast feeds into its dialog room.
class SizeCheckingCapturer : public testing::FormatOnlyCapturer {
 public:
  SizeCheckingCapturer() : FormatOnlyCapturer(vexo::nyx::FOURCC_I420) {}
  int inputCapturedFrame(uint64_t,
                         vexo::nyx::FourCC fourCC,
                         int32_t width,
                         int32_t height,
                         const uint8_t* data,
                         uint32_t size,
                         int32_t,
                         bool) override {
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.push_back(
        std::string(fourCC == vexo::nyx::FOURCC_I420 ? "I420 " : "? ") +
        std::to_string(width) + "x" + std::to_string(height) + " " +
        std::to_string(size));
    if (data && size)
      last_.assign(data, data + size);
    return 0;
  }
  Lines frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }
  std::vector<uint8_t> last() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_;
  }

 private:
  std::mutex mutex_;
  Lines frames_;
  std::vector<uint8_t> last_;
};

class LivecastTest : public testing::VideoTest {
 protected:
  LivecastTest() {
    proxy_.PlugInMicrophone("Headset", "{headset}");
    proxy_.Flush();
    bool asCaster = true;
    engine_.engine()->setOption(vexo::nyx::eo_livecast_room_as_caster,
                                &asCaster);
    vexo::nyx::User user;
    user.userId = "u1";
    user.userName = "Una";
    engine_.engine()->setUserInfo(user);
    EXPECT_EQ(0, ILivecast::setLivecastId("r1"));
    cast_ = static_cast<LivecastImp*>(ILivecast::Instance());
    cast_->mediaForTesting()->setPusherFactoryForTesting(
        [this](IRtmpPusher::Listener*) {
          std::lock_guard<std::mutex> lock(pusherMutex_);
          pusher_ = new testing::FakeRtmpPusher();
          ++pushers_;
          return pusher_;
        });
  }
  ~LivecastTest() override {
    ILivecast::release();
    ILivecast::setLivecastId("r2");
    // Back to the engine's default.
    bool asCaster = true;
    engine_.engine()->setOption(vexo::nyx::eo_livecast_room_as_caster,
                                &asCaster);
  }
  AudioImp* audio() { return room_->getAudioImp(); }
  int pushers() {
    std::lock_guard<std::mutex> lock(pusherMutex_);
    return pushers_;
  }

  // init, and the caster room's join answered; the sessions are the
  // scripted ones when the join result runs.
  void Ready() { Ready(&castListener_); }
  void Ready(RecordingCastListener* listener) {
    ASSERT_EQ(0, cast_->init(listener));
    EXPECT_EQ(1, cast_->getStatus());
    OpenMainChannel();
    Reply(ReplyBody(0, room_pdu::p2pfree));
    SyncWorker();
    video()->SetStreamSession(session_.get());
    audio()->SetStreamSession(audioSession_);
    ASSERT_TRUE(listener->log.PumpUntil(1));
    ASSERT_EQ(Lines{"status 2"}, listener->log.lines());
    ASSERT_EQ(2, cast_->getStatus());
    listener->log.Clear();
  }
  // Raises every kind of notice in turn (publishing, its statistics,
  // unpublishing, a failed start step): each is heard once, and the
  // listener's calls back into the livecast returned while it waited.
  void ExpectEveryNoticeWithNoLockHeld(CallingBackCastListener* listener) {
    const struct {
      const char* road;
      std::function<void()> raise;
      std::string heard;
    } roads[] = {
        {"status",
         [this] { ASSERT_EQ(0, cast_->publisRTMP("rtmp://127.0.0.1/live/k")); },
         "status 3"},
        {"publish stats", [this] { cast_->onPublishStats(15, 300); },
         "stats 15 300"},
        {"unpublish", [this] { ASSERT_EQ(0, cast_->unpublish()); }, "status 2"},
        {"error", [this] { cast_->scheduleRoom(500); }, "error 500"},
    };
    for (const auto& r : roads) {
      r.raise();
      const Lines heard = listener->log.AfterQuiet();
      listener->log.Clear();
      ASSERT_EQ(1u, heard.size()) << r.road;
      EXPECT_EQ(0u, heard[0].find(r.heard)) << r.road << ": " << heard[0];
      EXPECT_EQ(0, listener->late.load()) << r.road;
    }
    listener->calls.Join();
  }
  // The status notifications that arrive within a short while.
  Lines Heard() {
    const Lines heard = castListener_.log.AfterQuiet();
    castListener_.log.Clear();
    return heard;
  }

  RecordingCastListener castListener_;
  // Outlives the livecast, which may still be attached to it at the end.
  testing::RecordingEasyRoom dialog_;
  rtcbase::scoped_refptr<testing::RecordingAudioSession> audioSession_{
      testing::RecordingAudioSession::Create()};
  LivecastImp* cast_ = nullptr;
  std::mutex pusherMutex_;
  testing::FakeRtmpPusher* pusher_ = nullptr;
  int pushers_ = 0;
};

TEST_F(LivecastTest, StatusGoesFromStartingToReadyToPublishingAndBack) {
  EXPECT_EQ(0, cast_->getStatus());
  Ready();
  // Joined: the mixer listener gets its sound unbuffered.
  EXPECT_EQ("false", room_->getOption(7));
  // A second init while started keeps the first listener.
  RecordingCastListener other;
  EXPECT_EQ(0, cast_->init(&other));

  ASSERT_EQ(0, cast_->publisRTMP("rtmp://127.0.0.1/live/key"));
  EXPECT_EQ(3, cast_->getStatus());
  EXPECT_EQ(Lines{"status 3"}, Heard());
  // Publishing again changes nothing.
  EXPECT_EQ(0, cast_->publisRTMP("rtmp://127.0.0.1/live/other"));
  EXPECT_EQ(1, pushers());
  EXPECT_EQ(0, cast_->unpublish());
  EXPECT_EQ(Lines{"status 2"}, Heard());
  EXPECT_EQ(0, cast_->unpublish());
  EXPECT_EQ(Lines(), Heard());
  // A notification tells the status when it is delivered.
  ASSERT_EQ(0, cast_->publisRTMP("rtmp://127.0.0.1/live/key"));
  EXPECT_EQ(0, cast_->unpublish());
  EXPECT_EQ((Lines{"status 2", "status 2"}), Heard());
  EXPECT_EQ(Lines(), other.log.lines());
}

TEST_F(LivecastTest, OnlyRtmpAddressesArePushedTo) {
  Ready();
  for (const char* url : {"rtmps://127.0.0.1/live/key", "http://h/live/key",
                          "RTMP://h/live/key", "", "rtmp:/h/live"}) {
    EXPECT_EQ(1008, cast_->publisRTMP(url)) << url;
    EXPECT_EQ(2, cast_->getStatus()) << url;
  }
  EXPECT_EQ(0, pushers());
  EXPECT_EQ(Lines(), Heard());
}

TEST_F(LivecastTest, PushAddressesAreLoggedWithoutStreamNameOrQuery) {
  const struct {
    const char* url;
    const char* logged;
  } cases[] = {
      {"rtmp://host:1935/live/secret-key", "rtmp://host:1935/live/***"},
      {"rtmp://host/live/key?token=abc", "rtmp://host/live/***"},
      {"rtmp://host/live?token=abc", "rtmp://host/live/***"},
      {"rtmp://host/live", "rtmp://host/live"},
      {"rtmp://host?token=abc", "rtmp://host"},
      {"no scheme/key", "***"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.logged, LoggableRtmpUrl(c.url)) << c.url;

  Ready();
  rtcbase::testing::SdkLogCapture capture(rtcbase::LS_VERBOSE);
  ASSERT_EQ(0, cast_->publisRTMP("rtmp://127.0.0.1/live/secret-key?t=xyz"));
  EXPECT_TRUE(capture.Contains("rtmp://127.0.0.1/live/***"));
  EXPECT_FALSE(capture.Contains("secret-key"));
  EXPECT_FALSE(capture.Contains("t=xyz"));
}

TEST_F(LivecastTest, TheMixerIsAskedForTheEncodersSoundWhateverTheParams) {
  // The line the audio module's own 44.1 kHz mono form leaves.
  struct Sink : vexo::nyx::IAudioRender {
    void onAudioFormat(int, int) override {}
    void onAudioData(int64_t, const char*, unsigned) override {}
  } sink;
  Ready();
  ASSERT_EQ(0, audio()->setMixerDataListener(&sink));
  const Lines reference =
      Starting(audioSession_->Take(), "startMixerAudioFrameCallback");
  ASSERT_EQ(1u, reference.size());
  audio()->setMixerDataListener(nullptr);
  audioSession_->Take();

  vexo::nyx::AudioParams params;
  params.sampleRate = 48000;
  params.channel = 2;
  cast_->setAudioParams(params);
  ASSERT_EQ(0, cast_->publisRTMP("rtmp://127.0.0.1/live/key"));
  EXPECT_EQ(reference,
            Starting(audioSession_->Take(), "startMixerAudioFrameCallback"));
  EXPECT_EQ(48000, cast_->getAudioParams().sampleRate);
  // Attached, the dialog is asked for the same.
  testing::RecordingEasyRoom& dialog = dialog_;
  ASSERT_EQ(0, cast_->attachRoom(&dialog));
  EXPECT_EQ(
      1u,
      Starting(dialog.Take(), "setAudioMixerDataListener set 44100").size());
}

TEST_F(LivecastTest, ADialogIsAttachedAndDetachedInOrder) {
  Ready();
  testing::RecordingEasyRoom& dialog = dialog_;
  EXPECT_EQ(1008, cast_->attachRoom(nullptr));
  dialog.SetWorking(false);
  EXPECT_EQ(1008, cast_->attachRoom(&dialog));
  EXPECT_FALSE(cast_->isRoomAttached());
  EXPECT_EQ(1015, cast_->detachRoom());
  dialog.SetWorking(true);

  ASSERT_EQ(0, cast_->attachRoom(&dialog));
  EXPECT_TRUE(cast_->isRoomAttached());
  EXPECT_EQ((Lines{"setVideoMixerDataListener set", "setVideoSource set",
                   "setAudioMixerDataListener set 44100", "publishCamera",
                   "publishMicrophone"}),
            dialog.Take());
  EXPECT_EQ(1015, cast_->attachRoom(&dialog));
  EXPECT_EQ(Lines(), dialog.Take());
  vexo::nyx::FakeVideoCapturer* capturer = dialog.videoSource();
  ASSERT_NE(nullptr, capturer);

  EXPECT_EQ(0, cast_->detachRoom());
  EXPECT_EQ(
      (Lines{"unpublishMicrophone", "unpublishCamera", "setVideoSource null",
             "setAudioMixerDataListener null 44100",
             "setVideoMixerDataListener null"}),
      dialog.Take());
  EXPECT_FALSE(cast_->isRoomAttached());
  EXPECT_EQ(1015, cast_->detachRoom());

  // The capturer stays for the next attachment; a failing step ends the
  // attachment there, attached still, and detaching undoes it.
  dialog.Script("publishCamera", 1011);
  EXPECT_EQ(1011, cast_->attachRoom(&dialog));
  EXPECT_EQ(capturer, dialog.videoSource());
  EXPECT_EQ((Lines{"setVideoMixerDataListener set", "setVideoSource set",
                   "setAudioMixerDataListener set 44100", "publishCamera"}),
            dialog.Take());
  EXPECT_TRUE(cast_->isRoomAttached());
  EXPECT_EQ(0, cast_->detachRoom());
}

TEST_F(LivecastTest, AttachedThePreviewFeedsTheDialogAndTheMixIsCast) {
  Ready();
  CountingRender main;
  cast_->setMainRender(&main);
  SizeCheckingCapturer spy;
  cast_->setDialogCapturerForTesting(&spy);
  VideoFrameImp frame(64, 48, 0, 0);
  VideoFrameImp odd(33, 17, 0, 0);
  // Planes of their own values, so that the packed copy can be checked.
  for (VideoFrameImp* f : {&frame, &odd}) {
    memset(f->GetYPlane(), 10,
           static_cast<size_t>(f->GetYPitch()) * f->GetHeight());
    memset(f->GetUPlane(), 20,
           static_cast<size_t>(f->GetUPitch()) * ((f->GetHeight() + 1) / 2));
    memset(f->GetVPlane(), 30,
           static_cast<size_t>(f->GetVPitch()) * ((f->GetHeight() + 1) / 2));
  }

  // Alone, the preview is the cast picture.
  cast_->preview_SetSize(64, 48);
  cast_->preview_RenderFrame(&frame);
  EXPECT_EQ(1, main.frames());
  EXPECT_EQ("64x48", main.size());

  testing::RecordingEasyRoom& dialog = dialog_;
  ASSERT_EQ(0, cast_->attachRoom(&dialog));
  cast_->preview_SetSize(64, 48);
  cast_->preview_RenderFrame(&frame);
  cast_->preview_SetSize(33, 17);
  cast_->preview_RenderFrame(&odd);
  // Not shown and not cast: it went into the dialog as the camera, as
  // packed I420 of w*h luma and two quarter chroma planes.
  EXPECT_EQ(1, main.frames());
  EXPECT_EQ((Lines{"I420 64x48 4608", "I420 33x17 867"}), spy.frames());
  const std::vector<uint8_t> packed = spy.last();
  ASSERT_EQ(867u, packed.size());
  EXPECT_EQ(561, std::count(packed.begin(), packed.end(), 10));
  EXPECT_EQ(153, std::count(packed.begin(), packed.end(), 20));
  EXPECT_EQ(153, std::count(packed.begin(), packed.end(), 30));

  VideoFrameImp mixed(96, 64, 0, 0);
  ASSERT_TRUE(dialog.DeliverMixed(&mixed));
  EXPECT_EQ(2, main.frames());
  EXPECT_EQ("96x64", main.size());

  ASSERT_EQ(0, cast_->detachRoom());
  EXPECT_FALSE(dialog.DeliverMixed(&mixed));
  cast_->mixer_RenderFrame(&mixed);
  EXPECT_EQ(2, main.frames());
  cast_->preview_RenderFrame(&frame);
  EXPECT_EQ(3, main.frames());
  cast_->setMainRender(nullptr);
}

TEST_F(LivecastTest, UnpublishingWhileAttachedDetachesAndKeepsThePreview) {
  Ready();
  ASSERT_EQ(0, cast_->publisRTMP("rtmp://127.0.0.1/live/key"));
  testing::RecordingEasyRoom& dialog = dialog_;
  ASSERT_EQ(0, cast_->attachRoom(&dialog));
  dialog.Take();
  ASSERT_EQ(0, cast_->unpublish());
  EXPECT_FALSE(cast_->isRoomAttached());
  EXPECT_EQ(5u, dialog.Take().size());
  EXPECT_EQ(2, cast_->getStatus());
  EXPECT_TRUE(video()->isLocalCameraInPreview(cast_->getPublishCamera().id));
}

TEST_F(LivecastTest, ALostPushEndsPublishingWithOneError) {
  Ready();
  ASSERT_EQ(0, cast_->publisRTMP("rtmp://127.0.0.1/live/key"));
  EXPECT_EQ(Lines{"status 3"}, Heard());
  // What the pipeline's push thread reports when its reconnect failed.
  std::thread([this] { cast_->onPushFailed(1001); }).join();
  const Lines heard = Heard();
  ASSERT_EQ(2u, heard.size());
  EXPECT_EQ("status 2", heard[1]);
  EXPECT_EQ(0u, heard[0].find("error 1001 "));
  EXPECT_EQ(2, cast_->getStatus());
  // A report that comes late finds nothing to stop.
  std::thread([this] { cast_->onPushFailed(1001); }).join();
  EXPECT_EQ(Lines(), Heard());
}

TEST_F(LivecastTest, MutedTheSoundIsSilence) {
  Ready();
  EXPECT_FALSE(cast_->ismuteAudio());
  EXPECT_TRUE(cast_->muteAudio());
  EXPECT_TRUE(cast_->ismuteAudio());
  EXPECT_TRUE(cast_->unmuteAudio());
  EXPECT_FALSE(cast_->ismuteAudio());
}

TEST_F(LivecastTest, FailedStartsReportTheirCodeAndLeaveTheStatusIdle) {
  // A refused join result.
  ASSERT_EQ(0, cast_->init(&castListener_));
  OpenMainChannel();
  Reply(ReplyBody(1011, room_pdu::p2pfree));
  ASSERT_TRUE(castListener_.log.PumpUntil(1));
  EXPECT_EQ(0, cast_->getStatus());
  EXPECT_EQ(0u, castListener_.log.lines()[0].find("error 1011 "));
  castListener_.log.Clear();
  // The room look-up's answers: 404 creates the room, anything else fails.
  EXPECT_EQ(500, cast_->scheduleRoom(500));
  EXPECT_EQ(0u, castListener_.log.lines().at(0).find("error 500"));
  EXPECT_EQ(1003, cast_->joinInRoom(1003, "r1"));
  EXPECT_EQ(0, cast_->getStatus());
}

TEST_F(LivecastTest, AfterUninitNothingMoreIsHeard) {
  Ready();
  ASSERT_EQ(0, cast_->publisRTMP("rtmp://127.0.0.1/live/key"));
  // The status notification is posted; uninit comes first.
  EXPECT_EQ(0, cast_->uninit());
  EXPECT_EQ(0, cast_->getStatus());
  EXPECT_EQ(Lines(), Heard());
  // Room events find no livecast listening.
  cast_->onJoinResult(0);
  cast_->onPublishStats(15, 300);
  EXPECT_EQ(Lines(), Heard());
  EXPECT_EQ(0, cast_->uninit());
  // Before a room was obtained, uninit does nothing.
  EXPECT_EQ(0, cast_->uninit());
}

TEST_F(LivecastTest, DialogPicturesWhileAttachingAndDetachingAreSafe) {
  Ready();
  ASSERT_EQ(0, cast_->publisRTMP("rtmp://127.0.0.1/live/key"));
  CountingRender main;
  cast_->setMainRender(&main);
  std::atomic<bool> stop{false};
  // The dialog's mixer thread and the caster's video thread deliver
  // throughout.
  std::thread mixer([&] {
    VideoFrameImp mixed(64, 48, 0, 0);
    while (!stop)
      dialog_.DeliverMixed(&mixed);
  });
  std::thread preview([&] {
    VideoFrameImp frame(32, 24, 0, 0);
    while (!stop) {
      cast_->preview_SetSize(32, 24);
      cast_->preview_RenderFrame(&frame);
    }
  });
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(0, cast_->attachRoom(&dialog_));
    ASSERT_EQ(0, cast_->detachRoom());
  }
  ASSERT_EQ(0, cast_->attachRoom(&dialog_));
  // A loaded machine may not have run the two threads yet: pictures reach
  // the main render while attached, however long they take to start.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (main.frames() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ASSERT_EQ(0, cast_->unpublish());
  stop = true;
  mixer.join();
  preview.join();
  cast_->setMainRender(nullptr);
  EXPECT_GT(main.frames(), 0);
}

// Every notice runs with no lock of the livecast held: its listener may
// wait for a thread of its own that calls the livecast.
TEST_F(LivecastTest, ListenersMayWaitForAThreadThatCallsTheLivecast) {
  CallingBackCastListener listener(cast_);
  Ready(&listener);
  ExpectEveryNoticeWithNoLockHeld(&listener);
  cast_->uninit();
}

// The engine's uninit unbinds its threads before it releases the
// livecast: without a main thread every notice is made at once, and still
// with no lock of the livecast held.
TEST_F(LivecastTest, WithoutAMainThreadListenersMayStillCallTheLivecast) {
  CallingBackCastListener listener(cast_);
  Ready(&listener);
  struct UnboundEngine {
    explicit UnboundEngine(NYXEngineImp* e) : engine(e) {
      engine->uninitModule();
    }
    ~UnboundEngine() {
      engine->initModule(rtcbase::RtThread::sdkThread(),
                         rtcbase::RtThread::mainThread());
    }
    NYXEngineImp* engine;
  } unbound(engine_.engine());
  ExpectEveryNoticeWithNoLockHeld(&listener);
}

// The listener releases the livecast from inside a notice: what the
// livecast does after the notice finds it alive, and a new livecast can be
// had afterwards.
struct CastReleaseCase {
  const char* name;
  const char* releaseOn;
  void (*raise)(LivecastImp*);
};

class LivecastReleaseTest
    : public LivecastTest,
      public ::testing::WithParamInterface<CastReleaseCase> {};

TEST_P(LivecastReleaseTest, TheListenerMayReleaseTheLivecastInsideANotice) {
  const CastReleaseCase& c = GetParam();
  ReleasingCastListener listener(c.releaseOn);
  Ready(&listener);
  c.raise(cast_);
  cast_ = nullptr;
  ASSERT_TRUE(rtcbase::testing::PumpMainThreadUntil(
      [&] { return listener.released(); }));
  const Lines heard = listener.log.AfterQuiet();
  ASSERT_EQ(1u, heard.size());
  EXPECT_EQ(0u, heard[0].find(c.releaseOn)) << heard[0];
  ILivecast* fresh = ILivecast::Instance();
  ASSERT_NE(nullptr, fresh);
  EXPECT_EQ(0, fresh->getStatus());
}

INSTANTIATE_TEST_SUITE_P(
    Notices,
    LivecastReleaseTest,
    ::testing::Values(
        // Posted to the main thread.
        CastReleaseCase{"Status", "status 3",
                        [](LivecastImp* cast) {
                          ASSERT_EQ(
                              0, cast->publisRTMP("rtmp://127.0.0.1/live/key"));
                        }},
        CastReleaseCase{
            "PublishStats", "stats",
            [](LivecastImp* cast) { cast->onPublishStats(15, 300); }},
        CastReleaseCase{"FailedStartStep", "error 500",
                        [](LivecastImp* cast) { cast->scheduleRoom(500); }},
        // The livecast ends itself after the notice.
        CastReleaseCase{"LeftByTheRoom", "error 1022",
                        [](LivecastImp* cast) {
                          cast->onLeaveIndication(1022, "server");
                        }}),
    [](const ::testing::TestParamInfo<CastReleaseCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(LivecastTest, EmptyCasterIdsAndAStoppedEngineAreRefused) {
  EXPECT_EQ(1008, ILivecast::setLivecastId(""));
  EXPECT_EQ("r1", ILivecast::getLivecastId());
  EXPECT_EQ(1015, cast_->captureImage("/tmp/x.jpg", 80));
  EXPECT_EQ(1015, cast_->shareScreen(true));
  EXPECT_EQ(1015, cast_->publisRTMP("rtmp://127.0.0.1/live/key"));
  EXPECT_EQ(cast_, ILivecast::Instance());
}

// A listener or main render taken away while a call of it is under way on
// another thread: the taking away returns once the call has ended, so that
// the application may destroy it then.
TEST_F(LivecastTest, TakingAwayTheListenerOrRenderWaitsForItsCallUnderWay) {
  {
    SCOPED_TRACE("main render, setMainRender");
    testing::HeldCall held;
    auto* render = new HeldRender(&held);
    cast_->setMainRender(render);
    std::thread video([this] {
      VideoFrameImp frame(32, 24, 0, 0);
      cast_->preview_RenderFrame(&frame);
    });
    held.WaitEntered();
    held.LetGoFromAnotherThread();
    EXPECT_EQ(0, cast_->setMainRender(nullptr));
    held.MarkCleared();
    delete render;
    held.Join();
    video.join();
    EXPECT_EQ(0, held.late());
  }
  {
    SCOPED_TRACE("listener, uninit");
    testing::HeldCall held;
    auto* listener = new HeldCastListener(&held);
    Ready(listener);
    // A start step failing on the engine's thread.
    std::thread engine([this] { cast_->scheduleRoom(500); });
    held.WaitEntered();
    held.LetGoFromAnotherThread();
    EXPECT_EQ(0, cast_->uninit());
    held.MarkCleared();
    delete listener;
    held.Join();
    engine.join();
    EXPECT_EQ(0, held.late());
  }
}

// The main render is called with no lock of the livecast held: from inside
// any of its calls it may replace itself, and the call after that goes to
// the new one.
TEST_F(LivecastTest, TheMainRenderMayReplaceItselfFromInsideItsCalls) {
  Ready();
  VideoFrameImp frame(32, 24, 0, 0);
  const struct {
    const char* road;
    bool attached;
    std::function<void()> call;
  } roads[] = {
      {"preview size", false, [&] { cast_->preview_SetSize(32, 24); }},
      {"preview frame", false, [&] { cast_->preview_RenderFrame(&frame); }},
      {"mixer size", true, [&] { cast_->mixer_SetSize(32, 24); }},
      {"mixer frame", true, [&] { cast_->mixer_RenderFrame(&frame); }},
      {"capture", false,
       [&] { EXPECT_EQ(0, cast_->captureImage("/tmp/never.jpg", 80)); }},
  };
  for (const auto& r : roads) {
    SCOPED_TRACE(r.road);
    CountingRender next;
    ReplacingRender first(cast_, &next);
    ASSERT_EQ(0, cast_->setMainRender(&first));
    if (r.attached) {
      ASSERT_EQ(0, cast_->attachRoom(&dialog_));
    }
    r.call();
    cast_->preview_SetSize(32, 24);
    cast_->preview_RenderFrame(&frame);
    if (r.attached) {
      ASSERT_EQ(0, cast_->detachRoom());
      cast_->preview_SetSize(32, 24);
      cast_->preview_RenderFrame(&frame);
    }
    EXPECT_EQ(1, next.frames());
    EXPECT_EQ("32x24", next.size());
    EXPECT_EQ(0, cast_->setMainRender(nullptr));
  }
}

// A capture runs with no lock of the livecast held: the render may wait
// for a thread of its own that calls the livecast.
TEST_F(LivecastTest, ACaptureMayWaitForAThreadThatCallsTheLivecast) {
  struct WaitingRender : CountingRender {
    int EnableCapture(bool) override { return 0; }
    int CaptureImage(const std::string&, int) override {
      if (!calls.Returns([this] { cast->isRoomAttached(); }))
        ++late;
      return 0;
    }
    LivecastImp* cast = nullptr;
    std::atomic<int> late{0};
    testing::OtherThreadCalls calls;
  } render;
  render.cast = cast_;
  cast_->setMainRender(&render);
  EXPECT_EQ(0, cast_->captureImage("/tmp/never.jpg", 80));
  render.calls.Join();
  EXPECT_EQ(0, render.late.load());
  cast_->setMainRender(nullptr);
}

}  // namespace
}  // namespace rtcimp
