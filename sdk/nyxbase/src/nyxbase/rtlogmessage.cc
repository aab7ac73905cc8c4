#include "src/nyxbase/rtlogmessage.h"

#include "src/nyxbase/logfile.h"
#include "webrtc/base/logging.h"

namespace rtcbase {

RtLogMessage::RtLogMessage(const char* file, int line, LoggingSeverity sev)
    : msg_(std::make_shared<rtc::LogMessage>(
          file,
          line,
          static_cast<rtc::LoggingSeverity>(sev))) {}

RtLogMessage::~RtLogMessage() = default;

RtLogMessage::RtLogMessage(const RtLogMessage& other) = default;

RtLogMessage& RtLogMessage::operator=(const RtLogMessage& other) = default;

std::ostream& RtLogMessage::stream() {
  return msg_->stream();
}

bool RtLogMessage::Loggable(LoggingSeverity sev) {
  return rtc::LogMessage::Loggable(static_cast<rtc::LoggingSeverity>(sev));
}

std::string RtLogMessage::FunctionName(const char* pretty_function) {
  return rtc::QualifiedFunctionName(pretty_function);
}

bool RtLogMessage::setLogFile(const std::string& options,
                              const std::string& filename) {
  return LogFile::Instance()->setLogFile(options, filename);
}

bool RtLogMessage::setSdkInfo(const std::string& logid,
                              const std::string& version,
                              const std::string& starttime,
                              const std::string& extend) {
  return LogFile::Instance()->setSdkInfo(logid, version, starttime, extend);
}

void RtLogMessage::log2ServerEnabled(bool enable) {
  LogFile::Instance()->log2ServerEnabled(enable);
}

std::string RtLogMessage::currLoglevel() {
  return LogFile::Instance()->currLoglevel();
}

}  // namespace rtcbase
