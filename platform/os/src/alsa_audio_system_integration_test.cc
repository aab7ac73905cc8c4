#include <stdlib.h>

#include <fstream>
#include <string>

#include "gtest/gtest.h"
#include "nyx_os/audio_system.h"

namespace nyx_os {
namespace {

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
  if (!listed)
    GTEST_SKIP() << "ALSA does not list user PCMs here";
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

}  // namespace
}  // namespace nyx_os
