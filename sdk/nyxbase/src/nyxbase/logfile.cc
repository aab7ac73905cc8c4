#include "src/nyxbase/logfile.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <utility>

#include "src/nyxbase/logrecord.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rtthread.h"
#include "webrtc/base/asyncinvoker.h"
#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/fileutils.h"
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

const char* const kSeverityWords[] = {"sensitive", "verbose", "info", "warning",
                                      "error"};

// The words of an option string; runs of spaces give no empty words.
std::vector<std::string> Words(const std::string& options) {
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos <= options.size()) {
    size_t end = options.find(' ', pos);
    if (end == std::string::npos)
      end = options.size();
    if (end > pos)
      words.push_back(options.substr(pos, end - pos));
    pos = end + 1;
  }
  return words;
}

int SeverityOfWord(const std::string& word) {
  for (int i = 0; i <= LS_ERROR; ++i) {
    if (word == kSeverityWords[i])
      return i;
  }
  return -1;
}

// "host[:port]" after the "server" word and its separator. A port that is
// not a decimal number from 0 to 65535 leaves the address empty rather than
// sending the log somewhere else.
rtc::SocketAddress ParseServerAddress(const std::string& text) {
  std::string host = text;
  int port = LogFile::kDefaultServerPort;
  const size_t colon = text.find(':');
  if (colon != std::string::npos) {
    host = text.substr(0, colon);
    const std::string digits = text.substr(colon + 1);
    if (!digits.empty()) {
      long value = 0;
      size_t i = 0;
      for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i) {
        value = value * 10 + (digits[i] - '0');
        if (value > 0xFFFF)
          return rtc::SocketAddress();
      }
      if (i == 0)
        return rtc::SocketAddress();
      port = static_cast<int>(value);
    }
  }
  rtc::SocketAddress address;
  if (!host.empty())
    address.SetIP(host);
  address.SetPort(port);
  return address;
}

std::mutex& StatusHookMutex() {
  static std::mutex* const mutex = new std::mutex();
  return *mutex;
}

LogFile::StatusHook& StatusHookSlot() {
  static LogFile::StatusHook* const hook = new LogFile::StatusHook();
  return *hook;
}

}  // namespace

// Receives the lines for the server when sensitive lines must reach the file
// but not the server: registered at verbose, it never sees them.
class LogFile::ServerSink : public rtc::LogSink {
 public:
  explicit ServerSink(LogFile* owner) : owner_(owner) {}
  void OnLogMessage(const std::string& message) override {
    owner_->HandleLine(message, false, true);
  }

 private:
  LogFile* const owner_;
};

LogFile* LogFile::Instance() {
  // Never destroyed: statements in other objects' destructors at exit may
  // still log, and the file is unbuffered, so nothing waits to be written.
  static LogFile* const instance = new LogFile();
  return instance;
}

LogFile::LogFile(ThreadSource sdk_thread)
    : thread_source_(std::move(sdk_thread)),
      file_configured_(false),
      file_open_(false),
      min_severity_(LS_SENSITIVE),
      trace_filter_(0),
      trace_installed_(false),
      server_configured_(false),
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
      split_(false),
      file_sink_registered_(false),
      server_sink_registered_(false),
      server_sink_(new ServerSink(this)),
      watched_thread_(nullptr) {
  Status("LogFile create. \n");
}

LogFile::~LogFile() {
  Status("LogFile release. \n");
  std::lock_guard<std::recursive_mutex> config(config_mutex_);
  rtc::Thread* thread;
  std::unique_ptr<rtc::AsyncInvoker> invoker;
  {
    rtc::CritScope cs(&crit_);
    server_configured_ = false;
    thread = sdk_thread_;
    sdk_thread_ = nullptr;
    invoker = std::move(invoker_);
  }
  // Drops the closures not run yet and waits for one that runs now.
  invoker.reset();
  CloseConnection(thread, true);
  WatchSdkThread(nullptr);
  RegisterSink(this, &file_sink_registered_, -1);
  RegisterSink(server_sink_.get(), &server_sink_registered_, -1);
  if (trace_installed_) {
    webrtc::Trace::SetTraceCallback(nullptr);
    webrtc::Trace::ReturnTrace();
  }
  rtc::CritScope cs(&crit_);
  if (file_open_) {
    Close();
    file_open_ = false;
  }
}

bool LogFile::setLogFile(const std::string& options,
                         const std::string& filename) {
  std::lock_guard<std::recursive_mutex> config(config_mutex_);
  std::string configuration = options + " file tstamp thread";

  const size_t pos = options.find("server");
  const bool server = pos != std::string::npos;
  rtc::SocketAddress address;
  if (server) {
    size_t end = options.find(' ', pos);
    if (end == std::string::npos)
      end = options.size();
    const std::string token = options.substr(pos, end - pos);
    // "server" and one separator character.
    if (token.size() > 7)
      address = ParseServerAddress(token.substr(7));
    configuration.erase(pos, token.size());
  }

  rtc::LogMessage::ConfigureLogging(configuration.c_str());
  if (!filename.empty())
    openLogFile(filename, options);
  if (server)
    setLogServer(address, options);
  return true;
}

void LogFile::openLogFile(const std::string& filename,
                          const std::string& options) {
  std::lock_guard<std::recursive_mutex> config(config_mutex_);
  {
    rtc::CritScope cs(&crit_);
    file_configured_ = true;
  }
  // No line may reach the file while it is switched.
  RegisterSink(this, &file_sink_registered_, -1);

  rtc::Pathname path(filename);
  {
    rtc::CritScope cs(&crit_);
    if (file_open_) {
      Flush();
      Close();
      file_open_ = false;
    }
    file_path_ = path;
  }
  if (!path.folder().empty()) {
    rtc::Filesystem::EnsureDefaultFilesystem()->CreateFolder(
        rtc::Pathname(path.folder()));
  }

  const bool append = options.find("append") != std::string::npos;
  bool trace_asked = false;
  const uint32_t filter = ParseTraceFilter(options, &trace_asked);
  {
    rtc::CritScope cs(&crit_);
    int error = 0;
    // A file that cannot be opened is not reported: writes then fail
    // silently and logging goes on elsewhere.
    file_open_ = Open(filename, append ? "ab" : "wb", &error);
    if (file_open_)
      DisableBuffering();
    min_severity_ = ParseThreshold(options);
    trace_filter_ = filter;
  }
  UpdateSinkRegistrations();

  if (trace_asked) {
    if (!trace_installed_) {
      webrtc::Trace::CreateTrace();
      trace_installed_ = true;
    }
    webrtc::Trace::SetTraceCallback(this);
    webrtc::Trace::set_level_filter(filter);
  }

  rtc::CritScope cs(&crit_);
  if (!index_line_.empty()) {
    const std::string line = index_line_ + "\n";
    WriteAll(line.data(), line.size(), nullptr, nullptr);
  }
}

void LogFile::setLogServer(const rtc::SocketAddress& address,
                           const std::string& options) {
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
  {
    rtc::CritScope cs(&crit_);
    server_configured_ = true;
    server_address_ = address;
    record_counter_ = 0;
    record_prefix_ = BuildLogRecordPrefix(log_id_);
    if (!file_configured_)
      min_severity_ = std::max<int>(ParseThreshold(options), LS_INFO);
    if (was_connected)
      PostConnectLocked(ReconnectDelayLocked());
  }
  UpdateSinkRegistrations();
}

bool LogFile::setSdkInfo(const std::string& logid,
                         const std::string& version,
                         const std::string& starttime,
                         const std::string& extend) {
  if (logid.empty())
    return false;
  rtc::CritScope cs(&crit_);
  log_id_ = CutUtf8(logid, kMaxLogInfoField);
  index_line_ = BuildLogIndexLine(logid, version, starttime, extend);
  return true;
}

void LogFile::log2ServerEnabled(bool enable) {
  std::lock_guard<std::recursive_mutex> config(config_mutex_);
  {
    rtc::CritScope cs(&crit_);
    if (!server_configured_) {
      Status("Log2Server closed. \n");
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
    Status(scheduled ? "Log2Server enable, delay connect \n"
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
  Status("Log2Server disable \n");
}

void LogFile::WatchSdkThread(rtc::Thread* thread) {
  if (thread == watched_thread_)
    return;
  if (watched_thread_)
    watched_thread_->SignalQueueDestroyed.disconnect(this);
  watched_thread_ = thread;
  if (thread)
    thread->SignalQueueDestroyed.connect(this, &LogFile::OnSdkThreadDestroyed);
}

void LogFile::OnSdkThreadDestroyed() {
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

std::string LogFile::currLoglevel() const {
  rtc::CritScope cs(&crit_);
  if (min_severity_ >= LS_SENSITIVE && min_severity_ <= LS_ERROR)
    return kSeverityWords[min_severity_];
  return "none";
}

void LogFile::OnLogMessage(const std::string& message) {
  HandleLine(message, true, !split_.load());
}

void LogFile::Print(webrtc::TraceLevel /*level*/,
                    const char* message,
                    int length) {
  if (!message || length <= 0)
    return;
  std::string line(message, strnlen(message, static_cast<size_t>(length)));
  line += "\n";
  HandleLine(line, true, true);
}

int LogFile::minSeverity() const {
  rtc::CritScope cs(&crit_);
  return min_severity_;
}

bool LogFile::fileConfigured() const {
  rtc::CritScope cs(&crit_);
  return file_configured_;
}

bool LogFile::serverConfigured() const {
  rtc::CritScope cs(&crit_);
  return server_configured_;
}

rtc::SocketAddress LogFile::serverAddress() const {
  rtc::CritScope cs(&crit_);
  return server_address_;
}

std::string LogFile::filePath() const {
  rtc::CritScope cs(&crit_);
  return file_path_.empty() ? std::string() : file_path_.pathname();
}

uint32_t LogFile::traceFilter() const {
  rtc::CritScope cs(&crit_);
  return trace_filter_;
}

int LogFile::connectionAttempts() const {
  rtc::CritScope cs(&crit_);
  return connection_attempts_;
}

int LogFile::recordsSent() const {
  rtc::CritScope cs(&crit_);
  return records_sent_;
}

uint64_t LogFile::bytesSent() const {
  rtc::CritScope cs(&crit_);
  return bytes_sent_;
}

std::vector<std::string> LogFile::queuedRecords() const {
  rtc::CritScope cs(&crit_);
  std::vector<std::string> records;
  if (!current_.empty())
    records.push_back(current_);
  records.insert(records.end(), queue_.begin(), queue_.end());
  return records;
}

int LogFile::ParseThreshold(const std::string& options) {
  for (const std::string& word : Words(options)) {
    const int severity = SeverityOfWord(word);
    if (severity >= 0)
      return severity;
  }
  return LS_ERROR;
}

uint32_t LogFile::ParseTraceFilter(const std::string& options,
                                   bool* trace_asked) {
  uint32_t filter = webrtc::kTraceError | webrtc::kTraceCritical;
  *trace_asked = false;
  for (const std::string& word : Words(options)) {
    if (word == "sensitive")
      filter |= webrtc::kTraceAll;
    else if (word == "verbose")
      filter |= 0x1033;
    else if (word == "info")
      filter |= 0x1032;
    else if (word == "warning")
      filter |= webrtc::kTraceWarning;
    else if (word == "trace")
      *trace_asked = true;
  }
  return filter;
}

void LogFile::UpdateSinkRegistrations() {
  int threshold;
  bool file;
  bool server;
  {
    rtc::CritScope cs(&crit_);
    threshold = min_severity_;
    file = file_configured_;
    server = server_configured_;
  }
  // With sensitive lines in the file, a second sink at verbose feeds the
  // server. This sink is off the list while the split changes, so no line
  // is ever routed by a stale setting.
  const bool split = file && server && threshold < LS_VERBOSE;
  RegisterSink(this, &file_sink_registered_, -1);
  RegisterSink(server_sink_.get(), &server_sink_registered_,
               split ? LS_VERBOSE : -1);
  split_.store(split);
  RegisterSink(this, &file_sink_registered_, (file || server) ? threshold : -1);
}

void LogFile::RegisterSink(rtc::LogSink* sink,
                           bool* registered,
                           int threshold) {
  if (*registered) {
    rtc::LogMessage::RemoveLogToStream(sink);
    *registered = false;
  }
  if (threshold >= 0) {
    rtc::LogMessage::AddLogToStream(
        sink, static_cast<rtc::LoggingSeverity>(threshold));
    *registered = true;
  }
}

void LogFile::HandleLine(const std::string& line,
                         bool to_file,
                         bool to_server) {
  const std::string clean = RedactSecrets(line);
  rtc::CritScope cs(&crit_);
  if (to_server && server_configured_) {
    ++record_counter_;
    std::string record = BuildLogRecord(record_prefix_, record_counter_, clean);
    if (FrameLogRecord(&record)) {
      QueueRecordLocked(std::move(record));
      ScheduleLocked();
    }
  }
  if (to_file && file_configured_)
    WriteAll(clean.data(), clean.size(), nullptr, nullptr);
}

void LogFile::QueueRecordLocked(std::string record) {
  if (queue_.size() > kMaxQueuedRecords) {
    // Keep the newest: the oldest are the least useful once the server has
    // been away this long.
    if (!overflow_reported_) {
      Status("Log2Server msgsbuff_ out of %d, drop oldest. \n",
             static_cast<int>(kMaxQueuedRecords));
      overflow_reported_ = true;
    }
    while (queue_.size() > kMaxQueuedRecords)
      queue_.pop_front();
  }
  queue_.push_back(std::move(record));
}

void LogFile::ScheduleLocked() {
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
      Status(
          "Log2Server connection no active out of time:%d, delay "
          "connect. \n",
          static_cast<int>(elapsed));
      PostConnectLocked(kIdleReconnectDelayMs);
    }
  }
}

void LogFile::PostConnectLocked(uint32_t delay_ms) {
  if (!invoker_ || !sdk_thread_)
    return;
  invoker_->AsyncInvokeDelayed<void>(
      sdk_thread_, [this] { connectLogServer(); }, delay_ms);
}

void LogFile::PostSendLocked(uint32_t delay_ms) {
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

uint32_t LogFile::ReconnectDelayLocked() const {
  return connection_attempts_ * kReconnectStepMs + kReconnectBaseMs;
}

void LogFile::CloseConnection(rtc::Thread* thread,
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

void LogFile::CloseSocket(bool drop_factory) {
  connected_ = false;
  writable_ = false;
  std::unique_ptr<rtc::AsyncSocket> socket = std::move(socket_);
  if (socket)
    socket->Close();
  socket.reset();
  if (drop_factory)
    factory_.reset();
}

void LogFile::connectLogServer() {
  CloseSocket(false);

  bool configured;
  rtc::SocketAddress address;
  int sent;
  uint64_t bytes;
  {
    rtc::CritScope cs(&crit_);
    configured = server_configured_;
    address = server_address_;
    sent = records_sent_;
    bytes = bytes_sent_;
  }
  if (!configured) {
    RTLOG_F(LS_WARNING) << "Log2Server sslfactory_ is null or no 2serverlog, "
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
  RTLOG_F(LS_INFO) << "Log2Server logsvraddr:" << address.ToString()
                   << ",logcount:" << sent << ",sendBytes=" << bytes;

  // A host name has no family yet; it is resolved to IPv4.
  const int family =
      address.family() != rtc::kAfUnspec ? address.family() : rtc::kAfInet;
  rtc::AsyncSocket* socket =
      factory_->CreateAsyncSocket(family, rtc::kSockStream);
  bool failed = socket == nullptr;
  if (socket) {
    socket_.reset(socket);
    socket->SignalConnectEvent.connect(this, &LogFile::OnSocketConnect);
    socket->SignalReadEvent.connect(this, &LogFile::OnSocketRead);
    socket->SignalWriteEvent.connect(this, &LogFile::OnSocketWrite);
    socket->SignalCloseEvent.connect(this, &LogFile::OnSocketClose);
    if (socket->Connect(address) != 0 && !socket->IsBlocking())
      failed = true;
  }

  rtc::CritScope cs(&crit_);
  // Counted first, so that a failure reported here and one reported later
  // by the close event wait equally long.
  ++connection_attempts_;
  if (failed) {
    if (invoker_) {
      Status("Log2Server connect failed. delay connect. \n");
      PostConnectLocked(ReconnectDelayLocked());
    }
  } else {
    last_activity_time_ = rtc::Time();
  }
}

void LogFile::OnSocketConnect(rtc::AsyncSocket* socket) {
  if (socket != socket_.get())
    return;
  Status("Log2Server Connected \n");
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

void LogFile::OnSocketRead(rtc::AsyncSocket* socket) {
  if (socket != socket_.get())
    return;
  // The server sends nothing of use. Reading it anyway lets the socket
  // report the server's close, which waits until the data before it is read.
  char buffer[512];
  while (socket->Recv(buffer, sizeof(buffer)) > 0) {
  }
}

void LogFile::OnSocketWrite(rtc::AsyncSocket* socket) {
  if (socket != socket_.get())
    return;
  Status("Log2Server OnWrite \n");
  writable_ = true;
  rtc::CritScope cs(&crit_);
  if (invoker_ && !send_scheduled_)
    PostSendLocked(0);
}

void LogFile::OnSocketClose(rtc::AsyncSocket* socket, int /*error*/) {
  if (socket != socket_.get())
    return;
  writable_ = false;
  rtc::CritScope cs(&crit_);
  if (server_configured_ && invoker_) {
    Status("Log2Server DisConnected, delay connect \n");
    PostConnectLocked(ReconnectDelayLocked());
  } else {
    Status("Log2Server DisConnected \n");
  }
}

void LogFile::doMsgsBuffSend() {
  {
    rtc::CritScope cs(&crit_);
    send_scheduled_ = false;
    if (queue_.empty() && current_.empty())
      return;
    if (rtc::Thread::Current() != sdk_thread_) {
      Status("Log2Server doMsgsBuffSend not in sdk thread, return. \n");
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
    Status("Log2Server, msg send. ret:%d msgs:%d \n", result,
           static_cast<int>(waiting));
  }
}

void LogFile::Status(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  const int length = vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  if (length <= 0)
    return;
  const size_t size = std::min(static_cast<size_t>(length), sizeof(buffer) - 1);
  fwrite(buffer, 1, size, stderr);
  std::lock_guard<std::mutex> lock(StatusHookMutex());
  if (StatusHookSlot())
    StatusHookSlot()(std::string(buffer, size));
}

void LogFile::setStatusHookForTesting(StatusHook hook) {
  std::lock_guard<std::mutex> lock(StatusHookMutex());
  StatusHookSlot() = std::move(hook);
}

}  // namespace rtcbase
