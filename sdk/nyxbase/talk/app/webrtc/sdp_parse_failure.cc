#include "talk/app/webrtc/sdp_parse_failure.h"

#include <sstream>
#include <vector>

#include "webrtc/base/logging.h"
#include "webrtc/base/stringencode.h"

namespace webrtc {

namespace {

const char kMask[] = "***";

bool StartsWith(std::string_view text, size_t pos, const char* prefix) {
  return text.compare(pos, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

std::string MaskSdpSecrets(std::string_view line) {
  // Attribute lines come with or without "a=" (trickle texts lack it).
  const size_t start = StartsWith(line, 0, "a=") ? 2 : 0;
  if (StartsWith(line, start, "ice-pwd")) {
    const size_t colon = line.find(':', start);
    if (colon == std::string::npos)
      return std::string(line);
    return std::string(line.substr(0, colon + 1)) + kMask;
  }
  std::vector<std::string> fields;
  rtc::split(std::string(line), ' ', &fields);
  bool masked = false;
  if (StartsWith(line, start, "crypto")) {
    // "crypto:tag suite key-params [session-params]"
    if (fields.size() >= 3) {
      fields[2] = kMask;
      masked = true;
    }
  } else if (StartsWith(line, start, "candidate")) {
    for (size_t i = 0; i + 1 < fields.size(); ++i) {
      if (fields[i] == "password") {
        fields[i + 1] = kMask;
        masked = true;
      }
    }
  }
  if (!masked)
    return std::string(line);
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0)
      out += ' ';
    out += fields[i];
  }
  return out;
}

bool ParseFailed(std::string_view message,
                 size_t line_start,
                 const std::string& description,
                 SdpErrorInfo* error) {
  std::string first_line;
  if (line_start < message.size()) {
    const size_t line_end = message.find('\n', line_start);
    first_line = std::string(
        message.substr(line_start, line_end == std::string::npos
                                       ? std::string::npos
                                       : line_end - line_start));
    if (line_end != std::string::npos && !first_line.empty() &&
        first_line.back() == '\r') {
      first_line.pop_back();
    }
  }
  first_line = MaskSdpSecrets(first_line);
  if (error) {
    error->line = first_line;
    error->description = description;
  }
  LOG(LS_ERROR) << "Failed to parse: \"" << first_line
                << "\". Reason: " << description;
  return false;
}

bool ParseFailedExpectLine(std::string_view message,
                           size_t line_start,
                           char line_type,
                           const std::string& line_value,
                           SdpErrorInfo* error) {
  std::ostringstream description;
  description << "Expect line: " << line_type << "=" << line_value;
  return ParseFailed(message, line_start, description.str(), error);
}

bool ParseFailedExpectFieldNum(std::string_view line,
                               int expected_fields,
                               SdpErrorInfo* error) {
  std::ostringstream description;
  description << "Expects " << expected_fields << " fields.";
  return ParseFailed(line, 0, description.str(), error);
}

bool ParseFailedExpectMinFieldNum(std::string_view line,
                                  int expected_min_fields,
                                  SdpErrorInfo* error) {
  std::ostringstream description;
  description << "Expects at least " << expected_min_fields << " fields.";
  return ParseFailed(line, 0, description.str(), error);
}

bool ParseFailedGetValue(std::string_view line,
                         const std::string& attribute,
                         SdpErrorInfo* error) {
  return ParseFailed(
      line, 0, "Failed to get the value of attribute: " + attribute, error);
}

}  // namespace webrtc
