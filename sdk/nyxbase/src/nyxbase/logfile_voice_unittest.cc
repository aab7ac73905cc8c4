// The echo dump that the audio options ask for is written beside the SDK's
// log file, wherever the application put it.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"
#include "src/nyxbase/logfile.h"
#include "src/nyxbase/rtlogmessage.h"
#include "talk/media/webrtc/testing/voice_engine_harness.h"
#include "webrtc/base/logging.h"

namespace rtcbase {
namespace {

TEST(LogFileVoiceTest, EchoDumpGoesToTheSdkLogFolder) {
  char dir[] = "/tmp/nyxlogXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string folder = std::string(dir) + "/logs";
  ASSERT_TRUE(RtLogMessage::setLogFile("info", folder + "/sdk.log"));

  cricket::testing::VoiceEngineHarness h;
  ASSERT_TRUE(h.Init());
  cricket::AudioOptions options;
  options.aec_dump.Set(true);
  ASSERT_TRUE(h.engine->SetAudioOptions(options));
  const std::string dump = folder + "/audio.aecdump";
  EXPECT_EQ(1, h.voe.CountOf("StartDebugRecording(" + dump + ")"));
  struct stat st;
  EXPECT_EQ(0, stat(dump.c_str(), &st));
  options.aec_dump.Set(false);
  ASSERT_TRUE(h.engine->SetAudioOptions(options));

  // The process-wide logging goes back to how the other tests expect it.
  rtc::LogMessage::RemoveLogToStream(LogFile::Instance());
  rtc::LogMessage::LogTimestamps(false);
  rtc::LogMessage::LogThreads(false);
  EXPECT_EQ(0, system(("rm -rf '" + std::string(dir) + "'").c_str()));
}

}  // namespace
}  // namespace rtcbase
