#include "webrtc/voice/statistics.h"

namespace webrtc {
namespace voe {

Statistics::Statistics(uint32_t instance_id)
    : instance_id_(instance_id), last_error_(0), initialized_(false) {}

Statistics::~Statistics() {}

int32_t Statistics::SetInitialized() {
  initialized_ = true;
  return 0;
}

int32_t Statistics::SetUnInitialized() {
  initialized_ = false;
  return 0;
}

bool Statistics::Initialized() const {
  return initialized_;
}

int32_t Statistics::SetLastError(int32_t error) const {
  rtc::CritScope lock(&lock_);
  last_error_ = error;
  return 0;
}

int32_t Statistics::SetLastError(int32_t error, TraceLevel /* level */) const {
  return SetLastError(error);
}

int32_t Statistics::SetLastError(int32_t error,
                                 TraceLevel /* level */,
                                 const char* /* msg */) const {
  return SetLastError(error);
}

int32_t Statistics::LastError() const {
  rtc::CritScope lock(&lock_);
  return last_error_;
}

}  // namespace voe
}  // namespace webrtc
