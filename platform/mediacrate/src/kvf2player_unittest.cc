/*
 * Runs the player, the splitter and the kvf2mp4 tool on recordings made on the spot and inspects
 * the files they leave. A pump feeds an encoded clip and a tone to a writer; a transfer either
 * follows that writer while it works or reads its finished file. Realtime players must be created
 * while the writer exists, and the results are probed after the transfer has ended, when the
 * output is closed. Polling is bounded, so a transfer that hangs fails a test instead of blocking
 * the run.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "mediacrate/kvf.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/kvf_test_media.h"
#include "testing/media_pump.h"

namespace {

using mediacrate_testing::EncodedFrame;
using mediacrate_testing::FileSize;
using mediacrate_testing::MediaPump;
using mediacrate_testing::TempDir;

constexpr int kWidth = 320;
constexpr int kHeight = 180;

// Encoded at the first call and shared by the tests after that. It holds 60 frames at 30 per
// second, so 2 s, with key frames at 0 and 30. An empty clip means that the encoder is not
// available, which SetUp reports.
const std::vector<EncodedFrame>& Clip() {
  static const std::vector<EncodedFrame> clip =
      mediacrate_testing::EncodeH264Clip(kWidth, kHeight, 60, 30);
  return clip;
}

// Waits (bounded) for the transfer's thread to have written more than
// |bytes| into |path|.
bool GrowsPast(const std::string& path, long bytes) {
  // 1000 rounds of 10 ms: gives up after about 10 s.
  for (int i = 0; i < 1000; ++i) {
    if (FileSize(path) > bytes)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Waits about 10 s at most for the transfer to end without being stopped. A transfer that was not
// started also counts as ended, so callers check the state afterwards.
bool EndsBy(IKvfTransfer* transfer) {
  for (int i = 0; i < 1000; ++i) {
    if (transfer->state() != IKvfTransfer::kRunning)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Shares the steps of making a recording and checking an MP4. Each test gets a folder of its own
// in dir_, so the file names cannot clash between tests.
class Kvf2PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Clip().empty()) << "libx264 through libavcodec";
    ASSERT_TRUE(Clip()[0].key);
  }
  // Metadata and streams as an exporter item writes them; without
  // |mergeview| the camera's own stream is copied.
  static void Declare(IKvfWriter* writer, bool mergeview) {
    ASSERT_EQ(writer->addMetaData("recordid", "e-1"), 0);
    if (mergeview) {
      ASSERT_EQ(writer->addCommand("mergeview", IKvfFile::mergeview2string(
                                                    kWidth, kHeight)),
                0);
    }
    ASSERT_EQ(writer->addStream("user-a", 0, ""), 0);
    ASSERT_EQ(writer->addStream("cam-a", 0, ""), 0);
  }
  // Reports a failure but returns null, since the ASSERT macros work only in functions returning
  // void. Callers assert on the pointer to end the test.
  static IKvfWriter* OpenRecording(const std::string& kvf,
                                   bool realtime,
                                   bool mergeview = true) {
    IKvfWriter* writer = IKvfWriter::create(kvf, realtime);
    if (writer)
      Declare(writer, mergeview);
    else
      ADD_FAILURE() << "no writer of " << kvf;
    return writer;
  }
  // A transfer of the recording being written into |mp4|, started.
  static IKvf2Player* Follow(const std::string& kvf, const std::string& mp4) {
    IKvf2Player* player = IKvf2Player::create(kvf, true);
    if (!player || player->setDestFile(mp4) != 0 ||
        player->start(nullptr, 100) != 0)
      ADD_FAILURE() << "no transfer of " << kvf;
    return player;
  }
  // A finished recording of |ms| of the clip and its sound.
  static void WriteFinished(const std::string& kvf, int64_t ms) {
    MediaPump pump(Clip(), kWidth, kHeight);
    IKvfWriter* writer = OpenRecording(kvf, false);
    ASSERT_NE(writer, nullptr);
    pump.Start(writer);
    pump.Run(ms);
    pump.Stop();
    // Destroying the writer finishes the recording; readers open it only after this.
    IKvfWriter::destroy(writer);
  }
  static void ExpectPlayable(const std::string& mp4, double seconds) {
    NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffprobe"), "ffprobe");
    // One video stream and one sound stream, in that order.
    EXPECT_EQ(mediacrate_testing::ProbeCodecs(mp4), "h264\naac\n");
    // Has to be changed along with kWidth and kHeight.
    EXPECT_EQ(mediacrate_testing::ProbeSize(mp4), "320x180");
    EXPECT_NEAR(mediacrate_testing::ProbeDuration(mp4), seconds, 0.3);
    // A wrong sample rate would show here: sound played at twice its rate would give 2000 Hz
    // instead of 1000.
    EXPECT_NEAR(mediacrate_testing::ProbeTonePitch(mp4), 1000, 20);
    EXPECT_EQ(mediacrate_testing::DecodeErrors(mp4), "");
  }
  TempDir dir_;
};

// Media threads write while this thread adds commands; the MP4 grows as the
// recording does, and is whole once the transfer stops.
TEST_F(Kvf2PlayerTest, FollowsARecordingBeingWritten) {
  MediaPump pump(Clip(), kWidth, kHeight);
  const std::string kvf = dir_.file("a.kvf");
  const std::string mp4 = dir_.file("a.mp4");
  IKvfWriter* writer = OpenRecording(kvf, true);
  ASSERT_NE(writer, nullptr);
  IKvf2Player* player = IKvf2Player::create(kvf, true);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->setDestFile(mp4), 0);
  EXPECT_EQ(player->start(IKvfTransfer::ProgressCallback(), 100), 0);
  EXPECT_EQ(player->state(), IKvfTransfer::kRunning);
  // The state is no longer kIdle, so both a second start and a new destination are refused.
  EXPECT_NE(player->start(nullptr, 100), 0);  // once only
  EXPECT_NE(player->setDestFile(dir_.file("b.mp4")), 0);

  pump.Start(writer);
  pump.Run(1500);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(writer->addCommand("video-add", IKvfFile::videoadd2string(
                                                  "cam-a", 0, 0, 0, 1, 1)),
              0);
    pump.Run(100);
  }
  // Nothing is in the file until the output has a key frame and sound, so wait for its first bytes
  // before taking the size to compare with.
  ASSERT_TRUE(GrowsPast(mp4, 0));
  const long early = FileSize(mp4);
  pump.Run(2000);
  // The output is flushed every 500 ms, so 2 s more of media must enlarge the file while the
  // transfer still runs, not just when it closes.
  EXPECT_TRUE(GrowsPast(mp4, early + 20000)) << early;
  pump.Stop();

  // The transfer goes before its recording.
  EXPECT_EQ(player->stop(), 0);
  EXPECT_EQ(player->state(), IKvfTransfer::kDone);
  IKvfTransfer::destroy(player);
  IKvfWriter::destroy(writer);
  // 1500 ms, five times 100 ms and 2000 ms were pumped: 4 s.
  ExpectPlayable(mp4, 4.0);
}

// The output starts at the first key frame once sound is there: frames
// before it, which nothing could decode, are left out of a copied camera.
TEST_F(Kvf2PlayerTest, StartsAtAKeyFrameWithSound) {
  // Frames 20..59 of the clip: ten that need what came before, then the
  // key frame 30 and its group.
  std::vector<EncodedFrame> late(Clip().begin() + 20, Clip().end());
  ASSERT_FALSE(late[0].key);
  MediaPump pump(late, kWidth, kHeight);
  // No mergeview: a composed picture would be encoded anew, and its frames could not be counted
  // against those written.
  IKvfWriter* writer = OpenRecording(dir_.file("late.kvf"), true, false);
  ASSERT_NE(writer, nullptr);
  IKvf2Player* player = Follow(dir_.file("late.kvf"), dir_.file("late.mp4"));
  ASSERT_NE(player, nullptr);
  pump.Start(writer);
  pump.Run(1280);  // 39 frames: the clip once, no wrap
  pump.Stop();
  // Read after the pump has stopped, so the count no longer changes.
  const int64_t written = pump.videoFrames();
  player->stop();
  IKvfTransfer::destroy(player);
  IKvfWriter::destroy(writer);

  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffprobe"), "ffprobe");
  int status = 0;
  const std::string frames = mediacrate_testing::RunCommand(
      "ffprobe -v error -select_streams v:0 -count_packets -show_entries "
      "stream=nb_read_packets -of default=nw=1:nk=1 '" +
          dir_.file("late.mp4") + "'",
      &status, false);
  // The ten frames ahead of the key frame are missing and the rest are copied one to one: 39
  // written give 29 packets.
  EXPECT_EQ(atoi(frames.c_str()), written - 10);
  EXPECT_EQ(mediacrate_testing::DecodeErrors(dir_.file("late.mp4")), "");
}

// A recording destroyed under its transfer ends the transfer, whose output
// is still whole.
TEST_F(Kvf2PlayerTest, TheRecordingEndingFirstEndsTheTransfer) {
  MediaPump pump(Clip(), kWidth, kHeight);
  const std::string mp4 = dir_.file("a.mp4");
  IKvfWriter* writer = OpenRecording(dir_.file("a.kvf"), true);
  ASSERT_NE(writer, nullptr);
  IKvf2Player* player = Follow(dir_.file("a.kvf"), mp4);
  ASSERT_NE(player, nullptr);
  pump.Start(writer);
  pump.Run(2000);
  pump.Stop();
  IKvfWriter::destroy(writer);
  // No stop is called: the queue ends with its writer, and the player closes the output by itself.
  EXPECT_TRUE(EndsBy(player));
  EXPECT_EQ(player->state(), IKvfTransfer::kDone);
  IKvfTransfer::destroy(player);
  ExpectPlayable(mp4, 2.0);
}

TEST_F(Kvf2PlayerTest, ConvertsAFinishedRecording) {
  const std::string kvf = dir_.file("done.kvf");
  WriteFinished(kvf, 3000);
  IKvf2Player* player = IKvf2Player::create(kvf, false);
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(player->setDestFile(dir_.file("done.mp4")), 0);
  std::vector<int> progress;
  // Interval 0 reports after each record. The callback fills the vector on the transfer's thread,
  // so the vector is read only after stop has joined that thread.
  ASSERT_EQ(player->start([&](int p) { progress.push_back(p); }, 0), 0);
  ASSERT_TRUE(EndsBy(player));
  EXPECT_EQ(player->state(), IKvfTransfer::kDone);
  player->stop();
  IKvfTransfer::destroy(player);
  ASSERT_FALSE(progress.empty());
  // The closing report is forced, and by then the reader stands at the end of the file.
  EXPECT_EQ(progress.back(), 100);
  for (size_t i = 1; i < progress.size(); ++i)
    EXPECT_LE(progress[i - 1], progress[i]);
  ExpectPlayable(dir_.file("done.mp4"), 3.0);
}

TEST_F(Kvf2PlayerTest, Kvf2mp4ConvertsARecording) {
  const std::string kvf = dir_.file("tool.kvf");
  WriteFinished(kvf, 2000);
  int status = 0;
  mediacrate_testing::RunCommand(
      std::string(NYX_KVF2MP4) + " '" + kvf + "' '" + dir_.file("tool.mp4") + "'",
      &status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ExpectPlayable(dir_.file("tool.mp4"), 2.0);
  // Exit code 2 stands for a wrong number of arguments, 1 for a conversion that failed: a missing
  // input, an output that is the input, and an output folder that does not exist.
  struct Case {
    std::string args;
    int want;
  } cases[] = {
      {"", 2},
      {"'" + kvf + "'", 2},
      {"'" + dir_.file("none.kvf") + "' '" + dir_.file("x.mp4") + "'", 1},
      {"'" + kvf + "' '" + kvf + "'", 1},
      {"'" + kvf + "' '" + dir_.file("no/such/folder.mp4") + "'", 1},
  };
  for (const Case& c : cases) {
    mediacrate_testing::RunCommand(std::string(NYX_KVF2MP4) + " " + c.args,
                                   &status);
    EXPECT_EQ(WEXITSTATUS(status), c.want) << c.args;
  }
}

TEST_F(Kvf2PlayerTest, RefusedUses) {
  // No writer has this name, so there is nothing to follow; the next line asks for a file that
  // does not exist.
  EXPECT_EQ(IKvf2Player::create(dir_.file("nobody.kvf"), true), nullptr);
  EXPECT_EQ(IKvf2Player::create(dir_.file("nofile.kvf"), false), nullptr);
  const std::string kvf = dir_.file("r.kvf");
  IKvfWriter* writer = IKvfWriter::create(kvf, true);
  ASSERT_NE(writer, nullptr);
  IKvf2Player* player = IKvf2Player::create(kvf, true);
  ASSERT_NE(player, nullptr);
  // Refused before the run begins, so the state stays kIdle and a destination can still be set
  // below.
  EXPECT_NE(player->start(nullptr, 100), 0);  // no destination
  EXPECT_NE(player->setDestFile(""), 0);
  // Never over the recording itself, however it is spelt.
  EXPECT_NE(player->setDestFile(kvf), 0);
  EXPECT_NE(player->setDestFile(dir_.path() + "/./r.kvf"), 0);
  EXPECT_NE(player->setDestUrl("not a url"), 0);
  EXPECT_EQ(player->stop(), 0);  // not started: nothing to stop
  // A transfer that got no media writes nothing and says so.
  ASSERT_EQ(player->setDestFile(dir_.file("r.mp4")), 0);
  ASSERT_EQ(player->start(nullptr, 100), 0);
  player->stop();
  // The writer stays open but gave no media, so the output was not opened and closing it reports
  // false.
  EXPECT_EQ(player->state(), IKvfTransfer::kFailed);
  IKvfTransfer::destroy(player);
  IKvfWriter::destroy(writer);
  IKvfTransfer::destroy(nullptr);
}

// Writes three pictures and three pieces of sound, then compares file sizes: the splitter adds
// nothing between payloads, so each file is exactly the sum of its parts.
TEST_F(Kvf2PlayerTest, SplitsARecordingIntoItsStreams) {
  const std::string kvf = dir_.file("s.kvf");
  IKvfWriter* writer = OpenRecording(kvf, false);
  ASSERT_NE(writer, nullptr);
  const std::string pcm = mediacrate_testing::Tone(1000, 20);
  for (int i = 0; i < 3; ++i) {
    const EncodedFrame& f = Clip()[size_t(i)];
    ASSERT_EQ(writer->writeMedia("cam-a", 2,
                                 reinterpret_cast<const uint8_t*>(f.data.data()),
                                 uint32_t(f.data.size()), ""),
              0);
    ASSERT_EQ(writer->writeMedia("user-a", 1,
                                 reinterpret_cast<const uint8_t*>(pcm.data()),
                                 uint32_t(pcm.size()), ""),
              0);
  }
  IKvfWriter::destroy(writer);
  IKvfSpliter* spliter = IKvfSpliter::create(kvf);
  ASSERT_NE(spliter, nullptr);
  EXPECT_NE(spliter->start(nullptr, 100), 0);  // no folder yet
  ASSERT_EQ(spliter->setDestFolder(dir_.path()), 0);
  ASSERT_EQ(spliter->start(nullptr, 100), 0);
  ASSERT_TRUE(EndsBy(spliter));
  EXPECT_EQ(spliter->state(), IKvfTransfer::kDone);
  // The files were closed before the state became kDone, so their sizes are final by now.
  IKvfTransfer::destroy(spliter);
  EXPECT_EQ(FileSize(dir_.file("user-a.pcm")), long(3 * pcm.size()));
  EXPECT_EQ(FileSize(dir_.file("cam-a.h264")),
            long(Clip()[0].data.size() + Clip()[1].data.size() +
                 Clip()[2].data.size()));
  EXPECT_GT(FileSize(dir_.file("commands.txt")), 0);
}

}  // namespace
