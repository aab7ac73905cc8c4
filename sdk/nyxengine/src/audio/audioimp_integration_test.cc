// The audio module in a peer-to-peer room of the test signalling server,
// one participant a process, each with a virtual sound card of its own
// (so a tone a process hears can only have come from another): A, this
// process (u1), feeds a 1 kHz tone through the application-fed microphone
// and opens its microphone; B (u2, an attendee) is subscribed to it by its
// stream session, is told the microphone is published and hears the tone
// at its mixer tap and its virtual speaker; B's command to close A's
// microphone is dropped by A, that of H (u3, the host) is honoured. No
// process logs the room token, an ICE password or a key.
//
// B and H are this program again in the roles "audio-attendee" and
// "audio-host". Each prints "joined 0", then one line per event: "status
// <DeviceStatus> <user>" for a microphone, "tap tone <ratio>" and "speaker
// tone <ratio>" once the tone stands out there; on "close <user>" it sends
// the command and prints "close <result>"; on "leave" it leaves, writes
// its log to $NYX_AUDIO_LOG and prints "left".

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_audio.h"
#include "nyx/nyx_fake_audio_capturer.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_usermanager.h"
#include "nyx_os/testing/paced_devices.h"
#include "nyx_os/virtual_audio_system.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/room/testing/room_test_server.h"
#include "src/room/testing/two_process_room.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"

namespace rtcimp {
namespace {

using testing::ChildLimitMs;

const char kRoom[] = "r-audio";
constexpr double kToneHz = 1000;
// A frequency nobody sends: the tone must stand out against it.
constexpr double kQuietHz = 1700;
constexpr int kRate = 48000;
// What the logs must never show.
const char kRoomToken[] = "room-token-7f3a9c";
const char kIcePassword[] = "ice-pwd-5d1e8b";
const char kJoinPassword[] = "join-pw-2c6f4a";

// This process's sound system: a speaker and a silent microphone, moved
// by wall time as hardware is. Made before the engine makes its devices.
class SoundCard {
 public:
  SoundCard() : previous_(nyx_os::SetAudioSystem(&system_)) {
    nyx_os::VirtualAudioSystem::Endpoint speaker;
    speaker.direction = nyx_os::AudioDirection::kRender;
    speaker.id = speaker.name = "spk";
    speaker.formats = {{kRate, 2}};
    system_.AddEndpoint(speaker);
    nyx_os::VirtualAudioSystem::Endpoint mic;
    mic.direction = nyx_os::AudioDirection::kCapture;
    mic.id = mic.name = "mic";
    mic.formats = {{kRate, 1}};
    mic.source = nyx_os::VirtualAudioSystem::Constant(0);
    system_.AddEndpoint(mic);
    clock_.reset(new nyx_os::test_tools::SoundCardClock(&system_));
  }
  ~SoundCard() {
    clock_.reset();
    nyx_os::SetAudioSystem(previous_);
  }
  // The last 200 ms the speaker played, its first channel.
  std::vector<int16_t> Heard() {
    const std::vector<int16_t> played = system_.Rendered("spk");
    std::vector<int16_t> mono;
    const size_t frames = kRate / 5;
    if (played.size() < 2 * frames)
      return mono;
    for (size_t i = played.size() - 2 * frames; i < played.size(); i += 2)
      mono.push_back(played[i]);
    return mono;
  }

 private:
  nyx_os::VirtualAudioSystem system_;
  nyx_os::AudioSystem* previous_;
  std::unique_ptr<nyx_os::test_tools::SoundCardClock> clock_;
};

// The tone's power against a frequency nobody sends; 0 without samples.
double ToneRatio(const std::vector<int16_t>& samples) {
  if (samples.empty())
    return 0;
  const double tone = webrtc::test::GoertzelPower(
      samples.data(), samples.size(), kRate, kToneHz);
  const double quiet = webrtc::test::GoertzelPower(
      samples.data(), samples.size(), kRate, kQuietHz);
  return tone / (quiet + 1);
}

// The application's PCM sink: the last 200 ms of what it was given.
class Tap : public vexo::nyx::IAudioRender {
 public:
  void onAudioFormat(int sampleRate, int channels) override {
    std::lock_guard<std::mutex> lock(mutex_);
    format_ = std::to_string(sampleRate) + "/" + std::to_string(channels);
  }
  void onAudioData(int64_t, const char* data, unsigned length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const int16_t* samples = reinterpret_cast<const int16_t*>(data);
    samples_.insert(samples_.end(), samples, samples + length / 2);
    const size_t keep = kRate / 5;
    if (samples_.size() > keep)
      samples_.erase(samples_.begin(), samples_.end() - keep);
  }
  std::vector<int16_t> Heard() {
    std::lock_guard<std::mutex> lock(mutex_);
    return samples_.size() < kRate / 5 ? std::vector<int16_t>() : samples_;
  }
  std::string format() {
    std::lock_guard<std::mutex> lock(mutex_);
    return format_;
  }

 private:
  std::mutex mutex_;
  std::string format_;
  std::vector<int16_t> samples_;
};

// A participant's events, as lines in arrival order.
class Events : public vexo::nyx::IRoom::IListener,
               public vexo::nyx::IMUserManager::IListener,
               public vexo::nyx::IMAudio::IListener,
               public testing::EventLines {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    Add("join " + std::to_string(result));
  }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}
  void onPublicData(const char*, unsigned int, const vexo::UserId&) override {}
  void onPrivateData(const char*, unsigned int, const vexo::UserId&) override {}
  void onUserJoinNotify(const vexo::nyx::User& user) override {
    Add("user-join " + user.userId);
  }
  void onUserLeaveNotify(int, const vexo::nyx::User&) override {}
  void onUserLeaveNotify(const vexo::nyx::User&) override {}
  void onUserUpdateNotify(const vexo::nyx::User&) override {}
  void onUserStatusNotify(vexo::nyx::UserStatus, const std::string&) override {}
  void onUserDataNotify(const std::string&, const std::string&) override {}
  void onMicrophoneStatusNotify(vexo::nyx::DeviceStatus status,
                                const std::string& userId) override {
    Add("status " + std::to_string(status) + " " + userId);
  }
  void onAudioLevelMonitorNotify(const vexo::nyx::AudioInfo&) override {}
  void onOpenMicrophoneResult(int result) override {
    Add("open " + std::to_string(result));
  }
  void onCloseMicrophoneResult(int result) override {
    Add("close " + std::to_string(result));
  }
  void onSubscribeMicrophoneResult(int, const std::string&) override {}
  void onUnsubscribeMicrophoneResult(int, const std::string&) override {}
};

vexo::nyx::IRoom* JoinAs(const std::string& userId, Events* events) {
  vexo::nyx::IRoom* room = vexo::nyx::IRoom::obtain(kRoom, userId);
  if (!room)
    return nullptr;
  room->setListener(events);
  vexo::nyx::IMUserManager::getUserManager(room)->setListener(events);
  vexo::nyx::IMAudio::getAudio(room)->setListener(events);
  vexo::nyx::User user;
  user.userId = userId;
  user.userName = "name-" + userId;
  return room->join(user, kJoinPassword, nullptr) == 0 ? room : nullptr;
}

// Where a log shows a secret: the secrets themselves, and any ICE password
// or SDES key of a description that is not masked.
std::vector<std::string> SecretsIn(const std::string& log) {
  std::vector<std::string> found;
  for (const char* secret : {kRoomToken, kIcePassword, kJoinPassword}) {
    if (log.find(secret) != std::string::npos)
      found.push_back(secret);
  }
  for (const char* field : {"ice-pwd:", "inline:"}) {
    for (size_t at = log.find(field); at != std::string::npos;
         at = log.find(field, at + 1)) {
      const size_t value = at + strlen(field);
      if (log.compare(value, 3, "***") != 0)
        found.push_back(log.substr(at, 40));
    }
  }
  return found;
}

// B and H: join, report the microphone events and the tone, send a close
// command when told, leave.
int Participant(testing::ChildSide& side, const std::string& userId) {
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_VERBOSE);
  SoundCard sound;
  testing::NullEngineListener engineListener;
  NYXEngineImp* engine =
      testing::StartRoomEngine(&engineListener, side.port(), "room-audio");
  Events events;
  vexo::nyx::IRoom* room = engine ? JoinAs(userId, &events) : nullptr;
  if (!room || !events.Wait("join 0")) {
    side.Say("joined failed");
    return 1;
  }
  side.Say("joined 0");
  vexo::nyx::IMAudio* audio = vexo::nyx::IMAudio::getAudio(room);
  Tap tap;
  side.Say("tap " +
           std::to_string(audio->setMixerDataListener(&tap, kRate, 1)));
  size_t reported = 0;
  bool tapTone = false, speakerTone = false;
  auto nextLook = std::chrono::steady_clock::now();
  const auto report = [&] {
    const std::vector<std::string> all = events.All();
    for (; reported < all.size(); ++reported) {
      if (all[reported].compare(0, 7, "status ") == 0)
        side.Say(all[reported]);
    }
    // The sound is looked at five times a second: the speaker's record
    // grows all the time.
    const auto now = std::chrono::steady_clock::now();
    if (now < nextLook)
      return;
    nextLook = now + std::chrono::milliseconds(200);
    const double atTap = tapTone ? 0 : ToneRatio(tap.Heard());
    if (atTap > 100) {
      tapTone = true;
      side.Say("tap tone " + std::to_string(static_cast<long>(atTap)) + " " +
               tap.format());
    }
    const double atSpeaker = speakerTone ? 0 : ToneRatio(sound.Heard());
    if (atSpeaker > 100) {
      speakerTone = true;
      side.Say("speaker tone " + std::to_string(static_cast<long>(atSpeaker)));
    }
  };
  std::string command;
  while (side.NextCommand(&command, ChildLimitMs(120000), report) &&
         command != "leave") {
    if (command.compare(0, 6, "close ") == 0) {
      side.Say("close " + std::to_string(audio->remotecmdCloseMicrophone(
                              command.substr(6))));
    }
  }
  audio->setMixerDataListener(nullptr);
  room->leave(0);
  room->release();
  engine->release();
  std::ofstream(side.Get("NYX_AUDIO_LOG")) << log.Text();
  side.Say("left");
  return 0;
}

testing::ChildRole g_attendee("audio-attendee", [](testing::ChildSide& side) {
  return Participant(side, "u2");
});
testing::ChildRole g_host("audio-host", [](testing::ChildSide& side) {
  return Participant(side, "u3");
});

// Feeds the application-fed microphone 10 ms of the tone every 10 ms, as
// a live source would.
class ToneFeeder {
 public:
  explicit ToneFeeder(vexo::nyx::FakeAudioCapturer* capturer)
      : thread_([this, capturer] {
          std::vector<int16_t> block(kRate / 100);
          int64_t n = 0;
          auto next = std::chrono::steady_clock::now();
          while (!stop_) {
            for (int16_t& sample : block) {
              sample = static_cast<int16_t>(
                  8000 * std::sin(2 * M_PI * kToneHz * n++ / kRate));
            }
            if (capturer->inputCapturedFrame(
                    0, kRate, 1, block.data(),
                    static_cast<uint32_t>(block.size() * 2)) == 0)
              ++fed_;
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
          }
        }) {}
  ~ToneFeeder() {
    stop_ = true;
    thread_.join();
  }
  int fed() const { return fed_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> fed_{0};
  std::thread thread_;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

// A's side of the room: the server, this process's engine and room, the
// fed microphone and the two children, taken down in order whatever the
// test's outcome.
class AudioTwoProcessTest : public ::testing::Test {
 protected:
  AudioTwoProcessTest() : log_(rtcbase::LS_VERBOSE) {}
  void TearDown() override {
    if (HasFailure()) {
      const std::string path = ::testing::TempDir() + "audio_a.log";
      std::ofstream(path) << log_.Text();
      printf("A's log: %s\n", path.c_str());
    }
    feeder_.reset();
    if (capturer_)
      capturer_->enable(false);
    // A child still in the room leaves (and writes its log) first.
    for (testing::RoomChild* child : {&attendee_, &host_}) {
      if (child->Write("leave"))
        child->Expect("left", nullptr, ChildLimitMs(5000));
    }
    for (const std::string& e : events_.All())
      printf("event: %s\n", e.c_str());
    for (const std::string& l : attendee_.lines())
      printf("attendee: %s\n", l.c_str());
    for (const std::string& l : host_.lines())
      printf("host: %s\n", l.c_str());
    if (room_) {
      room_->leave(0);
      room_->release();
    }
    attendee_.Stop();
    host_.Stop();
    if (capturer_)
      vexo::nyx::FakeAudioCapturer::Destroy(capturer_);
    if (engine_)
      engine_->release();
    NYXEngineImp::setOemPartnerName("");
    server_.Stop();
    std::remove(attendeeLog_.c_str());
    std::remove(hostLog_.c_str());
  }

  rtcbase::testing::SdkLogCapture log_;
  SoundCard sound_;
  testing::TwoProcessRoom server_;
  testing::NullEngineListener engineListener_;
  NYXEngineImp* engine_ = nullptr;
  Events events_;
  vexo::nyx::IRoom* room_ = nullptr;
  vexo::nyx::FakeAudioCapturer* capturer_ = nullptr;
  std::unique_ptr<ToneFeeder> feeder_;
  testing::RoomChild attendee_;
  testing::RoomChild host_;
  // Where B and H write their logs as they leave.
  const std::string attendeeLog_ = ::testing::TempDir() + "audio_attendee_" +
                                   std::to_string(getpid()) + ".log";
  const std::string hostLog_ =
      ::testing::TempDir() + "audio_host_" + std::to_string(getpid()) + ".log";
};

TEST_F(AudioTwoProcessTest,
       TheFedToneIsHeardAndOnlyTheHostClosesTheMicrophone) {
  ASSERT_TRUE(server_.StartServer(
      std::string("{\"cmd\": \"room\", \"on\": true, \"mode\": \"p2pfree\", "
                  "\"roles\": {\"u3\": 1}, \"room_token\": \"") +
      kRoomToken + "\", \"ice_pwd\": \"" + kIcePassword +
      "\"}"))
      << "NYX_FIXTURES_DIR names tests/fixtures";
  engine_ =
      testing::StartRoomEngine(&engineListener_, server_.port(), "room-audio");
  ASSERT_NE(nullptr, engine_);
  room_ = JoinAs("u1", &events_);
  ASSERT_NE(nullptr, room_);
  ASSERT_TRUE(events_.Wait("join 0"));
  // The fed microphone is chosen once the join has chosen the devices.
  capturer_ = vexo::nyx::FakeAudioCapturer::Instance();
  ASSERT_EQ(0, capturer_->enable(true));
  feeder_.reset(new ToneFeeder(capturer_));
  vexo::nyx::IMAudio* audio = vexo::nyx::IMAudio::getAudio(room_);

  ASSERT_TRUE(server_.StartChild("audio-attendee", &attendee_,
                                 {{"NYX_AUDIO_LOG", attendeeLog_}}));
  ASSERT_TRUE(attendee_.Expect("joined 0", nullptr, ChildLimitMs(30000)));
  ASSERT_TRUE(attendee_.Expect("tap 0"));
  ASSERT_TRUE(
      server_.StartChild("audio-host", &host_, {{"NYX_AUDIO_LOG", hostLog_}}));
  ASSERT_TRUE(host_.Expect("joined 0", nullptr, ChildLimitMs(30000)));
  ASSERT_TRUE(events_.Wait("user-join u2"));
  ASSERT_TRUE(events_.Wait("user-join u3"));

  // A opens the microphone; B is subscribed to it by its session.
  ASSERT_EQ(0, audio->openMicrophone());
  ASSERT_TRUE(events_.Wait("open 0"));
  ASSERT_TRUE(events_.Wait("status 2 u1"));
  EXPECT_TRUE(attendee_.Expect("status 2 u1"));
  EXPECT_TRUE(host_.Expect("status 2 u1"));
  // The mixer's tap and the speaker hear the tone in either order.
  std::vector<std::string> tones;
  EXPECT_TRUE(attendee_.ExpectEach({"tap tone ", "speaker tone "},
                                   ChildLimitMs(20000), &tones));
  EXPECT_NE(std::string::npos, tones[0].find(" 48000/1")) << tones[0];
  EXPECT_GT(feeder_->fed(), 0);

  // The attendee's command reaches A and is dropped there.
  ASSERT_TRUE(attendee_.Write("close u1"));
  EXPECT_TRUE(attendee_.Expect("close 0"));
  EXPECT_TRUE(rtcbase::testing::PumpMainThreadUntil(
      [&] { return log_.Contains("a microphone command not granted to node"); },
      ChildLimitMs()));
  EXPECT_EQ(vexo::nyx::ds_published, audio->getMicrophoneStatus());
  EXPECT_FALSE(events_.Has("close 0"));

  // The host's is honoured: A's microphone closes and B is told.
  ASSERT_TRUE(host_.Write("close u1"));
  EXPECT_TRUE(host_.Expect("close 0"));
  EXPECT_TRUE(events_.Wait("close 0"));
  EXPECT_TRUE(events_.Wait("status 1 u1"));
  EXPECT_EQ(vexo::nyx::ds_ready, audio->getMicrophoneStatus());
  EXPECT_TRUE(attendee_.Expect("status 1 u1"));

  ASSERT_TRUE(attendee_.Write("leave"));
  ASSERT_TRUE(host_.Write("leave"));
  EXPECT_TRUE(attendee_.Expect("left"));
  EXPECT_TRUE(host_.Expect("left"));

  // Every process's log, without a secret.
  const struct {
    const char* who;
    std::string text;
  } logs[] = {{"A", log_.Text()},
              {"B", ReadAll(attendeeLog_)},
              {"H", ReadAll(hostLog_)}};
  for (const auto& l : logs) {
    SCOPED_TRACE(l.who);
    EXPECT_GT(l.text.size(), 1000u);
    EXPECT_EQ(std::vector<std::string>(), SecretsIn(l.text));
  }
}

}  // namespace
}  // namespace rtcimp
