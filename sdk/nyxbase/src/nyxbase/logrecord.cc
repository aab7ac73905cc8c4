#include "src/nyxbase/logrecord.h"

#include <string.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace rtcbase {

namespace {

const char kRedacted[] = "***";

// Names whose value is a secret, in lower case. A name matches inside a
// longer one ("access_token", "ice-pwd") but only when a separator follows.
const char* const kSecretNames[] = {
    "password", "passwd", "pwd", "token", "secret", "credential",
};
// Headers whose whole value is secret: credentials and session cookies
// ("cookie" also covers "set-cookie").
const char* const kSecretHeaders[] = {"authorization", "cookie"};
// "key" names a secret alone or as the last word of a name ("app_key"), but
// not inside a word ("monkey").
const char kKey[] = "key";
const char kInline[] = "inline:";

bool IsContinuationByte(unsigned char ch) {
  return (ch & 0xC0) == 0x80;
}

char Lower(char ch) {
  return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}

bool IsQuote(char ch) {
  return ch == '"' || ch == '\'';
}

bool IsBlank(char ch) {
  return ch == ' ' || ch == '\t';
}

// Ends an unquoted value.
bool IsValueEnd(char ch) {
  return strchr(" \t\r\n,;&\"'}])>|", ch) != nullptr || ch == '\0';
}

using Range = std::pair<size_t, size_t>;

// The value after a secret's name that ends at |pos|: optional closing
// quotes of the name, blanks, '=' or ':', blanks, and a quoted or plain
// value. |to_line_end| takes a plain value up to the end of the line (an
// authorisation header's scheme and credentials).
bool FindValue(const std::string& line,
               size_t pos,
               bool to_line_end,
               Range* range) {
  const size_t n = line.size();
  while (pos < n && IsQuote(line[pos]))
    ++pos;
  while (pos < n && IsBlank(line[pos]))
    ++pos;
  if (pos >= n || (line[pos] != '=' && line[pos] != ':'))
    return false;
  ++pos;
  while (pos < n && IsBlank(line[pos]))
    ++pos;
  if (pos >= n)
    return false;
  size_t end = pos;
  if (IsQuote(line[pos])) {
    const char quote = line[pos];
    ++pos;
    end = pos;
    while (end < n && line[end] != quote && line[end] != '\n')
      ++end;
  } else if (to_line_end) {
    while (end < n && line[end] != '\r' && line[end] != '\n')
      ++end;
  } else {
    while (end < n && !IsValueEnd(line[end]))
      ++end;
  }
  if (end == pos)
    return false;
  *range = Range(pos, end);
  return true;
}

void FindNamedSecrets(const std::string& line,
                      const std::string& lower,
                      const char* name,
                      bool to_line_end,
                      std::vector<Range>* ranges) {
  const size_t len = strlen(name);
  for (size_t pos = lower.find(name); pos != std::string::npos;
       pos = lower.find(name, pos + len)) {
    Range range;
    if (FindValue(line, pos + len, to_line_end, &range))
      ranges->push_back(range);
  }
}

bool IsWordChar(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
}

void FindKeys(const std::string& line,
              const std::string& lower,
              std::vector<Range>* ranges) {
  const size_t len = sizeof(kKey) - 1;
  for (size_t pos = lower.find(kKey); pos != std::string::npos;
       pos = lower.find(kKey, pos + len)) {
    if (pos > 0 && IsWordChar(lower[pos - 1]))
      continue;
    Range range;
    if (FindValue(line, pos + len, false, &range))
      ranges->push_back(range);
  }
}

// SDES keys of "a=crypto" lines: "inline:<base64 key>|<lifetime>".
void FindInlineKeys(const std::string& line,
                    const std::string& lower,
                    std::vector<Range>* ranges) {
  const size_t len = sizeof(kInline) - 1;
  for (size_t pos = lower.find(kInline); pos != std::string::npos;
       pos = lower.find(kInline, pos + len)) {
    size_t end = pos + len;
    while (end < line.size() && !IsValueEnd(line[end]))
      ++end;
    if (end > pos + len)
      ranges->push_back(Range(pos + len, end));
  }
}

// The password of "scheme://user:password@host".
void FindUrlPasswords(const std::string& line, std::vector<Range>* ranges) {
  for (size_t pos = line.find("://"); pos != std::string::npos;
       pos = line.find("://", pos + 3)) {
    const size_t begin = pos + 3;
    size_t colon = std::string::npos;
    for (size_t i = begin; i < line.size(); ++i) {
      const char ch = line[i];
      if (ch == '@') {
        if (colon != std::string::npos && i > colon + 1)
          ranges->push_back(Range(colon + 1, i));
        break;
      }
      if (ch == ':' && colon == std::string::npos)
        colon = i;
      if (ch == '/' || ch == '?' || ch == '#' || IsBlank(ch) || ch == '\r' ||
          ch == '\n' || IsQuote(ch)) {
        break;
      }
    }
  }
}

void AppendEscaped(char ch, std::string* out) {
  if (ch == '"' || ch == '\\')
    out->push_back('\\');
  out->push_back(ch);
}

size_t EscapedSize(char ch) {
  return (ch == '"' || ch == '\\') ? 2 : 1;
}

// |text| escaped, stopping before the character whose escaped form would
// pass |budget| bytes; a UTF-8 character is never split.
std::string EscapeWithin(const std::string& text, size_t budget) {
  std::string out;
  out.reserve(std::min(budget, text.size() + 16));
  size_t i = 0;
  for (; i < text.size(); ++i) {
    if (out.size() + EscapedSize(text[i]) > budget)
      break;
    AppendEscaped(text[i], &out);
  }
  if (i < text.size()) {
    // Cut: drop the lead and continuation bytes of a character that did
    // not fit whole. Those bytes are never escaped, so they are 1:1.
    while (i > 0 && IsContinuationByte(static_cast<unsigned char>(text[i]))) {
      --i;
      out.pop_back();
    }
  }
  return out;
}

}  // namespace

std::string RedactSecrets(const std::string& line) {
  std::string lower(line.size(), '\0');
  std::transform(line.begin(), line.end(), lower.begin(), Lower);

  std::vector<Range> ranges;
  for (const char* name : kSecretNames)
    FindNamedSecrets(line, lower, name, false, &ranges);
  for (const char* header : kSecretHeaders)
    FindNamedSecrets(line, lower, header, true, &ranges);
  FindKeys(line, lower, &ranges);
  FindInlineKeys(line, lower, &ranges);
  FindUrlPasswords(line, &ranges);
  if (ranges.empty())
    return line;

  std::sort(ranges.begin(), ranges.end());
  std::string out;
  out.reserve(line.size());
  size_t pos = 0;
  for (const Range& range : ranges) {
    if (range.first < pos) {
      // Overlaps one already hidden: hide the rest of it as well.
      if (range.second > pos)
        pos = range.second;
      continue;
    }
    out.append(line, pos, range.first - pos);
    out.append(kRedacted);
    pos = range.second;
  }
  out.append(line, pos, std::string::npos);
  return out;
}

std::string EscapeLogText(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char ch : text)
    AppendEscaped(ch, &out);
  return out;
}

std::string CutUtf8(const std::string& text, size_t max) {
  if (text.size() <= max)
    return text;
  size_t end = max;
  while (end > 0 && IsContinuationByte(static_cast<unsigned char>(text[end])))
    --end;
  return text.substr(0, end);
}

std::string BuildLogRecordPrefix(const std::string& logid) {
  return "  nyx_log_msg logid=\"" +
         EscapeLogText(CutUtf8(logid, kMaxLogInfoField)) + "\",index=";
}

std::string BuildLogIndexLine(const std::string& logid,
                              const std::string& version,
                              const std::string& starttime,
                              const std::string& extend) {
  auto field = [](const std::string& text) {
    return "\"" + EscapeLogText(CutUtf8(text, kMaxLogInfoField)) + "\"";
  };
  return "  nyx_log_idx logid=" + field(logid) + ",ver=" + field(version) +
         ",tsbeg=" + field(starttime) + ",extend=" + field(extend) + " ";
}

std::string BuildLogRecord(const std::string& prefix,
                           uint64_t index,
                           const std::string& line) {
  static const char kMsg[] = ",msg=\"";
  static const char kSuffix[] = "\" ";
  std::string record = prefix;
  record += std::to_string(index);
  record += kMsg;
  const size_t fixed = record.size() + sizeof(kSuffix) - 1;
  const size_t budget =
      fixed < kMaxLogRecordSize ? kMaxLogRecordSize - fixed : 0;

  size_t escaped_size = 0;
  for (char ch : line)
    escaped_size += EscapedSize(ch);
  if (escaped_size <= budget) {
    record.reserve(record.size() + escaped_size + 2);
    for (char ch : line)
      AppendEscaped(ch, &record);
  } else {
    // Too long for one frame: cut the text, keep the line end.
    const bool newline = !line.empty() && line.back() == '\n';
    const size_t keep = newline && budget > 0 ? budget - 1 : budget;
    record += EscapeWithin(line, keep);
    if (newline && budget > 0)
      record += '\n';
  }
  record += kSuffix;
  return record;
}

bool FrameLogRecord(std::string* record) {
  if (record->size() < 2 || record->size() > kMaxLogRecordSize)
    return false;
  const size_t length = record->size() - 2;
  (*record)[0] = static_cast<char>((length >> 8) & 0xFF);
  (*record)[1] = static_cast<char>(length & 0xFF);
  return true;
}

}  // namespace rtcbase
