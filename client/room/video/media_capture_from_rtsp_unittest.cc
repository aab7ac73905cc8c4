/*
 * Runs an RTSP source against doubles of the SDK's capturers and checks what comes out the far
 * end. A test builds a source on the factory double, opens the flow with setActive(true) or the
 * capturer's start notice, pushes frames in by hand, then reads the double's counters and last
 * seen values. The source keeps only a raw pointer to its factory, so the factory has to outlive
 * it. Sizes, formats and counts are compared, not the frames' contents.
 */
#include "room/video/media_capture_from_rtsp.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "testing/fake_rtsp_client.h"

namespace {

using vexo::nyx::FOURCC_H264;
using vexo::nyx::FOURCC_H265;
using vexo::nyx::FOURCC_I420;

class MediaCaptureFromRtspTest : public testing::Test {
 protected:
  // The returned source is a local of the test body, so it goes before the fixture's factory that
  // it points to.
  std::unique_ptr<MediaCaptureFromRtsp> make(bool raw) {
    return std::make_unique<MediaCaptureFromRtsp>(raw, &capturers);
  }
  FakeRtspCapturers capturers;
  // One MiB of filler, more than the largest picture sent here (641x481, 463043 bytes), so a
  // frame's claimed length stays within real memory.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(1 << 20, 7);
};

TEST_F(MediaCaptureFromRtspTest, TheFlagChoosesARawOrAnH264Capturer) {
  struct Case {
    bool raw;
    int codec;
    vexo::nyx::FourCC fourcc;
  } cases[] = {{true, 4, FOURCC_I420}, {false, 1, FOURCC_H264}};
  for (const Case& c : cases) {
    auto source = make(c.raw);
    ASSERT_NE(capturers.video(), nullptr);
    EXPECT_EQ(source->getVideoCapturer(), capturers.video());
    EXPECT_EQ(capturers.video()->getFourFormat(), c.fourcc) << c.raw;
    EXPECT_EQ(source->getCodec(), c.codec);
    EXPECT_EQ(source->isRaw(), c.raw);
  }
  // Each source destroyed its capturer.
  EXPECT_EQ(capturers.destroyed, 2);
  // Codec 3 has its own format, while a number that is no known codec, such as 9, falls back to
  // I420.
  EXPECT_EQ(MediaCaptureFromRtsp::fourccForCodec(3), FOURCC_H265);
  EXPECT_EQ(MediaCaptureFromRtsp::fourccForCodec(9), FOURCC_I420);
}

TEST_F(MediaCaptureFromRtspTest, NothingFlowsUntilThePublishedCapturerStarts) {
  auto source = make(false);
  FakeVideoCapturerDouble* video = capturers.video();
  // The same well-formed frame is sent three times, so only the active flag can explain why it
  // counts once.
  source->onEncodedVideoFrame(1, 0, 320, 240, 0, bytes.data(), 100);
  EXPECT_EQ(video->encodedFrames, 0);
  EXPECT_TRUE(video->notifyStart());
  EXPECT_TRUE(source->isActive());
  source->onEncodedVideoFrame(1, 0, 320, 240, 0, bytes.data(), 100);
  EXPECT_EQ(video->encodedFrames, 1);
  // The stop notice leaves it flowing; setActive(false) stops it.
  source->onStop();
  EXPECT_TRUE(source->isActive());
  source->setActive(false);
  source->onEncodedVideoFrame(1, 0, 320, 240, 0, bytes.data(), 100);
  EXPECT_EQ(video->encodedFrames, 1);
  // The one entry comes from setActive(false); the start notice opened the flow without switching
  // the microphone.
  EXPECT_EQ(capturers.audioCapturer.enables, (std::vector<bool>{false}));
}

TEST_F(MediaCaptureFromRtspTest, AnH265FrameSwitchesTheCapturerOnce) {
  auto source = make(false);
  source->setActive(true);
  FakeVideoCapturerDouble* video = capturers.video();
  source->onEncodedVideoFrame(3, 0, 320, 240, 0, bytes.data(), 50);
  source->onEncodedVideoFrame(3, 0, 320, 240, 0, bytes.data(), 60);
  // The first H.265 frame changes the format in place, on the same capturer; the second finds
  // codec 3 already set. The last size of 60 shows that it still went on.
  EXPECT_EQ(video->formatChanges, 1);
  EXPECT_EQ(video->getFourFormat(), FOURCC_H265);
  EXPECT_EQ(source->getCodec(), 3);
  EXPECT_EQ(video->encodedFrames, 2);
  EXPECT_EQ(video->lastSize, 60u);
}

TEST_F(MediaCaptureFromRtspTest, RawPicturesGoOnWithTheirWholeI420Size) {
  struct Case {
    int width, height;
    // For 641x481 the luma plane has 308321 bytes and each chroma plane 321 * 241 = 77361,
    // together 463043. Odd sizes catch a chroma half that is rounded down.
    uint32_t size;
  } cases[] = {{640, 480, 460800}, {641, 481, 463043}, {1, 1, 3}};
  auto source = make(true);
  source->setActive(true);
  FakeVideoCapturerDouble* video = capturers.video();
  for (const Case& c : cases) {
    EXPECT_EQ(MediaCaptureFromRtsp::i420Size(c.width, c.height), c.size);
    // The whole buffer is offered with both strides 0, yet the capturer must see the picture's own
    // size. Height comes before width in this call, unlike in i420Size.
    source->onRawVideoFrame(0, bytes.data(), uint32_t(bytes.size()), 0, 0,
                            c.height, c.width, 0, 0, 0);
    EXPECT_EQ(video->lastSize, c.size) << c.width << "x" << c.height;
    EXPECT_EQ(video->lastWidth, c.width);
    EXPECT_EQ(video->lastFourcc, FOURCC_I420);
  }
  EXPECT_EQ(video->rawFrames, 3);
}

TEST_F(MediaCaptureFromRtspTest, AacFramesCarry1024SamplesPerChannel) {
  auto source = make(true);
  source->setActive(true);
  source->onAacAudioFrame(5, 2, 0, 44100, 2, bytes.data(), 300);
  EXPECT_EQ(capturers.audioCapturer.aacFrames, 1);
  // Two channels of 1024 samples make 2048; PCM below is passed on by its length in bytes instead.
  EXPECT_EQ(capturers.audioCapturer.lastSamples, 2048);
  EXPECT_EQ(capturers.audioCapturer.lastRate, 44100);
  source->onPcmAudioFrame(9, 8000, 1, bytes.data(), 320);
  EXPECT_EQ(capturers.audioCapturer.pcmFrames, 1);
  EXPECT_EQ(capturers.audioCapturer.lastLength, 320u);
}

// Frames of the wrong kind, without data, or too short are dropped.
TEST_F(MediaCaptureFromRtspTest, BadFramesAreDropped) {
  // Each row breaks one condition and keeps the rest valid, so a failure names the missing check.
  // 460799 is one byte short of a 640x480 picture, and 1 << 30 channels times 1024 samples would
  // overflow a 32-bit int.
  struct Case {
    const char* name;
    bool raw;
    bool active;
    int kind;  // 0 encoded, 1 raw, 2 AAC, 3 PCM
    bool data;
    uint32_t size;
    int width, height, channels;
  } cases[] = {
      {"inactive", false, false, 0, true, 100, 320, 240, 1},
      {"encoded without data", false, true, 0, false, 100, 320, 240, 1},
      {"encoded of size 0", false, true, 0, true, 0, 320, 240, 1},
      {"encoded on a raw source", true, true, 0, true, 100, 320, 240, 1},
      {"raw on an encoded source", false, true, 1, true, 1 << 20, 320, 240, 1},
      {"raw of width 0", true, true, 1, true, 1 << 20, 0, 240, 1},
      {"raw of negative height", true, true, 1, true, 1 << 20, 320, -2, 1},
      {"raw shorter than its picture", true, true, 1, true, 460799, 640, 480,
       1},
      {"AAC without data", true, true, 2, false, 100, 0, 0, 2},
      {"AAC of 0 channels", true, true, 2, true, 100, 0, 0, 0},
      {"AAC of a huge channel count", true, true, 2, true, 100, 0, 0,
       1 << 30},
      {"PCM of size 0", true, true, 3, true, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    // A new factory for each row starts the counters at zero; declared before the source, it is
    // also destroyed after it.
    FakeRtspCapturers fresh;
    MediaCaptureFromRtsp source(c.raw, &fresh);
    source.setActive(c.active);
    const uint8_t* data = c.data ? bytes.data() : nullptr;
    switch (c.kind) {
      case 0:
        source.onEncodedVideoFrame(1, 0, c.width, c.height, 0, data, c.size);
        break;
      case 1:
        source.onRawVideoFrame(0, data, c.size, 0, 0, c.height, c.width, 0, 0,
                               0);
        break;
      case 2:
        source.onAacAudioFrame(0, 0, 0, 48000, c.channels, data, c.size);
        break;
      default:
        source.onPcmAudioFrame(0, 8000, c.channels, data, c.size);
        break;
    }
    FakeVideoCapturerDouble* video = fresh.video();
    // Adding both counters also catches a frame that was passed on as the other kind.
    EXPECT_EQ(video->rawFrames + video->encodedFrames, 0) << c.name;
    EXPECT_EQ(fresh.audioCapturer.aacFrames + fresh.audioCapturer.pcmFrames, 0)
        << c.name;
  }
}

TEST_F(MediaCaptureFromRtspTest, TheClientGetsTheCapturersAndKeepsItsPointer) {
  auto source = make(true);
  // The call record is shared with the test, so it does not depend on the client's lifetime.
  auto record = std::make_shared<FakeRtspClient::Record>();
  auto* client = new FakeRtspClient(record);
  source->setRtspClient(client);
  source->setRtspClient(nullptr);
  EXPECT_EQ(source->rtspClient(), client);
  EXPECT_EQ(record->calls(),
            (std::vector<std::string>{"setVideoCapturer", "setAudioCapturer",
                                      "setVideoCapturer(none)",
                                      "setAudioCapturer(none)"}));
  // The status listener stays the page's.
  EXPECT_EQ(client->listener(), nullptr);
  vexo::nyx::RtspClient::destroy(client);
}

}  // namespace
