// Packets from the network through the engine's network interface into a
// channel's whole receive path (header parse, payload types, RTX, the
// jitter buffer and its decoders, RTCP), with playout pulled in between.
// The engine reads no packet byte itself; the parsers beneath are fuzzed
// one by one, and this target fuzzes them composed, as a call runs them.
// The input: one settings byte, then records of a control byte, a 16-bit
// length and the packet. Control bit 0: RTCP; bits 1-3: 10 ms blocks to
// pull afterwards; bit 4: for a channel that does not exist; bit 5: no
// data pointer.

#include <stddef.h>
#include <stdint.h>

#include "nyx_apm/audio_processor.h"
#include "webrtc/base/logging.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/voice/include/voe_base.h"
#include "webrtc/voice/include/voe_network.h"
#include "webrtc/voice/include/voe_rtp_rtcp.h"
#include "webrtc/voice/testing/scripted_device_module.h"
#include "webrtc/voice/voice_engine_impl.h"

namespace {

class NullTransport : public webrtc::Transport {
 public:
  int SendPacket(int, const void*, size_t len) override {
    return static_cast<int>(len);
  }
  int SendRTCPPacket(int, const void*, size_t len) override {
    return static_cast<int>(len);
  }
};

// One engine for the whole run: making one per input would cost more than
// the packets. Each input gets a fresh channel.
struct Engine {
  Engine() : engine(webrtc::VoiceEngine::Create()) {
    base = webrtc::VoEBase::GetInterface(engine);
    network = webrtc::VoENetwork::GetInterface(engine);
    rtp = webrtc::VoERTP_RTCP::GetInterface(engine);
    base->Init(&adm,
               nyx_apm::AudioProcessor::Create(nyx_apm::Settings()).release());
  }
  webrtc::testing::ScriptedDeviceModule adm;
  webrtc::VoiceEngine* engine;
  webrtc::VoEBase* base;
  webrtc::VoENetwork* network;
  webrtc::VoERTP_RTCP* rtp;
  NullTransport transport;
};

const int kRates[] = {8000, 16000, 32000, 48000};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  static Engine* e = new Engine();
  if (size < 1)
    return 0;
  const int channel = e->base->CreateChannel();
  if (channel < 0)
    return 0;
  e->network->RegisterExternalTransport(channel, e->transport);
  const uint8_t settings = data[0];
  e->rtp->SetNACKStatus(channel, settings & 1, 50);
  e->rtp->SetRTCPStatus(channel, !(settings & 2));
  if (settings & 4)
    e->rtp->SetReceiveAudioLevelIndicationStatus(channel, true,
                                                 1 + ((settings >> 3) & 7));
  webrtc::voe::Channel* ch = static_cast<webrtc::VoiceEngineImpl*>(e->engine)
                                 ->channel_manager()
                                 .GetChannel(channel)
                                 .channel();
  webrtc::AudioFrame frame;
  size_t at = 1;
  while (at + 3 <= size) {
    const uint8_t control = data[at];
    size_t length = (static_cast<size_t>(data[at + 1]) << 8) | data[at + 2];
    at += 3;
    if (length > size - at)
      length = size - at;
    const int target = (control & 0x10) ? channel + 1000 : channel;
    const void* bytes = (control & 0x20) ? nullptr : data + at;
    if (control & 1)
      e->network->ReceivedRTCPPacket(target, bytes, length);
    else
      e->network->ReceivedRTPPacket(target, bytes, length);
    at += length;
    for (int i = 0; i < ((control >> 1) & 7); ++i) {
      frame.sample_rate_hz_ = kRates[(control >> 6) & 3];
      ch->GetAudioFrame(channel, &frame);
    }
  }
  e->base->DeleteChannel(channel);
  return 0;
}
