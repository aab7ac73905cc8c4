#pragma once

// Logging of the runtime base.
//
//   LOG(LS_INFO) << "text " << value;
//   LOG_F(LS_WARNING) << "text";          // "rtc::Thread::Start: text"
//   LOG_T_F(LS_ERROR) << "text";          // "0x...: rtc::Thread::Start: text"
//   LOG_J(LS_INFO, port) << "text";       // port->ToString() + ": text"
//   LOG_ERRNO(LS_ERROR) << "open failed"; // "... : [0x00000002] No such ..."
//   LOG_E(LS_ERROR, ERRNO, err) << "x";   // explicit error context and code
//   LOG_V(severity_variable) << "text";
//
// A statement whose severity is below the gate (the lowest threshold of the
// debug output and of every sink) costs one comparison: the message object
// and every stream operand to its right are never evaluated.
//
// One message becomes one line: optional prefixes (timestamp, thread id),
// the streamed text, " : " and the error description when the statement has
// an error context, and a line end. The line goes to standard error when its
// severity reaches the debug threshold, and to every sink whose threshold
// admits it, in registration order, under one process-wide lock.

#include <errno.h>
#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <sstream>
#include <string>

#include "webrtc/base/constructormagic.h"

namespace rtc {

// A (value, name) pair of a table that ends with a null name.
struct ConstantLabel {
  int value;
  const char* label;
};
#define KLABEL(x) \
  { x, #x }
#define TLABEL(x, y) \
  { x, y }
#define LASTLABEL \
  { 0, 0 }

// The name of |value| in |entries|, or null.
const char* FindLabel(int value, const ConstantLabel entries[]);
// "No error" for 0, the name from |err_table| (may be null), otherwise the
// code as "0x" and eight hexadecimal digits.
std::string ErrorName(int err, const ConstantLabel* err_table);

enum LoggingSeverity {
  LS_SENSITIVE,
  LS_VERBOSE,
  LS_INFO,
  LS_WARNING,
  LS_ERROR,
  // Only a threshold: admits nothing.
  LS_NONE,
  INFO = LS_INFO,
  WARNING = LS_WARNING,
  LERROR = LS_ERROR
};

enum LogErrorContext {
  ERRCTX_NONE,
  // A C library error number; described with its strerror text.
  ERRCTX_ERRNO,
  // A Windows error or HRESULT; there is no message table for these here,
  // so only the code is printed.
  ERRCTX_HRESULT,
  // The system's own last-error kind: errno on this platform.
  ERRCTX_OS = ERRCTX_ERRNO,
};

// Receives every line whose severity reaches the sink's threshold. Calls are
// serialised by the logging lock; a sink must not wait for a lock that a
// logging thread may hold.
class LogSink {
 public:
  LogSink() {}
  virtual ~LogSink() {}
  virtual void OnLogMessage(const std::string& message) = 0;
};

class LogMessage {
 public:
  // |file| and |line| are accepted but not printed. |module| names the
  // library whose message table describes an HRESULT; unused here.
  LogMessage(const char* file,
             int line,
             LoggingSeverity sev,
             LogErrorContext err_ctx = ERRCTX_NONE,
             int err = 0,
             const char* module = nullptr);
  ~LogMessage();

  // The gate, inlined at every call site.
  static bool Loggable(LoggingSeverity sev) {
    return sev >= gate_severity_.load(std::memory_order_relaxed);
  }
  std::ostream& stream() { return print_stream_; }

  // The tick (rtc::Time) of the first message that needed a timestamp.
  static uint32_t LogStartTime();

  // Line prefixes: "[sss:mmm] " since the log start (or the local date and
  // time with real timestamps), and "[<thread id in hex>] ".
  static void LogThreads(bool on = true);
  static void LogTimestamps(bool on = true);
  // Chooses the local date-time form of the timestamp prefix.
  static void LogRealTimestamps(bool on = true);

  // Threshold of the standard-error output; LS_NONE writes nothing there.
  static void LogToDebug(LoggingSeverity min_sev);
  static LoggingSeverity GetLogToDebug();

  // Sinks, in registration order. A sink may be added more than once;
  // RemoveLogToStream removes its first registration.
  static void AddLogToStream(LogSink* stream, LoggingSeverity min_sev);
  static void RemoveLogToStream(LogSink* stream);
  // The threshold of |stream|, or of all sinks (the lowest) when null;
  // LS_NONE when there is none.
  static int GetLogToStream(LogSink* stream = nullptr);

  // The gate: the lowest of the debug threshold and every sink's threshold.
  static int GetMinLogSeverity();

  // Space-separated words: "tstamp", "realtstamp", "thread", a severity word
  // ("sensitive" ... "none") that applies to the words after it, and
  // "debug" which sets the debug threshold to the current severity (verbose
  // when none was named). Other words are ignored.
  static void ConfigureLogging(const char* params);

 private:
  // Recomputes the gate; the caller holds the streams lock.
  static void UpdateMinLogSeverity();
  static void OutputToDebug(const std::string& msg);

  std::ostringstream print_stream_;
  LoggingSeverity severity_;
  // Appended after " : " at the end: the error description.
  std::string extra_;
  // A message whose sinks took this long or longer is followed by a
  // "Slow log" warning.
  uint32_t warn_slow_logs_delay_;

  static std::atomic<int> gate_severity_;
  static std::atomic<int> debug_severity_;
  static std::atomic<bool> timestamp_;
  static std::atomic<bool> real_timestamp_;
  static std::atomic<bool> thread_;

  RTC_DISALLOW_COPY_AND_ASSIGN(LogMessage);
};

// Whether a statement of |sev| would be built.
inline bool LogCheckLevel(LoggingSeverity sev) {
  return LogMessage::GetMinLogSeverity() <= sev;
}

// Unprintable-byte counters of LogMultiline for the input and output
// directions, carried from one call to the next.
struct LogMultilineState {
  size_t unprintable_count_[2];
  LogMultilineState() { unprintable_count_[0] = unprintable_count_[1] = 0; }
};

// Logs a block of data as lines labelled with |label| and the direction
// (" << " input, " >> " output): in hex mode as rows of 24 bytes (text and
// hex columns); in text mode line by line, folding runs of unprintable lines
// into a count and hiding lines that carry "Email" or "Passwd". Null |data|
// flushes a pending count of the direction.
void LogMultiline(LoggingSeverity level,
                  const char* label,
                  bool input,
                  const void* data,
                  size_t len,
                  bool hex_mode,
                  LogMultilineState* state);

// Makes both arms of the gate's conditional void; '&' binds looser than
// '<<', so every operand belongs to the stream.
class LogMessageVoidify {
 public:
  LogMessageVoidify() {}
  void operator&(std::ostream&) {}
};

// The qualified name of a function ("rtc::Thread::Start") taken from a
// __PRETTY_FUNCTION__ text: return type, parameters, template arguments and
// qualifiers are dropped; a lambda gives its enclosing function.
std::string QualifiedFunctionName(const char* pretty_function);

}  // namespace rtc

#define RTC_FUNC (::rtc::QualifiedFunctionName(__PRETTY_FUNCTION__))

#define LOG_SEVERITY_PRECONDITION(sev)                       \
  !(::rtc::LogMessage::Loggable(sev)) ? static_cast<void>(0) \
                                      : ::rtc::LogMessageVoidify()&

#define LOG(sev)                        \
  LOG_SEVERITY_PRECONDITION(::rtc::sev) \
  ::rtc::LogMessage(__FILE__, __LINE__, ::rtc::sev).stream()

// The severity is an expression rather than a name.
#define LOG_V(sev)               \
  LOG_SEVERITY_PRECONDITION(sev) \
  ::rtc::LogMessage(__FILE__, __LINE__, sev).stream()

#define LOG_CHECK_LEVEL(sev) ::rtc::LogCheckLevel(::rtc::sev)
#define LOG_CHECK_LEVEL_V(sev) ::rtc::LogCheckLevel(sev)

// |ctx| is the context's name without the prefix: ERRNO, HRESULT or OS.
#define LOG_E(sev, ctx, err, ...)                                             \
  LOG_SEVERITY_PRECONDITION(::rtc::sev)                                       \
  ::rtc::LogMessage(__FILE__, __LINE__, ::rtc::sev, ::rtc::ERRCTX_##ctx, err, \
                    ##__VA_ARGS__)                                            \
      .stream()

#define LOG_ERRNO_EX(sev, err) LOG_E(sev, ERRNO, err)
#define LOG_ERRNO(sev) LOG_ERRNO_EX(sev, errno)
// The system's last error: errno here.
#define LOG_GLE_EX(sev, err) LOG_E(sev, OS, err)
#define LOG_GLE(sev) LOG_GLE_EX(sev, errno)
#define LOG_ERR_EX(sev, err) LOG_GLE_EX(sev, err)
#define LOG_ERR(sev) LOG_GLE(sev)

#define LOG_F(sev) LOG(sev) << RTC_FUNC << ": "
#define LOG_J(sev, obj) LOG(sev) << (obj)->ToString() << ": "
#define LOG_T(sev) LOG(sev) << this << ": "
#define LOG_T_F(sev) LOG(sev) << this << ": " << RTC_FUNC << ": "
