/*
 * Collects a streamed log message and hands it to Trace when the LogMessage is destroyed, prefixed
 * with the source file's base name and line. Severities map to trace levels, which Loggable()
 * tests against the bits of the current filter.
 */
#include "webrtc/system_wrappers/include/logging.h"

#include <string.h>

#include <string>

#include "webrtc/system_wrappers/include/trace.h"

namespace webrtc {

namespace {

TraceLevel WebRtcSeverity(rtc::LoggingSeverity sev) {
  switch (sev) {
    case rtc::LS_SENSITIVE:
    case rtc::LS_VERBOSE:
      return kTraceInfo;
    case rtc::LS_INFO:
      return kTraceTerseInfo;
    case rtc::LS_WARNING:
      return kTraceWarning;
    case rtc::LS_ERROR:
      return kTraceError;
    default:
      // Passes no filter.
      return kTraceNone;
  }
}

// Returns a pointer into the argument: "a/b.cc" gives "b.cc", and a path without separators comes
// back whole.
const char* FilenameFromPath(const char* file) {
  const char* base = file;
  for (const char* p = file; *p; ++p) {
    if (*p == '/' || *p == '\\')
      base = p + 1;
  }
  return base;
}

}  // namespace

LogMessage::LogMessage(const char* file, int line, rtc::LoggingSeverity sev)
    : severity_(sev) {
  print_stream_ << "(" << FilenameFromPath(file) << ":" << line << "): ";
}

bool LogMessage::Loggable(rtc::LoggingSeverity sev) {
  return (WebRtcSeverity(sev) & Trace::level_filter()) != 0;
}

LogMessage::~LogMessage() {
  const std::string str = print_stream_.str();
  // The "%s" keeps percent signs in the message from being read as format.
  Trace::Add(WebRtcSeverity(severity_), kTraceUndefined, 0, "%s", str.c_str());
}

}  // namespace webrtc
