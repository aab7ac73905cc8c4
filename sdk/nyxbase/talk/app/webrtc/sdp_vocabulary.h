#pragma once

// Names and numbers that the SDP writer and reader share.

#include <string>

namespace webrtc {

// The SCTP pseudo-codec that carries a DTLS/SCTP section's port.
const int kGoogleSctpDataCodecId = 108;
const char kGoogleSctpDataCodecName[] = "google-sctp-data";
const char kCodecParamPort[] = "x-google-port";
const int kDefaultSctpPort = 5000;

// RTP when empty or holding "RTP/" anywhere.
inline bool IsRtpProtocol(const std::string& protocol) {
  return protocol.empty() || protocol.find("RTP/") != std::string::npos;
}

inline bool IsDtlsSctpProtocol(const std::string& protocol) {
  return protocol.find("DTLS/SCTP") != std::string::npos;
}

}  // namespace webrtc
