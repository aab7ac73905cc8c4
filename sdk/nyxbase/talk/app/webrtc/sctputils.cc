/*
 * Turns a data channel's settings into an OPEN message and back, and writes and recognises the
 * one-byte OPEN_ACK. EncodeOpen lays out twelve fixed bytes followed by the label and the
 * protocol; DecodeOpen reads the same fields in the same order, each read moving the buffer on.
 * The channel type byte says how the reliability word is to be understood, so the two must be
 * written and read together. Nothing is kept between calls, and a refusal logs one warning and
 * returns false.
 */
#include "talk/app/webrtc/sctputils.h"

#include "webrtc/base/bytebuffer.h"
#include "webrtc/base/logging.h"

namespace webrtc {

namespace {

const uint8_t kMessageTypeOpen = 0x03;
const uint8_t kMessageTypeOpenAck = 0x02;

// The top bit, 0x80, marks an unordered channel and the low bits choose the limit: 0x81 is 0x01,
// limited by retransmissions, without ordering.
enum ChannelType : uint8_t {
  kReliable = 0x00,
  kPartialReliableRexmit = 0x01,
  kPartialReliableTimed = 0x02,
  kReliableUnordered = 0x80,
  kPartialReliableRexmitUnordered = 0x81,
  kPartialReliableTimedUnordered = 0x82,
};

const uint16_t kPriority = 0;

}  // namespace

bool EncodeOpen(const std::string& label,
                const DataChannelConfig& config,
                rtc::Buffer* payload) {
  // Checked before anything is written, which leaves the payload untouched on refusal and lets the
  // sizes below fit their 16-bit casts.
  if (label.size() > kMaxOpenFieldLength ||
      config.protocol.size() > kMaxOpenFieldLength) {
    LOG(LS_WARNING) << "Data Channel OPEN label or protocol too long: "
                    << label.size() << ", " << config.protocol.size();
    return false;
  }
  uint8_t channel_type;
  uint32_t reliability_param;
  // A negative limit means unset, while 0 is a real limit. The message has room for one limit
  // only, so the count wins when both are set: 2 retransmissions and 100 for the time give type
  // 0x01 with the word 2.
  if (config.maxRetransmits >= 0) {
    channel_type = config.ordered ? kPartialReliableRexmit
                                  : kPartialReliableRexmitUnordered;
    reliability_param = static_cast<uint32_t>(config.maxRetransmits);
  } else if (config.maxRetransmitTime >= 0) {
    channel_type = config.ordered ? kPartialReliableTimed
                                  : kPartialReliableTimedUnordered;
    reliability_param = static_cast<uint32_t>(config.maxRetransmitTime);
  } else {
    channel_type = config.ordered ? kReliable : kReliableUnordered;
    reliability_param = 0;
  }

  // The fixed part takes 1 + 1 + 2 + 4 + 2 + 2 = 12 bytes, so label "chat" and protocol "x" make a
  // message of 17.
  rtc::ByteBuffer buffer;  // network byte order
  buffer.WriteUInt8(kMessageTypeOpen);
  buffer.WriteUInt8(channel_type);
  buffer.WriteUInt16(kPriority);
  buffer.WriteUInt32(reliability_param);
  buffer.WriteUInt16(static_cast<uint16_t>(label.size()));
  buffer.WriteUInt16(static_cast<uint16_t>(config.protocol.size()));
  buffer.WriteString(label);
  buffer.WriteString(config.protocol);
  // Replaces whatever the payload held before.
  payload->SetData(buffer.Data(), buffer.Length());
  return true;
}

bool DecodeOpen(const rtc::Buffer& payload,
                std::string* label,
                DataChannelConfig* config) {
  rtc::ByteBuffer buffer(reinterpret_cast<const char*>(payload.data()),
                         payload.size(), rtc::ByteBuffer::ORDER_NETWORK);
  uint8_t message_type;
  if (!buffer.ReadUInt8(&message_type)) {
    LOG(LS_WARNING) << "Could not read OPEN message type.";
    return false;
  }
  if (message_type != kMessageTypeOpen) {
    LOG(LS_WARNING) << "Data Channel OPEN message of unexpected type: "
                    << static_cast<char>(message_type);
    return false;
  }
  uint8_t channel_type;
  if (!buffer.ReadUInt8(&channel_type)) {
    LOG(LS_WARNING) << "Could not read OPEN message channel type.";
    return false;
  }
  // Read only to move past the field; the value is dropped.
  uint16_t priority;
  if (!buffer.ReadUInt16(&priority)) {
    LOG(LS_WARNING) << "Could not read OPEN message reliabilility prioirty.";
    return false;
  }
  uint32_t reliability_param;
  if (!buffer.ReadUInt32(&reliability_param)) {
    LOG(LS_WARNING) << "Could not read OPEN message reliabilility param.";
    return false;
  }
  uint16_t label_length;
  if (!buffer.ReadUInt16(&label_length)) {
    LOG(LS_WARNING) << "Could not read OPEN message label length.";
    return false;
  }
  uint16_t protocol_length;
  if (!buffer.ReadUInt16(&protocol_length)) {
    LOG(LS_WARNING) << "Could not read OPEN message protocol length.";
    return false;
  }
  // Both strings are read into locals, so a message cut off in either one leaves the caller's
  // label and config unchanged. A length beyond the remaining bytes makes ReadString fail.
  std::string read_label;
  std::string read_protocol;
  if (!buffer.ReadString(&read_label, label_length)) {
    LOG(LS_WARNING) << "Could not read OPEN message label";
    return false;
  }
  if (!buffer.ReadString(&read_protocol, protocol_length)) {
    LOG(LS_WARNING) << "Could not read OPEN message protocol.";
    return false;
  }
  *label = read_label;
  config->protocol = read_protocol;

  // Ordered unless one of the three unordered types is named, so an unknown type counts as
  // ordered.
  config->ordered = true;
  switch (channel_type) {
    case kReliableUnordered:
    case kPartialReliableRexmitUnordered:
    case kPartialReliableTimedUnordered:
      config->ordered = false;
      break;
  }
  // Both limits are cleared first, so that values the caller left in the config do not survive.
  // For reliable and unknown types they stay at -1 and the reliability word is ignored.
  config->maxRetransmits = -1;
  config->maxRetransmitTime = -1;
  switch (channel_type) {
    case kPartialReliableRexmit:
    case kPartialReliableRexmitUnordered:
      config->maxRetransmits = static_cast<int32_t>(reliability_param);
      break;
    case kPartialReliableTimed:
    case kPartialReliableTimedUnordered:
      config->maxRetransmitTime = static_cast<int32_t>(reliability_param);
      break;
  }
  return true;
}

void EncodeOpenAck(rtc::Buffer* payload) {
  payload->SetData(&kMessageTypeOpenAck, 1);
}

// Only the first byte is judged; bytes after it are accepted.
bool DecodeOpenAck(const rtc::Buffer& payload) {
  if (payload.empty()) {
    LOG(LS_WARNING) << "Could not read OPEN_ACK message type.";
    return false;
  }
  uint8_t message_type = payload.data()[0];
  if (message_type != kMessageTypeOpenAck) {
    LOG(LS_WARNING) << "Data Channel OPEN_ACK message of unexpected type: "
                    << static_cast<char>(message_type);
    return false;
  }
  return true;
}

}  // namespace webrtc
