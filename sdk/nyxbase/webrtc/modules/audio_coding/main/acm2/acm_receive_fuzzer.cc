// Random RTP packets through the module's receive path (payload type to
// codec row, RED by its first byte, comfort noise in stereo, NACK, the
// initial delay with its sync packets) with playout at random rates in
// between. The input: one settings byte, then records of a control byte
// (payload type, blocks to pull), a sequence step, a timestamp step (2
// bytes, scaled), a length byte and the payload.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <memory>

#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_coding/main/acm2/audio_coding_module.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace {

const webrtc::CodecInst kReceiveCodecs[] = {
    {0, "PCMU", 8000, 160, 1, 64000},    {8, "PCMA", 8000, 160, 1, 64000},
    {9, "G722", 16000, 320, 1, 64000},   {111, "opus", 48000, 960, 2, 64000},
    {96, "L16", 8000, 80, 1, 128000},    {112, "L16", 16000, 160, 2, 256000},
    {106, "telephone-event", 8000, 240, 1, 0},
    {110, "PCMU", 8000, 160, 2, 64000},  {119, "G722", 16000, 320, 2, 64000},
};
// Those registered, and types nobody registered.
const uint8_t kPayloadTypes[] = {0, 8, 9, 111, 96, 112, 106, 110, 119,
                                 13, 98, 99, 127, 127, 127, 55};
const int kRates[] = {-1, 8000, 16000, 32000, 44100, 48000, 0, 96000};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  if (size < 1)
    return 0;
  webrtc::SimulatedClock clock(1000000);
  std::unique_ptr<webrtc::AudioCodingModule> acm(
      webrtc::AudioCodingModule::Create(1, &clock));
  for (const auto& codec : kReceiveCodecs)
    acm->RegisterReceiveCodec(codec);
  const uint8_t settings = data[0];
  if (settings & 0x01)
    acm->SetInitialPlayoutDelay(100 + 100 * ((settings >> 1) & 3));
  if (settings & 0x08)
    acm->DisableNack();
  else
    acm->EnableNack(1 + (settings & 0xF0));
  const int rate = kRates[(settings >> 4) & 7];

  webrtc::WebRtcRTPHeader rtp;
  memset(&rtp.type, 0, sizeof(rtp.type));
  rtp.frameType = webrtc::kAudioFrameSpeech;
  rtp.header.ssrc = 0x1234;
  webrtc::AudioFrame frame;
  size_t at = 1;
  while (at + 5 <= size) {
    const uint8_t control = data[at];
    const int8_t seq_step = static_cast<int8_t>(data[at + 1]);
    const uint16_t ts_step = static_cast<uint16_t>(data[at + 2] << 8 | data[at + 3]);
    const size_t length = std::min<size_t>(data[at + 4], size - at - 5);
    const uint8_t* payload = data + at + 5;
    at += 5 + length;

    rtp.header.payloadType = kPayloadTypes[control & 15];
    rtp.header.sequenceNumber =
        static_cast<uint16_t>(rtp.header.sequenceNumber + seq_step);
    rtp.header.timestamp += static_cast<uint32_t>(ts_step) * 8;
    if (control & 0x80)
      acm->IncomingPayload(payload, length, rtp.header.payloadType,
                           rtp.header.timestamp);
    else
      acm->IncomingPacket(payload, length, rtp);
    for (int pull = 0; pull < ((control >> 4) & 7); ++pull) {
      acm->PlayoutData10Ms(rate, &frame);
      clock.AdvanceTimeMilliseconds(10);
    }
    acm->GetNackList(20);
  }
  webrtc::AudioNetworkStatistics stats;
  acm->GetNetworkStatistics(&stats);
  return 0;
}
