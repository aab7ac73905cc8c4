#pragma once

// Two voice engines in one process, each on an extended device module whose
// microphone is replaced by PCM the test pushes and whose speaker is a
// virtual sink the test pulls, joined by the in-memory RTP link on a
// simulated clock. Tick() is 10 ms of a call: A's 10 ms of PCM are pushed,
// the clock moves (link deliveries and due periodic work on the way), the
// test waits until A's capture thread has taken the block, and B's sink
// pulls 10 ms of playout. Endpoint 0 is A, 1 is B; both may send.

#include <math.h>
#include <stdint.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nyx_apm/audio_processor.h"
#include "webrtc/modules/audio_device/audio_device_buffer.h"
#include "webrtc/modules/audio_device/audio_device_impl_ext.h"
#include "webrtc/modules/audio_device/testing/recording_audio_device_generic.h"
#include "webrtc/modules/rtp_rtcp/testing/module_loopback.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/voice/channel_manager.h"
#include "webrtc/voice/include/voe_base.h"
#include "webrtc/voice/include/voe_network.h"
#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {
namespace testing {

// The platform side of the extended module: one speaker the test pulls
// 10 ms blocks from, one microphone that is never used (the application's
// PCM stands in for it).
class VirtualSinkDevice : public RecordingAudioDeviceGeneric {
 public:
  VirtualSinkDevice() { result_ = 0; }
  int16_t PlayoutDevices() override { return 1; }
  int16_t RecordingDevices() override { return 1; }
  int32_t InitPlayout() override {
    playout_initialized_ = true;
    return 0;
  }
  int32_t StartPlayout() override {
    playing_ = true;
    return 0;
  }
  int32_t StopPlayout() override {
    playing_ = false;
    return 0;
  }
  bool Playing() const override { return playing_; }
  int32_t StereoPlayoutIsAvailable(bool& available) override {
    available = false;
    return 0;
  }
  int32_t PlayoutDelay(uint16_t& delay_ms) const override {
    delay_ms = 0;
    return 0;
  }

  // 10 ms at |rate| Hz, mono, as the device's playout thread would ask.
  std::vector<int16_t> Pull(int rate = 16000) {
    std::vector<int16_t> out(static_cast<size_t>(rate / 100), 0);
    AudioDeviceBuffer* buffer = attached_buffer_;
    if (!buffer || !playing_)
      return out;
    buffer->SetPlayoutSampleRate(static_cast<uint32_t>(rate));
    buffer->SetPlayoutChannels(1);
    buffer->RequestPlayoutData(static_cast<uint32_t>(out.size()));
    buffer->GetPlayoutData(out.data());
    return out;
  }

 private:
  std::atomic<bool> playing_{false};
};

// Sits between the device module and the engine and counts the capture
// blocks the device's capture thread has handed over.
class CountingTransport : public AudioTransport {
 public:
  explicit CountingTransport(AudioTransport* engine) : engine_(engine) {}

  int32_t OnRecordedData(const void* samples, uint32_t n, uint8_t bytes, uint8_t channels,
                         uint32_t rate, uint32_t delay, int32_t drift, uint32_t level,
                         bool key, uint32_t& new_level) override {
    const int32_t r = engine_->OnRecordedData(samples, n, bytes, channels, rate, delay, drift,
                                              level, key, new_level);
    std::lock_guard<std::mutex> lock(mutex_);
    ++captured_;
    last_delay_ms_ = delay;
    cv_.notify_all();
    return r;
  }
  int32_t OnPlayoutDataNeeded(uint32_t n, uint8_t bytes, uint8_t channels, uint32_t rate,
                              void* samples, uint32_t& n_out, int64_t* elapsed,
                              int64_t* ntp) override {
    return engine_->OnPlayoutDataNeeded(n, bytes, channels, rate, samples, n_out, elapsed, ntp);
  }
  int DeliverEncodedData(const uint8_t* payload, size_t length, int payload_type,
                         int sample_rate, int channels, int samples_per_channel) override {
    return engine_->DeliverEncodedData(payload, length, payload_type, sample_rate, channels,
                                       samples_per_channel);
  }

  // False when |count| blocks were not reached within the bound.
  bool WaitForCaptured(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return captured_ >= count; });
  }
  uint32_t last_delay_ms() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_delay_ms_;
  }
  int captured() {
    std::lock_guard<std::mutex> lock(mutex_);
    return captured_;
  }

 private:
  AudioTransport* const engine_;
  std::mutex mutex_;
  std::condition_variable cv_;
  int captured_ = 0;
  uint32_t last_delay_ms_ = 0;
};

class EngineLoopback {
 public:
  struct Endpoint {
    VoiceEngine* engine = nullptr;
    VoEBase* base = nullptr;
    VoENetwork* network = nullptr;
    AudioDeviceModule* adm = nullptr;
    VirtualSinkDevice* sink = nullptr;
    std::unique_ptr<CountingTransport> transport;
    int channel = -1;
    voe::Channel* ch = nullptr;
    voe::ChannelOwner owner{nullptr};
    int captured_base = 0;
    uint32_t pushed = 0;
  };

  // Hands RTP and RTCP to the engine's network interface as the
  // application's network thread would.
  class RtpSink : public ModuleLoopback::RtpSink {
   public:
    RtpSink(VoENetwork* network, int channel) : network_(network), channel_(channel) {}
    void OnRtpPacket(const uint8_t* packet, size_t length) override {
      network_->ReceivedRTPPacket(channel_, packet, length);
    }
    bool OnRtcpPacket(const uint8_t* packet, size_t length) override {
      network_->ReceivedRTCPPacket(channel_, packet, length);
      return true;
    }

   private:
    VoENetwork* const network_;
    const int channel_;
  };

  // With |own_process_threads| each engine runs its periodic work on its
  // own thread; otherwise Tick() steps one process thread by hand.
  // |processor_settings|: each engine gets a capture processor made with
  // them instead of its own.
  EngineLoopback(const ModuleLoopback::LinkConfig& a_to_b,
                 const ModuleLoopback::LinkConfig& b_to_a,
                 const std::string& pcap_path = "",
                 bool own_process_threads = false,
                 const nyx_apm::Settings* processor_settings = nullptr)
      : stepper_(&clocks_), loop_(clocks_.clock(), a_to_b, b_to_a, pcap_path) {
    voe::ChannelConfig config;
    config.clock = clocks_.clock();
    if (!own_process_threads)
      config.process_thread = &stepper_;
    for (int i = 0; i < 2; ++i) {
      Endpoint& e = ep_[i];
      e.engine = VoiceEngine::Create(config);
      e.base = VoEBase::GetInterface(e.engine);
      e.sink = new VirtualSinkDevice();
      e.adm = AudioDeviceModuleImplExt::CreateForTesting(i == 0 ? 100 : 200, e.sink,
                                                         clocks_.clock());
      e.adm->AddRef();
      nyx_apm::AudioProcessor* processor =
          processor_settings ? nyx_apm::AudioProcessor::Create(*processor_settings).release()
                             : nullptr;
      ok_ = ok_ && e.base->Init(e.adm, processor) == 0;
      // What is measured is the codec path: no level steering on the way.
      e.base->audio_processing()->EnableGainControl(false);
      e.transport.reset(new CountingTransport(e.base->audio_transport()));
      e.adm->RegisterAudioCallback(e.transport.get());
      // The application's PCM replaces the microphone: the device after the
      // platform's own.
      e.adm->SetRecordingDevice(static_cast<uint16_t>(1));
      e.channel = e.base->CreateChannel();
      e.owner = Impl(i)->channel_manager().GetChannel(e.channel);
      e.ch = e.owner.channel();
      ok_ = ok_ && e.ch != nullptr;
      e.network = VoENetwork::GetInterface(e.engine);
      ok_ = ok_ && e.network->RegisterExternalTransport(
                       e.channel, *loop_.transport(i == 0 ? ModuleLoopback::kA
                                                          : ModuleLoopback::kB)) == 0;
      e.ch->SetLocalSSRC(i == 0 ? 0x1234567u : 0x7654321u);
      sinks_[i].reset(new RtpSink(e.network, e.channel));
      loop_.Attach(i == 0 ? ModuleLoopback::kA : ModuleLoopback::kB, nullptr, sinks_[i].get());
    }
  }

  ~EngineLoopback() {
    for (Endpoint& e : ep_) {
      e.owner = voe::ChannelOwner(nullptr);
      e.base->Terminate();
      e.network->Release();
      e.base->Release();
      VoiceEngine::Delete(e.engine);
      e.adm->Release();
    }
  }

  bool ok() const { return ok_; }
  // Drops the fixture's hold on the channels, so the engines' own
  // operations decide when they go.
  void ReleaseChannels() {
    for (Endpoint& e : ep_) {
      e.owner = voe::ChannelOwner(nullptr);
      e.ch = nullptr;
    }
  }
  Endpoint& a() { return ep_[0]; }
  Endpoint& b() { return ep_[1]; }
  Endpoint& ep(int i) { return ep_[i]; }
  VoiceEngineImpl* Impl(int i) { return static_cast<VoiceEngineImpl*>(ep_[i].engine); }
  ModuleLoopback& link() { return loop_; }
  SimulatedClockPair& clocks() { return clocks_; }

  // Starts |from| sending to the other end, which receives and plays.
  bool StartCall(int from) {
    Endpoint& s = ep_[from];
    Endpoint& r = ep_[1 - from];
    bool ok = r.base->StartReceive(r.channel) == 0 && r.base->StartPlayout(r.channel) == 0 &&
              s.base->StartSend(s.channel) == 0;
    // The capture thread hands over one block at once; later ones follow
    // the clock.
    ok = ok && s.transport->WaitForCaptured(1);
    s.captured_base = s.transport->captured();
    sending_[from] = true;
    return ok;
  }

  // 10 ms: |a_pcm| (and |b_pcm| when B sends) pushed at 16 kHz mono, the
  // clock moved, the blocks taken, B's and A's sinks pulled.
  bool Tick(const std::vector<int16_t>& a_pcm, const std::vector<int16_t>& b_pcm = {}) {
    const std::vector<int16_t>* pcm[2] = {&a_pcm, &b_pcm};
    for (int i = 0; i < 2; ++i) {
      if (sending_[i] && !pcm[i]->empty()) {
        ep_[i].adm->InputExternalAudio(16000, 1,
                                       reinterpret_cast<const uint8_t*>(pcm[i]->data()),
                                       static_cast<uint32_t>(pcm[i]->size() * 2));
      }
    }
    for (int ms = 0; ms < 10; ++ms) {
      clocks_.AdvanceTimeMilliseconds(1);
      loop_.DeliverDue();
      stepper_.RunPass();
    }
    ++ticks_;
    bool ok = true;
    for (int i = 0; i < 2; ++i) {
      if (sending_[i])
        ok = ok && ep_[i].transport->WaitForCaptured(ep_[i].captured_base + ticks_);
    }
    loop_.DeliverDue();
    for (int i = 0; i < 2; ++i) {
      std::vector<int16_t> out = ep_[i].sink->Pull();
      played_[i].insert(played_[i].end(), out.begin(), out.end());
    }
    return ok;
  }

  const std::vector<int16_t>& played(int i) const { return played_[i]; }
  // The render-to-capture delay |i|'s device reports with every block.
  void SetDeviceDelay(int i, int play_delay_ms) {
    if (ep_[i].sink->attached_buffer_)
      ep_[i].sink->attached_buffer_->SetDelayData(play_delay_ms, 0, 0);
  }
  int ticks() const { return ticks_; }

 private:
  SimulatedClockPair clocks_;
  ManualProcessStepper stepper_;
  ModuleLoopback loop_;
  Endpoint ep_[2];
  std::unique_ptr<RtpSink> sinks_[2];
  bool sending_[2] = {false, false};
  std::vector<int16_t> played_[2];
  int ticks_ = 0;
  bool ok_ = true;
};

// 10 ms blocks of a sine at 16 kHz, continuous across blocks.
class SineSource {
 public:
  SineSource(double frequency, double amplitude) : f_(frequency), amp_(amplitude) {}
  std::vector<int16_t> Next() {
    std::vector<int16_t> out(160);
    for (int i = 0; i < 160; ++i, ++n_)
      out[i] = static_cast<int16_t>(lround(amp_ * sin(2 * M_PI * f_ * n_ / 16000.0)));
    return out;
  }

 private:
  double f_;
  double amp_;
  uint64_t n_ = 0;
};

}  // namespace testing
}  // namespace webrtc
