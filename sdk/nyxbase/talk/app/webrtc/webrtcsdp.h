#pragma once

// SDP text (RFC 4566, offer/answer of RFC 3264) of session descriptions and
// ICE candidates: the writer, the reader and the one in-place rewrite of
// the video bitrate parameters. One text form serves both directions.

#include <string>

#include "talk/app/webrtc/jsep.h"

namespace cricket {
class DataContentDescription;
}  // namespace cricket

namespace webrtc {

class SdpIceCandidate;
class SdpSessionDescription;

// The whole description, every line ended by CR LF; empty when |jdesc|
// holds no description.
std::string SerializeSessionDescription(const SdpSessionDescription& jdesc);

// The candidate as a trickle text: "candidate:..." without "a=" and line
// break; empty for a candidate type the text has no name for.
std::string SerializeCandidate(const IceCandidateInterface& candidate);

// Reads |message| into |jdesc| (description, session id and version and
// the candidates found). On false nothing is kept, the failing line is
// logged and, with |error|, stored there.
bool DeserializeSessionDescription(const std::string& message,
                                   SdpSessionDescription* jdesc,
                                   SdpErrorInfo* error);

// Reads one trickle text (an optional "a=" and one trailing line break
// allowed) into |candidate|, which keeps its m-line; unchanged on false.
bool DeserializeCandidate(const std::string& message,
                          SdpIceCandidate* candidate,
                          SdpErrorInfo* error);

// Sets "x-google-min-bitrate" and "x-google-max-bitrate" of the codecs of
// the content named "video" where they are present; adds neither.
void UpdateVideoBitrateParams(SdpSessionDescription* jdesc,
                              int min_bitrate,
                              int max_bitrate);

// Adds the SCTP pseudo-codec carrying |port|; false (logged) when the
// description has one already.
bool AddSctpDataCodec(cricket::DataContentDescription* media_desc, int port);

}  // namespace webrtc
