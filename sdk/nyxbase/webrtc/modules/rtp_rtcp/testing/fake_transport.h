#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/base/criticalsection.h"
#include "webrtc/common_types.h"

namespace webrtc {
namespace testing {

// An outgoing transport that keeps a copy of every RTP and RTCP datagram it
// is handed, with the channel id. It answers the datagram's length, or -1
// while told to fail.
class FakeTransport : public Transport {
 public:
  struct Sent {
    int channel;
    std::vector<uint8_t> data;
  };

  int SendPacket(int channel, const void* data, size_t len) override {
    return Record(&rtp_, channel, data, len);
  }
  int SendRTCPPacket(int channel, const void* data, size_t len) override {
    return Record(&rtcp_, channel, data, len);
  }

  void set_fail(bool fail) {
    rtc::CritScope lock(&crit_);
    fail_ = fail;
  }

  std::vector<Sent> rtp_packets() const {
    rtc::CritScope lock(&crit_);
    return rtp_;
  }
  std::vector<Sent> rtcp_packets() const {
    rtc::CritScope lock(&crit_);
    return rtcp_;
  }
  size_t rtp_count() const {
    rtc::CritScope lock(&crit_);
    return rtp_.size();
  }
  size_t rtcp_count() const {
    rtc::CritScope lock(&crit_);
    return rtcp_.size();
  }
  void Clear() {
    rtc::CritScope lock(&crit_);
    rtp_.clear();
    rtcp_.clear();
  }

 private:
  int Record(std::vector<Sent>* list, int channel, const void* data,
             size_t len) {
    rtc::CritScope lock(&crit_);
    if (fail_)
      return -1;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    list->push_back(Sent{channel, std::vector<uint8_t>(bytes, bytes + len)});
    return static_cast<int>(len);
  }

  mutable rtc::CriticalSection crit_;
  bool fail_ = false;
  std::vector<Sent> rtp_;
  std::vector<Sent> rtcp_;
};

}  // namespace testing
}  // namespace webrtc
