#include "webrtc/modules/rtp_rtcp/source/rtcp_packet.h"

#include <string.h>

#include "webrtc/base/logging.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"

namespace webrtc {

namespace {

const size_t kReportBlockLength = 24;

void WriteCommonHeader(uint8_t* p, uint8_t count, uint8_t type,
                       size_t length_bytes) {
  p[0] = static_cast<uint8_t>(0x80 | (count & 0x1f));
  p[1] = type;
  WriteBigEndian16(p + 2, static_cast<uint16_t>(length_bytes / 4 - 1));
}

void WriteReportBlock(uint8_t* p, const RtcpReportBlock& b) {
  WriteBigEndian32(p, b.sourceSSRC);
  p[4] = b.fractionLost;
  WriteBigEndian24(p + 5, b.cumulativeLost & 0xFFFFFF);
  WriteBigEndian32(p + 8, b.extendedHighSeqNum);
  WriteBigEndian32(p + 12, b.jitter);
  WriteBigEndian32(p + 16, b.lastSR);
  WriteBigEndian32(p + 20, b.delaySinceLastSR);
}

}  // namespace

bool RtcpWriterBase::BuildExternalBuffer(uint8_t* buffer, size_t max_length,
                                         RtcpBufferSink* sink) const {
  size_t index = 0;
  if (!CreateWithAppended(buffer, &index, max_length, sink))
    return false;
  if (index == 0)
    return false;
  sink->OnPacketReady(buffer, index);
  return true;
}

bool RtcpWriterBase::CreateWithAppended(uint8_t* buffer, size_t* index,
                                        size_t max_length,
                                        RtcpBufferSink* sink) const {
  if (!Create(buffer, index, max_length, sink))
    return false;
  for (const RtcpWriterBase* packet : appended_) {
    if (!packet->CreateWithAppended(buffer, index, max_length, sink))
      return false;
  }
  return true;
}

bool RtcpWriterBase::MakeRoom(uint8_t* buffer, size_t* index,
                              size_t max_length, size_t length,
                              RtcpBufferSink* sink) {
  if (*index <= max_length && length <= max_length - *index)
    return true;
  if (*index == 0 || length > max_length)
    return false;
  sink->OnPacketReady(buffer, *index);
  *index = 0;
  return true;
}

bool RtcpRrWriter::WithReportBlock(const RtcpReportBlock& block) {
  if (blocks_.size() >= kRtcpMaxReportBlocks) {
    LOG(LS_WARNING) << "Max report blocks reached.";
    return false;
  }
  blocks_.push_back(block);
  return true;
}

size_t RtcpRrWriter::BlockLength() const {
  return 8 + kReportBlockLength * blocks_.size();
}

bool RtcpRrWriter::Create(uint8_t* buffer, size_t* index, size_t max_length,
                          RtcpBufferSink* sink) const {
  const size_t length = BlockLength();
  if (!MakeRoom(buffer, index, max_length, length, sink))
    return false;
  uint8_t* p = buffer + *index;
  WriteCommonHeader(p, static_cast<uint8_t>(blocks_.size()), 201, length);
  WriteBigEndian32(p + 4, ssrc_);
  for (size_t i = 0; i < blocks_.size(); ++i)
    WriteReportBlock(p + 8 + kReportBlockLength * i, blocks_[i]);
  *index += length;
  return true;
}

RtcpSrWriter::RtcpSrWriter()
    : ssrc_(0),
      ntp_sec_(0),
      ntp_frac_(0),
      rtp_timestamp_(0),
      packet_count_(0),
      octet_count_(0) {}

bool RtcpSrWriter::WithReportBlock(const RtcpReportBlock& block) {
  if (blocks_.size() >= kRtcpMaxReportBlocks) {
    LOG(LS_WARNING) << "Max report blocks reached.";
    return false;
  }
  blocks_.push_back(block);
  return true;
}

size_t RtcpSrWriter::BlockLength() const {
  return 28 + kReportBlockLength * blocks_.size();
}

bool RtcpSrWriter::Create(uint8_t* buffer, size_t* index, size_t max_length,
                          RtcpBufferSink* sink) const {
  const size_t length = BlockLength();
  if (!MakeRoom(buffer, index, max_length, length, sink))
    return false;
  uint8_t* p = buffer + *index;
  WriteCommonHeader(p, static_cast<uint8_t>(blocks_.size()), 200, length);
  WriteBigEndian32(p + 4, ssrc_);
  WriteBigEndian32(p + 8, ntp_sec_);
  WriteBigEndian32(p + 12, ntp_frac_);
  WriteBigEndian32(p + 16, rtp_timestamp_);
  WriteBigEndian32(p + 20, packet_count_);
  WriteBigEndian32(p + 24, octet_count_);
  for (size_t i = 0; i < blocks_.size(); ++i)
    WriteReportBlock(p + 28 + kReportBlockLength * i, blocks_[i]);
  *index += length;
  return true;
}

bool RtcpSdesWriter::WithCName(uint32_t ssrc, const std::string& cname) {
  if (chunks_.size() >= kRtcpMaxSdesChunks) {
    LOG(LS_WARNING) << "Max SDES chunks reached.";
    return false;
  }
  if (cname.size() > 255)
    return false;
  chunks_.push_back(Chunk{ssrc, cname, 4 - ((cname.size() + 2) % 4)});
  return true;
}

size_t RtcpSdesWriter::BlockLength() const {
  size_t length = 4;
  for (const Chunk& c : chunks_)
    length += 6 + c.cname.size() + c.null_octets;
  return length;
}

bool RtcpSdesWriter::Create(uint8_t* buffer, size_t* index, size_t max_length,
                            RtcpBufferSink* sink) const {
  const size_t length = BlockLength();
  if (!MakeRoom(buffer, index, max_length, length, sink))
    return false;
  uint8_t* p = buffer + *index;
  WriteCommonHeader(p, static_cast<uint8_t>(chunks_.size()), 202, length);
  size_t at = 4;
  for (const Chunk& c : chunks_) {
    WriteBigEndian32(p + at, c.ssrc);
    p[at + 4] = 1;  // CNAME
    p[at + 5] = static_cast<uint8_t>(c.cname.size());
    memcpy(p + at + 6, c.cname.data(), c.cname.size());
    at += 6 + c.cname.size();
    memset(p + at, 0, c.null_octets);
    at += c.null_octets;
  }
  *index += length;
  return true;
}

}  // namespace webrtc
