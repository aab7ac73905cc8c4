// One engine's 10 ms of call work against the same library calls made
// directly:
//  - engine: OnRecordedData of 10 ms at 32 kHz (transmit mixer, the capture
//    processor, the channel's Opus encode and RTP), the packet handed back
//    to the channel's receive path, then OnPlayoutDataNeeded (conference
//    mix, far-end analysis, remix to the device format);
//  - reference: the processor's ProcessCapture, the coding module's
//    Add10MsData into Opus, IncomingPacket of the payload on a second coding
//    module, PlayoutData10Ms and the processor's AnalyzeRender.
// Run with --benchmark_repetitions=5 (on a shared machine add
// --benchmark_enable_random_interleaving=true).

#include <math.h>

#include <deque>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "nyx_apm/audio_processor.h"
#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_coding/main/acm2/audio_coding_module.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/voice/include/voe_base.h"
#include "webrtc/voice/testing/engine_device_module.h"
#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {
namespace {

const CodecInst kOpus = {111, "opus", 48000, 960, 2, 64000};
constexpr int kRate = 32000;
constexpr int kFrames = kRate / 100;

nyx_apm::Settings ProcessorSettings() {
  // What the engine's Init sets up: high-pass filter, classic analog gain
  // control.
  nyx_apm::Settings settings;
  settings.high_pass_filter = true;
  settings.gain_control = true;
  settings.gain_control_mode = nyx_apm::kAgcAdaptiveAnalog;
  settings.experimental_agc = false;
  return settings;
}

void FillTone(int16_t* samples, int64_t* phase) {
  for (int i = 0; i < kFrames; ++i, ++*phase)
    samples[i] = static_cast<int16_t>(6000 * sin(2 * M_PI * 440.0 * *phase / kRate));
}

class QueueTransport : public Transport {
 public:
  int SendPacket(int, const void* data, size_t len) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    packets.emplace_back(p, p + len);
    return static_cast<int>(len);
  }
  int SendRTCPPacket(int, const void*, size_t len) override { return static_cast<int>(len); }
  std::deque<std::vector<uint8_t>> packets;
};

void BM_Engine(benchmark::State& state) {
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  testing::SimulatedClockPair clocks;
  testing::ManualProcessStepper stepper(&clocks);
  voe::ChannelConfig config;
  config.clock = clocks.clock();
  config.process_thread = &stepper;
  VoiceEngine* engine = VoiceEngine::Create(config);
  VoEBase* base = VoEBase::GetInterface(engine);
  testing::EngineDeviceModule* adm = new testing::EngineDeviceModule();
  adm->AddRef();
  base->Init(adm);
  QueueTransport transport;
  const int id = base->CreateChannel();
  voe::ChannelOwner owner = static_cast<VoiceEngineImpl*>(engine)->channel_manager().GetChannel(id);
  voe::Channel* channel = owner.channel();
  channel->RegisterExternalTransport(transport);
  channel->SetSendCodec(kOpus);
  base->StartReceive(id);
  base->StartPlayout(id);
  base->StartSend(id);
  AudioTransport* device = base->audio_transport();
  std::vector<int16_t> in(kFrames), out(kFrames);
  int64_t phase = 0;
  for (auto _ : state) {
    FillTone(in.data(), &phase);
    uint32_t level = 0;
    device->OnRecordedData(in.data(), kFrames, 2, 1, kRate, 0, 0, 128, false, level);
    while (!transport.packets.empty()) {
      channel->ReceivedRTPPacket(transport.packets.front().data(),
                                 transport.packets.front().size());
      transport.packets.pop_front();
    }
    uint32_t written = 0;
    int64_t elapsed = 0, ntp = 0;
    device->OnPlayoutDataNeeded(kFrames, 2, 1, kRate, out.data(), written, &elapsed, &ntp);
    benchmark::DoNotOptimize(out[0]);
  }
  owner = voe::ChannelOwner(nullptr);
  base->Release();
  VoiceEngine::Delete(engine);
  adm->Release();
}

// Keeps each payload with the RTP header a channel would have sent.
class HeaderedTransport : public AudioPacketizationCallback {
 public:
  int32_t SendData(FrameType, uint8_t payload_type, uint32_t timestamp,
                   const uint8_t* data, size_t bytes,
                   const RTPFragmentationHeader*) override {
    WebRtcRTPHeader header = WebRtcRTPHeader();
    header.header.payloadType = payload_type;
    header.header.timestamp = timestamp;
    header.header.sequenceNumber = sequence_number_++;
    header.header.ssrc = 0x11111111;
    header.frameType = kAudioFrameSpeech;
    header.type.Audio.channel = 1;
    receiver->IncomingPacket(data, bytes, header);
    return 0;
  }
  AudioCodingModule* receiver = nullptr;

 private:
  uint16_t sequence_number_ = 0;
};

void BM_Reference(benchmark::State& state) {
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  testing::SimulatedClockPair clocks;
  std::unique_ptr<nyx_apm::AudioProcessor> processor =
      nyx_apm::AudioProcessor::Create(ProcessorSettings());
  processor->SetAnalogLevelLimits(0, 255);
  std::unique_ptr<AudioCodingModule> sender(AudioCodingModule::Create(0, clocks.clock()));
  std::unique_ptr<AudioCodingModule> receiver(AudioCodingModule::Create(1, clocks.clock()));
  sender->RegisterSendCodec(kOpus);
  receiver->InitializeReceiver();
  receiver->RegisterReceiveCodec(kOpus);
  HeaderedTransport transport;
  transport.receiver = receiver.get();
  sender->RegisterTransportCallback(&transport);
  AudioFrame in, out;
  int64_t phase = 0;
  uint32_t timestamp = 0;
  for (auto _ : state) {
    in.Reset();
    in.sample_rate_hz_ = kRate;
    in.num_channels_ = 1;
    in.samples_per_channel_ = kFrames;
    FillTone(in.data_, &phase);
    processor->SetStreamAnalogLevel(128);
    processor->ProcessCapture(in.data_, kRate, 1, 0);
    in.timestamp_ = timestamp;
    timestamp += kFrames;
    sender->Add10MsData(in);
    receiver->PlayoutData10Ms(kRate, &out);
    processor->AnalyzeRender(out.data_, kRate, 1);
    benchmark::DoNotOptimize(out.data_[0]);
  }
  sender->RegisterTransportCallback(nullptr);
}

BENCHMARK(BM_Engine);
BENCHMARK(BM_Reference);

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
