#pragma once

// One voice engine over a scripted device module with a stand-in capture
// processor, driven by hand: Capture() is one 10 ms block from the device's
// capture thread, Playout() one 10 ms block for its playout thread. Packets
// a channel sends are queued and handed back to a channel only by
// Deliver(), so no callback re-enters the engine.

#include <math.h>
#include <stdint.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

#include "nyx_apm/audio_processor.h"
#include "webrtc/voice/channel_manager.h"
#include "webrtc/voice/include/voe_base.h"
#include "webrtc/voice/testing/engine_device_module.h"
#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {
namespace testing {

// Leaves the audio as it is.
class PassThroughProcessor : public nyx_apm::AudioProcessor {
 public:
  int ProcessCapture(int16_t*, int, int, int) override { return 0; }
  int AnalyzeRender(const int16_t*, int, int) override { return 0; }
};

class PacketQueue : public Transport {
 public:
  int SendPacket(int, const void* data, size_t len) override {
    Push(false, data, len);
    return static_cast<int>(len);
  }
  int SendRTCPPacket(int, const void* data, size_t len) override {
    Push(true, data, len);
    return static_cast<int>(len);
  }
  struct Packet {
    bool rtcp;
    std::vector<uint8_t> bytes;
  };
  std::deque<Packet> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::deque<Packet> out;
    out.swap(packets_);
    return out;
  }
  std::atomic<int> rtp_count{0};

 private:
  void Push(bool rtcp, const void* data, size_t len) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    std::lock_guard<std::mutex> lock(mutex_);
    packets_.push_back({rtcp, std::vector<uint8_t>(p, p + len)});
    if (!rtcp)
      ++rtp_count;
  }
  std::mutex mutex_;
  std::deque<Packet> packets_;
};

class EngineFixture {
 public:
  EngineFixture()
      : engine_(VoiceEngine::Create()),
        base_(VoEBase::GetInterface(engine_)),
        adm_(new EngineDeviceModule()) {
    adm_->AddRef();
    base_->Init(adm_, new PassThroughProcessor());
  }
  ~EngineFixture() {
    // Channels the test still holds must go while the engine is there.
    owners_.clear();
    base_->Release();
    VoiceEngine::Delete(engine_);
    adm_->Release();
  }

  VoiceEngineImpl* impl() { return static_cast<VoiceEngineImpl*>(engine_); }
  VoEBase* base() { return base_; }
  EngineDeviceModule* adm() { return adm_; }
  voe::Channel* channel(int id) {
    owners_.push_back(impl()->channel_manager().GetChannel(id));
    return owners_.back().channel();
  }
  // A channel sending into |queue|.
  int NewChannel(PacketQueue* queue) {
    const int id = base_->CreateChannel();
    if (id >= 0 && queue)
      channel(id)->RegisterExternalTransport(*queue);
    return id;
  }

  // 10 ms of a |frequency| sine (0: silence) at 16 kHz mono.
  void Capture(double frequency, double amplitude = 8000) {
    int16_t samples[160];
    for (int i = 0; i < 160; ++i) {
      samples[i] = frequency == 0 ? 0
                                  : static_cast<int16_t>(amplitude *
                                                         sin(2 * M_PI * frequency *
                                                             (capture_index_ + i) / 16000.0));
    }
    capture_index_ += 160;
    uint32_t new_level = 0;
    base_->audio_transport()->OnRecordedData(samples, 160, 2, 1, 16000, 0, 0, 0, false,
                                             new_level);
  }
  // 10 ms for a 16 kHz mono device, appended to |played|.
  void Playout() {
    int16_t samples[160];
    uint32_t written = 0;
    int64_t elapsed = 0;
    int64_t ntp = 0;
    base_->audio_transport()->OnPlayoutDataNeeded(160, 2, 1, 16000, samples, written, &elapsed,
                                                  &ntp);
    played.insert(played.end(), samples, samples + written);
  }
  void Deliver(PacketQueue* queue, int to_channel) {
    voe::Channel* to = channel(to_channel);
    for (const PacketQueue::Packet& p : queue->Take()) {
      if (p.rtcp)
        to->ReceivedRTCPPacket(p.bytes.data(), p.bytes.size());
      else
        to->ReceivedRTPPacket(p.bytes.data(), p.bytes.size());
    }
  }

  std::vector<int16_t> played;

 private:
  VoiceEngine* engine_;
  VoEBase* base_;
  EngineDeviceModule* adm_;
  std::vector<voe::ChannelOwner> owners_;
  uint32_t capture_index_ = 0;
};

}  // namespace testing
}  // namespace webrtc
