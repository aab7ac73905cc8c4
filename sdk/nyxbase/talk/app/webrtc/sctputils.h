#pragma once

// The two control messages of the in-band data channel handshake: OPEN,
// which carries the channel's label, protocol and reliability, and the
// one-byte OPEN_ACK.

#include <string>

#include "talk/app/webrtc/datachannelinterface.h"
#include "webrtc/base/buffer.h"

namespace webrtc {

// Label and protocol lengths travel in 16-bit fields.
const size_t kMaxOpenFieldLength = 0xFFFF;

// False, and |payload| untouched, when the label or the protocol is longer
// than its length field can say.
bool EncodeOpen(const std::string& label,
                const DataChannelConfig& config,
                rtc::Buffer* payload);
// Fills |label| and the config's protocol, ordered, maxRetransmits and
// maxRetransmitTime; false with one warning for a short or mistyped message.
bool DecodeOpen(const rtc::Buffer& payload,
                std::string* label,
                DataChannelConfig* config);

void EncodeOpenAck(rtc::Buffer* payload);
bool DecodeOpenAck(const rtc::Buffer& payload);

}  // namespace webrtc
