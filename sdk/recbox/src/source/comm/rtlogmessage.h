#pragma once

// recbox's log statement and its configuration.
//
//   RBLOG(LS_INFO) << "text";                 // "text"
//   RBLOG_F(LS_INFO) << "text";               // "vexo::X::Op: text"
//   RBLOG_T_F(LS_INFO) << "text";             // "0x...: vexo::X::Op: text"
//   RBLOG_V(vexo::logicLogSeverity) << ...;   // per-sample detail
//
// A statement below the log core's minimum severity costs one comparison.
// Nothing is logged until setLogParams (or setLogFile / setLogSink) has
// configured the log.

#include <stdint.h>

#include <functional>
#include <ostream>
#include <string>

#include "nyx_export.h"
#include "webrtc/base/logging.h"

namespace vexo {

enum LoggingSeverity {
  LS_SENSITIVE = 0,
  LS_VERBOSE = 1,
  LS_INFO = 2,
  LS_WARNING = 3,
  LS_ERROR = 4,
};

using LogSinkFunction = std::function<void(const std::string&)>;

// The severity of the library's detailed statements: info while the logic
// log is on, verbose while it is off.
extern int32_t logicLogSeverity;
// 2 when the start line reports "stat", 1 otherwise.
extern int32_t statLogSeverity;

class RECBOX_API RtLogMessage {
 public:
  RtLogMessage(const char* file, int line, LoggingSeverity sev);
  ~RtLogMessage();
  RtLogMessage(const RtLogMessage&) = delete;
  RtLogMessage& operator=(const RtLogMessage&) = delete;

  std::ostream& stream();

  static bool Loggable(LoggingSeverity sev);

  // Configure the log core from |params| and send its lines to |filename|
  // (nothing but the core when empty) or to |sink|. Both return true.
  static bool setLogFile(const std::string& params,
                         const std::string& filename);
  static bool setLogSink(const std::string& params, LogSinkFunction sink);
  // The index header written at the next configuration; false for an empty
  // |logid|.
  static bool setSdkInfo(const std::string& logid,
                         const std::string& ver,
                         const std::string& tsbeg,
                         const std::string& extend);

 private:
  rtc::LogMessage* msg_;
};

// 0, or 1001 when the setter fails.
RECBOX_API int setLogParams(const std::string& params,
                            const std::string& filename);
RECBOX_API int setLogParams(const std::string& params, LogSinkFunction sink);
RECBOX_API void enableLogicLog(bool on);

}  // namespace vexo

RECBOX_API int child_setLogParams(const std::string& params,
                                  vexo::LogSinkFunction sink);
RECBOX_API void child_enableLogicLog(bool on);

#define RBLOG_V(sev)                                                  \
  !(::vexo::RtLogMessage::Loggable(                                   \
      static_cast<::vexo::LoggingSeverity>(sev)))                     \
      ? static_cast<void>(0)                                          \
      : ::rtc::LogMessageVoidify() &                                  \
            ::vexo::RtLogMessage(__FILE__, __LINE__,                  \
                                 static_cast<::vexo::LoggingSeverity>(sev)) \
                .stream()
#define RBLOG(sev) RBLOG_V(::vexo::sev)
#define RBLOG_F(sev) RBLOG(sev) << RTC_FUNC << ": "
#define RBLOG_T(sev) RBLOG(sev) << static_cast<const void*>(this) << ": "
#define RBLOG_T_F(sev) RBLOG_T(sev) << RTC_FUNC << ": "

// A failed check: "<function> <file>:<line>,  Failed: <condition>".
#define RBLOG_CHECK_FAILED(cond)                                             \
  RBLOG(LS_ERROR) << RTC_FUNC << " " << __FILE__ << ":" << __LINE__ << ", " \
                  << " Failed: " << cond
