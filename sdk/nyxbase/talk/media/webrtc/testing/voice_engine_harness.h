/*
 * Copies the packets and socket options a media channel hands to its network interface into
 * vectors behind one lock, so that option calls and the RTP count can be read while other threads
 * send. The harness builds a voice engine on wrappers taken from the double, and leaves it
 * uninitialised until the caller runs Init.
 */
#pragma once

// A voice media engine over the voice-engine double, and a network
// interface that records what a media channel sends.

#include <memory>
#include <vector>

#include "talk/media/base/mediachannel.h"
#include "talk/media/webrtc/testing/fakewebrtcvoiceengine.h"
#include "talk/media/webrtc/webrtcvoiceengine.h"
#include "webrtc/base/criticalsection.h"

namespace cricket {
namespace testing {

class RecordingNetworkInterface : public MediaChannel::NetworkInterface {
 public:
  bool SendPacket(rtc::Buffer* packet, int) override {
    rtc::CritScope cs(&crit_);
    rtp_.emplace_back(packet->data(), packet->data() + packet->size());
    return true;
  }
  bool SendRtcp(rtc::Buffer* packet, int) override {
    rtc::CritScope cs(&crit_);
    rtcp_.emplace_back(packet->data(), packet->data() + packet->size());
    return true;
  }
  int SetOption(SocketType type, rtc::Socket::Option opt, int value) override {
    rtc::CritScope cs(&crit_);
    options_.push_back({static_cast<int>(type), static_cast<int>(opt), value});
    return option_result_;
  }
  struct OptionCall {
    int type;
    int opt;
    int value;
  };
  std::vector<OptionCall> options() {
    rtc::CritScope cs(&crit_);
    return options_;
  }
  size_t rtp_count() {
    rtc::CritScope cs(&crit_);
    return rtp_.size();
  }
  // Returned by SetOption, which records the call whatever this holds; a nonzero value plays a
  // socket that refuses options.
  int option_result_ = 0;

 private:
  rtc::CriticalSection crit_;
  std::vector<std::vector<uint8_t>> rtp_;
  std::vector<std::vector<uint8_t>> rtcp_;
  std::vector<OptionCall> options_;
};

struct VoiceEngineHarness {
  explicit VoiceEngineHarness(bool with_aac = false)
      : voe(with_aac),
        engine(new WebRtcVoiceEngine(voe.NewWrapper(), voe.NewTracing())) {}
  bool Init() { return engine->Init(nullptr); }

  // Declared before the engine: it must exist when the engine's wrappers are made, and it is
  // destroyed after the engine.
  FakeWebRtcVoiceEngine voe;
  std::unique_ptr<WebRtcVoiceEngine> engine;
};

}  // namespace testing
}  // namespace cricket
