/*
 * Passes each call straight to the SDPUtils reader of the same name, so a single line or block of
 * SDP can be parsed without a whole description around it. It holds no state and adds no checks of
 * its own: arguments and output pointers go through as given, and the reader's bool comes back
 * unchanged. The typedefs let a caller declare the vectors parseSsrcLines takes.
 */
#pragma once

// Reaches the attribute readers of SDPUtils that only the utilities call,
// for the table tests and the fuzz target.

#include <stdint.h>

#include <string>
#include <vector>

#include "src/nyxbase/peerconnection/sdputils.h"
#include "talk/app/webrtc/sdp_line_routines.h"

namespace rtcimp {

struct SDPUtilsPeer {
  typedef SDPUtils::SsrcAttributes SsrcAttributes;
  typedef SDPUtils::SsrcGroupRecord SsrcGroupRecord;

  // The caller's own pos goes to the reader, so its value after the call is what the reader left
  // there.
  static bool readLine(const std::string& text,
                       size_t* pos,
                       std::string* line) {
    return SDPUtils::readLine(text, pos, line);
  }
  static bool parseSsrcLines(const std::string& text,
                             std::vector<SsrcAttributes>* records,
                             std::vector<SsrcGroupRecord>* groups) {
    return SDPUtils::parseSsrcLines(text, records, groups);
  }
  static bool parseRtpmapLine(const std::string& line,
                              int kind,
                              const std::vector<int>& payloadTypes,
                              cricket::MediaContentDescription* content) {
    return SDPUtils::parseRtpmapLine(line, kind, payloadTypes, content);
  }
  static bool parseFmtpLine(const std::string& line,
                            int kind,
                            cricket::MediaContentDescription* content) {
    return SDPUtils::parseFmtpLine(line, kind, content);
  }
  static bool parseRtcpFbLine(const std::string& line,
                              int kind,
                              cricket::MediaContentDescription* content) {
    return SDPUtils::parseRtcpFbLine(line, kind, content);
  }
};

}  // namespace rtcimp
