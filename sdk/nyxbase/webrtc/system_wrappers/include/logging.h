#pragma once

#include <sstream>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/logging.h"

namespace webrtc {

// Stream-style lines for the trace of the media modules. The line starts
// with "(file:line): " and goes to the trace, module kTraceUndefined, when
// the object dies. Informational lines become terse records, warnings and
// errors keep their level, sensitive and verbose lines become debug
// information.
//
//   webrtc::LogMessage(__FILE__, __LINE__, rtc::LS_WARNING).stream()
//       << "Late packet: " << seq;
class LogMessage {
 public:
  LogMessage(const char* file, int line, rtc::LoggingSeverity sev);
  ~LogMessage();

  // Whether the trace filter lets lines of |sev| through.
  static bool Loggable(rtc::LoggingSeverity sev);

  std::ostream& stream() { return print_stream_; }

 private:
  std::ostringstream print_stream_;
  rtc::LoggingSeverity severity_;

  RTC_DISALLOW_COPY_AND_ASSIGN(LogMessage);
};

}  // namespace webrtc
