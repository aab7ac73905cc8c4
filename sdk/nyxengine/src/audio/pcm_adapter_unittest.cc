// The adapter between a stream session's PCM tap and the application's
// sink, and its byte ring: framing, the one-frame lag, dropping, and the
// time stamps.

#include <stdint.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/audio/audioimp.h"

namespace rtcimp {
namespace {

TEST(PcmRingBufferTest, WrapsAndCutsToSpaceAndCount) {
  PcmRingBuffer ring(8);
  char out[8] = {};
  EXPECT_EQ(0u, ring.Write("abc", 0));
  EXPECT_EQ(0u, ring.Read(out, 0));
  EXPECT_EQ(6u, ring.Write("abcdef", 6));
  EXPECT_EQ(4u, ring.Read(out, 4));
  EXPECT_EQ("abcd", std::string(out, 4));
  EXPECT_EQ(6u, ring.Write("ghijklmn", 8));  // cut to the free space
  EXPECT_EQ(8u, ring.count());
  EXPECT_EQ(0u, ring.Write("x", 1));
  EXPECT_EQ(8u, ring.Read(out, 100));  // cut to the count, across the end
  EXPECT_EQ("efghijkl", std::string(out, 8));
  EXPECT_EQ(0u, ring.count());
}

struct Delivery {
  int64_t stamp;
  std::vector<char> bytes;
};

class RecordingRender : public vexo::nyx::IAudioRender {
 public:
  void onAudioFormat(int sampleRate, int channels) override {
    formats.push_back(std::to_string(sampleRate) + "/" +
                      std::to_string(channels));
  }
  void onAudioData(int64_t timestampNs,
                   const char* data,
                   unsigned length) override {
    deliveries.push_back({timestampNs, std::vector<char>(data, data + length)});
  }
  std::vector<std::string> formats;
  std::vector<Delivery> deliveries;
};

vexo::nyx::AudioCodecInst Format(int rate, int channels) {
  vexo::nyx::AudioCodecInst format;
  EXPECT_TRUE(ChoosePcmFormat(rate, channels, &format));
  return format;
}

// Blocks of |bytes| bytes whose bytes count up from |first|.
std::vector<char> Block(unsigned bytes, unsigned first) {
  std::vector<char> block(bytes);
  for (unsigned i = 0; i < bytes; ++i)
    block[i] = static_cast<char>((first + i) & 0x7f);
  return block;
}

TEST(PcmFormatTest, ChoosesTheL16RecordOfTheRate) {
  struct Case {
    int rate, channels, pltype, pacsize, chosenChannels;
  } cases[] = {
      {16000, 1, 108, 320, 1}, {16000, 2, 112, 320, 2},
      {44100, 1, 130, 882, 1}, {44100, 2, 135, 882, 2},
      {48000, 1, 131, 960, 1}, {48000, 2, 136, 960, 2},
      {48000, 6, 131, 960, 1},  // anything but 2 is mono
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + "/" + std::to_string(c.channels));
    vexo::nyx::AudioCodecInst format;
    ASSERT_TRUE(ChoosePcmFormat(c.rate, c.channels, &format));
    EXPECT_EQ(c.pltype, format.pltype);
    EXPECT_EQ(c.pacsize, format.pacsize);
    EXPECT_EQ(c.chosenChannels, format.channels);
    EXPECT_EQ(c.rate, format.plfreq);
    EXPECT_EQ(std::string("L16"), format.plname);
  }
  vexo::nyx::AudioCodecInst format;
  EXPECT_FALSE(ChoosePcmFormat(22050, 1, &format));
  EXPECT_FALSE(ChoosePcmFormat(8000, 1, &format));
}

TEST(PcmAdapterTest, CutsBlocksIntoFramesOneFrameBehind) {
  RecordingRender render;
  DataCb2Listener adapter(&render, true, Format(44100, 1));
  ASSERT_EQ(2048u, adapter.frameSize());
  std::vector<char> all;
  int64_t t = 1000000000;
  for (int i = 0; i < 3; ++i) {
    const std::vector<char> block = Block(882, 882 * i);
    all.insert(all.end(), block.begin(), block.end());
    adapter.onAudioData("", t, block.data(), 882);
  }
  EXPECT_EQ(std::vector<std::string>{"44100/1"}, render.formats);
  // 2646 bytes stored after the third block: one frame out, 598 stay.
  ASSERT_EQ(1u, render.deliveries.size());
  EXPECT_EQ(std::vector<char>(all.begin(), all.begin() + 2048),
            render.deliveries[0].bytes);

  // A block larger than the free space (4096 - 598) is dropped whole.
  const std::vector<char> big = Block(3600, 0);
  adapter.onAudioData("", t, big.data(), 3600);
  EXPECT_EQ(1u, render.deliveries.size());
  // The stream goes on where it was: the next frame follows the first.
  for (int i = 3; i < 6; ++i) {
    const std::vector<char> block = Block(882, 882 * i);
    all.insert(all.end(), block.begin(), block.end());
    adapter.onAudioData("", t, block.data(), 882);
  }
  ASSERT_EQ(2u, render.deliveries.size());
  EXPECT_EQ(std::vector<char>(all.begin() + 2048, all.begin() + 4096),
            render.deliveries[1].bytes);
  EXPECT_EQ(std::vector<std::string>{"44100/1"}, render.formats);
}

TEST(PcmAdapterTest, PassesBlocksThroughWhenNotBuffered) {
  RecordingRender render;
  DataCb2Listener adapter(&render, false, Format(16000, 2));
  const std::vector<char> block = Block(1280, 0);
  adapter.onAudioData("", 42, block.data(), 1280);
  adapter.onAudioData("", 43, block.data(), 10);
  EXPECT_EQ(std::vector<std::string>{"16000/2"}, render.formats);
  ASSERT_EQ(2u, render.deliveries.size());
  EXPECT_EQ(42, render.deliveries[0].stamp);
  EXPECT_EQ(block, render.deliveries[0].bytes);
  EXPECT_EQ(10u, render.deliveries[1].bytes.size());

  DataCb2Listener silent(nullptr, true, Format(16000, 1));
  silent.onAudioData("", 1, block.data(), 640);  // no sink: nothing happens
}

// Time stamps follow the delivered samples exactly; a jump of more than
// 200 ms takes the incoming stamp, smaller ones are absorbed.
TEST(PcmAdapterTest, StampsComeFromTheSampleCount) {
  for (int rate : {16000, 44100, 48000}) {
    SCOPED_TRACE(rate);
    RecordingRender render;
    DataCb2Listener adapter(&render, true, Format(rate, 1));
    const unsigned block = static_cast<unsigned>(rate / 100) * 2;  // 10 ms
    const std::vector<char> bytes = Block(block, 0);
    // The first frame resets to the incoming stamps, which start here.
    const int64_t start = 100000000000000000;  // years past any uptime
    const int blocks = 100 * 60 * 10;  // ten minutes
    for (int i = 0; i < blocks; ++i) {
      const int64_t incoming = start + static_cast<int64_t>(i) * 10000000;
      adapter.onAudioData("", incoming, bytes.data(), block);
    }
    ASSERT_GT(render.deliveries.size(), 1000u);
    const int64_t first = render.deliveries[0].stamp;
    for (size_t k = 0; k < render.deliveries.size(); ++k) {
      const uint64_t samples = 1024ull * k;
      const int64_t expected =
          first + static_cast<int64_t>(samples * 1000000000ull /
                                       static_cast<uint64_t>(rate));
      ASSERT_EQ(expected, render.deliveries[k].stamp) << k;
    }
    // At most one frame's worth of blocks behind the incoming clock.
    EXPECT_NEAR(static_cast<double>(start + (blocks - 1) * 10000000ll),
                static_cast<double>(render.deliveries.back().stamp),
                2.0 * 1024 * 1e9 / rate + 2e7);
  }

  RecordingRender render;
  DataCb2Listener adapter(&render, true, Format(16000, 1));
  const std::vector<char> bytes = Block(2048, 0);  // one frame a block
  int64_t t = 200000000000000000;
  adapter.onAudioData("", t, bytes.data(), 2048);
  adapter.onAudioData("", t, bytes.data(), 2048);
  ASSERT_EQ(1u, render.deliveries.size());
  EXPECT_EQ(t, render.deliveries[0].stamp);  // far from the start: reset
  t += 200000000;  // 200 ms from the running stamp: absorbed
  adapter.onAudioData("", t, bytes.data(), 2048);
  EXPECT_EQ(render.deliveries[0].stamp + 64000000, render.deliveries[1].stamp);
  t = render.deliveries[1].stamp + 200000001;  // just beyond
  adapter.onAudioData("", t, bytes.data(), 2048);
  EXPECT_EQ(t, render.deliveries[2].stamp);
  t -= 300000000;  // backwards as well
  adapter.onAudioData("", t, bytes.data(), 2048);
  EXPECT_EQ(t, render.deliveries[3].stamp);
}

}  // namespace
}  // namespace rtcimp
