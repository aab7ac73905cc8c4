#pragma once

// The client of the remote log server: framed records (logrecord.h) queued
// from any thread and sent by the SDK worker thread over a plain TCP
// connection, through a proxy when one is detected. It connects when enabled,
// reconnects with a growing delay after a failure or a long stall, sends the
// index line first on every connection, keeps at most kMaxQueuedRecords
// records (dropping the oldest), and resumes a record cut short by a full
// socket. The log file (logfile.h) owns one and feeds it the lines meant for
// the server.

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "webrtc/base/criticalsection.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/socketaddress.h"

namespace rtc {
class AsyncInvoker;
class AsyncSocket;
class SslSocketFactory;
class Thread;
}  // namespace rtc

namespace rtcbase {

class LogServerClient : public sigslot::has_slots<> {
 public:
  // Where the server traffic runs; by default the SDK worker thread.
  using ThreadSource = std::function<rtc::Thread*()>;

  // Records waiting beyond this many make room by dropping the oldest.
  static constexpr size_t kMaxQueuedRecords = 1024;

  explicit LogServerClient(ThreadSource sdk_thread = ThreadSource());
  ~LogServerClient() override;

  // Points the client at |address|: a connection to the old server is
  // replaced by one to the new server, the proxy is detected again, and the
  // records are numbered from 1 with the current log id.
  void Configure(const rtc::SocketAddress& address);
  // The log id of the records configured next, and the index line that
  // opens the next connection.
  void SetSdkInfo(const std::string& log_id, const std::string& index_line);
  // Starts (connecting after the reconnect delay) or stops the traffic on
  // the SDK thread; the queue is kept.
  void Enable(bool enable);
  // Ends the traffic and drops the queue; later lines are not queued.
  void Shutdown();

  // Queues |line|, redacted already, as the next record.
  void Send(const std::string& line);

  bool configured() const;
  rtc::SocketAddress address() const;
  bool connected() const { return connected_.load(); }
  bool writable() const { return writable_.load(); }
  int connectionAttempts() const;
  int recordsSent() const;
  uint64_t bytesSent() const;
  // The framed records waiting, oldest first (a record that is partly on
  // the wire comes first).
  std::vector<std::string> queuedRecords() const;

 private:
  void QueueRecordLocked(std::string record);
  void ScheduleLocked();
  void PostConnectLocked(uint32_t delay_ms);
  void PostSendLocked(uint32_t delay_ms);
  uint32_t ReconnectDelayLocked() const;
  // Closes the socket on the SDK thread; |drop| also empties the queue and
  // forgets the factory (with it the detected proxy), as |drop_factory|
  // does alone.
  void CloseConnection(rtc::Thread* thread,
                       bool drop,
                       bool drop_factory = false);
  void WatchSdkThread(rtc::Thread* thread);
  void OnSdkThreadDestroyed();

  // SDK thread.
  void connectLogServer();
  void doMsgsBuffSend();
  void CloseSocket(bool drop_factory);
  void OnSocketConnect(rtc::AsyncSocket* socket);
  void OnSocketRead(rtc::AsyncSocket* socket);
  void OnSocketWrite(rtc::AsyncSocket* socket);
  void OnSocketClose(rtc::AsyncSocket* socket, int error);

  ThreadSource thread_source_;

  // Serialises Configure, Enable and Shutdown, and the end of the thread.
  std::recursive_mutex config_mutex_;
  // Guards everything below that is not atomic or SDK-thread-only. A leaf
  // lock: nothing that logs or takes another lock of ours runs under it.
  mutable rtc::CriticalSection crit_;

  bool configured_;
  // |configured_| for Send to read without the lock: a line for the server
  // costs no lock while no server is configured.
  std::atomic<bool> accepting_;
  rtc::SocketAddress address_;
  rtc::Thread* sdk_thread_;
  std::string log_id_;
  uint64_t record_counter_;
  std::string index_line_;
  std::string record_prefix_;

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

  // The thread whose destruction is followed; under |config_mutex_|.
  rtc::Thread* watched_thread_;
  // SDK thread only.
  std::unique_ptr<rtc::AsyncSocket> socket_;
  std::unique_ptr<rtc::SslSocketFactory> factory_;
  // Created and deleted under |config_mutex_|; used under |crit_|.
  std::unique_ptr<rtc::AsyncInvoker> invoker_;
};

}  // namespace rtcbase
