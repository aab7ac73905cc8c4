// Log lines carry text from outside (server replies, peer names, URLs): the
// first bytes pick a log id and an index, the rest is the line. Its record
// must frame (the 16-bit length is the rest of the record), its message
// field must read back, unescaped, as the redacted line or a cut of it that
// keeps the line end, and the index line must frame whatever the fields are.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "src/nyxbase/logrecord.h"
#include "webrtc/base/checks.h"

namespace {

// The text of a quoted field whose opening quote is at |*pos|; |*pos| ends
// after the closing quote.
std::string Unescape(const std::string& record, size_t* pos) {
  RTC_CHECK_EQ('"', record[*pos]);
  std::string out;
  size_t i = *pos + 1;
  for (; i < record.size() && record[i] != '"'; ++i) {
    if (record[i] == '\\') {
      ++i;
      RTC_CHECK_LT(i, record.size());
      RTC_CHECK(record[i] == '"' || record[i] == '\\');
    }
    out.push_back(record[i]);
  }
  RTC_CHECK_LT(i, record.size());
  *pos = i + 1;
  return out;
}

void CheckFramed(std::string record) {
  RTC_CHECK(rtcbase::FrameLogRecord(&record));
  const size_t length = (static_cast<uint8_t>(record[0]) << 8) |
                        static_cast<uint8_t>(record[1]);
  RTC_CHECK_EQ(record.size() - 2, length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  const size_t id_len = std::min<size_t>(data[0], size - 2) * 9;
  const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  // Log ids beyond the field limit are made by repeating the input.
  std::string logid;
  while (logid.size() < id_len && !rest.empty())
    logid += rest;
  logid.resize(std::min(logid.size(), id_len));
  const uint64_t index = static_cast<uint64_t>(data[1]) * 0x0101010101ull;
  // Lines up to four times the frame, to reach the cut.
  std::string line = rest;
  for (int i = 0; i < (data[1] & 3); ++i)
    line += std::string(rest.size() > 0 ? 0x4000 : 0, 'x') + rest;

  const std::string redacted = rtcbase::RedactSecrets(line);
  const std::string prefix = rtcbase::BuildLogRecordPrefix(logid);
  const std::string record = rtcbase::BuildLogRecord(prefix, index, redacted);
  RTC_CHECK_LE(record.size(), rtcbase::kMaxLogRecordSize);
  CheckFramed(record);

  size_t pos = prefix.size();
  const std::string index_text = std::to_string(index) + ",msg=";
  RTC_CHECK_EQ(0, record.compare(pos, index_text.size(), index_text));
  pos += index_text.size();
  const std::string msg = Unescape(record, &pos);
  RTC_CHECK_EQ(record.size(), pos + 1);
  RTC_CHECK_EQ(' ', record[pos]);
  if (msg != redacted) {
    const bool newline = !redacted.empty() && redacted.back() == '\n';
    const std::string body = newline ? msg.substr(0, msg.size() - (msg.empty() ? 0 : 1)) : msg;
    RTC_CHECK_EQ(0, redacted.compare(0, body.size(), body));
    if (newline)
      RTC_CHECK(!msg.empty() && msg.back() == '\n');
  }

  CheckFramed(rtcbase::BuildLogIndexLine(logid, rest, rest, logid));
  return 0;
}
