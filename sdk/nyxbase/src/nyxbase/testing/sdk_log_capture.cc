#include "src/nyxbase/testing/sdk_log_capture.h"

#include "webrtc/base/testing/log_capture.h"

namespace rtcbase {
namespace testing {

// The capture itself is the most derived object, so that it leaves the log
// streams before its type changes under a line being delivered.
class SdkLogCapture::Imp {
 public:
  explicit Imp(LoggingSeverity min_sev)
      : capture(static_cast<rtc::LoggingSeverity>(min_sev)) {}
  rtc::LogCapture capture;
};

SdkLogCapture::SdkLogCapture(LoggingSeverity min_sev)
    : imp_(new Imp(min_sev)) {}

SdkLogCapture::~SdkLogCapture() {
  delete imp_;
}

std::vector<std::string> SdkLogCapture::Messages() const {
  return imp_->capture.Messages();
}

std::vector<std::string> SdkLogCapture::Lines() const {
  return imp_->capture.Lines();
}

std::string SdkLogCapture::Text() const {
  return imp_->capture.Text();
}

bool SdkLogCapture::Contains(const std::string& needle) const {
  return imp_->capture.Contains(needle);
}

size_t SdkLogCapture::Count(const std::string& needle) const {
  return imp_->capture.Count(needle);
}

void SdkLogCapture::Clear() {
  imp_->capture.Clear();
}

}  // namespace testing
}  // namespace rtcbase
