#include "webrtc/voice/statistics.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/voice/include/voe_errors.h"

namespace webrtc {
namespace voe {
namespace {

TEST(VoEErrorsTest, CodesKeepTheirNumbersAndNames) {
  struct Case {
    int code;
    int number;
    const char* name;
  };
  const Case cases[] = {
      {VE_CHANNEL_NOT_FOUND, 8002, "VE_CHANNEL_NOT_FOUND"},
      {VE_FEATURE_NOT_ENABLED, 8003, "VE_FEATURE_NOT_ENABLED"},
      {VE_CODEC_INDEX_OUT_OF_RANGE, 8004, "VE_CODEC_INDEX_OUT_OF_RANGE"},
      {VE_INVALID_ARGUMENT, 8005, "VE_INVALID_ARGUMENT"},
      {VE_INVALID_PAYLOAD_FREQUENCY, 8008, "VE_INVALID_PAYLOAD_FREQUENCY"},
      {VE_INVALID_PAYLOAD_TYPE, 8009, "VE_INVALID_PAYLOAD_TYPE"},
      {VE_CHANNEL_CREATION_FAILED, 8013, "VE_CHANNEL_CREATION_FAILED"},
      {VE_NOT_INITIALIZED, 8026, "VE_NOT_INITIALIZED"},
      {VE_SENDING_NOT_ACTIVE, 8027, "VE_SENDING_NOT_ACTIVE"},
      {VE_STEREO_PLAYOUT_NOT_SUPPORTED, 8040, "VE_STEREO_PLAYOUT_NOT_SUPPORTED"},
      {VE_SET_SEND_CODEC_FAILED, 8084, "VE_SET_SEND_CODEC_FAILED"},
      {VE_INVALID_OPERATION, 8088, "VE_INVALID_OPERATION"},
      {VE_AUDIO_DEVICE_SETTING_FAILED, 8090, "VE_AUDIO_DEVICE_SETTING_FAILED"},
      {VE_AUDIO_PROCESSING_ERROR, 8097, "VE_AUDIO_PROCESSING_ERROR"},
      {VE_RUNTIME_PLAY_WARNING, 8098, "VE_RUNTIME_PLAY_WARNING"},
      {VE_RUNTIME_REC_WARNING, 8099, "VE_RUNTIME_REC_WARNING"},
      {VE_NO_PLAYING_CHANNEL, 8100, "VE_NO_PLAYING_CHANNEL"},
      {VE_GET_SEND_CODEC_FAILED, 8110, "VE_GET_SEND_CODEC_FAILED"},
      {VE_GET_RECEIVE_CODEC_FAILED, 8111, "VE_GET_RECEIVE_CODEC_FAILED"},
      {VE_ALREADY_INITIALIZED, 8112, "VE_ALREADY_INITIALIZED"},
      {VE_VOLUME_SETTING_FAILED, 9002, "VE_VOLUME_SETTING_FAILED"},
      {VE_MICROPHONE_INIT_FAILED, 9004, "VE_MICROPHONE_INIT_FAILED"},
      {VE_SPEAKER_INIT_FAILED, 9005, "VE_SPEAKER_INIT_FAILED"},
      {VE_VOLUME_QUERY_FAILED, 9006, "VE_VOLUME_QUERY_FAILED"},
      {VE_DEVICE_NAME_QUERY_FAILED, 9013, "VE_DEVICE_NAME_QUERY_FAILED"},
      {VE_AUDIO_LAYER_ERROR, 10009, "VE_AUDIO_LAYER_ERROR"},
      {VE_RUNTIME_PLAY_ERROR, 10019, "VE_RUNTIME_PLAY_ERROR"},
      {VE_RUNTIME_REC_ERROR, 10020, "VE_RUNTIME_REC_ERROR"},
      {VE_BAD_SAMPLE_RATE, 10021, "VE_BAD_SAMPLE_RATE"},
      {VE_MODULE_CREATION_FAILED, 10024, "VE_MODULE_CREATION_FAILED"},
      {VE_AUDIO_DEVICE_ERROR, 10028, "VE_AUDIO_DEVICE_ERROR"},
      {VE_STOP_RECORDING_FAILED, 10030, "VE_STOP_RECORDING_FAILED"},
      {VE_STOP_PLAYOUT_FAILED, 10031, "VE_STOP_PLAYOUT_FAILED"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.number, c.code) << c.name;
    EXPECT_EQ(std::string(c.name), VoEErrorName(c.number));
  }
  EXPECT_EQ(std::string("unknown"), VoEErrorName(8001));
}

TEST(StatisticsTest, StartsCleanAndKeepsOnlyTheLastError) {
  Statistics stats(7);
  EXPECT_EQ(0, stats.LastError());
  EXPECT_FALSE(stats.Initialized());
  EXPECT_EQ(0, stats.SetLastError(VE_INVALID_ARGUMENT));
  EXPECT_EQ(0, stats.SetLastError(VE_NOT_INITIALIZED, kTraceError));
  EXPECT_EQ(VE_NOT_INITIALIZED, stats.LastError());
  EXPECT_EQ(0, stats.SetLastError(VE_AUDIO_DEVICE_ERROR, kTraceError, "failed"));
  EXPECT_EQ(VE_AUDIO_DEVICE_ERROR, stats.LastError());
  EXPECT_EQ(0, stats.SetInitialized());
  EXPECT_TRUE(stats.Initialized());
  EXPECT_EQ(0, stats.SetUnInitialized());
  EXPECT_FALSE(stats.Initialized());
}

TEST(StatisticsTest, LastErrorAndFlagAreSharedAcrossThreads) {
  Statistics stats(1);
  std::atomic<bool> done(false);
  std::thread reader([&] {
    // Whatever the reader sees is one of the codes written, never a torn
    // value; the flag is read without the lock.
    while (!done) {
      const int32_t e = stats.LastError();
      EXPECT_TRUE(e == 0 || e == VE_INVALID_ARGUMENT || e == VE_CHANNEL_NOT_FOUND);
      (void)stats.Initialized();
    }
  });
  for (int i = 0; i < 10000; ++i) {
    stats.SetLastError(i % 2 ? VE_INVALID_ARGUMENT : VE_CHANNEL_NOT_FOUND);
    if (i % 100 == 0)
      i % 200 ? stats.SetInitialized() : stats.SetUnInitialized();
  }
  done = true;
  reader.join();
  EXPECT_EQ(VE_INVALID_ARGUMENT, stats.LastError());
}

}  // namespace
}  // namespace voe
}  // namespace webrtc
