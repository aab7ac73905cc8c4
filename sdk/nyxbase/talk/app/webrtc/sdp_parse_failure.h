#pragma once

// The one way the SDP reader fails: the failing line (from a start position
// to the next line feed) is logged with the reason and stored in the
// caller's error record. Keys and passwords in that line become "***".

#include <stddef.h>

#include <string>
#include <string_view>

#include "talk/app/webrtc/jsep.h"

namespace webrtc {

// Always false, so that readers can "return ParseFailed(...)".
bool ParseFailed(std::string_view message,
                 size_t line_start,
                 const std::string& description,
                 SdpErrorInfo* error);

// "Expect line: " type "=" value, for the line at |line_start|.
bool ParseFailedExpectLine(std::string_view message,
                           size_t line_start,
                           char line_type,
                           const std::string& line_value,
                           SdpErrorInfo* error);
// "Expects N fields." / "Expects at least N fields." for |line|.
bool ParseFailedExpectFieldNum(std::string_view line,
                               int expected_fields,
                               SdpErrorInfo* error);
bool ParseFailedExpectMinFieldNum(std::string_view line,
                                  int expected_min_fields,
                                  SdpErrorInfo* error);
// "Failed to get the value of attribute: " attribute.
bool ParseFailedGetValue(std::string_view line,
                         const std::string& attribute,
                         SdpErrorInfo* error);

// |line| with the values of "a=ice-pwd", the key parameters of "a=crypto"
// and a candidate's password field replaced by "***"; other lines as they
// are. For every text about a line that reaches a log or an error record.
std::string MaskSdpSecrets(std::string_view line);

}  // namespace webrtc
