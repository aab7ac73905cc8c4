// A call's audio on a host without a sound card: the voice engine on the
// device module the SDK makes, over ALSA whose only PCM is null (always
// ready, keeping nothing). A channel sends a tone played as its microphone
// and receives its own packets; what it plays out reaches the null PCM one
// 10 ms block per 10 ms, and the module's raw playout file holds the
// received tone at real-time length.

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_device/audio_device_impl_ext.h"
#include "webrtc/modules/utility/include/media_file_defines.h"
#include "webrtc/system_wrappers/include/sleep.h"
#include "webrtc/system_wrappers/include/tick_util.h"
#include "webrtc/voice/include/voe_base.h"
#include "webrtc/voice/include/voe_codec.h"
#include "webrtc/voice/include/voe_file.h"
#include "webrtc/voice/include/voe_network.h"
#include "webrtc/voice/include/voice_engine.h"
#include "webrtc/voice/testing/wav_tools.h"

namespace webrtc {
namespace {

using testing::RunTool;
using testing::ScratchDir;

// Keeps what the channel sends, for the test thread to hand back: no
// packet re-enters the engine on its own sending thread.
class QueueTransport : public Transport {
 public:
  int SendPacket(int, const void* data, size_t len) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    packets_.emplace_back(bytes, bytes + len);
    return static_cast<int>(len);
  }
  int SendRTCPPacket(int, const void*, size_t len) override {
    return static_cast<int>(len);
  }
  std::deque<std::vector<uint8_t>> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::deque<std::vector<uint8_t>> taken;
    taken.swap(packets_);
    return taken;
  }

 private:
  std::mutex mutex_;
  std::deque<std::vector<uint8_t>> packets_;
};

double Field(const std::string& report, const std::string& name) {
  const size_t at = report.find(name);
  return at == std::string::npos ? -1 : atof(report.c_str() + at + name.size());
}

TEST(VoiceNullHostTest, AReceivedToneIsPlayedOutInRealTime) {
  ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  std::ofstream(dir.File("asound.conf"))
      << "pcm.null {\n  type null\n  hint { show on description \"Discard "
         "all samples\" }\n}\n";
  setenv("ALSA_CONFIG_PATH", dir.File("asound.conf").c_str(), 1);
  // A second of a 1 kHz tone at a quarter of full scale, looped.
  const std::string tone = dir.File("tone.pcm");
  {
    std::vector<int16_t> second(16000);
    for (size_t n = 0; n < second.size(); ++n)
      second[n] = static_cast<int16_t>(lround(8192 * sin(2 * M_PI * n / 16)));
    std::ofstream(tone, std::ios::binary)
        .write(reinterpret_cast<const char*>(second.data()), second.size() * 2);
  }

  AudioDeviceModule* adm = AudioDeviceModuleImplExt::Create(0);
  ASSERT_TRUE(adm);
  adm->AddRef();
  VoiceEngine* voe = VoiceEngine::Create();
  VoEBase* base = VoEBase::GetInterface(voe);
  VoENetwork* network = VoENetwork::GetInterface(voe);
  VoEFile* file = VoEFile::GetInterface(voe);
  VoECodec* codec = VoECodec::GetInterface(voe);
  ASSERT_EQ(0, base->Init(adm));
  ASSERT_EQ(1, adm->PlayoutDevices());
  const int channel = base->CreateChannel();
  ASSERT_GE(channel, 0);
  QueueTransport transport;
  ASSERT_EQ(0, network->RegisterExternalTransport(channel, transport));
  CodecInst pcmu = {};
  for (int i = 0; i < codec->NumOfCodecs(); ++i) {
    ASSERT_EQ(0, codec->GetCodec(i, pcmu));
    if (strcmp(pcmu.plname, "PCMU") == 0 && pcmu.channels == 1)
      break;
  }
  ASSERT_STREQ("PCMU", pcmu.plname);
  ASSERT_EQ(0, codec->SetSendCodec(channel, pcmu));
  const std::string raw = dir.File("playout.raw");
  ASSERT_EQ(0, adm->StartRawOutputFileRecording(raw.c_str()));
  ASSERT_EQ(0, base->StartReceive(channel));
  // The playout file covers the time from here until playout stops.
  const int64_t playout_start = TickTime::MillisecondTimestamp();
  ASSERT_EQ(0, base->StartPlayout(channel));
  ASSERT_EQ(0, base->StartSend(channel));
  ASSERT_EQ(0, file->StartPlayingFileAsMicrophone(channel, tone.c_str(), true,
                                                  false,
                                                  kFileFormatPcm16kHzFile));
  const int64_t start = TickTime::MillisecondTimestamp();
  int packets = 0;
  while (TickTime::MillisecondTimestamp() - start < 2000) {
    for (const std::vector<uint8_t>& p : transport.Take()) {
      network->ReceivedRTPPacket(channel, p.data(), p.size());
      ++packets;
    }
    SleepMs(5);
  }
  const int64_t loop_ms = TickTime::MillisecondTimestamp() - start;
  base->StopSend(channel);
  base->StopPlayout(channel);
  const int64_t elapsed_ms =
      TickTime::MillisecondTimestamp() - playout_start;
  base->StopReceive(channel);
  adm->StopRawOutputFileRecording();
  network->DeRegisterExternalTransport(channel);
  base->DeleteChannel(channel);
  base->Terminate();
  codec->Release();
  file->Release();
  network->Release();
  base->Release();
  VoiceEngine::Delete(voe);
  adm->Release();
  unsetenv("ALSA_CONFIG_PATH");

  // 20 ms packets at the capture's 10 ms pace: about 50 a second.
  EXPECT_NEAR(50.0 * loop_ms / 1000, packets, 15.0 * loop_ms / 1000);
  // The raw playout file: 48 kHz stereo, one 10 ms block per request, as
  // long as the time that passed (a loaded machine may lag a little).
  std::ifstream in(raw, std::ios::binary | std::ios::ate);
  const double seconds = static_cast<double>(in.tellg()) / 4 / 48000;
  const double requests_per_second = seconds * 100 / (elapsed_ms / 1000.0);
  EXPECT_LE(requests_per_second, 103) << seconds << " s in " << elapsed_ms;
  EXPECT_GE(requests_per_second, 80) << seconds << " s in " << elapsed_ms;
  printf("[null host] %d packets, %.2f s played in %lld ms: %.1f requests/s\n",
         packets, seconds, static_cast<long long>(elapsed_ms),
         requests_per_second);
  // The received tone, in the last second played.
  const std::string report = RunTool(
      "sox -t raw -r 48000 -e signed -b 16 -c 2 '" + raw +
      "' -n remix 1 trim -1 stat");
  ASSERT_NE(std::string::npos, report.find("RMS     amplitude:")) << report;
  EXPECT_NEAR(1000, Field(report, "Rough   frequency:"), 30) << report;
  EXPECT_GT(Field(report, "RMS     amplitude:"), 0.05) << report;
}

}  // namespace
}  // namespace webrtc
