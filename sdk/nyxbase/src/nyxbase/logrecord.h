#pragma once

// The texts of the remote log server protocol. Every record and the index
// line start with two spaces, which framing replaces by the length of the
// rest as a big-endian 16-bit number:
//
//   <len>nyx_log_idx logid="<id>",ver="<v>",tsbeg="<t>",extend="<x>"
//   <len>nyx_log_msg logid="<id>",index=<n>,msg="<line>"
//
// Quoted texts are escaped (backslash before '"' and '\') so that a line
// cannot end its field early, and a record is cut so that its length fits
// the 16 bits.

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace rtcbase {

// Two length bytes and the longest rest they can describe.
constexpr size_t kMaxLogRecordSize = 2 + 0xFFFF;

// The longest log id, version, start time or extra text kept for the index
// line and the record prefix, so that every record still has room for its
// line.
constexpr size_t kMaxLogInfoField = 1024;

// |line| with the values of passwords, tokens, secrets, credentials,
// authorisation headers, ICE passwords, SDES keys ("inline:") and the
// password of URL user information written as "***".
std::string RedactSecrets(const std::string& line);

// A backslash before every '"' and '\'.
std::string EscapeLogText(const std::string& text);

// "  nyx_log_msg logid=\"<id>\",index="
std::string BuildLogRecordPrefix(const std::string& logid);

// The index line; each field is escaped and cut to kMaxLogInfoField bytes.
std::string BuildLogIndexLine(const std::string& logid,
                              const std::string& version,
                              const std::string& starttime,
                              const std::string& extend);

// |prefix|, |index|, ",msg=\"", the escaped line and "\" ". A line too long
// for one frame is cut (never inside an escape or a UTF-8 character); its
// final newline is kept.
std::string BuildLogRecord(const std::string& prefix,
                           uint64_t index,
                           const std::string& line);

// Replaces the first two bytes by the big-endian length of the rest. False,
// leaving the text alone, when it is shorter than 2 bytes or longer than
// kMaxLogRecordSize.
bool FrameLogRecord(std::string* record);

// |text| cut to at most |max| bytes without splitting a UTF-8 character.
std::string CutUtf8(const std::string& text, size_t max);

}  // namespace rtcbase
