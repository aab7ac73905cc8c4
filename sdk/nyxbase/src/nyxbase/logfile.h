#pragma once

// The sink of the SDK's logging: writes every line to the log file and, when
// a log server is configured, hands it to the log-server client
// (logserver.h), which frames it as a record (logrecord.h) and sends it from
// the SDK worker thread.
//
// Lines arrive on any thread: from the runtime base's logging (rtc::LogSink)
// and from the media stack's trace (webrtc::TraceCallback).
//
// Lines at sensitive severity reach the file only, never the server, and
// secrets are written as "***" in both (RedactSecrets).

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nyx_export.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/pathutils.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/stream.h"
#include "webrtc/system_wrappers/include/trace.h"

namespace rtc {
class Thread;
}  // namespace rtc

namespace rtcbase {

class LogServerClient;

class LogFile : public rtc::LogSink,
                public webrtc::TraceCallback,
                public rtc::FileStream,
                public sigslot::has_slots<> {
 public:
  // Where the server traffic runs; by default the SDK worker thread.
  using ThreadSource = std::function<rtc::Thread*()>;

  // Server records waiting beyond this many make room by dropping the
  // oldest.
  static constexpr size_t kMaxQueuedRecords = 1024;
  static constexpr int kDefaultServerPort = 8081;

  // The process-wide object, created on first use and kept for the life of
  // the process, so that lines logged while the process ends still find it.
  static LogFile* Instance();

  explicit LogFile(ThreadSource sdk_thread = ThreadSource());
  ~LogFile() override;

  // RtLogMessage's operations.
  bool setLogFile(const std::string& options, const std::string& filename);
  bool setSdkInfo(const std::string& logid,
                  const std::string& version,
                  const std::string& starttime,
                  const std::string& extend);
  void log2ServerEnabled(bool enable);
  std::string currLoglevel() const;

  // The steps of setLogFile.
  void openLogFile(const std::string& filename, const std::string& options);
  void setLogServer(const rtc::SocketAddress& address,
                    const std::string& options);

  // rtc::LogSink: a line of the runtime base's logging.
  void OnLogMessage(const std::string& message) override;
  // webrtc::TraceCallback: a record of the media stack's trace; |length|
  // counts its terminating zero.
  void Print(webrtc::TraceLevel level,
             const char* message,
             int length) override;

  // State, for the engine's diagnostics and for tests.
  int minSeverity() const;
  bool fileConfigured() const;
  bool serverConfigured() const;
  rtc::SocketAddress serverAddress() const;
  std::string filePath() const;
  uint32_t traceFilter() const;
  bool connected() const;
  bool writable() const;
  int connectionAttempts() const;
  int recordsSent() const;
  uint64_t bytesSent() const;
  // The framed records waiting, oldest first (a record that is partly on
  // the wire comes first).
  std::vector<std::string> queuedRecords() const;

  // Also hands every status text to |hook| (null: none); for tests.
  using StatusHook = std::function<void(const std::string&)>;
  static void setStatusHookForTesting(StatusHook hook);

  // Status texts of the log file and its server client: straight to
  // standard error, whatever the thresholds, and never to the file or the
  // server.
  static void Status(const char* format, ...)
      __attribute__((format(printf, 1, 2)));

 private:
  class ServerSink;

  // Parses the first severity word of |options| (4 when there is none).
  static int ParseThreshold(const std::string& options);
  static uint32_t ParseTraceFilter(const std::string& options,
                                   bool* trace_asked);

  // Registers the file sink and the server sink with the runtime base as
  // the configuration asks. Takes the runtime base's logging lock: never
  // called under |crit_|.
  void UpdateSinkRegistrations();
  void RegisterSink(rtc::LogSink* sink, bool* registered, int threshold);

  // A line, whatever its source: redacted, then written to the file and
  // handed to the server client as asked and configured.
  void HandleLine(const std::string& line, bool to_file, bool to_server);

  // Serialises the configuration operations, which call one another.
  std::recursive_mutex config_mutex_;
  // Guards the file state below. A leaf lock: nothing that logs or takes
  // another lock of ours runs under it.
  mutable rtc::CriticalSection crit_;

  rtc::Pathname file_path_;
  bool file_configured_;
  bool file_open_;
  int min_severity_;
  uint32_t trace_filter_;
  bool trace_installed_;
  // Written at the top of the file when it opens.
  std::string index_line_;

  // Whether the server sink takes the server's lines (sensitive lines go to
  // the file).
  std::atomic<bool> split_;
  // Runtime-base registrations; changed under |config_mutex_|.
  bool file_sink_registered_;
  bool server_sink_registered_;
  std::unique_ptr<ServerSink> server_sink_;

  std::unique_ptr<LogServerClient> server_;
};

}  // namespace rtcbase
