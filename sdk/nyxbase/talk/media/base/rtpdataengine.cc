/*
 * Sends and receives text messages as RTP packets: a header, a 4-byte reserved word, then the
 * message bytes. The engine makes channels and lends them its timing source, so it has to outlive
 * them. A channel refuses to send until a stream, a matching codec list and SetSend(true) are in
 * place, and it drops incoming packets until the same holds for the receive side. Sending passes
 * the rate limiter, which the channel's streams share, then takes a number and timestamp from the
 * stream's own clock, then goes to the network interface.
 */
#include "talk/media/base/rtpdataengine.h"

#include <string.h>

#include "talk/media/base/constants.h"
#include "talk/media/base/rtputils.h"
#include "webrtc/base/helpers.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/ratelimiter.h"
#include "webrtc/base/timing.h"

namespace cricket {

// The extern declaration in the header gives this const external linkage; without it the name
// would be local to this file.
const int kGoogleRtpDataCodecId = 101;

namespace {

const int kDataCodecClockrate = 90000;
const size_t kRtpHeaderSize = 12;
const size_t kReservedSpace = 4;

// Compares names exactly, case included, and leaves |found| untouched when nothing matches.
bool FindCodecByName(const std::vector<DataCodec>& codecs,
                     const std::string& name,
                     DataCodec* found) {
  for (const DataCodec& codec : codecs) {
    if (codec.name == name) {
      *found = codec;
      return true;
    }
  }
  return false;
}

bool FindCodecById(const std::vector<DataCodec>& codecs, int id) {
  for (const DataCodec& codec : codecs) {
    if (codec.id == id)
      return true;
  }
  return false;
}

// Built on first use and not deleted, so no destructor runs for it at exit.
const DataCodec& KnownCodec() {
  static const DataCodec* const codec =
      new DataCodec(kGoogleRtpDataCodecId, kGoogleRtpDataCodecName, 0);
  return *codec;
}

}  // namespace

RtpDataEngine::RtpDataEngine() : timing_(new rtc::Timing()) {
  data_codecs_.push_back(
      DataCodec(kGoogleRtpDataCodecId, kGoogleRtpDataCodecName, 0));
}

RtpDataEngine::~RtpDataEngine() = default;

// The reset deletes the previous source, to which channels made earlier hold plain pointers, so
// call this before CreateChannel.
void RtpDataEngine::SetTiming(rtc::Timing* timing) {
  timing_.reset(timing);
}

// The caller owns the returned channel; types other than DCT_RTP give null.
DataMediaChannel* RtpDataEngine::CreateChannel(
    DataChannelType data_channel_type) {
  if (data_channel_type != DCT_RTP)
    return nullptr;
  return new RtpDataMediaChannel(timing_.get());
}

// Increments before use, so the first packet carries the number after first_seq_num.
void RtpClock::Tick(double now, int* seq_num, uint32_t* timestamp) {
  ++last_seq_num_;  // wraps at 16 bits
  *seq_num = last_seq_num_;
  // Going through 64 bits keeps the low 32 bits of a large tick count, where converting an
  // out-of-range double directly would be undefined. At 90000 Hz, 100.0 s gives 9000000 and 100.5
  // s gives 9045000; the 32-bit value wraps after about 13 hours.
  uint32_t elapsed = static_cast<uint32_t>(
      static_cast<uint64_t>(static_cast<int64_t>(clockrate_ * now)));
  *timestamp = timestamp_offset_ + elapsed;
}

// Both directions start switched off. The limiter counts bytes over a period of 1.0 second, hence
// the division by 8.
RtpDataMediaChannel::RtpDataMediaChannel(rtc::Timing* timing)
    : sending_(false),
      receiving_(false),
      timing_(timing),
      send_limiter_(new rtc::RateLimiter(kDataMaxBandwidth / 8, 1.0)) {}

RtpDataMediaChannel::~RtpDataMediaChannel() = default;

void RtpDataMediaChannel::OnPacketReceived(rtc::Buffer* packet,
                                           const rtc::PacketTime&) {
  RtpHeader header;
  size_t header_length;
  // The order matters: header_length is set by GetRtpHeaderLen, and the size test keeps the
  // subtraction for data_len from wrapping below zero. With a 12-byte header, 15 bytes are dropped
  // and 16 give an empty message.
  if (!GetRtpHeader(packet->data(), packet->size(), &header) ||
      !GetRtpHeaderLen(packet->data(), packet->size(), &header_length) ||
      packet->size() < header_length + kReservedSpace) {
    return;
  }
  const char* data = reinterpret_cast<const char*>(packet->data()) +
                     header_length + kReservedSpace;
  size_t data_len = packet->size() - header_length - kReservedSpace;

  if (!receiving_) {
    LOG(LS_WARNING) << "Not receiving packet " << header.ssrc << ":"
                    << header.seq_num << " before SetReceive(true) called.";
    return;
  }
  // A payload type outside the receive codecs is dropped without a log line.
  if (!FindCodecById(recv_codecs_, header.payload_type))
    return;
  if (!GetStreamBySsrc(recv_streams_, header.ssrc)) {
    LOG(LS_WARNING) << "Received packet for unknown ssrc: " << header.ssrc;
    return;
  }

  ReceiveDataParams params;
  params.ssrc = header.ssrc;
  params.type = DMT_TEXT;
  params.seq_num = header.seq_num;
  params.timestamp = header.timestamp;
  // |data| points into |packet|, so a handler that keeps the bytes must copy them.
  SignalDataReceived(params, data, data_len);
}

bool RtpDataMediaChannel::AddSendStream(const StreamParams& stream) {
  if (!stream.has_ssrcs())
    return false;
  if (GetStreamBySsrc(send_streams_, stream.first_ssrc())) {
    LOG(LS_WARNING) << "Not adding data send stream '" << stream.id
                    << "' with ssrc=" << stream.first_ssrc()
                    << " because stream already exists.";
    return false;
  }
  send_streams_.push_back(stream);
  // The timestamp origin is drawn first, then the sequence origin.
  uint32_t timestamp_offset = rtc::CreateRandomId();
  uint16_t first_seq_num = static_cast<uint16_t>(rtc::CreateRandomId());
  rtp_clock_by_send_ssrc_[stream.first_ssrc()].reset(
      new RtpClock(kDataCodecClockrate, first_seq_num, timestamp_offset));
  LOG(LS_INFO) << "Added data send stream '" << stream.id
               << "' with ssrc=" << stream.first_ssrc();
  return true;
}

// An unknown SSRC is a failure here, unlike in RemoveRecvStream, which returns true even when
// nothing matched.
bool RtpDataMediaChannel::RemoveSendStream(uint32_t ssrc) {
  if (!GetStreamBySsrc(send_streams_, ssrc))
    return false;
  RemoveStreamBySsrc(&send_streams_, ssrc);
  rtp_clock_by_send_ssrc_.erase(ssrc);
  return true;
}

bool RtpDataMediaChannel::AddRecvStream(const StreamParams& stream) {
  if (!stream.has_ssrcs())
    return false;
  if (GetStreamBySsrc(recv_streams_, stream.first_ssrc())) {
    LOG(LS_WARNING) << "Not adding data recv stream '" << stream.id
                    << "' with ssrc=" << stream.first_ssrc()
                    << " because stream already exists.";
    return false;
  }
  recv_streams_.push_back(stream);
  LOG(LS_INFO) << "Added data recv stream '" << stream.id
               << "' with ssrc=" << stream.first_ssrc();
  return true;
}

bool RtpDataMediaChannel::RemoveRecvStream(uint32_t ssrc) {
  RemoveStreamBySsrc(&recv_streams_, ssrc);
  return true;
}

// Values below 1 select the default. The new limiter starts with nothing used, so bytes already
// sent in the current second no longer count. The division rounds down: 801 bps allows 100 bytes.
bool RtpDataMediaChannel::SetMaxSendBandwidth(int bps) {
  if (bps < 1)
    bps = kDataMaxBandwidth;
  send_limiter_.reset(new rtc::RateLimiter(bps / 8, 1.0));
  LOG(LS_INFO) << "RtpDataMediaChannel::SetSendBandwidth to " << bps << "bps.";
  return true;
}

// One matching codec is enough, and then the whole list is stored, unknown entries included. On
// failure the old list stays in force.
bool RtpDataMediaChannel::SetSendCodecs(const std::vector<DataCodec>& codecs) {
  for (const DataCodec& codec : codecs) {
    if (codec.Matches(KnownCodec())) {
      send_codecs_ = codecs;
      return true;
    }
  }
  LOG(LS_WARNING) << "Failed to SetSendCodecs because there is no known codec.";
  return false;
}

// Stricter than SetSendCodecs: a single unknown codec rejects the list and keeps the old one. An
// empty list passes, after which no payload type is accepted.
bool RtpDataMediaChannel::SetRecvCodecs(const std::vector<DataCodec>& codecs) {
  for (const DataCodec& codec : codecs) {
    if (!codec.Matches(KnownCodec())) {
      LOG(LS_WARNING) << "Failed to SetRecvCodecs because of unknown codec: "
                      << codec.ToString();
      return false;
    }
  }
  recv_codecs_ = codecs;
  return true;
}

bool RtpDataMediaChannel::SendData(const SendDataParams& params,
                                   const rtc::Buffer& payload,
                                   SendDataResult* result) {
  // Set first, so that each early return below reports an error without further code.
  if (result)
    *result = SDR_ERROR;
  if (!sending_) {
    LOG(LS_WARNING) << "Not sending packet with ssrc=" << params.ssrc
                    << " len=" << payload.size() << " before SetSend(true).";
    return false;
  }
  if (params.type != DMT_TEXT) {
    LOG(LS_WARNING) << "Not sending data because binary type is unsupported.";
    return false;
  }
  const StreamParams* found_stream =
      GetStreamBySsrc(send_streams_, params.ssrc);
  if (!found_stream) {
    LOG(LS_WARNING) << "Not sending data because ssrc is unknown: "
                    << params.ssrc;
    return false;
  }
  DataCodec found_codec;
  if (!FindCodecByName(send_codecs_, kGoogleRtpDataCodecName, &found_codec)) {
    LOG(LS_WARNING) << "Not sending data because codec is unknown: "
                    << kGoogleRtpDataCodecName;
    return false;
  }

  // Counts 16 bytes that are not written here but kept free for SRTP. A message of 1168 bytes
  // makes exactly 1200 and passes; 1169 is refused without a log line.
  size_t packet_len = payload.size() + kDataRtpOverhead;
  if (packet_len > kDataMaxRtpPacketLen)
    return false;

  // One reading serves the limiter check, the timestamp and the final charge.
  double now = timing_->TimerNow();
  if (!send_limiter_->CanUse(packet_len, now)) {
    LOG(LS_VERBOSE) << "Dropped data packet of len=" << packet_len
                    << "; already sent " << send_limiter_->used_in_period()
                    << "/" << send_limiter_->max_per_period();
    return false;
  }

  RtpHeader header;
  header.payload_type = found_codec.id;
  header.ssrc = params.ssrc;
  // The number is taken before the transport is asked, so a refused packet leaves a gap in the
  // sequence.
  rtp_clock_by_send_ssrc_[header.ssrc]->Tick(now, &header.seq_num,
                                             &header.timestamp);

  // Size 12, capacity |packet_len|: the appends below fit without reallocation and leave 16 bytes
  // spare at the end.
  rtc::Buffer packet(kRtpHeaderSize, packet_len);
  if (!SetRtpHeader(packet.data(), packet.size(), header))
    return false;
  static const uint8_t kReserved[kReservedSpace] = {0, 0, 0, 0};
  packet.AppendData(kReserved, sizeof(kReserved));
  packet.AppendData(payload.data(), payload.size());

  LOG(LS_VERBOSE) << "Sent RTP data packet: "
                  << " stream=" << found_stream->id << " ssrc=" << header.ssrc
                  << ", seqnum=" << header.seq_num
                  << ", timestamp=" << header.timestamp
                  << ", len=" << payload.size();

  // A packet the transport refused is not reported as sent.
  if (!MediaChannel::SendPacket(&packet))
    return false;
  // Charged only after the transport took the packet, so refused ones don't use up the allowance.
  send_limiter_->Use(packet_len, now);
  if (result)
    *result = SDR_SUCCESS;
  return true;
}

}  // namespace cricket
