#pragma once

// Keeps every log line of the library that reaches a severity, for tests
// outside nyxbase: registered as a log sink for its lifetime.
//
//   rtcbase::testing::SdkLogCapture capture(rtcbase::LS_VERBOSE);
//   ... code under test ...
//   EXPECT_TRUE(capture.Contains("rtcimp::ModuleInternal::ModuleInternal"));

#include <stddef.h>

#include <string>
#include <vector>

#include "nyx_export.h"
#include "src/nyxbase/rtlogmessage.h"

namespace rtcbase {
namespace testing {

class NYXBASE_API SdkLogCapture {
 public:
  explicit SdkLogCapture(LoggingSeverity min_sev = LS_SENSITIVE);
  ~SdkLogCapture();

  // The lines as delivered, with their line end.
  std::vector<std::string> Messages() const;
  // The lines without their line end.
  std::vector<std::string> Lines() const;
  // All lines in one text.
  std::string Text() const;
  // Whether some line contains |needle|; how many do.
  bool Contains(const std::string& needle) const;
  size_t Count(const std::string& needle) const;
  void Clear();

 private:
  class Imp;
  Imp* imp_;

  SdkLogCapture(const SdkLogCapture&) = delete;
  SdkLogCapture& operator=(const SdkLogCapture&) = delete;
};

}  // namespace testing
}  // namespace rtcbase
