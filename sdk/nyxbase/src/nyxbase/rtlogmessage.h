#pragma once

// The log statement of the SDK's own code.
//
//   RTLOG_F(LS_INFO) << "text " << value << " this=" << this;
//
// writes "rtcbase::RtThread::mainThread: text 42 this=0x..." at info
// severity. A statement below the current minimum costs one comparison.
//
// The static operations configure where lines go: the log file and the
// remote log server (see logfile.h).

#include <memory>
#include <ostream>
#include <string>

#include "nyx_export.h"

namespace rtc {
class LogMessage;
}  // namespace rtc

namespace rtcbase {

// The same numbers as the runtime base's severities, where 5 means none.
enum LoggingSeverity {
  LS_SENSITIVE = 0,
  LS_VERBOSE = 1,
  LS_INFO = 2,
  LS_WARNING = 3,
  LS_ERROR = 4,
};

class NYXBASE_API RtLogMessage {
 public:
  // |file| and |line| are not printed.
  RtLogMessage(const char* file, int line, LoggingSeverity sev);
  // Ends the line: it goes to the debug output and to every sink whose
  // threshold it reaches. Copies share one line, which ends with the last.
  ~RtLogMessage();
  RtLogMessage(const RtLogMessage& other);
  RtLogMessage& operator=(const RtLogMessage& other);

  std::ostream& stream();

  // Whether a line of |sev| would go anywhere.
  static bool Loggable(LoggingSeverity sev);

  // "ns::Class::Method" of a __PRETTY_FUNCTION__ text: the prefix of
  // RTLOG_F, here so that code outside the library can use the macro.
  static std::string FunctionName(const char* pretty_function);

  // |options|: words separated by single spaces (severity words, "trace",
  // "append", "server=host[:port]"); |filename|: the log file, or empty.
  // True.
  static bool setLogFile(const std::string& options,
                         const std::string& filename);
  // Builds the index line that opens every log file and, once, the next
  // connection to the log server. False when |logid| is empty.
  static bool setSdkInfo(const std::string& logid,
                         const std::string& version,
                         const std::string& starttime,
                         const std::string& extend);
  static void log2ServerEnabled(bool enable);
  // The file sink's threshold: "sensitive" ... "error", or "none".
  static std::string currLoglevel();

 private:
  std::shared_ptr<rtc::LogMessage> msg_;
};

}  // namespace rtcbase

namespace rtcbase {
// Turns the stream expression of RTLOG into void, to match the other branch.
class RtLogMessageVoidify {
 public:
  void operator&(std::ostream&) {}
};
}  // namespace rtcbase

#define RTLOG(sev)                                                      \
  !(::rtcbase::RtLogMessage::Loggable(::rtcbase::sev))                  \
      ? static_cast<void>(0)                                            \
      : ::rtcbase::RtLogMessageVoidify() &                              \
            ::rtcbase::RtLogMessage(__FILE__, __LINE__, ::rtcbase::sev) \
                .stream()

// Starts the line with the qualified name of the enclosing function and
// ": ".
#define RTLOG_F(sev) \
  RTLOG(sev) << ::rtcbase::RtLogMessage::FunctionName(__PRETTY_FUNCTION__) << ": "

// The line of an object: its address and ": ", then as RTLOG_F.
#define RTLOG_THIS(sev)                                       \
  RTLOG(sev) << static_cast<const void*>(this) << ": "        \
             << ::rtcbase::RtLogMessage::FunctionName(__PRETTY_FUNCTION__) \
             << ": "
