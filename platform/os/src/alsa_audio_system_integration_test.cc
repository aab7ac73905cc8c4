#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "alsa_audio_system.h"
#include "gtest/gtest.h"
#include "nyx_os/audio_system.h"
#include "nyx_os/testing/outside_tool.h"

namespace nyx_os {
namespace {

// ALSA lists the PCMs of a user's ~/.asoundrc through the configuration
// files of libasound2-data, which scripts/install-deps installs: without
// them these tests fail, never pass unchecked.
const char kUserPcms[] = "ALSA's listing of user PCMs (libasound2-data)";

// The ALSA system lists PCMs of a user configuration and opens them: a
// file PCM over ALSA's null device stands in for a card.
TEST(AlsaAudioSystemTest, ListsAndOpensAConfiguredPcm) {
  const std::string home = ::testing::TempDir() + "alsa_home_list";
  ASSERT_EQ(0, system(("mkdir -p " + home).c_str()));
  std::ofstream(home + "/.asoundrc")
      << "pcm.nyxlist {\n  type file\n  slave.pcm \"null\"\n  file "
         "\"/dev/null\"\n"
         "  format \"raw\"\n  hint { show on description \"Nyx list test\" "
         "}\n}\n";
  setenv("HOME", home.c_str(), 1);
  AudioSystem* alsa = CurrentAudioSystem();
  bool listed = false;
  for (const AudioEndpointInfo& e : alsa->Endpoints(AudioDirection::kRender))
    listed = listed || e.id == "nyxlist";
  NYX_REQUIRE_TOOL(listed, kUserPcms);
  EXPECT_TRUE(
      alsa->IsFormatSupported("nyxlist", AudioDirection::kRender, {48000, 2}));
  auto stream =
      alsa->OpenStream("nyxlist", AudioDirection::kRender, {48000, 2}, 0);
  ASSERT_TRUE(stream);
  EXPECT_GE(stream->BufferFrames(), 960);
  ASSERT_TRUE(stream->Start());
  std::vector<int16_t> block(960, 0);
  EXPECT_EQ(480, stream->Write(block.data(), 480));
  stream->Interrupt();
  EXPECT_EQ(AudioWait::kReady, stream->WaitReady(100));
  EXPECT_TRUE(stream->Stop());
  EXPECT_FALSE(alsa->OpenLoopback("nyxlist"));
  EXPECT_EQ(nullptr, alsa->OpenStream("no_such_pcm", AudioDirection::kRender,
                                      {48000, 2}, 0));
  stream.reset();
  system(("rm -rf " + home).c_str());
}

// The listing is kept between queries, yet a PCM added to or taken out of
// the user's configuration shows in the very next query, as does a change
// of the home folder ALSA reads it from.
TEST(AlsaAudioSystemTest, AKeptListingFollowsTheConfiguration) {
  const std::string home = ::testing::TempDir() + "alsa_home_kept";
  const std::string other = home + "/other";
  ASSERT_EQ(0, system(("mkdir -p " + other).c_str()));
  auto pcm = [](const std::string& name) {
    return "pcm." + name +
           " {\n  type file\n  slave.pcm \"null\"\n  file \"/dev/null\"\n"
           "  format \"raw\"\n  hint { show on description \"Nyx kept " +
           name + "\" }\n}\n";
  };
  std::ofstream(home + "/.asoundrc") << "";
  std::ofstream(other + "/.asoundrc") << pcm("nyxother");
  setenv("HOME", home.c_str(), 1);
  std::unique_ptr<AudioSystem> alsa = CreateAlsaAudioSystemWatching(home + "/snd");
  auto listed_by = [](AudioSystem* system, const std::string& id,
                      AudioDirection direction) {
    for (const AudioEndpointInfo& e : system->Endpoints(direction)) {
      if (e.id == id)
        return true;
    }
    return false;
  };
  auto listed = [&](const std::string& id, AudioDirection direction) {
    return listed_by(alsa.get(), id, direction);
  };
  EXPECT_FALSE(listed("nyxkept", AudioDirection::kRender));
  std::ofstream(home + "/.asoundrc") << pcm("nyxkept");
  // A system that never listed before tells whether ALSA lists user PCMs
  // here at all.
  if (!listed_by(CreateAlsaAudioSystemWatching(home + "/snd").get(), "nyxkept",
                 AudioDirection::kRender)) {
    system(("rm -rf " + home).c_str());
    GTEST_FAIL() << test_tools::MissingToolText(kUserPcms);
  }
  EXPECT_TRUE(listed("nyxkept", AudioDirection::kRender));
  // Both directions from the one listing; asked again, the same.
  EXPECT_TRUE(listed("nyxkept", AudioDirection::kCapture));
  EXPECT_TRUE(listed("nyxkept", AudioDirection::kRender));
  std::ofstream(home + "/.asoundrc") << "";
  EXPECT_FALSE(listed("nyxkept", AudioDirection::kRender));
  EXPECT_FALSE(listed("nyxkept", AudioDirection::kCapture));
  setenv("HOME", other.c_str(), 1);
  EXPECT_TRUE(listed("nyxother", AudioDirection::kRender));
  setenv("HOME", home.c_str(), 1);
  EXPECT_FALSE(listed("nyxother", AudioDirection::kRender));
  system(("rm -rf " + home).c_str());
}

// A user PCM that appears and disappears with a device node: the watcher
// on the (stand-in) device directory lists the endpoints again and reports
// the difference.
TEST(AlsaAudioSystemTest, DeviceNodesComingAndGoingReportEndpoints) {
  const std::string home = ::testing::TempDir() + "alsa_home_events";
  const std::string nodes = home + "/snd";
  ASSERT_EQ(0, system(("mkdir -p " + nodes).c_str()));
  const std::string pcm =
      "pcm.nyxhotplug {\n  type file\n  slave.pcm \"null\"\n  file "
      "\"/dev/null\"\n  format \"raw\"\n  hint { show on description "
      "\"Nyx hot-plug test\" }\n}\n";
  std::ofstream(home + "/.asoundrc") << "";
  setenv("HOME", home.c_str(), 1);

  std::unique_ptr<AudioSystem> alsa = CreateAlsaAudioSystemWatching(nodes);
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<AudioEndpointEvent> events;
  alsa->SetEndpointListener([&](const AudioEndpointEvent& e) {
    std::lock_guard<std::mutex> lock(mutex);
    if (e.id == "nyxhotplug")
      events.push_back(e);
    changed.notify_all();
  });
  // Waits (bounded) for |count| events of the test PCM.
  auto wait_for = [&](size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(5),
                            [&] { return events.size() >= count; });
  };

  std::ofstream(home + "/.asoundrc") << pcm;
  ASSERT_EQ(0, system(("touch " + nodes + "/pcmC9D0p").c_str()));
  if (!wait_for(2)) {
    alsa->SetEndpointListener(nullptr);
    system(("rm -rf " + home).c_str());
    GTEST_FAIL() << "no event of the test PCM coming with its node; "
                 << test_tools::MissingToolText(kUserPcms) << "?";
  }
  // Without an IOID hint the PCM serves both directions.
  {
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(AudioEndpointEvent::kAdded, events[0].kind);
    EXPECT_EQ(AudioEndpointEvent::kAdded, events[1].kind);
    EXPECT_NE(events[0].direction, events[1].direction);
  }
  std::ofstream(home + "/.asoundrc") << "";
  ASSERT_EQ(0, system(("rm " + nodes + "/pcmC9D0p").c_str()));
  ASSERT_TRUE(wait_for(4));
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(AudioEndpointEvent::kRemoved, events[2].kind);
    EXPECT_EQ(AudioEndpointEvent::kRemoved, events[3].kind);
  }
  // Without a listener the watcher is gone: nothing more is reported.
  alsa->SetEndpointListener(nullptr);
  std::ofstream(home + "/.asoundrc") << pcm;
  ASSERT_EQ(0, system(("touch " + nodes + "/pcmC9D1p").c_str()));
  EXPECT_EQ(4u, events.size());

  // A new listener (over the inotify instance the first one left) starts
  // from the endpoints of the moment and hears the next change only.
  alsa->SetEndpointListener([&](const AudioEndpointEvent& e) {
    std::lock_guard<std::mutex> lock(mutex);
    if (e.id == "nyxhotplug")
      events.push_back(e);
    changed.notify_all();
  });
  std::ofstream(home + "/.asoundrc") << "";
  ASSERT_EQ(0, system(("rm " + nodes + "/pcmC9D1p").c_str()));
  ASSERT_TRUE(wait_for(6));
  {
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(6u, events.size());
    EXPECT_EQ(AudioEndpointEvent::kRemoved, events[4].kind);
    EXPECT_EQ(AudioEndpointEvent::kRemoved, events[5].kind);
  }
  alsa->SetEndpointListener(nullptr);
  system(("rm -rf " + home).c_str());
}

// Volume and mute go to the mixer of the card that plays or records the
// endpoint, not to whichever card is the default.
TEST(AlsaAudioSystemTest, VolumeGoesToTheMixerOfTheEndpointsCard) {
  const struct {
    const char* id;
    const char* mixer;
  } cases[] = {
      {"hw:1,0", "hw:1"},
      {"hw:2", "hw:2"},
      {"plughw:0,3", "hw:0"},
      {"hw:CARD=USB,DEV=0", "hw:USB"},
      {"plughw:CARD=PCH,DEV=1", "hw:PCH"},
      {"sysdefault:CARD=Headset", "hw:Headset"},
      {"front:CARD=1,DEV=0", "hw:1"},
      {"default", "default"},
      {"nyxlist", "default"},
      {"hw:", "default"},
      {"CARD=", "default"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.mixer, AlsaMixerDevice(c.id)) << c.id;

  // A card that is not there has no mixer: every volume call says it
  // failed, so that nobody is told a volume changed that did not.
  AudioSystem* alsa = CurrentAudioSystem();
  const std::string missing = "hw:CARD=nyx_no_such_card,DEV=0";
  for (AudioDirection direction :
       {AudioDirection::kRender, AudioDirection::kCapture}) {
    float scalar = -1.0f;
    bool mute = false;
    EXPECT_FALSE(alsa->SetVolume(missing, direction, 0.0f));
    EXPECT_FALSE(alsa->GetVolume(missing, direction, &scalar));
    EXPECT_EQ(-1.0f, scalar);
    EXPECT_FALSE(alsa->SetMute(missing, direction, true));
    EXPECT_FALSE(alsa->GetMute(missing, direction, &mute));
  }
}

}  // namespace
}  // namespace nyx_os
