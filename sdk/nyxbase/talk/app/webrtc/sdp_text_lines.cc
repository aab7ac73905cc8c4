#include "talk/app/webrtc/sdp_text_lines.h"

#include <string.h>

#include <algorithm>

#include "talk/app/webrtc/sdp_line_routines.h"
#include "talk/app/webrtc/sdp_parse_failure.h"
#include "webrtc/base/stringencode.h"

namespace webrtc {

namespace {

const size_t kLinePrefixLength = 2;  // "x="
const int kMaxPayloadType = 127;

}  // namespace

bool GetLine(std::string_view message, size_t* pos, std::string_view* line) {
  const size_t line_begin = *pos;
  const size_t line_end = message.find('\n', line_begin);
  if (line_end == std::string::npos)
    return false;
  size_t length = line_end - line_begin;
  if (length > 0 && message[line_end - 1] == '\r')
    --length;
  // A view into the text: no line is copied.
  const char* text = message.data() + line_begin;
  if (length < 3 || !(text[0] >= 'a' && text[0] <= 'z') || text[1] != '=' ||
      text[2] == ' ') {
    return false;
  }
  *line = std::string_view(text, length);
  *pos = line_end + 1;
  return true;
}

bool GetLine(std::string_view message, size_t* pos, std::string* line) {
  std::string_view view;
  if (!GetLine(message, pos, &view))
    return false;
  line->assign(view.data(), view.size());
  return true;
}

bool GetLineWithType(std::string_view message,
                     size_t* pos,
                     std::string_view* line,
                     char type) {
  if (!IsLineType(message, type, *pos))
    return false;
  return GetLine(message, pos, line);
}

void SplitFields(const std::string& source,
                 size_t begin,
                 char delimiter,
                 std::vector<std::string>* fields) {
  fields->clear();
  if (begin > source.size())
    begin = source.size();
  fields->reserve(
      1 + std::count(source.begin() + begin, source.end(), delimiter));
  size_t last = begin;
  for (size_t i = begin; i < source.size(); ++i) {
    if (source[i] == delimiter) {
      fields->emplace_back(source, last, i - last);
      last = i + 1;
    }
  }
  fields->emplace_back(source, last, std::string::npos);
}

LineFields::LineFields(std::string_view source, char delimiter) {
  // memchr strides over the long fields (addresses, digests, keys) that a
  // byte loop walks one by one.
  const char* const end = source.data() + source.size();
  const char* begin = source.data();
  while (const char* p = static_cast<const char*>(
             memchr(begin, delimiter, end - begin))) {
    Add(begin, p - begin);
    begin = p + 1;
  }
  Add(begin, end - begin);
}

bool TokenizeFirst(std::string_view source,
                   char delimiter,
                   std::string_view* token,
                   std::string_view* rest) {
  const size_t left = source.find(delimiter);
  if (left == std::string_view::npos)
    return false;
  size_t right = left + 1;
  while (right < source.size() && source[right] == delimiter)
    ++right;
  *token = source.substr(0, left);
  *rest = source.substr(right);
  return true;
}

bool HasAttribute(std::string_view line, std::string_view attribute) {
  return line.compare(kLinePrefixLength, attribute.size(), attribute) == 0;
}

bool GetValue(std::string_view message,
              const std::string& attribute,
              std::string* value,
              SdpErrorInfo* error) {
  std::string_view view;
  if (!GetValue(std::string_view(message), std::string_view(attribute), &view,
                error)) {
    return false;
  }
  value->assign(view.data(), view.size());
  return true;
}

bool GetValue(std::string_view message,
              std::string_view attribute,
              std::string_view* value,
              SdpErrorInfo* error) {
  std::string_view leftpart;
  std::string_view rest;
  if (!TokenizeFirst(message, ':', &leftpart, &rest) ||
      leftpart.size() < attribute.size() ||
      leftpart.substr(leftpart.size() - attribute.size()) != attribute) {
    return ParseFailedGetValue(std::string(message), std::string(attribute),
                               error);
  }
  *value = rest;
  return true;
}

bool GetPayloadTypeFromString(std::string_view line,
                              std::string_view s,
                              int* payload_type,
                              SdpErrorInfo* error) {
  int value = 0;
  if (!ParseSdpValue(line, s, &value, error))
    return false;
  // An id no RTP packet can carry is refused as loudly as a non-number.
  if (value < 0 || value > kMaxPayloadType)
    return ParseFailed(line, 0, "Invalid value: " + std::string(s) + ".",
                       error);
  *payload_type = value;
  return true;
}

}  // namespace webrtc
