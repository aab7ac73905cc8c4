#pragma once

// What of a codec goes on its "a=fmtp" line, and the writers of that line
// and of the "a=rtcp-fb" line heads.

#include <ostream>

#include "talk/media/base/codec.h"

namespace webrtc {

// Whether |name| (any case) is one of the parameters written on an fmtp
// line; the others stay in the model only.
bool IsFmtpParam(const std::string& name);

// Copies the fmtp parameters of |params| into |fmtp_parameters|.
void GetFmtpParams(const cricket::CodecParameterMap& params,
                   cricket::CodecParameterMap* fmtp_parameters);

// "a=fmtp:" and the payload type.
void WriteFmtpHeader(int payload_type, std::ostream* os);
// " a=1; b=2": name order, a blank before the first, "; " between.
void WriteFmtpParameters(const cricket::CodecParameterMap& parameters,
                         std::ostream* os);
// "a=rtcp-fb:" and the payload type, "*" for the wildcard (-1).
void WriteRtcpFbHeader(int payload_type, std::ostream* os);

}  // namespace webrtc
