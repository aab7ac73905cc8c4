/*
 * Drives the writer against a fake MP4 library that records the calls, tracks and samples it
 * receives, so tests can check exact bytes, flags and durations without parsing a file. The fake
 * is not passed to the writer, so the tests have it in place before they construct one. Frames go
 * in through the public Incoming calls after Start. Durations are compared in track ticks, 90 to a
 * millisecond for video and one per sample for audio. Only the file names touch the disk, since
 * the writer looks there for names already taken.
 */
#include "recbox/tbmp4fileaac.h"

#include <fstream>

#include "comm/testing/temp_dir.h"
#include "gtest/gtest.h"
#include "recbox/h264sps.h"
#include "recbox/testing/fake_mp4api.h"
#include "recbox/testing/h264_builder.h"
#include "recbox/testing/vp8_builder.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"

namespace {

using recbox_testing::FakeMp4;
using recbox_testing::Join;
using recbox_testing::KeyFrame;
using recbox_testing::Mp4Sample;
using recbox_testing::PFrame;
using recbox_testing::Unit;
using recbox_testing::Vp8Inter;
using recbox_testing::Vp8Key;
using Bytes = std::vector<uint8_t>;

// The writer stores AAC bytes as they come, so the content is arbitrary. The size does matter: the
// duration test tells audio samples from video samples by it.
const Bytes kAac(100, 0x21);

struct NameListener : MediaFileListener {
  void OnFileName(const char* name) override { names.push_back(name); }
  std::vector<std::string> names;
};

class TbMp4FileAACTest : public ::testing::Test {
 protected:
  std::string Name(const std::string& file) { return dir_.file(file); }
  void Touch(const std::string& path) { std::ofstream f(path); }
  // Gives no size and no key flag, so what the tests see of either was read from the frame bytes.
  int32_t Video(TbMp4FileAAC& w, const Bytes& frame, uint32_t stamp) {
    return w.IncomingVideoData(frame.data(), frame.size(), stamp);
  }
  // The stamp can stay 0 because audio time is counted in frames: stamps 100, 101 and 102 still
  // make 192 ms.
  int32_t Audio(TbMp4FileAAC& w, uint32_t stamp = 0) {
    return w.IncomingAudioData(kAac.data(), kAac.size(), stamp);
  }

  vexo::testing::TempDir dir_;
  FakeMp4 fake_;
};

TEST_F(TbMp4FileAACTest, NamesCountUpAndNeverOverwrite) {
  // All cases ask for rec.mp4; the audio-only type changes the extension to mp3. In the third case
  // rec_1.mp4 exists beforehand, so the first file is rec.mp4, and the Resume after it finds
  // number 1 taken and goes on to rec_2.mp4.
  struct Case {
    int32_t type;
    std::vector<const char*> existing;
    std::vector<const char*> names;  // Start, then after each Pause+Resume
  } cases[] = {
      {kMediaTypeAudioVideo, {}, {"rec.mp4", "rec_1.mp4", "rec_2.mp4"}},
      {kMediaTypeVideo, {"rec.mp4"}, {"rec_1.mp4", "rec_2.mp4"}},
      {kMediaTypeAudioVideo, {"rec_1.mp4"}, {"rec.mp4", "rec_2.mp4"}},
      // Audio-only names have no counter unless the name is taken.
      {kMediaTypeAudio, {}, {"rec.mp3", "rec_1.mp3", "rec_2.mp3"}},
      {kMediaTypeAudio, {"rec.mp3"}, {"rec_1.mp3"}},
  };
  for (const Case& c : cases) {
    // Each case has its own directory, or the files touched for one case would shift the numbers
    // of the next.
    vexo::testing::TempDir dir;
    for (const char* e : c.existing)
      Touch(dir.file(e));
    TbMp4FileAAC writer(dir.file("rec.mp4"), vexo::nyx::codec_h264, c.type);
    NameListener listener;
    writer.SetListener(&listener);
    // Constructing a writer opens nothing; the first name is reported by Start.
    EXPECT_TRUE(listener.names.empty());
    std::vector<std::string> expected;
    for (size_t i = 0; i < c.names.size(); ++i) {
      if (i == 0) {
        EXPECT_EQ(0, writer.Start());
      } else {
        EXPECT_EQ(0, writer.Pause());
        // A second Pause succeeds and uses up no number, so the single Resume after the two moves
        // on by just one file.
        EXPECT_EQ(0, writer.Pause());
        EXPECT_EQ(0, writer.Resume());
      }
      expected.push_back(dir.file(c.names[i]));
      EXPECT_EQ(expected.back(), writer.fileName());
      // The fake writes no file; make it exist as a real one would.
      Touch(expected.back());
    }
    EXPECT_EQ(expected, listener.names);
    writer.Stop();
  }
}

TEST_F(TbMp4FileAACTest, StartCreatesWithMovieTimeScaleAndFailsCleanly) {
  TbMp4FileAAC writer(Name("a.mp4"), vexo::nyx::codec_h264, 1);
  EXPECT_EQ(0, writer.Start());
  // Starting a started writer succeeds without creating again, as the call list that follows holds
  // a single Create.
  EXPECT_EQ(0, writer.Start());
  EXPECT_EQ((std::vector<std::string>{"Create " + Name("a.mp4"),
                                      "SetTimeScale 90000"}),
            fake_.calls());
  EXPECT_EQ(0, writer.Stop());
  // Likewise a second Stop returns 0 but closes nothing, so the count stays at one.
  EXPECT_EQ(0, writer.Stop());
  EXPECT_EQ(1, fake_.closes());
  fake_.fail_create = true;
  rtc::LogCapture capture(rtc::LS_VERBOSE);
  EXPECT_EQ(-1, writer.Start());
  EXPECT_TRUE(capture.Contains(" Create Mp4 file failed, filename="));
  EXPECT_EQ(-1, Audio(writer));
  EXPECT_TRUE(capture.Contains(" IncomingAudioData, Mp4file not started."));
  // After the failed create there is no file, and both kinds of frame are refused. Callers get a
  // plain -1; the more exact code, -3 here, appears only in the log.
  EXPECT_EQ(-1, Video(writer, KeyFrame(64, 64), 1));
  EXPECT_TRUE(capture.Contains("not started, out -3 len="));
}

TEST_F(TbMp4FileAACTest, AudioTrackComesWithTheFirstFrame) {
  TbMp4FileAAC writer(Name("a.mp4"), vexo::nyx::codec_h264, 1);
  writer.Start();
  EXPECT_EQ(-1, writer.IncomingAudioData(nullptr, 5));
  EXPECT_EQ(-1, writer.IncomingAudioData(kAac.data(), 0));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(0, Audio(writer, 100 + i));
  std::vector<recbox_testing::Mp4Track> tracks = fake_.tracks();
  ASSERT_EQ(1u, tracks.size());
  EXPECT_FALSE(tracks[0].video);
  EXPECT_EQ(16000u, tracks[0].timeScale);
  EXPECT_EQ(1024u, tracks[0].sampleDuration);
  EXPECT_EQ(0x40, tracks[0].audioType);
  EXPECT_EQ((Bytes{0x14, 0x08}), tracks[0].esConfig);
  std::vector<Mp4Sample> samples = fake_.samples();
  ASSERT_EQ(3u, samples.size());
  for (const Mp4Sample& s : samples) {
    // The same fixed length for every frame, whatever its stamp.
    EXPECT_EQ(1024u, s.duration);
    EXPECT_TRUE(s.sync);
    EXPECT_EQ(kAac, s.data);
  }
  // The start value -1 shows that GetDurations really writes a 0 for the track that got no frames;
  // three audio frames give 3 * 64 = 192.
  int32_t a = 0, v = -1;
  writer.GetDurations(&a, &v);
  EXPECT_EQ(192, a);
  EXPECT_EQ(0, v);
  // A failed track leaves frames refused.
  writer.Stop();
  // Needs the restart around it: the first file already has its audio track, and only a new file
  // asks for another and so meets the failure.
  fake_.fail_tracks = true;
  writer.Start();
  rtc::LogCapture capture(rtc::LS_VERBOSE);
  EXPECT_EQ(-1, Audio(writer));
  EXPECT_TRUE(capture.Contains("add audio track failed."));
}

TEST_F(TbMp4FileAACTest, VideoBeforeTheFirstKeyFrameIsDropped) {
  rtc::ScopedFakeClock clock(5000);
  TbMp4FileAAC writer(Name("v.mp4"), vexo::nyx::codec_h264, 1);
  writer.Start();
  rtc::LogCapture capture(rtc::LS_VERBOSE);
  // An inter frame cannot make a track, so it is refused and leaves no sample.
  EXPECT_EQ(-1, Video(writer, PFrame(), 10));
  EXPECT_TRUE(capture.Contains("invalid track id, out -2"));
  EXPECT_EQ(-1, writer.IncomingVideoData(nullptr, 4));
  EXPECT_TRUE(capture.Contains("invalid Input data, out -4 len=4"));
  EXPECT_TRUE(fake_.samples().empty());
  // A key frame without any SPS: 640 x 480.
  EXPECT_EQ(0, Video(writer, Unit(recbox_testing::kTestIdr), 20));
  EXPECT_TRUE(capture.Contains("first KeyFrame, m_spsLen is zero"));
  ASSERT_EQ(1u, fake_.tracks().size());
  EXPECT_EQ(640, fake_.tracks()[0].width);
  EXPECT_EQ(480, fake_.tracks()[0].height);
  EXPECT_EQ(90000u, fake_.tracks()[0].timeScale);
  // No fixed sample length is given to the track, because the length of a video sample follows
  // from its stamp and is passed with the sample.
  EXPECT_EQ(MP4_INVALID_DURATION, fake_.tracks()[0].sampleDuration);
  // Stored as the size minus one, so 3 means the 4-byte length prefixes that the samples carry.
  EXPECT_EQ(3, fake_.tracks()[0].lengthSizeMinusOne);
}

TEST_F(TbMp4FileAACTest, KeyFrameTrackTakesSizeAndProfileFromTheSps) {
  TbMp4FileAAC writer(Name("v.mp4"), vexo::nyx::codec_h264, 1);
  writer.Start();
  Bytes sps = recbox_testing::MakeSps(1280, 720);
  EXPECT_EQ(0, Video(writer, KeyFrame(1280, 720), 100));
  ASSERT_EQ(1u, fake_.tracks().size());
  const auto t = fake_.tracks()[0];
  EXPECT_EQ(1280, t.width);
  EXPECT_EQ(720, t.height);
  // The three bytes after the NAL header of an SPS are profile, compatibility flags and level.
  // They go into the track as they are, while the size has to be parsed out of the bits that
  // follow.
  EXPECT_EQ(sps[1], t.profile);
  EXPECT_EQ(sps[2], t.compat);
  EXPECT_EQ(sps[3], t.level);
  EXPECT_EQ(std::vector<Bytes>{sps}, t.sps);
  EXPECT_EQ(std::vector<Bytes>{recbox_testing::kTestPps}, t.pps);
  std::vector<Mp4Sample> samples = fake_.samples();
  ASSERT_EQ(1u, samples.size());
  EXPECT_TRUE(samples[0].sync);
  // The IDR slice, length-prefixed; the parameter sets live in the track.
  Bytes expected = {0, 0, 0, 5};
  expected.insert(expected.end(), recbox_testing::kTestIdr.begin(),
                  recbox_testing::kTestIdr.end());
  EXPECT_EQ(expected, samples[0].data);
  EXPECT_EQ(0, Video(writer, PFrame(), 140));
  ASSERT_EQ(2u, fake_.samples().size());
  // Only key frames may be marked as sync samples, since players seek to those.
  EXPECT_FALSE(fake_.samples()[1].sync);
}

TEST_F(TbMp4FileAACTest, EveryUnitOfAFrameIsLengthPrefixed) {
  TbMp4FileAAC writer(Name("v.mp4"), vexo::nyx::codec_h264, 1);
  writer.Start();
  const Bytes& idr = recbox_testing::kTestIdr;
  const Bytes& sei = recbox_testing::kTestSei;
  const Bytes& p = recbox_testing::kTestP;
  // Several slices with 3-byte codes after the first.
  Bytes key = Join({Unit(recbox_testing::MakeSps(320, 240)),
                    Unit(recbox_testing::kTestPps), Unit(idr),
                    Unit(idr, false), Unit(idr, false)});
  EXPECT_EQ(0, Video(writer, key, 100));
  // SEI, then two slices; the first code is a 3-byte one.
  Bytes inter = Join({Unit(sei, false), Unit(p, false), Unit(p)});
  EXPECT_EQ(0, Video(writer, inter, 133));
  std::vector<Mp4Sample> samples = fake_.samples();
  ASSERT_EQ(2u, samples.size());
  // Builds the expected sample: a 4-byte big-endian length before each unit. Only the lowest
  // length byte is filled in, so the units must be shorter than 256 bytes.
  auto prefixed = [](std::initializer_list<Bytes> units) {
    Bytes out;
    for (const Bytes& u : units) {
      out.insert(out.end(), {0, 0, 0, static_cast<uint8_t>(u.size())});
      out.insert(out.end(), u.begin(), u.end());
    }
    return out;
  };
  EXPECT_EQ(prefixed({idr, idr, idr}), samples[0].data);
  // The SEI stays in the sample, unlike the SPS and PPS of the key frame, which are left out of
  // the sample above.
  EXPECT_EQ(prefixed({sei, p, p}), samples[1].data);
}

TEST_F(TbMp4FileAACTest, SizeChangeMovesToTheNextFile) {
  TbMp4FileAAC writer(Name("v.mp4"), vexo::nyx::codec_h264, 1);
  NameListener listener;
  writer.SetListener(&listener);
  writer.Start();
  EXPECT_EQ(0, Video(writer, KeyFrame(320, 240), 100));
  EXPECT_EQ(0, Audio(writer));
  // A new SPS of the same size keeps the file and joins the track.
  EXPECT_EQ(0, Video(writer, KeyFrame(320, 240, 31), 133));
  EXPECT_EQ(1u, fake_.created().size());
  ASSERT_EQ(2u, fake_.tracks().size());
  EXPECT_EQ(2u, fake_.tracks()[0].sps.size());
  // The second SPS is added beside the first, but the track header keeps the level of the SPS that
  // made the track.
  EXPECT_EQ(30, fake_.tracks()[0].level);
  // Another size: next file, with the video track at once.
  EXPECT_EQ(0, Video(writer, KeyFrame(640, 480), 166));
  EXPECT_EQ((std::vector<std::string>{Name("v.mp4"), Name("v_1.mp4")}),
            fake_.created());
  EXPECT_EQ(listener.names, fake_.created());
  EXPECT_EQ(1, fake_.closes());
  std::vector<recbox_testing::Mp4Track> tracks = fake_.tracks();
  ASSERT_EQ(3u, tracks.size());
  EXPECT_EQ(640, tracks[2].width);
  EXPECT_EQ(480, tracks[2].height);
  // Parameter sets do not carry over: the new track holds the SPS of its own size and neither of
  // the two from the first file.
  EXPECT_EQ(1u, tracks[2].sps.size());
  std::vector<Mp4Sample> samples = fake_.samples();
  EXPECT_EQ(tracks[2].file, samples.back().file);
  EXPECT_TRUE(samples.back().sync);
  // The clocks start again in the new file: 20 ms for its first sample.
  EXPECT_EQ(20u * 90, samples.back().duration);
  // The totals cover the current file only, so the audio frame written to the first one no longer
  // counts.
  int32_t a = -1, v = -1;
  writer.GetDurations(&a, &v);
  EXPECT_EQ(0, a);
  EXPECT_EQ(20, v);
}

// A VP8 stream gets a VP8 track of its key frame's size; its samples are
// the frames as they came. A key frame of another size or of the other
// codec moves to the next file, whose track takes the new codec; until
// such a key frame, frames of the other codec are refused.
TEST_F(TbMp4FileAACTest, Vp8FramesMakeAVp8TrackAndACodecChangeTheNextFile) {
  // Constructed for H.264 and then fed VP8: the codec given here does not bind the writer, as the
  // first key frame decides.
  TbMp4FileAAC writer(Name("v.mp4"), vexo::nyx::codec_h264, 1);
  NameListener listener;
  writer.SetListener(&listener);
  writer.Start();
  EXPECT_EQ(-1, Video(writer, Vp8Inter(), 90));
  EXPECT_TRUE(fake_.tracks().empty());
  const Bytes key = Vp8Key(352, 288);
  EXPECT_EQ(0, Video(writer, key, 100));
  EXPECT_EQ(0, Video(writer, Vp8Inter(), 133));
  // H.264 inside a VP8 file: refused until its key frame.
  EXPECT_EQ(-1, Video(writer, PFrame(), 150));
  // A refused frame must not open a file; only a key frame may do that.
  EXPECT_EQ(1u, fake_.created().size());
  // From here three key frames cause three moves: the new size opens v_1.mp4, H.264 opens v_2.mp4,
  // and VP8 again opens v_3.mp4, although its size equals that of the earlier VP8 file.
  EXPECT_EQ(0, Video(writer, Vp8Key(176, 144), 166));
  EXPECT_EQ(0, Video(writer, KeyFrame(320, 240), 200));
  EXPECT_EQ(-1, Video(writer, Vp8Inter(), 233));
  EXPECT_EQ(0, Video(writer, Vp8Key(176, 144), 266));
  // Neither codec: the H.264 way refuses it, nothing is written.
  EXPECT_EQ(-1, Video(writer, Bytes{0x0F, 0x00, 0x00, 0x11}, 300));
  writer.Stop();

  EXPECT_EQ((std::vector<std::string>{Name("v.mp4"), Name("v_1.mp4"),
                                      Name("v_2.mp4"), Name("v_3.mp4")}),
            fake_.created());
  EXPECT_EQ(listener.names, fake_.created());
  const std::vector<recbox_testing::Mp4Track> tracks = fake_.tracks();
  ASSERT_EQ(4u, tracks.size());
  const struct {
    bool vp8;
    int width;
    int height;
  } expected[] = {
      {true, 352, 288}, {true, 176, 144}, {false, 320, 240}, {true, 176, 144}};
  for (size_t i = 0; i < tracks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].vp8, tracks[i].vp8);
    EXPECT_TRUE(tracks[i].video);
    EXPECT_EQ(90000u, tracks[i].timeScale);
    EXPECT_EQ(expected[i].width, tracks[i].width);
    EXPECT_EQ(expected[i].height, tracks[i].height);
    // Says that a VP8 track has no SPS; an H.264 track may have one.
    EXPECT_TRUE(tracks[i].sps.empty() || !tracks[i].vp8);
  }
  const std::vector<Mp4Sample> samples = fake_.samples();
  // Of the nine frames sent, four are refused: two VP8 inter frames without a VP8 track, the H.264
  // P frame and the bytes of neither codec.
  ASSERT_EQ(5u, samples.size());
  // Unlike H.264, a VP8 frame is stored byte for byte, with no length prefix.
  EXPECT_EQ(key, samples[0].data);
  EXPECT_TRUE(samples[0].sync);
  EXPECT_EQ(Vp8Inter(), samples[1].data);
  EXPECT_FALSE(samples[1].sync);
  EXPECT_EQ(33u * 90, samples[1].duration);
  for (size_t i = 2; i < samples.size(); ++i) {
    EXPECT_TRUE(samples[i].sync) << i;
    // The first two samples share the first track; after that there is one sample to a file, so
    // sample i belongs to track i - 1.
    EXPECT_EQ(tracks[i - 1].file, samples[i].file) << i;
  }
}

TEST_F(TbMp4FileAACTest, OversizeSpsIsNotAKeyFrame) {
  TbMp4FileAAC writer(Name("v.mp4"), vexo::nyx::codec_h264, 1);
  writer.Start();
  // Exactly as long as the writer's SPS buffer, which is already too long: the whole frame is
  // refused, although its PPS and IDR are in order. The filler contains no zeros, so it cannot
  // form a start code.
  Bytes big(100, 0x55);
  // The low five bits of the header are 7, the NAL type of an SPS.
  big[0] = 0x67;
  EXPECT_EQ(-1, Video(writer, Join({Unit(big), Unit(recbox_testing::kTestPps),
                                    Unit(recbox_testing::kTestIdr)}),
                      10));
  EXPECT_TRUE(fake_.tracks().empty());
}

// Sample durations in ms from the stamps (the table's stamps are fed in
// order; audio frames of 64 ms are written first where asked).
TEST_F(TbMp4FileAACTest, VideoDurationsFollowStampsAndTheAudio) {
  struct Step {
    int audio_before;
    uint32_t stamp;
    uint32_t duration;
  };
  // The audio correction uses the totals from before the new sample. In the audio-ahead case, 9
  // frames make 576 ms against 20 of video, 556 ahead, so 33 becomes 43; with 8 more it is 1088
  // against 63, 1025 ahead, so 33 becomes 53. In the video-ahead case the 600 ms sample is not
  // cut, as both totals stood at 64 before it; the next one sees a lead of 600, and 40 becomes 30.
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"no audio: first sample 20 ms",
       {{0, 1000, 20}, {0, 1033, 33}, {0, 1066, 33}}},
      {"first sample spans the audio before it",
       {{2, 1000, 128}, {0, 1040, 40}}},
      {"stamp going back takes the start offset",
       {{1, 1000, 64}, {0, 1040, 40}, {0, 900, 64}}},
      {"backwards before the start: the start is used, 0 becomes 20",
       {{0, 1000, 20}, {0, 1040, 40}, {0, 500, 20}}},
      {"more than four hours ahead restarts the clock",
       {{0, 1000, 20}, {0, 1033, 33}, {0, 1033 + 14400100, 20},
        {0, 1033 + 14400133, 33}}},
      {"audio ahead by over 500 ms adds 10, over 1000 adds 20",
       {{0, 1000, 20}, {9, 1033, 43}, {8, 1066, 53}}},
      {"video ahead by over 500 ms loses 10, over 1000 loses 20",
       {{1, 1000, 64}, {0, 1600, 600}, {0, 1640, 30}, {0, 2200, 550},
        {0, 2240, 20}}},
      {"no correction before any audio",
       {{0, 1000, 20}, {0, 1600, 600}, {0, 1640, 40}}},
  };
  for (const Case& c : cases) {
    // This fake takes the place of the fixture's for the writer built after it, and starts empty,
    // so samples of one case do not show up in the next.
    FakeMp4 fake;
    TbMp4FileAAC writer(Name("d.mp4"), vexo::nyx::codec_h264, 1);
    writer.Start();
    bool first = true;
    std::vector<uint32_t> got, want;
    for (const Step& s : c.steps) {
      for (int i = 0; i < s.audio_before; ++i)
        Audio(writer);
      // The first frame must be a key frame, or there would be no track and the later stamps would
      // be refused.
      Video(writer, first ? KeyFrame(64, 64) : PFrame(), s.stamp);
      first = false;
      want.push_back(s.duration * 90);
    }
    for (const Mp4Sample& sample : fake.samples()) {
      // Leaves the audio samples out; the small test frames never come to 100 bytes.
      if (sample.data.size() != kAac.size())
        got.push_back(static_cast<uint32_t>(sample.duration));
    }
    EXPECT_EQ(want, got) << c.name;
  }
}

TEST_F(TbMp4FileAACTest, StampZeroTakesTheClock) {
  rtc::ScopedFakeClock clock(50000);
  TbMp4FileAAC writer(Name("c.mp4"), vexo::nyx::codec_h264, 1);
  writer.Start();
  Video(writer, KeyFrame(64, 64), 0);
  // With no stamps given, the 40 ms can come only from the clock, and they show up as the second
  // sample's length, 3600 ticks.
  clock.AdvanceMs(40);
  Video(writer, PFrame(), 0);
  std::vector<Mp4Sample> samples = fake_.samples();
  ASSERT_EQ(2u, samples.size());
  EXPECT_EQ(40u * 90, samples[1].duration);
}

}  // namespace
