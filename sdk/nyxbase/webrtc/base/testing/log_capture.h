#pragma once

#include <stddef.h>

#include <string>
#include <vector>

#include "webrtc/base/criticalsection.h"
#include "webrtc/base/logging.h"

namespace rtc {

// A sink that keeps every line it receives, registered for its lifetime.
// Lines are kept as delivered, with their line end; |Lines| strips it.
//
//   LogCapture capture(LS_VERBOSE);
//   ... code under test ...
//   EXPECT_TRUE(capture.Contains("rtc::Thread::Start: "));
class LogCapture : public LogSink {
 public:
  explicit LogCapture(LoggingSeverity min_sev = LS_SENSITIVE) {
    LogMessage::AddLogToStream(this, min_sev);
  }
  ~LogCapture() override { LogMessage::RemoveLogToStream(this); }

  void OnLogMessage(const std::string& message) override {
    CritScope lock(&crit_);
    messages_.push_back(message);
  }

  // The messages as delivered.
  std::vector<std::string> Messages() const {
    CritScope lock(&crit_);
    return messages_;
  }

  // The messages without their line end.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines = Messages();
    for (std::string& line : lines) {
      if (!line.empty() && line.back() == '\n')
        line.pop_back();
    }
    return lines;
  }

  // All messages in one text.
  std::string Text() const {
    std::string text;
    for (const std::string& message : Messages())
      text += message;
    return text;
  }

  // Whether some message contains |needle|; how many do.
  bool Contains(const std::string& needle) const { return Count(needle) > 0; }
  size_t Count(const std::string& needle) const {
    size_t count = 0;
    for (const std::string& message : Messages()) {
      if (message.find(needle) != std::string::npos)
        ++count;
    }
    return count;
  }

  void Clear() {
    CritScope lock(&crit_);
    messages_.clear();
  }

 private:
  mutable CriticalSection crit_;
  std::vector<std::string> messages_;
};

}  // namespace rtc
