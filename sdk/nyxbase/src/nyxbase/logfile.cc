#include "src/nyxbase/logfile.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <utility>

#include "src/nyxbase/logrecord.h"
#include "src/nyxbase/logserver.h"
#include "src/nyxbase/rtlogmessage.h"
#include "talk/media/webrtc/webrtcvoiceengine.h"
#include "webrtc/base/fileutils.h"

namespace rtcbase {

namespace {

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
  static LogFile* const instance = [] {
    LogFile* log = new LogFile();
    // The voice engine writes its echo dumps beside the SDK's log; it sits
    // below this layer, so the log hands it the reader of its folder.
    cricket::WebRtcVoiceEngine::SetLogFolderReader([]() -> std::string {
      const std::string path = Instance()->filePath();
      return path.empty() ? std::string() : rtc::Pathname(path).folder();
    });
    return log;
  }();
  return instance;
}

LogFile::LogFile(ThreadSource sdk_thread)
    : file_configured_(false),
      file_open_(false),
      min_severity_(LS_SENSITIVE),
      trace_filter_(0),
      trace_installed_(false),
      split_(false),
      file_sink_registered_(false),
      server_sink_registered_(false),
      server_sink_(new ServerSink(this)),
      server_(new LogServerClient(std::move(sdk_thread))) {
  Status("LogFile create. \n");
}

LogFile::~LogFile() {
  Status("LogFile release. \n");
  std::lock_guard<std::recursive_mutex> config(config_mutex_);
  // The server traffic ends first; lines still arriving are no longer
  // queued for it.
  server_->Shutdown();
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
  server_->Configure(address);
  {
    rtc::CritScope cs(&crit_);
    if (!file_configured_)
      min_severity_ = std::max<int>(ParseThreshold(options), LS_INFO);
  }
  UpdateSinkRegistrations();
}

bool LogFile::setSdkInfo(const std::string& logid,
                         const std::string& version,
                         const std::string& starttime,
                         const std::string& extend) {
  if (logid.empty())
    return false;
  const std::string index_line =
      BuildLogIndexLine(logid, version, starttime, extend);
  {
    rtc::CritScope cs(&crit_);
    index_line_ = index_line;
  }
  // The id is cut as the index line cuts it, so that every record still has
  // room for its line in the 16-bit frame.
  server_->SetSdkInfo(CutUtf8(logid, kMaxLogInfoField), index_line);
  return true;
}

void LogFile::log2ServerEnabled(bool enable) {
  std::lock_guard<std::recursive_mutex> config(config_mutex_);
  server_->Enable(enable);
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
  return server_->configured();
}

rtc::SocketAddress LogFile::serverAddress() const {
  return server_->address();
}

std::string LogFile::filePath() const {
  rtc::CritScope cs(&crit_);
  return file_path_.empty() ? std::string() : file_path_.pathname();
}

uint32_t LogFile::traceFilter() const {
  rtc::CritScope cs(&crit_);
  return trace_filter_;
}

bool LogFile::connected() const {
  return server_->connected();
}

bool LogFile::writable() const {
  return server_->writable();
}

int LogFile::connectionAttempts() const {
  return server_->connectionAttempts();
}

int LogFile::recordsSent() const {
  return server_->recordsSent();
}

uint64_t LogFile::bytesSent() const {
  return server_->bytesSent();
}

std::vector<std::string> LogFile::queuedRecords() const {
  return server_->queuedRecords();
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
  server = server_->configured();
  {
    rtc::CritScope cs(&crit_);
    threshold = min_severity_;
    file = file_configured_;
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
  if (to_server)
    server_->Send(clean);
  rtc::CritScope cs(&crit_);
  if (to_file && file_configured_)
    WriteAll(clean.data(), clean.size(), nullptr, nullptr);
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
