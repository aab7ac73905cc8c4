#include "src/nyxbase/peerconnection/audiodatalistenerproxy.h"

#include "gtest/gtest.h"

namespace rtcimp {
namespace {

class Listener : public IAudioDataListener {
 public:
  int onAudioData(const std::string&, int64_t, const char*, unsigned) override {
    return 0;
  }
};

TEST(AudioDataListenerProxyManagerTest, KeepsOneTapPerName) {
  auto taps = AudioDataListenerProxyManager::Create();
  Listener first, second;
  const vexo::nyx::AudioCodecInst pcm16(0, "L16", 16000, 160, 1, 256000);
  EXPECT_FALSE(taps->hasProxies());
  EXPECT_FALSE(taps->firstProxy());
  auto b = taps->createProxy("b", pcm16, &first);
  ASSERT_TRUE(b);
  EXPECT_EQ("b", b->name());
  EXPECT_EQ(16000, b->format().plfreq);
  EXPECT_EQ(&first, b->listener());
  // The name is taken: the tap made first is returned unchanged.
  EXPECT_EQ(b, taps->createProxy("b", vexo::nyx::AudioCodecInst(), &second));
  EXPECT_EQ(&first, taps->getProxy("b")->listener());
  auto a = taps->createProxy("a", pcm16, &second);
  EXPECT_EQ(a, taps->firstProxy());
  EXPECT_TRUE(taps->hasProxy("a"));
  taps->removeProxy("a");
  EXPECT_FALSE(taps->hasProxy("a"));
  EXPECT_FALSE(taps->getProxy("a"));
  EXPECT_EQ(b, taps->firstProxy());
  taps->clearProxies();
  EXPECT_FALSE(taps->hasProxies());
}

}  // namespace
}  // namespace rtcimp
