// Packets made from arbitrary bytes go into one frame after another: each
// record is a flags byte (codec, first packet, marker, aggregation, frame
// type), a sequence-number step, a length and that many payload bytes.
// Frames are prepared for decoding and reset as a receiver would.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/video_coding/main/source/frame_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace webrtc;
  VCMFrameBuffer frame;
  const FrameData frame_data = {150, 6.0f};
  uint16_t seq = 65530;
  size_t pos = 0;
  int inserted = 0;
  while (pos + 3 <= size) {
    const uint8_t flags = data[pos];
    const uint8_t step = data[pos + 1];
    size_t length = data[pos + 2];
    pos += 3;
    if (length > size - pos)
      length = size - pos;
    std::vector<uint8_t> payload(data + pos, data + pos + length);
    pos += length;

    WebRtcRTPHeader rtp;
    static const RtpVideoCodecTypes kCodecs[] = {kRtpVideoVp8, kRtpVideoH264,
                                                 kRtpVideoH265, kRtpVideoGeneric};
    rtp.type.Video.codec = kCodecs[flags & 3];
    rtp.type.Video.isFirstPacket = (flags & 4) != 0;
    rtp.header.markerBit = (flags & 8) != 0;
    if (rtp.type.Video.codec == kRtpVideoVp8)
      rtp.type.Video.codecHeader.VP8.InitRtpVideoHeaderVp8();
    else
      rtp.type.Video.codecHeader.H264.packetization_type = (flags >> 4) & 3;
    static const FrameType kTypes[] = {kEmptyFrame, kVideoFrameKey,
                                       kVideoFrameDelta, kVideoFrameDelta};
    rtp.frameType = kTypes[(flags >> 6) & 3];
    seq = static_cast<uint16_t>(seq + (step & 0x0F) - 4);
    rtp.header.sequenceNumber = seq;
    rtp.header.timestamp = 90000;
    VCMRtpPacket packet(payload.empty() ? nullptr : payload.data(),
                        payload.size(), rtp);
    const VCMDecodeErrorMode mode =
        static_cast<VCMDecodeErrorMode>((step >> 4) % 3);
    frame.InsertPacket(packet, 0, mode, frame_data);
    if ((step & 0x80) != 0 || ++inserted % 16 == 0) {
      frame.PrepareForDecode((step & 0x40) != 0);
      frame.Reset();
    }
  }
  frame.PrepareForDecode(false);
  return 0;
}
