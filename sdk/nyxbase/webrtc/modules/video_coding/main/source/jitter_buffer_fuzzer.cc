// Arbitrary packets into a running jitter buffer with NACK on, the decoder
// side driven from the same bytes: each record is a flags byte (codec,
// first packet, marker, aggregation, frame type), a control byte (sequence
// step, timestamp step, what the decoder does next), a length and that
// many payload bytes.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/video_coding/main/source/frame_buffer.h"
#include "webrtc/modules/video_coding/main/source/jitter_buffer.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/event_wrapper.h"

// Turns the input into a sequence of packets and decoder actions and runs them against one
// VCMJitterBuffer on a single thread. Each record builds an RTP header from its bits, advances the
// simulated clock, inserts the packet and then lets the top three control bits choose what
// follows. State carries over between records, so a long input can build up losses, reordering and
// error modes. Time comes only from the input, which keeps a run repeatable.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace webrtc;
  SimulatedClock clock(1000000000);
  VCMJitterBuffer jb(&clock, EventWrapper::Create());
  jb.Start();
  jb.ConfigureNack(kNack, -1, -1);
  jb.SetNackLimits(50, 200, 100);
  // Both counters start just below their wrap, so short inputs cross it: 65500 is 36 numbers
  // short, and 0xFFFFE000 is 8192 ticks short, passed by two steps of 4500.
  uint16_t seq = 65500;
  uint32_t timestamp = 0xFFFFE000u;
  size_t pos = 0;
  while (pos + 3 <= size) {
    const uint8_t flags = data[pos];
    const uint8_t control = data[pos + 1];
    size_t length = data[pos + 2];
    pos += 3;
    if (length > size - pos)
      length = size - pos;
    // An exactly sized copy lets a memory checker see a read past the payload, which in |data|
    // would land in the next record.
    std::vector<uint8_t> payload(data + pos, data + pos + length);
    pos += length;

    WebRtcRTPHeader rtp;
    static const RtpVideoCodecTypes kCodecs[] = {kRtpVideoVp8, kRtpVideoH264,
                                                 kRtpVideoH265, kRtpVideoGeneric};
    rtp.type.Video.codec = kCodecs[flags & 3];
    rtp.type.Video.isFirstPacket = (flags & 4) != 0;
    rtp.header.markerBit = (flags & 8) != 0;
    if (rtp.type.Video.codec == kRtpVideoVp8) {
      rtp.type.Video.codecHeader.VP8.InitRtpVideoHeaderVp8();
      if (length > 0) {
        rtp.type.Video.codecHeader.VP8.pictureId = static_cast<int16_t>(payload[0] & 0x7F);
        rtp.type.Video.codecHeader.VP8.temporalIdx = payload[0] >> 6;
        rtp.type.Video.codecHeader.VP8.tl0PicIdx = payload[0] & 0x0F;
      }
    } else {
      rtp.type.Video.codecHeader.H264.packetization_type = (flags >> 4) & 3;
    }
    static const FrameType kTypes[] = {kEmptyFrame, kVideoFrameKey,
                                       kVideoFrameDelta, kVideoFrameDelta};
    rtp.frameType = kTypes[(flags >> 6) & 3];
    // The step runs from -2 to 5: a field of 2 repeats the number, 3 is the next in order, 0 goes
    // two back. The cast wraps 65535 + 1 to 0.
    seq = static_cast<uint16_t>(seq + (control & 0x07) - 2);
    timestamp += ((control >> 3) & 0x03) * 1500u;
    rtp.header.sequenceNumber = seq;
    rtp.header.timestamp = timestamp;
    VCMRtpPacket packet(payload.empty() ? nullptr : payload.data(),
                        payload.size(), rtp);
    bool retransmitted = false;
    // Shares its bits with the two steps above: control 0x0B means next number, 1500 ticks on and
    // 11 ms later.
    clock.AdvanceTimeMilliseconds(control & 0x0F);
    jb.InsertPacket(packet, &retransmitted);

    switch (control >> 5) {
      case 1: {
        uint32_t ts = 0;
        if (jb.WaitForCompleteFrame(0, &ts)) {
          VCMCodedFrame* frame = jb.TakeFrameForDecoding(ts);
          if (frame != nullptr)
            jb.ReturnFrame(frame);
        }
        break;
      }
      case 2: {
        bool key = false;
        jb.GetNackList(&key);
        break;
      }
      case 3:
        // The remainder keeps the cast within the three declared modes, 0 to 2.
        jb.SetErrorMode(static_cast<VCMDecodeErrorMode>(flags % 3));
        break;
      case 4: {
        uint32_t ts = 0;
        if (jb.PeekDecodableFrame(&ts)) {
          VCMCodedFrame* frame = jb.TakeFrameForDecoding(ts);
          if (frame != nullptr)
            jb.ReturnFrame(frame);
        }
        break;
      }
      case 5:
        jb.Flush();
        break;
      default:
        break;
    }
  }
  jb.JitterEstimateMs();
  return 0;
}
