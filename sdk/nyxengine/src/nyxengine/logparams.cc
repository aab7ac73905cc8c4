/*
 * Turns the application's log settings into process-wide state. The log's identity is set first,
 * then its file; only once the file is accepted do the temp folder and the statistics switch
 * follow. The settings are logged in either case.
 */
#include "src/nyxengine/logparams.h"

#include <stdio.h>
#include <sys/time.h>
#include <time.h>

#include "src/nyxbase/rtcoption.h"
#include "src/nyxbase/rtguid.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxengine/sdkversion.h"

namespace rtcimp {

namespace {

const char kSdkName[] = "vexa nyx sdk";

// The local time now as "20261219 09:04:20.123".
std::string logStartTime() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  struct tm local;
  localtime_r(&now.tv_sec, &local);
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 print as "202612". The division
  // cuts: 123999 microseconds give ".123".
  snprintf(text, sizeof(text), "%04d%02d%02d %02d:%02d:%02d.%03d",
           local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
           local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 1000));
  return text;
}

}  // namespace

int applyLogParams(const std::string& params,
                   const std::string& fileName,
                   std::string* tempDir) {
  tempDir->clear();
  const std::string version = sdkVersion();
  const std::string start = logStartTime();
  rtcbase::RtLogMessage::setSdkInfo(rtcbase::GenerateGUID(), version, start,
                                    kSdkName);
  const bool ok = rtcbase::RtLogMessage::setLogFile(params, fileName);
  RTLOG(LS_ERROR) << kSdkName << ": ver=" << version << ",tsbeg=" << start
                  << ". LogParams: params=" << params
                  << ",filename=" << fileName;
  if (!ok)
    return 1001;

  // Both separators: names come from Windows applications and from here.
  const size_t separator = fileName.find_last_of("/\\");
  // "/var/log/a.txt" gives "/var/log/". A bare file name leaves the option's folder as it was.
  if (separator != std::string::npos) {
    *tempDir = fileName.substr(0, separator + 1);
    RTCOption::Instance()->setTempDir(*tempDir);
  }
  // Set both ways, so parameters without the word switch statistics off again.
  RTCOption::Instance()->setLogStats(params.find("stats") != std::string::npos);
  return 0;
}

}  // namespace rtcimp
