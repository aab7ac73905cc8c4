/*
 * Delivers log lines and engine trace text to a file and to an optional sink function.
 * Configuration opens the file first and then registers the object with the log core, after which
 * the core calls OnLogMessage and the engine calls Print. Each line for the file passes through
 * writeLocked, which may first rotate to a new file. The path, the open flag, the countdown and
 * the sink are shared by these steps and guarded by |lock_|.
 */
#include "comm/logfile.h"

#include <stdio.h>
#include <sys/stat.h>

#include <string.h>

#include "comm/logparams.h"
#include "webrtc/base/fileutils.h"

namespace vexo {

LogFile* LogFile::Instance() {
  // The log lives as long as the process: lines logged while it ends must
  // still find it.
  static LogFile* const instance = new LogFile();
  return instance;
}

LogFile::LogFile()
    : checkInterval_(kCheckInterval),
      rotationEnabled_(true),
      sizeLimitKb_(kDefaultSizeLimitKb),
      writeCountdown_(kCheckInterval),
      rotationCount_(0),
      fileOpen_(false),
      registered_(false),
      traceCreated_(false) {
  fprintf(stderr, "LogFile create. \n");
}

LogFile::~LogFile() {
  fprintf(stderr, "LogFile release. \n");
  rtc::LogMessage::RemoveLogToStream(this);
  rtc::CritScope scope(&lock_);
  if (fileOpen_)
    Close();
  fileOpen_ = false;
  sink_ = nullptr;
}

void LogFile::openLogFile(const std::string& params,
                          const std::string& filename) {
  {
    rtc::CritScope scope(&lock_);
    // The same path keeps the open file and its contents, even without "append". After a rotation
    // |logPath_| holds the rotated name, so the original name counts as different and is opened
    // again.
    if (filename != logPath_.pathname()) {
      if (!logPath_.empty() && fileOpen_) {
        Flush();
        Close();
      }
      logPath_.SetPathname(filename);
      rtc::Pathname folder;
      folder.SetFolder(logPath_.folder());
      if (!logPath_.folder().empty())
        rtc::Filesystem::EnsureDefaultFilesystem()->CreateFolder(folder);
      int error = 0;
      const char* mode =
          params.find("append") != std::string::npos ? "ab" : "wb";
      fileOpen_ = Open(filename, mode, &error);
      // Unbuffered writes keep the size that stat() reports in checkRotateLocked up to date.
      if (fileOpen_)
        DisableBuffering();
      writeCountdown_ = checkInterval_;
    }
  }
  applyParams(params);
}

void LogFile::applyParams(const std::string& params) {
  // The log core's lock is taken here: never under |lock_|.
  rtc::LogMessage::RemoveLogToStream(this);
  // The removal above comes first so that a second configuration replaces the registration; two
  // entries would deliver each line twice.
  rtc::LogMessage::AddLogToStream(
      this, static_cast<rtc::LoggingSeverity>(parseLogSeverity(params)));
  bool trace = false;
  uint32_t filter = parseTraceFilter(params, &trace);
  if (trace) {
    // exchange() lets one caller create the trace, however often the parameters are applied.
    if (!traceCreated_.exchange(true))
      webrtc::Trace::CreateTrace();
    webrtc::Trace::SetTraceCallback(this);
    webrtc::Trace::set_level_filter(filter);
  }
  rtc::CritScope scope(&lock_);
  if (!indexHeader_.empty() && fileOpen_)
    writeLocked(indexHeader_ + "\n");
}

void LogFile::setSink(LogSinkFunction sink) {
  rtc::CritScope scope(&lock_);
  sink_ = std::move(sink);
}

bool LogFile::setSdkInfo(const std::string& logid,
                         const std::string& ver,
                         const std::string& tsbeg,
                         const std::string& extend) {
  if (logid.empty())
    return false;
  rtc::CritScope scope(&lock_);
  logid_ = logid;
  indexHeader_ = "  nyx_log_idx logid=\"" + logid + "\",ver=\"" + ver +
                 "\",tsbeg=\"" + tsbeg + "\",extend=\"" + extend + "\" ";
  return true;
}

void LogFile::OnLogMessage(const std::string& message) {
  // |lock_| keeps rotation, reopening and sink replacement from overlapping
  // a line being delivered.
  rtc::CritScope scope(&lock_);
  if (fileOpen_)
    writeLocked(message);
  if (sink_) {
    std::string line = message;
    // The core's lines end with a newline, which the sink does not get.
    if (!line.empty())
      line.pop_back();
    sink_(line);
  }
}

void LogFile::Print(webrtc::TraceLevel, const char* message, int length) {
  if (!message || length <= 0)
    return;
  // |length| may run past the text, so copying stops at the first NUL.
  std::string text(message, strnlen(message, length));
  rtc::CritScope scope(&lock_);
  if (sink_)
    sink_(text);
  if (fileOpen_)
    writeLocked(text + "\n");
}

void LogFile::writeLocked(const std::string& line) {
  checkRotateLocked();
  // Rotation may have closed the file without managing to open the next one.
  if (!fileOpen_)
    return;
  size_t written = 0;
  int error = 0;
  Write(line.data(), line.size(), &written, &error);
}

void LogFile::checkRotateLocked() {
  if (!rotationEnabled_ || logPath_.empty())
    return;
  // One write in 1024 pays for a stat(); between checks the file can grow past the limit.
  if (--writeCountdown_ != 0)
    return;
  writeCountdown_ = checkInterval_;
  struct stat st;
  if (stat(logPath_.pathname().c_str(), &st) != 0)
    return;
  // Whole kilobytes: at the default limit 10485759 bytes give 10239 and stay, 10485760 give 10240
  // and rotate.
  if (static_cast<uint64_t>(st.st_size) / 1024 < sizeLimitKb_)
    return;
  Close();
  ++rotationCount_;
  logPath_.SetBasename(logPath_.basename() + "_" +
                       std::to_string(rotationCount_));
  int error = 0;
  fileOpen_ = Open(logPath_.pathname(), "wb", &error);
  if (fileOpen_)
    DisableBuffering();
}

std::string LogFile::currentPath() const {
  rtc::CritScope scope(&lock_);
  return logPath_.pathname();
}

bool LogFile::fileOpen() const {
  rtc::CritScope scope(&lock_);
  return fileOpen_;
}

void LogFile::setSizeLimitKbForTesting(uint32_t kb) {
  rtc::CritScope scope(&lock_);
  sizeLimitKb_ = kb;
}

}  // namespace vexo
