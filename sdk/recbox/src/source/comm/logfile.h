#pragma once

// recbox's log sink: the log file with size rotation, an optional sink
// function and the media engine's trace output. One object per process,
// created on first use and never destroyed.

#include <stdint.h>

#include <atomic>
#include <string>

#include "comm/rtlogmessage.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/pathutils.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/stream.h"
#include "webrtc/system_wrappers/include/trace.h"

namespace vexo {

class LogFile : public rtc::LogSink,
                public webrtc::TraceCallback,
                public rtc::FileStream,
                public sigslot::has_slots<> {
 public:
  static constexpr int32_t kCheckInterval = 1024;
  static constexpr uint32_t kDefaultSizeLimitKb = 10240;

  // Created thread-safely on the first call.
  static LogFile* Instance();

  LogFile();
  ~LogFile() override;

  // Opens |filename| unless it is the file already open, then applies
  // |params|.
  void openLogFile(const std::string& params, const std::string& filename);
  // Registers with the log core at the severity of |params|, routes the
  // trace when asked and writes the index header.
  void applyParams(const std::string& params);
  void setSink(LogSinkFunction sink);
  bool setSdkInfo(const std::string& logid,
                  const std::string& ver,
                  const std::string& tsbeg,
                  const std::string& extend);

  void OnLogMessage(const std::string& message) override;
  void Print(webrtc::TraceLevel level, const char* message, int length) override;

  // For tests: the file being written and whether it is open.
  std::string currentPath() const;
  bool fileOpen() const;
  // Rotation threshold in kilobytes.
  void setSizeLimitKbForTesting(uint32_t kb);

 private:
  // Under |lock_|.
  void checkRotateLocked();
  void writeLocked(const std::string& line);

  const int32_t checkInterval_;
  mutable rtc::CriticalSection lock_;
  rtc::Pathname logPath_;
  bool rotationEnabled_;
  uint32_t sizeLimitKb_;
  int32_t writeCountdown_;
  uint32_t rotationCount_;
  LogSinkFunction sink_;
  bool fileOpen_;
  std::string logid_;
  std::string indexHeader_;
  [[maybe_unused]] bool registered_;
  std::atomic<bool> traceCreated_;
};

}  // namespace vexo
