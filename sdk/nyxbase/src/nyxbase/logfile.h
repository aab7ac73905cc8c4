#pragma once

// The sink of the SDK's logging: writes every line to the log file and, when
// a log server is configured, turns it into a framed record (logrecord.h)
// that the SDK worker thread sends over a plain TCP connection, through a
// proxy when one is detected.
//
// Lines arrive on any thread: from the runtime base's logging (rtc::LogSink)
// and from the media stack's trace (webrtc::TraceCallback). The socket, its
// events and the send loop live on the SDK thread only; other threads queue
// records and schedule work there.
//
// Lines at sensitive severity reach the file only, never the server, and
// secrets are written as "***" in both (RedactSecrets).

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <deque>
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
class AsyncInvoker;
class AsyncSocket;
class SslSocketFactory;
class Thread;
}  // namespace rtc

namespace rtcbase {

class LogFile : public rtc::LogSink,
                public webrtc::TraceCallback,
                public rtc::FileStream,
                public sigslot::has_slots<> {
 public:
  // Where the server traffic runs; by default the SDK worker thread.
  using ThreadSource = std::function<rtc::Thread*()>;

  // Records waiting beyond this many make room by dropping the oldest.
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
  bool connected() const { return connected_.load(); }
  bool writable() const { return writable_.load(); }
  int connectionAttempts() const;
  int recordsSent() const;
  uint64_t bytesSent() const;
  // The framed records waiting, oldest first (a record that is partly on
  // the wire comes first).
  std::vector<std::string> queuedRecords() const;

  // Also hands every status text to |hook| (null: none); for tests.
  using StatusHook = std::function<void(const std::string&)>;
  static void setStatusHookForTesting(StatusHook hook);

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
  // turned into a record as asked and configured.
  void HandleLine(const std::string& line, bool to_file, bool to_server);
  // Under |crit_|.
  void QueueRecordLocked(std::string record);
  void ScheduleLocked();
  void PostConnectLocked(uint32_t delay_ms);
  void PostSendLocked(uint32_t delay_ms);
  uint32_t ReconnectDelayLocked() const;

  // Clears the connection state and closes the socket on the SDK thread
  // (|thread|; here when null), waiting for it. |drop| also empties the
  // queue; both it and |drop_factory| delete the socket factory.
  void CloseConnection(rtc::Thread* thread,
                       bool drop,
                       bool drop_factory = false);
  // Follows the destruction of |thread| (null: of none).
  void WatchSdkThread(rtc::Thread* thread);
  // The SDK thread is going away with its socket server: nothing may be
  // posted to it or use its sockets any more.
  void OnSdkThreadDestroyed();
  // SDK thread.
  void connectLogServer();
  void doMsgsBuffSend();
  void CloseSocket(bool drop_factory);
  void OnSocketConnect(rtc::AsyncSocket* socket);
  void OnSocketRead(rtc::AsyncSocket* socket);
  void OnSocketWrite(rtc::AsyncSocket* socket);
  void OnSocketClose(rtc::AsyncSocket* socket, int error);

  // Status texts: straight to standard error, whatever the thresholds, and
  // never to the file or the server.
  static void Status(const char* format, ...)
      __attribute__((format(printf, 1, 2)));

  ThreadSource thread_source_;

  // Serialises the configuration operations, which call one another.
  std::recursive_mutex config_mutex_;
  // Guards everything below that is not atomic or SDK-thread-only. A leaf
  // lock: nothing that logs or takes another lock of ours runs under it.
  mutable rtc::CriticalSection crit_;

  rtc::Pathname file_path_;
  bool file_configured_;
  bool file_open_;
  int min_severity_;
  uint32_t trace_filter_;
  bool trace_installed_;
  bool server_configured_;
  rtc::Thread* sdk_thread_;
  std::string log_id_;
  uint64_t record_counter_;
  std::string index_line_;
  std::string record_prefix_;
  rtc::SocketAddress server_address_;

  std::atomic<bool> connected_;
  std::atomic<bool> writable_;
  bool send_scheduled_;
  bool overflow_reported_;
  uint32_t last_flush_time_;
  uint32_t last_activity_time_;
  std::deque<std::string> queue_;
  // The record being sent and how much of it the socket took; kept apart
  // from the queue so that dropping the oldest never cuts into it.
  std::string current_;
  size_t current_offset_;
  int records_sent_;
  uint64_t bytes_sent_;
  uint16_t connection_attempts_;

  // Whether the server sink takes the server's lines (sensitive lines go to
  // the file).
  std::atomic<bool> split_;
  // Runtime-base registrations; changed under |config_mutex_|.
  bool file_sink_registered_;
  bool server_sink_registered_;
  std::unique_ptr<ServerSink> server_sink_;

  // The thread whose destruction is followed; under |config_mutex_|.
  rtc::Thread* watched_thread_;
  // SDK thread only.
  std::unique_ptr<rtc::AsyncSocket> socket_;
  std::unique_ptr<rtc::SslSocketFactory> factory_;
  // Created and deleted under |config_mutex_|; used under |crit_|.
  std::unique_ptr<rtc::AsyncInvoker> invoker_;
};

}  // namespace rtcbase
