/*
 * Checks the DTMF synthesiser and the WAV writer against outside programs. KeySequence renders all
 * events into one sample vector, which goes through a temporary file into a GStreamer pipeline;
 * the key numbers parsed from the printed messages must be 0 to 15 in order. A second test has
 * soxi print the header of a stereo file.
 */
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nyx_os/testing/outside_tool.h"
#include "webrtc/modules/audio_coding/codecs/testing/outside_tool.h"
#include "webrtc/modules/audio_coding/neteq/channel_vectors.h"
#include "webrtc/modules/audio_coding/neteq/dtmf_tone_synth.h"
#include "webrtc/modules/audio_coding/neteq/testing/wav_writer.h"

namespace webrtc {
namespace {

// All 16 events, 100 ms of tone and 100 ms of silence each, at |fs|.
std::vector<int16_t> KeySequence(int fs) {
  std::vector<int16_t> out;
  for (int event = 0; event < 16; ++event) {
    // A new synth per event starts both tones from their initial phase. At 8 kHz each event adds
    // 800 tone samples and 800 zeros.
    DtmfToneSynth synth;
    EXPECT_EQ(0, synth.Init(fs, event, 10));
    ChannelVectors tone(1);
    synth.Generate(fs / 10, &tone);
    out.insert(out.end(), tone[0].data(), tone[0].data() + tone.Size());
    out.insert(out.end(), fs / 10, 0);
  }
  return out;
}

// GStreamer's detector (spandsp) reads our tones from a WAV file, after
// resampling to its 8 kHz, as the right keys in the right order.
TEST(DtmfToneIntegrationTest, GStreamerDetectsEveryEvent) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::HasGstElements({"dtmfdetect"}),
                   "GStreamer's dtmfdetect");
  for (int fs : {8000, 16000, 32000, 48000}) {
    testing::TempFile wav(".wav");
    ASSERT_TRUE(test::WriteWav(wav.path(), KeySequence(fs), fs, 1));
    const std::string output = testing::RunCommand(
        "timeout 30 gst-launch-1.0 -m filesrc location=" + wav.path() +
        " ! wavparse ! audioconvert ! audioresample ! audio/x-raw,rate=8000,channels=1 "
        "! dtmfdetect ! fakesink 2>&1");
    std::vector<int> detected;
    size_t pos = 0;
    while ((pos = output.find("dtmf-event", pos)) != std::string::npos) {
      const size_t line_end = output.find('\n', pos);
      const std::string line = output.substr(pos, line_end - pos);
      // On a last line without a newline, line_end is npos: substr takes the rest, and the next
      // find from npos ends the loop.
      pos = line_end;
      if (line.find("type=(int)1") == std::string::npos)
        continue;
      // The 12 added below is the length of "number=(int)", so atoi starts at the first digit.
      const size_t n = line.find("number=(int)");
      if (n != std::string::npos)
        detected.push_back(atoi(line.c_str() + n + 12));
    }
    std::vector<int> expected;
    for (int e = 0; e < 16; ++e)
      expected.push_back(e);
    EXPECT_EQ(expected, detected) << fs << "\n" << output.substr(0, 2000);
  }
}

// sox reads the WAV writer's header: rate, channels and length.
TEST(DtmfToneIntegrationTest, SoxReadsTheWavHeader) {
  testing::TempFile wav(".wav");
  // 9600 interleaved values make 4800 per channel, the count expected from soxi.
  std::vector<int16_t> stereo(2 * 4800, 1000);
  ASSERT_TRUE(test::WriteWav(wav.path(), stereo, 48000, 2));
  const std::string info = testing::RunCommand("soxi " + wav.path() + " 2>&1");
  EXPECT_NE(std::string::npos, info.find("Channels       : 2")) << info;
  EXPECT_NE(std::string::npos, info.find("Sample Rate    : 48000")) << info;
  EXPECT_NE(std::string::npos, info.find("4800 samples")) << info;
}

}  // namespace
}  // namespace webrtc
