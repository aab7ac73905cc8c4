#pragma once

// Readers of the single attribute lines of SDP text, and the state of one
// media section that they fill. Each reports its failure for its line.

#include <stdint.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "talk/app/webrtc/jsep.h"
#include "talk/app/webrtc/sdp_line_routines.h"
#include "talk/session/media/mediacontentdescription.h"
#include "webrtc/base/sslfingerprint.h"
#include "webrtc/ice/base/candidate.h"
#include "webrtc/ice/base/transportdescription.h"

namespace webrtc {

// What the reader keeps of one media section while it reads it.
struct SectionState {
  // Ready for the next section, as a new one would be; its texts and lists
  // keep their room, which one read of many sections then makes once.
  void Reset();

  cricket::MediaType media_type = cricket::MEDIA_TYPE_AUDIO;
  std::string protocol;
  std::vector<int> formats;
  cricket::TransportDescription transport;
  std::string content_name;
  SsrcInfoVec ssrc_infos;
  std::vector<cricket::SsrcGroup> ssrc_groups;
  // The section's own a=msid:<stream> [<track>], for the SSRCs that no
  // a=ssrc msid line names.
  std::string msid_stream;
  std::string msid_track;
  std::string maxptime;
  std::string ptime;
};

// A number at the start of |s| without a failure report.
bool FieldNumber(std::string_view s, int* value);

// "a=extmap-allow-mixed", whose name begins with "extmap" but which is
// no extension.
bool IsExtmapAllowMixed(std::string_view line);

bool ParseFingerprintAttribute(std::string_view line,
                               std::unique_ptr<rtc::SSLFingerprint>* fp,
                               SdpErrorInfo* error);
bool ParseDtlsSetup(std::string_view line,
                    cricket::ConnectionRole* role,
                    SdpErrorInfo* error);
bool ParseExtmap(std::string_view line,
                 cricket::RtpHeaderExtension* extmap,
                 SdpErrorInfo* error);
bool ParseCryptoAttribute(std::string_view line,
                          cricket::MediaContentDescription* media,
                          SdpErrorInfo* error);
bool ParseSsrcGroupAttribute(std::string_view line,
                             std::vector<cricket::SsrcGroup>* groups,
                             SdpErrorInfo* error);
bool ParseSsrcAttribute(std::string_view line,
                        SsrcInfoVec* ssrc_infos,
                        SdpErrorInfo* error);
// Updates or adds the codec of the line's payload type; a payload type
// missing from the m-line is logged and ignored.
bool ParseRtpmapAttribute(std::string_view line,
                          SectionState* section,
                          cricket::MediaContentDescription* media,
                          SdpErrorInfo* error);
// Audio and video sections only; others ignore the line.
bool ParseFmtpAttributes(std::string_view line,
                         const SectionState& section,
                         cricket::MediaContentDescription* media,
                         SdpErrorInfo* error);
bool ParseRtcpFbAttribute(std::string_view line,
                          const SectionState& section,
                          cricket::MediaContentDescription* media,
                          SdpErrorInfo* error);
// The port of "a=sctp-port 5000" and of "a=sctp-port:5000".
bool ParseSctpPort(std::string_view line, int* port, SdpErrorInfo* error);

}  // namespace webrtc
