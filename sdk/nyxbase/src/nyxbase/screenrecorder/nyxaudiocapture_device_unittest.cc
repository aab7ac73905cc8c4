// The audio capture over the platform's own device module, with the
// program's virtual microphone (a 1 kHz tone at 48 kHz) and speaker set up
// by the environment of this test program.

#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/screenrecorder/nyxaudiocapture.h"
#include "webrtc/base/testing/sanitizer_slowdown.h"

namespace rtcimp {
namespace {

class BlockCollector : public vexo::nyx::INYXAudioCapture::IListener {
 public:
  void onCapturedAudio(uint64_t,
                       int sampleRate,
                       int channels,
                       const int16_t* data,
                       uint32_t length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sampleRate != 16000 || channels != 1)
      ++wrongFormat_;
    lengths_.push_back(length);
    last_.assign(data, data + length / 2);
    cond_.notify_all();
  }

  // Waits, on the device's own pace, for |count| blocks; false past a bound.
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(
        lock, std::chrono::milliseconds(rtc::testing::SlowdownScaled(5000)),
        [&] { return lengths_.size() >= count; });
  }
  std::vector<uint32_t> Lengths() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lengths_;
  }
  std::vector<int16_t> Last() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_;
  }
  int WrongFormat() {
    std::lock_guard<std::mutex> lock(mutex_);
    return wrongFormat_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
  std::vector<uint32_t> lengths_;
  std::vector<int16_t> last_;
  int wrongFormat_ = 0;
};

int SignChanges(const std::vector<int16_t>& samples) {
  int changes = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    if ((samples[i - 1] < 0) != (samples[i] < 0))
      ++changes;
  }
  return changes;
}

TEST(AudioCaptureDeviceTest, RecordsTheMicrophoneAs16kMonoBlocksAndMixesTheSpeakers) {
  ASSERT_NE(nullptr, getenv("NYX_VIRTUAL_AV"));
  vexo::nyx::INYXAudioCapture* capture = vexo::nyx::INYXAudioCapture::create();
  ASSERT_NE(nullptr, capture);
  BlockCollector collector;
  capture->setListener(&collector);
  ASSERT_EQ(0, capture->start(16000, 1, 16));
  ASSERT_TRUE(collector.WaitFor(20));
  for (uint32_t length : collector.Lengths())
    ASSERT_EQ(320u, length);
  EXPECT_EQ(0, collector.WrongFormat());
  // A 1 kHz tone crosses zero twice a millisecond: about 20 times a block
  // (the tone sounds in syllables, so a block may fall into a pause).
  std::vector<int16_t> last = collector.Last();
  const int changes = SignChanges(last);
  EXPECT_TRUE(changes == 0 || (changes >= 18 && changes <= 22)) << changes;

  // The virtual speaker has a loopback source: the mix switches on once,
  // and a second ask without a change answers 1001.
  EXPECT_EQ(0, capture->mixVoice(true, true));
  EXPECT_EQ(1001, capture->mixVoice(true, false));
  const size_t before = collector.Lengths().size();
  ASSERT_TRUE(collector.WaitFor(before + 10));
  EXPECT_EQ(0, capture->stop());
  EXPECT_FALSE(capture->isStarted());
  EXPECT_EQ(1002, capture->stop());
  vexo::nyx::INYXAudioCapture::destroy(capture);
}

}  // namespace
}  // namespace rtcimp
