// Random RTP headers and payloads through InsertPacket, with blocks pulled
// in between. The input: one byte picking the output rate, then records of
// a control byte (payload type, sync, flush, blocks to pull), a sequence
// step, a timestamp step (2 bytes, scaled), a length byte and the payload.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_coding/neteq/neteq.h"

namespace {

// The low four bits of the control byte index this table, so all 16 entries are within reach; a
// 17th could be picked only through the raw type byte.
const struct {
  uint8_t pt;
  webrtc::NetEqDecoder codec;
} kPayloadTypes[] = {
    {0, webrtc::kDecoderPCMu},        {8, webrtc::kDecoderPCMa},
    {9, webrtc::kDecoderG722},        {13, webrtc::kDecoderCNGnb},
    {98, webrtc::kDecoderCNGwb},      {99, webrtc::kDecoderCNGswb48kHz},
    {96, webrtc::kDecoderPCM16B},     {100, webrtc::kDecoderPCM16Bswb48kHz_2ch},
    {97, webrtc::kDecoderILBC},       {127, webrtc::kDecoderRED},
    {101, webrtc::kDecoderAVT},       {111, webrtc::kDecoderOpus},
    {112, webrtc::kDecoderOpus_2ch},  {103, webrtc::kDecoderG722_2ch},
    {104, webrtc::kDecoderPCMu_2ch},  {105, webrtc::kDecoderPCM16B_5ch},
};
const size_t kNumTypes = sizeof(kPayloadTypes) / sizeof(kPayloadTypes[0]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  if (size < 1)
    return 0;
  static const int kRates[] = {8000, 16000, 32000, 48000};
  webrtc::NetEqConfig config;
  // Bits 0-1 pick the rate, 2-3 the playout mode, 4 fast accelerate and 5 the queue limit: 0x25
  // gives 16000 Hz, mode 1, no fast accelerate and 8 packets.
  config.sample_rate_hz = kRates[data[0] & 3];
  config.playout_mode = static_cast<webrtc::NetEqPlayoutMode>((data[0] >> 2) & 3);
  config.enable_fast_accelerate = (data[0] & 0x10) != 0;
  config.max_packets_in_buffer = (data[0] & 0x20) ? 8 : 50;
  std::unique_ptr<webrtc::NetEq> neteq(webrtc::NetEq::Create(config));
  for (const auto& t : kPayloadTypes)
    neteq->RegisterPayloadType(t.codec, t.pt);

  webrtc::RTPHeader header;
  header.ssrc = 0x1234;
  std::vector<int16_t> out(5 * 2880);
  size_t pos = 1;
  int records = 0;
  // A record starts only if its five fixed bytes fit, which keeps size - pos from wrapping below.
  // The cap of 300 records bounds the time per input.
  while (pos + 5 <= size && records++ < 300) {
    const uint8_t control = data[pos];
    header.payloadType = (control & 0x80)
                             ? static_cast<uint8_t>(data[pos + 1] & 0x7F)
                             : kPayloadTypes[(control & 0x0F) % kNumTypes].pt;
    // Read as signed, so the sequence can go back: 0xFF steps by -1. With the top control bit set
    // the same byte also chooses the payload type.
    header.sequenceNumber = static_cast<uint16_t>(header.sequenceNumber +
                                                  static_cast<int8_t>(data[pos + 1]));
    const int16_t ts_step = static_cast<int16_t>(data[pos + 2] << 8 | data[pos + 3]);
    header.timestamp += static_cast<uint32_t>(static_cast<int32_t>(ts_step) * 4);
    if ((control & 0x70) == 0x70)
      header.ssrc ^= 1;
    const size_t length = data[pos + 4];
    pos += 5;
    const size_t available = size - pos < length ? size - pos : length;
    // The control bits serve several uses at once: 0x52 makes a sync packet of table entry 2, type
    // 9, and then pulls one block.
    if ((control & 0x60) == 0x40) {
      neteq->InsertSyncPacket(header, header.timestamp);
    } else {
      neteq->InsertPacket(header, data + pos, available, header.timestamp);
    }
    pos += available;
    // 0x3F flushes what was just inserted, and its three pulls then run on emptied buffers.
    if ((control & 0x7F) == 0x3F)
      neteq->FlushBuffers();
    const int blocks = (control >> 4) & 3;
    for (int b = 0; b < blocks; ++b) {
      int spc = 0, channels = 0;
      webrtc::NetEqOutputType type;
      neteq->GetAudio(out.size(), out.data(), &spc, &channels, &type);
    }
  }
  webrtc::NetEqNetworkStatistics stats;
  neteq->NetworkStatistics(&stats);
  return 0;
}
