#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtp_rtcp_defines.h"

namespace webrtc {

// Receives the bytes of finished RTCP packets.
class RtcpBufferSink {
 public:
  virtual void OnPacketReady(uint8_t* data, size_t length) = 0;

 protected:
  virtual ~RtcpBufferSink() {}
};

// A reusable writer of one RTCP packet, with further writers appended after
// it to form a compound packet.
class RtcpWriterBase {
 public:
  virtual ~RtcpWriterBase() {}

  // Appends |packet|, not owned; it must outlive this writer's builds.
  void Append(const RtcpWriterBase* packet) { appended_.push_back(packet); }

  // Writes this packet and then every appended one into |buffer| from index
  // 0; when that worked and something was written, hands the bytes to
  // |sink| and answers true.
  bool BuildExternalBuffer(uint8_t* buffer, size_t max_length,
                           RtcpBufferSink* sink) const;

  // Writes this packet at |*index| and advances it. When the packet does
  // not fit in the rest, the bytes built so far go to |sink| first and the
  // packet starts again at index 0; false when it does not fit at all.
  virtual bool Create(uint8_t* buffer, size_t* index, size_t max_length,
                      RtcpBufferSink* sink) const = 0;

  // Bytes the packet takes.
  virtual size_t BlockLength() const = 0;

 protected:
  // The fitting rule of Create: true when |length| bytes fit at |*index|,
  // after flushing to |sink| when needed.
  static bool MakeRoom(uint8_t* buffer, size_t* index, size_t max_length,
                       size_t length, RtcpBufferSink* sink);

 private:
  bool CreateWithAppended(uint8_t* buffer, size_t* index, size_t max_length,
                          RtcpBufferSink* sink) const;

  std::vector<const RtcpWriterBase*> appended_;
};

const size_t kRtcpMaxReportBlocks = 31;
const size_t kRtcpMaxSdesChunks = 31;

// Receiver report: sender SSRC and up to 31 report blocks.
class RtcpRrWriter : public RtcpWriterBase {
 public:
  RtcpRrWriter() : ssrc_(0) {}
  void From(uint32_t ssrc) { ssrc_ = ssrc; }
  // False, with the warning "Max report blocks reached.", at 31 blocks.
  bool WithReportBlock(const RtcpReportBlock& block);

  bool Create(uint8_t* buffer, size_t* index, size_t max_length,
              RtcpBufferSink* sink) const override;
  size_t BlockLength() const override;

 private:
  uint32_t ssrc_;
  std::vector<RtcpReportBlock> blocks_;
};

// Sender report: sender information and up to 31 report blocks.
class RtcpSrWriter : public RtcpWriterBase {
 public:
  RtcpSrWriter();
  void From(uint32_t ssrc) { ssrc_ = ssrc; }
  void WithNtpSec(uint32_t sec) { ntp_sec_ = sec; }
  void WithNtpFrac(uint32_t frac) { ntp_frac_ = frac; }
  void WithRtpTimestamp(uint32_t ts) { rtp_timestamp_ = ts; }
  void WithPacketCount(uint32_t count) { packet_count_ = count; }
  void WithOctetCount(uint32_t count) { octet_count_ = count; }
  bool WithReportBlock(const RtcpReportBlock& block);

  bool Create(uint8_t* buffer, size_t* index, size_t max_length,
              RtcpBufferSink* sink) const override;
  size_t BlockLength() const override;

 private:
  uint32_t ssrc_;
  uint32_t ntp_sec_;
  uint32_t ntp_frac_;
  uint32_t rtp_timestamp_;
  uint32_t packet_count_;
  uint32_t octet_count_;
  std::vector<RtcpReportBlock> blocks_;
};

// Source description with one CNAME chunk per source, up to 31.
class RtcpSdesWriter : public RtcpWriterBase {
 public:
  // False, with the warning "Max SDES chunks reached.", at 31 chunks; false
  // for a CNAME longer than the 255 bytes its length byte can say.
  bool WithCName(uint32_t ssrc, const std::string& cname);

  bool Create(uint8_t* buffer, size_t* index, size_t max_length,
              RtcpBufferSink* sink) const override;
  size_t BlockLength() const override;

 private:
  struct Chunk {
    uint32_t ssrc;
    std::string cname;
    // Zero bytes that end and pad the chunk: 1 to 4.
    size_t null_octets;
  };
  std::vector<Chunk> chunks_;
};

}  // namespace webrtc
