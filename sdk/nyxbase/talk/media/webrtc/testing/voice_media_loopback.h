#pragma once

// Two voice media engines over real voice engines on extended device
// modules (virtual microphone fed by the test, virtual speaker pulled by
// it), each with one voice media channel, joined in memory: A's RTP and
// RTCP reach B's channel and back. Time is simulated; Tick() is 10 ms.

#include <stdint.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "talk/media/base/mediachannel.h"
#include "talk/media/webrtc/webrtcvoiceengine.h"
#include "talk/media/webrtc/webrtcvoicemediachannel.h"
#include "webrtc/voice/testing/engine_loopback.h"

namespace cricket {
namespace testing {

// Carries one channel's packets to another, dropping a share of RTP.
class MemoryVoiceLink : public MediaChannel::NetworkInterface {
 public:
  void set_target(MediaChannel* target) { target_ = target; }
  // Every RTP packet is dropped with probability |loss| (a fixed sequence).
  void set_loss(double loss) { loss_ = loss; }

  bool SendPacket(rtc::Buffer* packet, int) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++rtp_sent_;
    seed_ = seed_ * 1103515245u + 12345u;
    if ((seed_ >> 16) % 10000 < static_cast<uint32_t>(loss_ * 10000)) {
      ++rtp_dropped_;
      return true;
    }
    queue_.push_back({false, std::vector<uint8_t>(packet->data(),
                                                  packet->data() + packet->size())});
    return true;
  }
  bool SendRtcp(rtc::Buffer* packet, int) override {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({true, std::vector<uint8_t>(packet->data(),
                                                 packet->data() + packet->size())});
    return true;
  }
  int SetOption(SocketType, rtc::Socket::Option, int) override { return 0; }

  // Hands what was sent to the target channel, as its network thread would.
  void Deliver() {
    std::deque<Item> items;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      items.swap(queue_);
    }
    for (Item& item : items) {
      rtc::Buffer buffer(item.bytes.data(), item.bytes.size());
      if (!target_)
        continue;
      if (item.rtcp)
        target_->OnRtcpReceived(&buffer, rtc::PacketTime());
      else
        target_->OnPacketReceived(&buffer, rtc::PacketTime());
    }
  }
  int rtp_sent() {
    std::lock_guard<std::mutex> lock(mutex_);
    return rtp_sent_;
  }
  int rtp_dropped() {
    std::lock_guard<std::mutex> lock(mutex_);
    return rtp_dropped_;
  }

 private:
  struct Item {
    bool rtcp;
    std::vector<uint8_t> bytes;
  };
  std::mutex mutex_;
  std::deque<Item> queue_;
  MediaChannel* target_ = nullptr;
  double loss_ = 0;
  uint32_t seed_ = 42;
  int rtp_sent_ = 0;
  int rtp_dropped_ = 0;
};

class VoiceMediaLoopback {
 public:
  struct Endpoint {
    webrtc::testing::VirtualSinkDevice* sink = nullptr;
    webrtc::AudioDeviceModule* adm = nullptr;
    VoEWrapper* voe = nullptr;  // owned by the engine
    std::unique_ptr<WebRtcVoiceEngine> engine;
    std::unique_ptr<webrtc::testing::CountingTransport> counting;
    std::unique_ptr<WebRtcVoiceMediaChannel> channel;
    MemoryVoiceLink link;  // this endpoint's outgoing packets
    int captured_base = 0;
  };

  VoiceMediaLoopback() : stepper_(&clocks_) {
    webrtc::voe::ChannelConfig config;
    config.clock = clocks_.clock();
    config.process_thread = &stepper_;
    for (int i = 0; i < 2; ++i) {
      Endpoint& e = ep_[i];
      e.sink = new webrtc::testing::VirtualSinkDevice();
      e.adm = webrtc::AudioDeviceModuleImplExt::CreateForTesting(
          i == 0 ? 300 : 400, e.sink, clocks_.clock());
      e.adm->AddRef();  // the fixture's; the engine takes its own
      e.voe = new VoEWrapper(config);
      e.engine.reset(new WebRtcVoiceEngine(e.voe, new VoETraceWrapper()));
      e.engine->SetChannelTiming(clocks_.clock(), &stepper_);
      ok_ = ok_ && e.engine->SetAudioDeviceModule(e.adm);
      ok_ = ok_ && e.engine->Init(nullptr);
      if (!ok_)
        return;
      // What is measured is the codec path: no processing of the tone.
      AudioOptions plain;
      plain.echo_cancellation.Set(false);
      plain.auto_gain_control.Set(false);
      plain.noise_suppression.Set(false);
      plain.highpass_filter.Set(false);
      plain.typing_detection.Set(false);
      ok_ = ok_ && e.engine->SetAudioOptions(plain);
      e.voe->base()->audio_processing()->EnableGainControl(false);
      e.counting.reset(
          new webrtc::testing::CountingTransport(e.voe->base()->audio_transport()));
      e.adm->RegisterAudioCallback(e.counting.get());
      e.adm->SetRecordingDevice(static_cast<uint16_t>(1));
      e.channel.reset(e.engine->CreateChannel(AudioOptions()));
      ok_ = ok_ && e.channel != nullptr;
      if (!ok_)
        return;
      e.channel->SetInterface(&e.link);
    }
    ep_[0].link.set_target(ep_[1].channel.get());
    ep_[1].link.set_target(ep_[0].channel.get());
  }

  ~VoiceMediaLoopback() {
    for (Endpoint& e : ep_) {
      if (e.channel)
        e.channel->SetInterface(nullptr);
    }
    for (Endpoint& e : ep_) {
      e.channel.reset();
      if (e.engine)
        e.engine->Terminate();
      e.engine.reset();
      if (e.adm)
        e.adm->Release();
    }
  }

  bool ok() const { return ok_; }
  Endpoint& a() { return ep_[0]; }
  Endpoint& b() { return ep_[1]; }
  webrtc::testing::SimulatedClockPair& clocks() { return clocks_; }
  webrtc::testing::ManualProcessStepper& stepper() { return stepper_; }

  // A sends |codecs| on |ssrc|, B receives and plays it.
  bool StartCall(const std::vector<AudioCodec>& codecs, uint32_t ssrc) {
    Endpoint& s = ep_[0];
    Endpoint& r = ep_[1];
    bool ok = s.channel->SetSendCodecs(codecs) &&
              s.channel->AddSendStream(StreamParams::CreateLegacy(ssrc)) &&
              r.channel->SetRecvCodecs(codecs) &&
              r.channel->AddRecvStream(StreamParams::CreateLegacy(ssrc)) &&
              r.channel->SetPlayout(true) && s.channel->SetSend(true);
    ok = ok && s.counting->WaitForCaptured(1);
    s.captured_base = s.counting->captured();
    sending_ = true;
    return ok;
  }

  // A's capture runs (some channel of A sends): Tick feeds it from now on.
  bool StartCapture() {
    bool ok = ep_[0].counting->WaitForCaptured(1);
    ep_[0].captured_base = ep_[0].counting->captured() - ticks_;
    sending_ = true;
    return ok;
  }

  // Runs once per simulated millisecond (extra clocks, other threads).
  void set_on_millisecond(std::function<void()> f) { on_ms_ = std::move(f); }

  bool Tick(const std::vector<int16_t>& pcm) {
    if (sending_ && !pcm.empty()) {
      ep_[0].adm->InputExternalAudio(
          16000, 1, reinterpret_cast<const uint8_t*>(pcm.data()),
          static_cast<uint32_t>(pcm.size() * 2));
    }
    for (int ms = 0; ms < 10; ++ms) {
      clocks_.AdvanceTimeMilliseconds(1);
      ep_[0].link.Deliver();
      ep_[1].link.Deliver();
      stepper_.RunPass();
      if (on_ms_)
        on_ms_();
    }
    ++ticks_;
    bool ok = true;
    if (sending_)
      ok = ep_[0].counting->WaitForCaptured(ep_[0].captured_base + ticks_);
    ep_[0].link.Deliver();
    ep_[1].link.Deliver();
    for (int i = 0; i < 2; ++i) {
      std::vector<int16_t> out = ep_[i].sink->Pull();
      played_[i].insert(played_[i].end(), out.begin(), out.end());
    }
    return ok;
  }

  const std::vector<int16_t>& played(int i) const { return played_[i]; }

 private:
  webrtc::testing::SimulatedClockPair clocks_;
  webrtc::testing::ManualProcessStepper stepper_;
  Endpoint ep_[2];
  bool ok_ = true;
  bool sending_ = false;
  int ticks_ = 0;
  std::vector<int16_t> played_[2];
  std::function<void()> on_ms_;
};

}  // namespace testing
}  // namespace cricket
