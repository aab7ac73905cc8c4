#include "src/nyxbase/testing/sdk_log_capture.h"

#include "webrtc/base/testing/log_capture.h"

namespace rtcbase {
namespace testing {

class SdkLogCapture::Imp : public rtc::LogCapture {
 public:
  explicit Imp(LoggingSeverity min_sev)
      : rtc::LogCapture(static_cast<rtc::LoggingSeverity>(min_sev)) {}
};

SdkLogCapture::SdkLogCapture(LoggingSeverity min_sev)
    : imp_(new Imp(min_sev)) {}

SdkLogCapture::~SdkLogCapture() {
  delete imp_;
}

std::vector<std::string> SdkLogCapture::Messages() const {
  return imp_->Messages();
}

std::vector<std::string> SdkLogCapture::Lines() const {
  return imp_->Lines();
}

std::string SdkLogCapture::Text() const {
  return imp_->Text();
}

bool SdkLogCapture::Contains(const std::string& needle) const {
  return imp_->Contains(needle);
}

size_t SdkLogCapture::Count(const std::string& needle) const {
  return imp_->Count(needle);
}

void SdkLogCapture::Clear() {
  imp_->Clear();
}

}  // namespace testing
}  // namespace rtcbase
