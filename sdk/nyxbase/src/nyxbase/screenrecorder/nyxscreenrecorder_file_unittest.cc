// The recorder writing through recbox's MP4 file, read back with ffprobe.

#include <dirent.h>
#include <math.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "comm/testing/temp_dir.h"
#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "recbox/testing/ffprobe.h"
#include "recbox/testing/h264_builder.h"
#include "src/nyxbase/screenrecorder/nyxscreenrecorderimp.h"
#include "src/nyxbase/screenrecorder/testing/fake_recorder_parts.h"

namespace rtcimp {
namespace {

std::set<std::string> FilesIn(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.')
        names.insert(e->d_name);
    }
    closedir(d);
  }
  return names;
}

long SizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// One recording: a second of a 1 kHz tone at 16 kHz and ten frames.
void Record(NYXScreenRecorderImp* recorder, testing::FakeRecorderParts* fake) {
  ASSERT_EQ(0, recorder->startScreenRecord());
  std::vector<int16_t> block(160);
  const std::vector<uint8_t> key = recbox_testing::KeyFrame(320, 240);
  const std::vector<uint8_t> delta = recbox_testing::PFrame();
  for (int i = 0; i < 100; ++i) {
    for (int n = 0; n < 160; ++n)
      block[n] = static_cast<int16_t>(8000 * sin(2 * M_PI * 1000 * (i * 160 + n) / 16000.0));
    fake->audio->listener.load()->onCapturedAudio(0, 16000, 1, block.data(), 320);
    if (i % 10 == 0) {
      const std::vector<uint8_t>& unit = i == 0 ? key : delta;
      fake->encoder->listener.load()->onEncodedFrame(
          vexo::nyx::codec_h264, 0, 320, 240, i == 0, unit.data(),
          static_cast<int32_t>(unit.size()));
    }
  }
  ASSERT_EQ(0, recorder->stopScreenRecord());
}

TEST(ScreenRecorderFileTest, WritesAnMp4AndNeverOverwritesTheLastOne) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffprobe"), "ffprobe");
  vexo::testing::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  testing::FakeRecorderParts fake;
  NYXScreenRecorderParts parts = fake.Parts();
  parts.createFile = nullptr;  // recbox's own MP4 file
  parts.destroyFile = nullptr;
  std::unique_ptr<NYXScreenRecorderImp> recorder(new NYXScreenRecorderImp(parts));
  const std::string name = dir.file("screen.mp4");
  ASSERT_EQ(0, recorder->setRecorderFile(name.c_str()));

  Record(recorder.get(), &fake);
  ASSERT_EQ(std::set<std::string>{"screen.mp4"}, FilesIn(dir.path()));
  const long firstSize = SizeOf(name);
  auto streams = recbox_testing::ProbeStreams(name);
  EXPECT_EQ("h264", streams["video"]["codec_name"]);
  EXPECT_EQ("320", streams["video"]["width"]);
  EXPECT_EQ("aac", streams["audio"]["codec_name"]);
  EXPECT_EQ("16000", streams["audio"]["sample_rate"]);
  EXPECT_EQ("1", streams["audio"]["channels"]);

  // The same name again: a second file beside the first, which stays whole.
  Record(recorder.get(), &fake);
  const std::set<std::string> files = FilesIn(dir.path());
  EXPECT_EQ(2u, files.size());
  EXPECT_EQ(firstSize, SizeOf(name));
  for (const std::string& file : files)
    EXPECT_EQ("h264", recbox_testing::ProbeStreams(dir.file(file))["video"]["codec_name"]) << file;
}

// A ".mp3" name with no screen: the sound alone, under that name.
TEST(ScreenRecorderFileTest, WritesTheSoundAloneUnderAnMp3Name) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffprobe"), "ffprobe");
  vexo::testing::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  testing::FakeRecorderParts fake;
  NYXScreenRecorderParts parts = fake.Parts();
  parts.createFile = nullptr;
  parts.destroyFile = nullptr;
  std::unique_ptr<NYXScreenRecorderImp> recorder(new NYXScreenRecorderImp(parts));
  const std::string name = dir.file("sound.mp3");
  ASSERT_EQ(0, recorder->setRecorderFile(name.c_str()));
  ASSERT_EQ(0, recorder->startScreenRecord());
  std::vector<int16_t> block(160);
  for (int i = 0; i < 100; ++i) {
    for (int n = 0; n < 160; ++n)
      block[n] = static_cast<int16_t>(8000 * sin(2 * M_PI * 1000 * (i * 160 + n) / 16000.0));
    fake.audio->listener.load()->onCapturedAudio(0, 16000, 1, block.data(), 320);
  }
  ASSERT_EQ(0, recorder->stopScreenRecord());
  ASSERT_EQ(std::set<std::string>{"sound.mp3"}, FilesIn(dir.path()));
  auto streams = recbox_testing::ProbeStreams(name);
  EXPECT_EQ("aac", streams["audio"]["codec_name"]);
  EXPECT_EQ(0u, streams.count("video"));
}

// A ".mp3" name with a screen chosen: the pictures go to no file, and the
// sound is recorded for the whole time.
TEST(ScreenRecorderFileTest, AnMp3RecordingOfAScreenKeepsTheWholeSound) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffprobe"), "ffprobe");
  vexo::testing::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  testing::FakeRecorderParts fake;
  NYXScreenRecorderParts parts = fake.Parts();
  parts.createFile = nullptr;
  parts.destroyFile = nullptr;
  std::unique_ptr<NYXScreenRecorderImp> recorder(new NYXScreenRecorderImp(parts));
  vexo::nyx::ScreenWindow screen;
  screen.id = "1";
  ASSERT_EQ(0, recorder->setRecordedScreen(screen));
  const std::string name = dir.file("screen.mp3");
  ASSERT_EQ(0, recorder->setRecorderFile(name.c_str()));

  Record(recorder.get(), &fake);  // one second of sound and ten pictures
  ASSERT_EQ(std::set<std::string>{"screen.mp3"}, FilesIn(dir.path()));
  auto streams = recbox_testing::ProbeStreams(name);
  EXPECT_EQ(0u, streams.count("video"));
  EXPECT_EQ("aac", streams["audio"]["codec_name"]);
  // The encoder keeps back the tail that fills no whole frame (some 0.1 s).
  const double seconds = atof(streams["audio"]["duration"].c_str());
  EXPECT_GT(seconds, 0.85) << streams["audio"]["duration"];
  EXPECT_LT(seconds, 1.05) << streams["audio"]["duration"];
}

}  // namespace
}  // namespace rtcimp
