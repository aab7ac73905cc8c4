/*
 * Turns log option words into settings and wraps the core's log message. setLogParams first
 * updates the global severities, then configures the core and connects LogFile as its output, and
 * last logs the start line so that it lands in the new target. At a log statement, the macro tests
 * Loggable, builds a temporary RtLogMessage and streams into it; the line goes out when that
 * temporary is destroyed.
 */
#include "comm/rtlogmessage.h"

#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "comm/logfile.h"
#include "comm/logparams.h"

namespace vexo {

int32_t logicLogSeverity = LS_VERBOSE;
int32_t statLogSeverity = 2;

namespace {

const char kModuleName[] = "mediacrate";
const char kVersion[] = "v1.4.5";
struct PlatformRecord {
  const char* name;
  int32_t build;
};
const PlatformRecord kPlatforms[] = {
    {"win", 1}, {"linux", 1}, {"android", 1}, {"osx", 1}, {"ios", 1}};
// The library reports the platform it was first made for.
const int kPlatformIndex = 0;

std::string StartLine(const std::string& params) {
  char tag[64];
  snprintf(tag, sizeof(tag), "%s_%s.%d", kPlatforms[kPlatformIndex].name,
           kVersion, kPlatforms[kPlatformIndex].build);
  char build[64];
  snprintf(build, sizeof(build), "%s %s", __DATE__, __TIME__);
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm local;
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &local);
  char now[64];
  snprintf(now, sizeof(now), "%04d%02d%02d %02d:%02d:%02d.%03d",
           local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
           local.tm_hour, local.tm_min, local.tm_sec,
           static_cast<int>(tv.tv_usec / 1000));
  std::string shown = params;
  // The word is added to the reported text; |params| itself stays unchanged.
  if (statLogSeverity == 2 && shown.find("stat") == std::string::npos)
    shown += " stat";
  std::string line = kModuleName;
  line += ": ver=";
  line += tag;
  line += " build=\"";
  line += build;
  line += "\" now=\"";
  line += now;
  line += "\" pid=\"";
  line += std::to_string(getpid());
  line += "\". log params=\"";
  line += shown;
  line += "\"";
  return line;
}

void ApplyWordsOfSetLogParams(const std::string& params) {
  // Set on each call, so a configuration without "logic" also ends an earlier
  // enableLogicLog(true). The search is for a substring, unlike the whole-word severity parsing.
  logicLogSeverity =
      params.find("logic") != std::string::npos ? LS_INFO : LS_VERBOSE;
  if (params.find("stat") != std::string::npos)
    statLogSeverity = 2;
}

}  // namespace

RtLogMessage::RtLogMessage(const char* file, int line, LoggingSeverity sev)
    : msg_(new rtc::LogMessage(file, line,
                               static_cast<rtc::LoggingSeverity>(sev))) {}

RtLogMessage::~RtLogMessage() {
  // Destroying the core's message is what sends the finished line to the registered streams.
  delete msg_;
}

std::ostream& RtLogMessage::stream() {
  return msg_->stream();
}

bool RtLogMessage::Loggable(LoggingSeverity sev) {
  // The cast relies on both enums using the same numbers for the same severities.
  return rtc::LogMessage::Loggable(static_cast<rtc::LoggingSeverity>(sev));
}

bool RtLogMessage::setLogFile(const std::string& params,
                              const std::string& filename) {
  // The blank before "file" ends a server word at the end of |params|, so the added words survive
  // the removal.
  std::string extended = RemoveServerWord(params + " file tstamp thread");
  rtc::LogMessage::ConfigureLogging(extended.c_str());
  if (!filename.empty())
    LogFile::Instance()->openLogFile(extended, filename);
  return true;
}

bool RtLogMessage::setLogSink(const std::string& params,
                              LogSinkFunction sink) {
  std::string extended = RemoveServerWord(params + " file thread");
  rtc::LogMessage::ConfigureLogging(extended.c_str());
  LogFile* log = LogFile::Instance();
  // The sink is set before applyParams registers the stream, so on a first configuration no line
  // arrives while it is still missing.
  log->setSink(std::move(sink));
  log->applyParams(extended);
  return true;
}

bool RtLogMessage::setSdkInfo(const std::string& logid,
                              const std::string& ver,
                              const std::string& tsbeg,
                              const std::string& extend) {
  return LogFile::Instance()->setSdkInfo(logid, ver, tsbeg, extend);
}

int setLogParams(const std::string& params, const std::string& filename) {
  ApplyWordsOfSetLogParams(params);
  LogFile::Instance();
  bool ok = RtLogMessage::setLogFile(params, filename);
  // Logged at info, so the line is dropped when |params| registers the stream at warning or error.
  RBLOG(LS_INFO) << StartLine(params);
  return ok ? 0 : 1001;
}

int setLogParams(const std::string& params, LogSinkFunction sink) {
  ApplyWordsOfSetLogParams(params);
  LogFile::Instance();
  bool ok = RtLogMessage::setLogSink(params, std::move(sink));
  RBLOG(LS_INFO) << StartLine(params);
  return ok ? 0 : 1001;
}

void enableLogicLog(bool on) {
  logicLogSeverity = on ? LS_INFO : LS_VERBOSE;
}

}  // namespace vexo

int child_setLogParams(const std::string& params, vexo::LogSinkFunction sink) {
  return vexo::setLogParams(params, std::move(sink));
}

void child_enableLogicLog(bool on) {
  vexo::enableLogicLog(on);
}
