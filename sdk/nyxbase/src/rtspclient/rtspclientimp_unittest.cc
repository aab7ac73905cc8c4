#include "src/rtspclient/rtspclientimp.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxbase/videorender/testing/recording_video_render.h"
#include "src/rtspclient/testing/fake_player_state.h"
#include "src/rtspclient/testing/recording_capturers.h"
#include "src/rtspclient/testing/rtsp_client_test_base.h"
#include "webrtc/base/testing/fake_clock.h"

namespace rtcimp {
namespace testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class RtspClientTest : public RtspClientTestBase {
 protected:
  void SetUp() override {
    RtspClientTestBase::SetUp();
    state_ = GetFakePlayerState();
    state_->Reset();
  }
  void UseFake(const std::string& kind) {
    RtspClientImp::SetPlayerLibraryForTesting(FakePlayer(kind));
  }
  void Script(const FakePlayerScript& script) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->script = script;
  }
  int Get(int FakePlayerState::*field) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->*field;
  }
  bool Called(const std::string& call) {
    for (const std::string& c : state_->Calls()) {
      if (c == call)
        return true;
    }
    return false;
  }

  FakePlayerState* state_ = nullptr;
};

struct StartCase {
  const char* name;
  const char* player;  // fake kind; "" for a library that is not there
  bool play_result;
  const char* address;
  int result;
  const char* last_error;
  int reported;  // -1: nothing reported
  bool started;
};

class RtspClientStartTest : public RtspClientTest,
                            public ::testing::WithParamInterface<StartCase> {};

TEST_P(RtspClientStartTest, ResultErrorAndReport) {
  const StartCase& c = GetParam();
  if (*c.player)
    UseFake(c.player);
  else
    RtspClientImp::SetPlayerLibraryForTesting(PlayerFolder() + "/none.so");
  FakePlayerScript script;
  script.play_result = c.play_result;
  Script(script);
  RecordingStatusListener listener;
  vexo::nyx::RtspClient* client = vexo::nyx::RtspClient::create();
  client->setListener(&listener);

  EXPECT_EQ(c.result, client->start(c.address));
  if (c.reported >= 0) {
    ASSERT_TRUE(PumpUntil([&] { return listener.count() == 1; }));
    const RecordingStatusListener::Result r = listener.results()[0];
    EXPECT_EQ(c.reported, r.result);
    EXPECT_EQ(c.reported == 0 ? std::string() : std::string(c.last_error),
              r.message);
    EXPECT_TRUE(r.on_main_thread);
  } else {
    rtcbase::testing::PumpMainThreadPending();
  }
  EXPECT_EQ(c.last_error, client->getLastError());
  EXPECT_EQ(c.started, client->isStarted());
  vexo::nyx::RtspClient::destroy(client);
  rtcbase::testing::PumpMainThreadPending();
  EXPECT_EQ(c.reported >= 0 ? 1u : 0u, listener.count());
  // Every library loaded was freed, the failing ones at the start.
  EXPECT_EQ(Get(&FakePlayerState::loads), Get(&FakePlayerState::unloads));
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    RtspClientStartTest,
    ::testing::Values(
        StartCase{"empty_address", "scripted", true, "", 1008, "", -1, false},
        StartCase{"no_library", "", true, "rtsp://h/s", 1000,
                  "CreatePlayerObj address failed!", 1000, false},
        StartCase{"no_create", "no_create", true, "rtsp://h/s", 1000,
                  "CreatePlayerObj address failed!", 1000, false},
        StartCase{"no_destroy", "no_destroy", true, "rtsp://h/s", 1000,
                  "DeletePlayerObj address failed!", 1000, false},
        StartCase{"create_fails", "create_fails", true, "rtsp://h/s", 1000,
                  "CreatePlayerObj failed!", 1000, false},
        StartCase{"play_false", "scripted", false, "rtsp://h/s", 0,
                  "play failed!", 1000, false},
        StartCase{"plays", "scripted", true, "rtsp://h/s", 0, "", 0, true}));

TEST_F(RtspClientTest, AMissingLibraryIsLoggedAndTriedAgainAtStart) {
  RtspClientImp::SetPlayerLibraryForTesting(PlayerFolder() + "/none.so");
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  vexo::nyx::RtspClient* client = vexo::nyx::RtspClient::create();
  EXPECT_TRUE(log.Contains(
      ": rtcimp::RtspClientImp::RtspClientImp: load nyx-player.dll falied!"));
  // Installed meanwhile: the start finds it.
  UseFake("scripted");
  RecordingStatusListener listener;
  client->setListener(&listener);
  ASSERT_EQ(0, client->start("rtsp://127.0.0.1/cam"));
  ASSERT_TRUE(PumpUntil([&] { return listener.count() == 1; }));
  EXPECT_EQ(0, listener.results()[0].result);
  vexo::nyx::RtspClient::destroy(client);
}

TEST_F(RtspClientTest, PlayingReportsTheSizeAndRefusesASecondStart) {
  UseFake("scripted");
  FakePlayerScript script;
  script.width = 320;
  script.height = 240;
  Script(script);
  RecordingStatusListener listener;
  vexo::nyx::RtspClient* client = vexo::nyx::RtspClient::create();
  client->setListener(&listener);
  ASSERT_EQ(0, client->start("rtsp://127.0.0.1/one"));
  ASSERT_TRUE(PumpUntil([&] { return listener.count() == 1; }));
  const RecordingStatusListener::Result r = listener.results()[0];
  EXPECT_EQ(0, r.result);
  EXPECT_EQ("", r.message);
  EXPECT_EQ(320, r.width);
  EXPECT_EQ(240, r.height);
  EXPECT_TRUE(r.on_main_thread);

  const size_t calls = state_->Calls().size();
  EXPECT_EQ(1015, client->start("rtsp://127.0.0.1/two"));
  EXPECT_EQ(calls, state_->Calls().size());
  vexo::nyx::RtspClient::destroy(client);
}

TEST_F(RtspClientTest, AfterARefusedPlayTheSamePlayerIsUsedAgain) {
  UseFake("scripted");
  FakePlayerScript refuse;
  refuse.play_result = false;
  Script(refuse);
  RecordingStatusListener listener;
  vexo::nyx::RtspClient* client = vexo::nyx::RtspClient::create();
  client->setListener(&listener);
  ASSERT_EQ(0, client->start("rtsp://127.0.0.1/a"));
  ASSERT_TRUE(PumpUntil([&] { return listener.count() == 1; }));
  EXPECT_FALSE(client->isStarted());

  Script(FakePlayerScript());
  ASSERT_EQ(0, client->start("rtsp://127.0.0.1/b"));
  ASSERT_TRUE(PumpUntil([&] { return listener.count() == 2; }));
  EXPECT_EQ(0, listener.results()[1].result);
  EXPECT_EQ("", listener.results()[1].message);
  EXPECT_EQ("", client->getLastError());
  EXPECT_EQ(1, Get(&FakePlayerState::created));
  vexo::nyx::RtspClient::destroy(client);
  EXPECT_EQ(1, Get(&FakePlayerState::destroyed));
}

TEST_F(RtspClientTest, WiresThePlayerBeforePlaying) {
  UseFake("scripted");
  RecordingStatusListener listener;
  vexo::nyx::RtspClient* client = vexo::nyx::RtspClient::create();
  client->setListener(&listener);
  ASSERT_EQ(0, client->start("rtsp://127.0.0.1/cam"));
  ASSERT_TRUE(PumpUntil([&] { return listener.count() == 1; }));
  EXPECT_THAT(state_->Calls(),
              ElementsAre("CreatePlayerObj",
                          "GetFilePlayingInfo:rtsp://127.0.0.1/cam",
                          "setEventCallback", "setResultCallback",
                          "audio.setDataCallback:100",
                          "audio.setFormat:8/PCMA/8000/160/1/64000",
                          "video.setDataCallback:100", "video.setFormat:4",
                          "video.setEnabled:1", "play:rtsp://127.0.0.1/cam"));
  vexo::nyx::RtspClient::destroy(client);
}

TEST_F(RtspClientTest, StopEndsThePlayerAndFreesTheLibraryWhileStarted) {
  UseFake("scripted");
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  RecordingStatusListener listener;
  vexo::nyx::RtspClient* client = vexo::nyx::RtspClient::create();
  client->setListener(&listener);
  EXPECT_EQ(0, client->stop());
  EXPECT_TRUE(log.Contains("no started!"));

  ASSERT_EQ(0, client->start("rtsp://127.0.0.1/cam"));
  ASSERT_TRUE(PumpUntil([&] { return listener.count() == 1; }));
  EXPECT_EQ(1, Get(&FakePlayerState::loads));
  EXPECT_EQ(0, client->stop());
  EXPECT_FALSE(client->isStarted());
  EXPECT_TRUE(Called("stopPlaying"));
  EXPECT_EQ(1, Get(&FakePlayerState::destroyed));
  EXPECT_EQ(1, Get(&FakePlayerState::unloads));
  // The next start loads the library again.
  ASSERT_EQ(0, client->start("rtsp://127.0.0.1/cam"));
  ASSERT_TRUE(PumpUntil([&] { return listener.count() == 2; }));
  EXPECT_EQ(2, Get(&FakePlayerState::loads));
  EXPECT_EQ(2, Get(&FakePlayerState::created));
  vexo::nyx::RtspClient::destroy(client);
}

TEST_F(RtspClientTest, APlayerResultEndsPlayingAndKeepsThePlayer) {
  UseFake("scripted");
  FakePlayerScript script;
  script.frames = 2;
  script.send_result = true;
  script.result_code = 1;
  script.result_message = "end of stream";
  Script(script);
  RecordingStatusListener listener;
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  vexo::nyx::RtspClient* client = vexo::nyx::RtspClient::create();
  client->setListener(&listener);
  ASSERT_EQ(0, client->start("file.mp4"));
  ASSERT_TRUE(PumpUntil([&] { return listener.count() == 2; }));
  const std::vector<RecordingStatusListener::Result> r = listener.results();
  EXPECT_EQ(0, r[0].result);
  EXPECT_EQ(1, r[1].result);
  EXPECT_EQ("end of stream", r[1].message);
  EXPECT_EQ(0, r[1].width);
  EXPECT_TRUE(r[1].on_main_thread);
  EXPECT_FALSE(client->isStarted());
  EXPECT_EQ("end of stream", client->getLastError());
  EXPECT_TRUE(log.Contains("play result:1"));
  // The player was stopped off its own thread.
  ASSERT_TRUE(PumpUntil([&] { return Called("stopPlaying"); }));

  log.Clear();
  EXPECT_EQ(0, client->stop());
  EXPECT_TRUE(log.Contains("no started!"));
  EXPECT_EQ(0, Get(&FakePlayerState::destroyed));
  EXPECT_EQ(0, Get(&FakePlayerState::unloads));

  Script(FakePlayerScript());
  ASSERT_EQ(0, client->start("file.mp4"));
  ASSERT_TRUE(PumpUntil([&] { return listener.count() == 3; }));
  EXPECT_EQ(1, Get(&FakePlayerState::created));
  vexo::nyx::RtspClient::destroy(client);
  // The kept player goes with the client.
  EXPECT_EQ(1, Get(&FakePlayerState::destroyed));
  EXPECT_EQ(1, Get(&FakePlayerState::unloads));
}

TEST_F(RtspClientTest, AResultDuringPlayFollowsTheStartsReport) {
  UseFake("scripted");
  FakePlayerScript script;
  script.result_in_play = true;
  script.result_code = 2;
  script.result_message = "read failed";
  Script(script);
  RecordingStatusListener listener;
  vexo::nyx::RtspClient* client = vexo::nyx::RtspClient::create();
  client->setListener(&listener);
  ASSERT_EQ(0, client->start("rtsp://127.0.0.1/cam"));
  ASSERT_TRUE(PumpUntil([&] { return listener.count() == 2; }));
  const std::vector<RecordingStatusListener::Result> r = listener.results();
  EXPECT_EQ(0, r[0].result);
  EXPECT_EQ(320, r[0].width);
  EXPECT_EQ(2, r[1].result);
  EXPECT_EQ("read failed", r[1].message);
  EXPECT_FALSE(client->isStarted());
  EXPECT_EQ("read failed", client->getLastError());
  vexo::nyx::RtspClient::destroy(client);
}

TEST_F(RtspClientTest, DestroyingAStartedClientStopsWithoutReporting) {
  UseFake("scripted");
  FakePlayerScript script;
  script.frames = -1;
  Script(script);
  RecordingStatusListener listener;
  vexo::nyx::RtspClient* client = vexo::nyx::RtspClient::create();
  client->setListener(&listener);
  ASSERT_EQ(0, client->start("rtsp://127.0.0.1/cam"));
  ASSERT_TRUE(PumpUntil([&] { return listener.count() == 1; }));
  vexo::nyx::RtspClient::destroy(client);
  EXPECT_EQ(1, Get(&FakePlayerState::destroyed));
  EXPECT_EQ(1, Get(&FakePlayerState::unloads));
  rtcbase::testing::PumpMainThreadPending();
  EXPECT_EQ(1u, listener.count());
}

TEST_F(RtspClientTest, LogsTheAddressWithoutItsUserInfo) {
  UseFake("scripted");
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  RecordingStatusListener listener;
  vexo::nyx::RtspClient* client = vexo::nyx::RtspClient::create();
  client->setListener(&listener);
  ASSERT_EQ(0, client->start("rtsp://admin:s3cret@127.0.0.1:8554/cam"));
  ASSERT_TRUE(PumpUntil([&] { return listener.count() == 1; }));
  vexo::nyx::RtspClient::destroy(client);
  EXPECT_TRUE(log.Contains("uri=rtsp://***@127.0.0.1:8554/cam this="));
  EXPECT_TRUE(log.Contains("play file:rtsp://***@127.0.0.1:8554/cam wh:"));
  EXPECT_THAT(log.Text(), Not(HasSubstr("s3cret")));
  EXPECT_THAT(log.Text(), Not(HasSubstr("admin")));
  // The player itself gets the whole address.
  EXPECT_TRUE(Called("play:rtsp://admin:s3cret@127.0.0.1:8554/cam"));
}

TEST(MaskAddressForLogTest, HidesUserInfoOnly) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"rtsp://u:p@h/s", "rtsp://***@h/s"},
      {"rtsp://u@h:554", "rtsp://***@h:554"},
      {"rtsp://u:p@x@h/s", "rtsp://***@h/s"},
      {"rtsp://h/s@t", "rtsp://h/s@t"},
      {"rtsp://h/s", "rtsp://h/s"},
      {"u:p@h/s", "***@h/s"},
      {"/path/file.mp4", "/path/file.mp4"},
      {"", ""},
      {"@", "***@"},
      {"rtsp://", "rtsp://"},
      {"rtsp://u:p@h?q=a@b", "rtsp://***@h?q=a@b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.out, MaskAddressForLog(c.in)) << c.in;
}

// The watch for a stream that plays and brings nothing, on a fake clock.
struct NoRtpCase {
  const char* name;
  int frames;        // pictures and sound the player hands out
  bool stop;         // the caller stops before the wait is over
  bool player_ends;  // the player reports its end before the wait is over
  bool told;
};

class RtspClientNoRtpTest : public RtspClientTest,
                            public ::testing::WithParamInterface<NoRtpCase> {};

TEST_P(RtspClientNoRtpTest, ToldOnceWhenAPlayingStreamBringsNothing) {
  const NoRtpCase& c = GetParam();
  rtc::ScopedFakeClock clock;
  UseFake("scripted");
  FakePlayerScript script;
  script.frames = c.frames;
  script.send_result = c.player_ends;
  script.result_code = 2;
  script.result_message = "read failed";
  Script(script);
  RecordingStatusListener listener;
  vexo::nyx::RtspClient* client = vexo::nyx::RtspClient::create();
  client->setListener(&listener);
  ASSERT_EQ(0, client->start("rtsp://127.0.0.1/cam"));
  const size_t results = c.player_ends ? 2 : 1;
  ASSERT_TRUE(PumpUntil([&] {
    return listener.count() == results &&
           Get(&FakePlayerState::frames_sent) == c.frames;
  }));
  if (c.stop)
    client->stop();

  clock.AdvanceMs(vexo::nyx::RtspClient::kNoRtpWaitMs - 1);
  rtcbase::testing::PumpMainThreadPending();
  EXPECT_TRUE(listener.statuses().empty());
  clock.AdvanceMs(1);
  if (c.told) {
    ASSERT_TRUE(PumpUntil([&] { return !listener.statuses().empty(); }));
    const RecordingStatusListener::Result r = listener.statuses()[0];
    EXPECT_EQ(vexo::nyx::RtspClient::kStatusNoRtp, r.result);
    EXPECT_EQ("no RTP received", r.message);
    EXPECT_TRUE(r.on_main_thread);
    // Still playing: only the listener was told.
    EXPECT_TRUE(client->isStarted());
  }
  clock.AdvanceMs(vexo::nyx::RtspClient::kNoRtpWaitMs);
  rtcbase::testing::PumpMainThreadPending();
  EXPECT_EQ(c.told ? 1u : 0u, listener.statuses().size());
  EXPECT_EQ(results, listener.count());
  vexo::nyx::RtspClient::destroy(client);
}

INSTANTIATE_TEST_SUITE_P(
    Table,
    RtspClientNoRtpTest,
    ::testing::Values(NoRtpCase{"silent", 0, false, false, true},
                      NoRtpCase{"one_frame", 1, false, false, false},
                      NoRtpCase{"stopped", 0, true, false, false},
                      NoRtpCase{"player_ended", 0, false, true, false}),
    [](const ::testing::TestParamInfo<NoRtpCase>& info) {
      return std::string(info.param.name);
    });

class RtspClientFeedTest : public RtspClientTest {
 protected:
  // Starts a client over |script| with the render and capturers wired and
  // waits for the player's frames.
  void Play(const FakePlayerScript& script) {
    UseFake("scripted");
    Script(script);
    client_ = vexo::nyx::RtspClient::create();
    client_->setListener(&listener_);
    EXPECT_EQ(1000, client_->addRender(nullptr, true));
    ASSERT_EQ(0, client_->addRender(&render_, false));
    ASSERT_EQ(0, client_->addRender(&render_, true));
    client_->setVideoCapturer(&video_);
    client_->setAudioCapturer(&audio_);
    ASSERT_EQ(0, client_->start("rtsp://127.0.0.1/cam"));
    ASSERT_TRUE(PumpUntil([&] {
      return Get(&FakePlayerState::frames_sent) == script.frames;
    }));
  }
  void TearDown() override {
    vexo::nyx::RtspClient::destroy(client_);
    RtspClientTest::TearDown();
  }

  RecordingStatusListener listener_;
  RecordingVideoRender render_;
  RecordingVideoCapturer video_;
  RecordingAudioCapturer audio_;
  vexo::nyx::RtspClient* client_ = nullptr;
};

TEST_F(RtspClientFeedTest, PicturesReachRendersAndCapturerSoundTheMicrophone) {
  FakePlayerScript script;
  script.frames = 3;
  script.width = 64;
  script.height = 48;
  Play(script);
  // One entry for the render added twice.
  ASSERT_EQ(3u, render_.frames());
  std::vector<int> marks;
  for (const auto& e : render_.events()) {
    EXPECT_EQ(64, e.width);
    EXPECT_EQ(48, e.height);
    marks.push_back(e.mark);
  }
  EXPECT_THAT(marks, ElementsAre(0, 1, 2));
  EXPECT_EQ(3, video_.frames());
  EXPECT_TRUE(video_.all_whole());
  EXPECT_EQ(64, video_.width());
  EXPECT_EQ(3, audio_.calls());
  EXPECT_EQ(8000, audio_.rate());
  EXPECT_EQ(1, audio_.channels());
  EXPECT_EQ(3u * 160u, audio_.pcm().size());
}

TEST_F(RtspClientFeedTest, ShortPicturesAreDropped) {
  FakePlayerScript script;
  script.frames = 3;
  script.width = 64;
  script.height = 48;
  script.short_by = 1;
  Play(script);
  EXPECT_EQ(0u, render_.frames());
  EXPECT_EQ(0, video_.frames());
  // The sound is not held back by a bad picture.
  EXPECT_EQ(3, audio_.calls());
}

// The player's thread feeds without pause while the caller swaps the
// capturers and renders, then stops: once a setter returns, the object it
// replaced hears nothing more.
TEST_F(RtspClientFeedTest, SettersAndStopRaceThePlayersCallbacks) {
  UseFake("scripted");
  FakePlayerScript script;
  script.frames = -1;
  script.width = 32;
  script.height = 16;
  Script(script);
  client_ = vexo::nyx::RtspClient::create();
  client_->setListener(&listener_);
  ASSERT_EQ(0, client_->start("rtsp://127.0.0.1/cam"));
  ASSERT_TRUE(PumpUntil([&] { return listener_.count() == 1; }));
  RecordingVideoCapturer other;
  for (int i = 0; i < 200; ++i) {
    client_->setVideoCapturer(i % 2 ? &video_ : &other);
    client_->setAudioCapturer(i % 3 ? &audio_ : nullptr);
    client_->addRender(&render_, true);
    if (i % 5 == 0)
      client_->removeAllRenders();
  }
  client_->setVideoCapturer(nullptr);
  client_->setAudioCapturer(nullptr);
  client_->removeRender(&render_);
  const int video_frames = video_.frames() + other.frames();
  const int audio_calls = audio_.calls();
  const size_t rendered = render_.frames();
  const int sent = Get(&FakePlayerState::frames_sent);
  ASSERT_TRUE(PumpUntil(
      [&] { return Get(&FakePlayerState::frames_sent) > sent + 10; }));
  EXPECT_EQ(video_frames, video_.frames() + other.frames());
  EXPECT_EQ(audio_calls, audio_.calls());
  EXPECT_EQ(rendered, render_.frames());

  client_->setVideoCapturer(&video_);
  EXPECT_EQ(0, client_->stop());
  const int after_stop = video_.frames();
  EXPECT_EQ(after_stop, video_.frames());
  EXPECT_TRUE(Called("DestroyPlayerObj"));
}

}  // namespace
}  // namespace testing
}  // namespace rtcimp
