// The voice channel against outside tools: WAV files made by sox are played
// through the file player, our recordings are read by soxi and ffmpeg, and
// two channels talking PCMU and then Opus write a pcap that tshark dissects.

#include <stdio.h>
#include <stdlib.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"
#include "webrtc/modules/utility/include/file_player.h"
#include "webrtc/modules/utility/include/file_recorder.h"
#include "webrtc/voice/testing/channel_pair.h"
#include "webrtc/voice/testing/wav_tools.h"

namespace webrtc {
namespace {

using testing::ChannelPair;
using testing::RunTool;
using testing::ScratchDir;

struct PlayerDeleter {
  void operator()(FilePlayer* p) const { FilePlayer::DeleteInstance(p); }
};

// Plays |path| as WAV at |rate| and answers 200 ms of it from its middle.
std::vector<int16_t> PlayWav(const std::string& path, int* rate) {
  std::unique_ptr<FilePlayer, PlayerDeleter> player(
      FilePlayer::CreateForFormat(0, kFileFormatWavFile));
  if (player->StartPlayingFile(path.c_str(), false, 0, 1.0f, 0, 0, nullptr) != 0)
    return {};
  *rate = player->Frequency();
  std::vector<int16_t> out;
  int16_t block[1920];
  for (int i = 0; i < 40; ++i) {
    size_t count = 0;
    if (player->Get10msAudioFromFile(block, &count, *rate) != 0)
      return {};
    if (i >= 20)
      out.insert(out.end(), block, block + count);
  }
  return out;
}

TEST(ChannelToolsTest, SoxWavFilesPlayAsTheToneTheyHold) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  struct {
    const char* name;
    const char* sox_args;
    int rate;
  } cases[] = {
      {"pcm8", "-r 8000 -b 8 -e unsigned-integer", 8000},
      {"alaw", "-r 8000 -e a-law", 8000},
      {"ulaw", "-r 8000 -e u-law", 8000},
      {"list", "-r 16000 -b 16", 16000},
      {"stereo44k", "-r 44100 -c 2 -b 16", 32000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string(c.name) + ".wav");
    RunTool(std::string("sox -n ") + c.sox_args + " '" + path +
            "' synth 0.5 sine 1000 vol 0.5");
    if (std::string(c.name) == "list") {
      // sox writes no LIST chunk of its own: ffmpeg adds one (INFO tags)
      // in front of the samples, copying them unchanged.
      const std::string tagged = dir.File("list_tagged.wav");
      RunTool("ffmpeg -v error -y -i '" + path + "' -metadata title=corvala -c copy '" +
              tagged + "' && mv '" + tagged + "' '" + path + "'");
      const std::string hex = RunTool("grep -c LIST '" + path + "'");
      ASSERT_EQ("1", hex.substr(0, 1)) << "sox wrote no LIST chunk";
    }
    int rate = 0;
    const std::vector<int16_t> pcm = PlayWav(path, &rate);
    ASSERT_EQ(static_cast<size_t>(rate / 100 * 20), pcm.size());
    EXPECT_EQ(c.rate, rate);
    const double at_tone = test::GoertzelPower(pcm.data(), pcm.size(), rate, 1000);
    const double off_tone = test::GoertzelPower(pcm.data(), pcm.size(), rate, 1500);
    // Amplitude 16384: power about 16384^2 / 4 = 6.7e7, within 3 dB.
    // 44.1 kHz is read as 44 kHz: the tone lands 2 Hz off, a little lower.
    EXPECT_GT(at_tone, 2.5e7);
    EXPECT_LT(at_tone, 1.4e8);
    EXPECT_GT(at_tone, 100 * off_tone);
  }
}

TEST(ChannelToolsTest, RecordingsPassSoxiAndDecodeWithFfmpeg) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  struct {
    const char* name;
    CodecInst codec;
    const char* soxi_encoding;
  } cases[] = {
      {"l16", {-1, "L16", 16000, 320, 1, 256000}, "Signed Integer PCM"},
      {"pcmu", {0, "PCMU", 8000, 160, 1, 64000}, "u-law"},
  };
  ChannelPair tones;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string(c.name) + ".wav");
    FileRecorder* recorder = FileRecorder::CreateForFormat(0, kFileFormatWavFile);
    ASSERT_EQ(0, recorder->StartRecordingAudioFile(path.c_str(), c.codec, 0, 2));
    for (int i = 0; i < 100; ++i)
      ASSERT_EQ(0, recorder->RecordAudioToFile(tones.ToneFrame(16000, 1000, 8000)));
    ASSERT_EQ(0, recorder->StopRecording());
    FileRecorder::DeleteInstance(recorder);
    const std::string soxi = RunTool("soxi '" + path + "'");
    EXPECT_NE(std::string::npos,
              soxi.find("Sample Rate    : " + std::to_string(c.codec.plfreq)))
        << soxi;
    EXPECT_NE(std::string::npos, soxi.find(c.soxi_encoding)) << soxi;
    const std::string raw = dir.File(std::string(c.name) + ".raw");
    RunTool("ffmpeg -v error -y -i '" + path + "' -f s16le -ac 1 -ar 16000 '" +
            raw + "'");
    FILE* f = fopen(raw.c_str(), "rb");
    ASSERT_TRUE(f);
    std::vector<int16_t> pcm(32000);
    const size_t n = fread(pcm.data(), 2, pcm.size(), f);
    fclose(f);
    // About 1 s (a packet the coder still held may be missing).
    EXPECT_GE(n, 15000u);
    ASSERT_GE(n, 8000u);
    const double power = test::GoertzelPower(pcm.data() + 4000, 3200, 16000, 1000);
    EXPECT_GT(power, 8000.0 * 8000 / 4 / 2);
  }
}

// Two channels through the in-memory link: PCMU, then Opus; A loses every
// 25th packet, B asks for it with NACK and A resends it as RTX.
TEST(ChannelToolsTest, PcmuThenOpusCallDissectsInTsharkAndCarriesTheTone) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string pcap = dir.File("call.pcap");
  std::vector<int16_t> received;
  {
    ChannelPair pair(pcap);
    voe::Channel* a = pair.a();
    voe::Channel* b = pair.b();
    a->SetNACKStatus(true, 250);
    b->SetNACKStatus(true, 250);
    a->SetRtxSendStatus(0x33333333u, 96);
    b->SetLocalReceiver(true, 0x33333333u, 96, 0);
    pair.SetLossEvery(0, 25);
    a->StartSend();
    b->StartSend();
    b->StartReceiving();
    b->StartPlayout();
    AudioFrame out;
    for (int i = 0; i < 150; ++i) {
      pair.Step(&pair.ToneFrame(8000, 1000, 8000), 8000);
      out.sample_rate_hz_ = 16000;
      ASSERT_EQ(0, b->GetAudioFrame(0, &out));
      if (i >= 100)
        received.insert(received.end(), out.data_,
                        out.data_ + out.samples_per_channel_);
    }
    // B asks again for what the link lost (every 25th of A's packets); A
    // answers from its packet store as RTX.
    std::vector<uint16_t> lost;
    const auto& sent = pair.sent_rtp(0);
    for (size_t n = 25; n <= sent.size(); n += 25)
      lost.push_back(static_cast<uint16_t>((sent[n - 1][2] << 8) | sent[n - 1][3]));
    ASSERT_FALSE(lost.empty());
    ASSERT_EQ(0, b->rtp_rtcp()->SendNACK(lost.data(),
                                         static_cast<uint16_t>(lost.size())));
    pair.Step(nullptr);
    const CodecInst opus = {111, "opus", 48000, 960, 2, 64000};
    ASSERT_EQ(0, a->SetSendCodec(opus));
    ASSERT_EQ(0, a->SetRtxSendStatus(0x33333333u, 97));
    // Audio reports go out about every 5 s: run long enough for several.
    for (int i = 0; i < 800; ++i) {
      pair.Step(&pair.ToneFrame(48000, 1000, 8000), 48000);
      out.sample_rate_hz_ = 16000;
      ASSERT_EQ(0, b->GetAudioFrame(0, &out));
    }
  }
  // 1 kHz at amplitude 8000 through PCMU: power 8000^2 / 4 = 1.6e7.
  ASSERT_EQ(8000u, received.size());
  const double tone = test::GoertzelPower(received.data(), received.size(), 16000, 1000);
  const double off = test::GoertzelPower(received.data(), received.size(), 16000, 1300);
  EXPECT_GT(tone, 0.5 * 1.6e7);
  EXPECT_LT(tone, 2.0 * 1.6e7);
  EXPECT_GT(tone, 100 * off);

  const std::string fields = RunTool(
      "tshark -r '" + pcap +
      "' -d udp.port==6004,rtp -d udp.port==5004,rtp -d udp.port==6005,rtcp"
      " -d udp.port==5005,rtcp -T fields -E separator=, -e udp.srcport"
      " -e rtp.p_type -e rtp.ssrc -e rtcp.pt 2>&1");
  std::set<std::string> rtp_from_a, rtcp_types;
  std::istringstream lines(fields);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("5004,", 0) == 0)
      rtp_from_a.insert(line.substr(5));
    else if (line.rfind("5005,", 0) == 0 || line.rfind("6005,", 0) == 0)
      rtcp_types.insert(line.substr(line.find(",,,") + 3));
  }
  EXPECT_TRUE(rtp_from_a.count("0,0x11111111,")) << fields.substr(0, 2000);
  EXPECT_TRUE(rtp_from_a.count("111,0x11111111,")) << fields.substr(0, 2000);
  // Resent packets: RTX payload type on the RTX SSRC.
  EXPECT_TRUE(rtp_from_a.count("96,0x33333333,")) << fields.substr(0, 2000);
  // Sender reports (200) and NACKs (205) among the RTCP.
  bool sr = false, nack = false;
  for (const std::string& t : rtcp_types) {
    sr |= t.find("200") != std::string::npos;
    nack |= t.find("205") != std::string::npos;
  }
  EXPECT_TRUE(sr) << fields.substr(0, 2000);
  EXPECT_TRUE(nack) << fields.substr(0, 2000);
}

}  // namespace
}  // namespace webrtc
