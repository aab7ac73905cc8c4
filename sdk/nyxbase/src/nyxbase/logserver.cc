#include "src/nyxbase/logserver.h"

#include <utility>

#include "src/nyxbase/logfile.h"
#include "src/nyxbase/logrecord.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rtthread.h"
#include "webrtc/base/asyncinvoker.h"
#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/socket.h"
#include "webrtc/base/sslsocketfactory.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"

namespace rtcbase {

namespace {

// Sends are batched: at most one send loop per this many milliseconds.
const uint32_t kSendIntervalMs = 20;
// A connection that stays unwritable this long is dropped ...
const uint32_t kIdleTimeoutMs = 7000;
// ... and tried again after this delay.
const uint32_t kIdleReconnectDelayMs = 100;
// Connection attempt n (from 0) waits n * step + base milliseconds.
const uint32_t kReconnectBaseMs = 500;
const uint32_t kReconnectStepMs = 5000;

}  // namespace

LogServerClient::LogServerClient(ThreadSource sdk_thread)
    : thread_source_(std::move(sdk_thread)),
      configured_(false),
      accepting_(false),
      sdk_thread_(nullptr),
      record_counter_(0),
      connected_(false),
      writable_(false),
      send_scheduled_(false),
      overflow_reported_(false),
      last_flush_time_(0),
      last_activity_time_(0),
      current_offset_(0),
      records_sent_(0),
      bytes_sent_(0),
      connection_attempts_(0),
      watched_thread_(nullptr) {}

LogServerClient::~LogServerClient() {
  Shutdown();
}

void LogServerClient::Shutdown() {
  std::lock_guard<std::recursive_mutex> config(config_mutex_);
  rtc::Thread* thread;
  std::unique_ptr<rtc::AsyncInvoker> invoker;
  {
    rtc::CritScope cs(&crit_);
    configured_ = false;
    accepting_ = false;
    thread = sdk_thread_;
    sdk_thread_ = nullptr;
    invoker = std::move(invoker_);
  }
  // Drops the closures not run yet and waits for one that runs now.
  invoker.reset();
  CloseConnection(thread, true);
  WatchSdkThread(nullptr);
}

void LogServerClient::Configure(const rtc::SocketAddress& address) {
  std::lock_guard<std::recursive_mutex> config(config_mutex_);
  rtc::Thread* thread;
  {
    rtc::CritScope cs(&crit_);
    thread = sdk_thread_;
  }
  // A connection to the old server is replaced by one to the new server
  // rather than left closed until the next enable.
  const bool was_connected = connected_.load();
  // A new server may be behind another proxy: detect again.
  CloseConnection(thread, false, true);
  rtc::CritScope cs(&crit_);
  configured_ = true;
  accepting_ = true;
  address_ = address;
  record_counter_ = 0;
  record_prefix_ = BuildLogRecordPrefix(log_id_);
  if (was_connected)
    PostConnectLocked(ReconnectDelayLocked());
}

void LogServerClient::SetSdkInfo(const std::string& log_id,
                                 const std::string& index_line) {
  rtc::CritScope cs(&crit_);
  log_id_ = log_id;
  index_line_ = index_line;
}

void LogServerClient::Enable(bool enable) {
  std::lock_guard<std::recursive_mutex> config(config_mutex_);
  {
    rtc::CritScope cs(&crit_);
    if (!configured_) {
      LogFile::Status("Log2Server closed. \n");
      return;
    }
  }

  if (enable) {
    // Outside the lock: creating the thread logs.
    rtc::Thread* thread =
        thread_source_ ? thread_source_() : rtcimp::GetSdkThread();
    WatchSdkThread(thread);
    bool scheduled = false;
    {
      rtc::CritScope cs(&crit_);
      sdk_thread_ = thread;
      if (!invoker_) {
        invoker_.reset(new rtc::AsyncInvoker());
        send_scheduled_ = false;
      }
      if (!connected_.load()) {
        PostConnectLocked(ReconnectDelayLocked());
        scheduled = true;
      }
    }
    LogFile::Status(scheduled ? "Log2Server enable, delay connect \n"
                              : "Log2Server enable \n");
    return;
  }

  writable_ = false;
  rtc::Thread* thread;
  std::unique_ptr<rtc::AsyncInvoker> invoker;
  {
    rtc::CritScope cs(&crit_);
    thread = sdk_thread_;
    sdk_thread_ = nullptr;
    invoker = std::move(invoker_);
    send_scheduled_ = false;
  }
  invoker.reset();
  CloseConnection(thread, false);
  WatchSdkThread(nullptr);
  LogFile::Status("Log2Server disable \n");
}

void LogServerClient::Send(const std::string& line) {
  if (!accepting_.load())
    return;
  rtc::CritScope cs(&crit_);
  if (!configured_)
    return;
  ++record_counter_;
  std::string record = BuildLogRecord(record_prefix_, record_counter_, line);
  if (FrameLogRecord(&record)) {
    QueueRecordLocked(std::move(record));
    ScheduleLocked();
  }
}

bool LogServerClient::configured() const {
  rtc::CritScope cs(&crit_);
  return configured_;
}

rtc::SocketAddress LogServerClient::address() const {
  rtc::CritScope cs(&crit_);
  return address_;
}

int LogServerClient::connectionAttempts() const {
  rtc::CritScope cs(&crit_);
  return connection_attempts_;
}

int LogServerClient::recordsSent() const {
  rtc::CritScope cs(&crit_);
  return records_sent_;
}

uint64_t LogServerClient::bytesSent() const {
  rtc::CritScope cs(&crit_);
  return bytes_sent_;
}

std::vector<std::string> LogServerClient::queuedRecords() const {
  rtc::CritScope cs(&crit_);
  std::vector<std::string> records;
  if (!current_.empty())
    records.push_back(current_);
  records.insert(records.end(), queue_.begin(), queue_.end());
  return records;
}

void LogServerClient::QueueRecordLocked(std::string record) {
  if (queue_.size() > kMaxQueuedRecords) {
    // Keep the newest: the oldest are the least useful once the server has
    // been away this long.
    if (!overflow_reported_) {
      LogFile::Status("Log2Server msgsbuff_ out of %d, drop oldest. \n",
             static_cast<int>(kMaxQueuedRecords));
      overflow_reported_ = true;
    }
    while (queue_.size() > kMaxQueuedRecords)
      queue_.pop_front();
  }
  queue_.push_back(std::move(record));
}

void LogServerClient::ScheduleLocked() {
  if (!invoker_ || !sdk_thread_)
    return;
  const uint32_t now = rtc::Time();
  if (writable_.load()) {
    if (send_scheduled_)
      return;
    // A line within the interval is sent when it ends rather than waiting
    // for the next line, which may never come.
    const uint32_t elapsed = now - last_flush_time_;
    const uint32_t delay =
        elapsed > kSendIntervalMs ? 0 : kSendIntervalMs + 1 - elapsed;
    last_flush_time_ = now + delay;
    PostSendLocked(delay);
  } else if (connected_.load()) {
    const uint32_t elapsed = now - last_activity_time_;
    if (elapsed > kIdleTimeoutMs) {
      last_activity_time_ = now;
      LogFile::Status(
          "Log2Server connection no active out of time:%d, delay "
          "connect. \n",
          static_cast<int>(elapsed));
      PostConnectLocked(kIdleReconnectDelayMs);
    }
  }
}

void LogServerClient::PostConnectLocked(uint32_t delay_ms) {
  if (!invoker_ || !sdk_thread_)
    return;
  invoker_->AsyncInvokeDelayed<void>(
      sdk_thread_, [this] { connectLogServer(); }, delay_ms);
}

void LogServerClient::PostSendLocked(uint32_t delay_ms) {
  if (!invoker_ || !sdk_thread_)
    return;
  send_scheduled_ = true;
  if (delay_ms == 0) {
    invoker_->AsyncInvoke<void>(sdk_thread_, [this] { doMsgsBuffSend(); });
  } else {
    invoker_->AsyncInvokeDelayed<void>(
        sdk_thread_, [this] { doMsgsBuffSend(); }, delay_ms);
  }
}

uint32_t LogServerClient::ReconnectDelayLocked() const {
  return connection_attempts_ * kReconnectStepMs + kReconnectBaseMs;
}

void LogServerClient::CloseConnection(rtc::Thread* thread,
                              bool drop,
                              bool drop_factory) {
  writable_ = false;
  connected_ = false;
  const bool factory_too = drop || drop_factory;
  // The socket belongs to the SDK thread: its events run there.
  if (thread && !thread->IsCurrent()) {
    thread->Invoke<void>([this, factory_too] { CloseSocket(factory_too); });
  } else {
    CloseSocket(factory_too);
  }
  if (drop) {
    rtc::CritScope cs(&crit_);
    queue_.clear();
    current_.clear();
    current_offset_ = 0;
  }
}

void LogServerClient::CloseSocket(bool drop_factory) {
  connected_ = false;
  writable_ = false;
  std::unique_ptr<rtc::AsyncSocket> socket = std::move(socket_);
  if (socket)
    socket->Close();
  socket.reset();
  if (drop_factory)
    factory_.reset();
}

void LogServerClient::connectLogServer() {
  CloseSocket(false);

  bool configured;
  rtc::SocketAddress address;
  int sent;
  uint64_t bytes;
  {
    rtc::CritScope cs(&crit_);
    configured = configured_;
    address = address_;
    sent = records_sent_;
    bytes = bytes_sent_;
  }
  if (!configured) {
    RTLOG(LS_WARNING) << "rtcbase::LogFile::connectLogServer: "
                      << "Log2Server sslfactory_ is null or no 2serverlog, "
                           "no need connect.";
    return;
  }
  if (!factory_) {
    // Plain TCP: no TLS host is given. The proxy, if any, is detected when
    // the first socket connects.
    factory_.reset(
        new rtc::SslSocketFactory(rtc::Thread::Current()->socketserver(), ""));
    factory_->SetAutoDetectProxy(true);
  }
  RTLOG(LS_INFO) << "rtcbase::LogFile::connectLogServer: "
                   << "Log2Server logsvraddr:" << address.ToString()
                   << ",logcount:" << sent << ",sendBytes=" << bytes;

  // A host name has no family yet; it is resolved to IPv4.
  const int family =
      address.family() != rtc::kAfUnspec ? address.family() : rtc::kAfInet;
  rtc::AsyncSocket* socket =
      factory_->CreateAsyncSocket(family, rtc::kSockStream);
  bool failed = socket == nullptr;
  if (socket) {
    socket_.reset(socket);
    socket->SignalConnectEvent.connect(this, &LogServerClient::OnSocketConnect);
    socket->SignalReadEvent.connect(this, &LogServerClient::OnSocketRead);
    socket->SignalWriteEvent.connect(this, &LogServerClient::OnSocketWrite);
    socket->SignalCloseEvent.connect(this, &LogServerClient::OnSocketClose);
    if (socket->Connect(address) != 0 && !socket->IsBlocking())
      failed = true;
  }

  rtc::CritScope cs(&crit_);
  // Counted first, so that a failure reported here and one reported later
  // by the close event wait equally long.
  ++connection_attempts_;
  if (failed) {
    if (invoker_) {
      LogFile::Status("Log2Server connect failed. delay connect. \n");
      PostConnectLocked(ReconnectDelayLocked());
    }
  } else {
    last_activity_time_ = rtc::Time();
  }
}

void LogServerClient::OnSocketConnect(rtc::AsyncSocket* socket) {
  if (socket != socket_.get())
    return;
  LogFile::Status("Log2Server Connected \n");
  connected_ = true;
  writable_ = true;
  rtc::CritScope cs(&crit_);
  connection_attempts_ = 0;
  // A record cut short on the old connection goes again whole, and the
  // index line goes before everything.
  if (!current_.empty()) {
    queue_.push_front(std::move(current_));
    current_.clear();
  }
  current_offset_ = 0;
  if (!index_line_.empty()) {
    std::string record = index_line_;
    if (FrameLogRecord(&record))
      queue_.push_front(std::move(record));
    index_line_.clear();
  }
  if (!queue_.empty())
    ScheduleLocked();
}

void LogServerClient::OnSocketRead(rtc::AsyncSocket* socket) {
  if (socket != socket_.get())
    return;
  // The server sends nothing of use. Reading it anyway lets the socket
  // report the server's close, which waits until the data before it is read.
  char buffer[512];
  while (socket->Recv(buffer, sizeof(buffer)) > 0) {
  }
}

void LogServerClient::OnSocketWrite(rtc::AsyncSocket* socket) {
  if (socket != socket_.get())
    return;
  LogFile::Status("Log2Server OnWrite \n");
  writable_ = true;
  rtc::CritScope cs(&crit_);
  if (invoker_ && !send_scheduled_)
    PostSendLocked(0);
}

void LogServerClient::OnSocketClose(rtc::AsyncSocket* socket, int /*error*/) {
  if (socket != socket_.get())
    return;
  writable_ = false;
  rtc::CritScope cs(&crit_);
  if (configured_ && invoker_) {
    LogFile::Status("Log2Server DisConnected, delay connect \n");
    PostConnectLocked(ReconnectDelayLocked());
  } else {
    LogFile::Status("Log2Server DisConnected \n");
  }
}

void LogServerClient::doMsgsBuffSend() {
  {
    rtc::CritScope cs(&crit_);
    send_scheduled_ = false;
    if (queue_.empty() && current_.empty())
      return;
    if (rtc::Thread::Current() != sdk_thread_) {
      LogFile::Status("Log2Server doMsgsBuffSend not in sdk thread, return. \n");
      return;
    }
  }

  int result = 0;
  bool short_send = false;
  while (writable_.load() && socket_) {
    size_t offset;
    {
      rtc::CritScope cs(&crit_);
      if (current_.empty()) {
        if (queue_.empty())
          break;
        current_ = std::move(queue_.front());
        queue_.pop_front();
        current_offset_ = 0;
        if (queue_.size() <= kMaxQueuedRecords)
          overflow_reported_ = false;
      }
      offset = current_offset_;
    }
    // Only this thread changes |current_|; other threads just read it.
    const size_t remaining = current_.size() - offset;
    result = socket_->Send(current_.data() + offset, remaining);
    rtc::CritScope cs(&crit_);
    if (result < 0 || static_cast<size_t>(result) < remaining) {
      // The rest goes on the next writable event, from where it stopped.
      if (result > 0)
        current_offset_ += static_cast<size_t>(result);
      short_send = true;
      break;
    }
    last_activity_time_ = rtc::Time();
    ++records_sent_;
    bytes_sent_ += current_.size();
    current_.clear();
    current_offset_ = 0;
  }

  if (short_send) {
    writable_ = false;
    size_t waiting;
    {
      rtc::CritScope cs(&crit_);
      waiting = queue_.size() + (current_.empty() ? 0 : 1);
    }
    LogFile::Status("Log2Server, msg send. ret:%d msgs:%d \n", result,
           static_cast<int>(waiting));
  }
}

void LogServerClient::WatchSdkThread(rtc::Thread* thread) {
  if (thread == watched_thread_)
    return;
  if (watched_thread_)
    watched_thread_->SignalQueueDestroyed.disconnect(this);
  watched_thread_ = thread;
  if (thread)
    thread->SignalQueueDestroyed.connect(this, &LogServerClient::OnSdkThreadDestroyed);
}

void LogServerClient::OnSdkThreadDestroyed() {
  std::lock_guard<std::recursive_mutex> config(config_mutex_);
  std::unique_ptr<rtc::AsyncInvoker> invoker;
  {
    rtc::CritScope cs(&crit_);
    sdk_thread_ = nullptr;
    invoker = std::move(invoker_);
    send_scheduled_ = false;
  }
  invoker.reset();
  // The thread has stopped: its sockets are closed here. The factory was
  // made over its socket server, which goes too.
  CloseConnection(nullptr, false, true);
  if (watched_thread_)
    watched_thread_->SignalQueueDestroyed.disconnect(this);
  watched_thread_ = nullptr;
}

}  // namespace rtcbase
