#pragma once

// The a=candidate line (RFC 5245 section 15.1) in both directions, and the
// default destination that an m-section's m=, c= and a=rtcp lines name.

#include <string>
#include <string_view>
#include <vector>

#include "talk/app/webrtc/jsep.h"
#include "webrtc/ice/base/candidate.h"

namespace webrtc {

class SdpLineBuilder;

// Appends one "a=candidate:..." line (CR LF ended) per candidate of a type
// the text can name ("local", "stun", "relay"); others are left out.
void BuildCandidateLines(const std::vector<cricket::Candidate>& candidates,
                         std::string* message);
// The same for one candidate.
void BuildCandidateLine(const cricket::Candidate& candidate,
                        std::string* message);
void BuildCandidateLine(const cricket::Candidate& candidate,
                        SdpLineBuilder* os);

// Reads one candidate line. |is_raw| is the trickle form (the refusal of a
// wrong line start then names "candidate:<candidate-str>"); a line of a
// description names "a=candidate". Nothing is stored on false. The
// candidate keeps its own id; every other field comes from the line.
bool ParseCandidate(std::string_view message,
                    cricket::Candidate* candidate,
                    SdpErrorInfo* error,
                    bool is_raw);

// The default destination of |component| among |candidates|: UDP only,
// relay over server-reflexive over host, IPv4 over IPv6. Port "9", address
// "0.0.0.0" and "IP4" when none qualifies.
// The candidate that is the default destination, if any, and its address
// type.
struct Destination {
  const cricket::Candidate* candidate = nullptr;
  const char* addr_type = "IP4";
};
Destination DefaultDestination(
    const std::vector<const cricket::Candidate*>& candidates,
    int component);
// Appends "[PORT ]IN TYPE IP" of |destination| (port "9", "IN IP4 0.0.0.0"
// without a candidate).
void AppendDestination(const Destination& destination,
                       bool with_port,
                       SdpLineBuilder* os);
void GetDefaultDestination(const std::vector<cricket::Candidate>& candidates,
                           int component,
                           std::string* port,
                           std::string* ip,
                           std::string* addr_type);

}  // namespace webrtc
