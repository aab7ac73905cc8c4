#pragma once

// Recording fakes of the receive path's upward interfaces: each call is
// kept, in order, for a test to read back. Thread-safe, so a receive thread
// may call while the test reads.

#include <stdint.h>

#include <mutex>
#include <string>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtp_receive_defines.h"

namespace webrtc {
namespace testing {

class RecordingPayloadSink : public RtpPayloadSink {
 public:
  struct Payload {
    std::vector<uint8_t> data;
    WebRtcRTPHeader header;
    bool null_data;
  };

  int32_t OnReceivedPayloadData(const uint8_t* data, size_t size,
                                const WebRtcRTPHeader* header) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Payload p;
    p.null_data = data == nullptr;
    if (data)
      p.data.assign(data, data + size);
    p.header = *header;
    payloads_.push_back(p);
    return result_;
  }
  bool OnRecoveredPacket(const uint8_t* packet, size_t length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    recovered_.emplace_back(packet, packet + length);
    return true;
  }

  void set_result(int32_t result) {
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = result;
  }
  std::vector<Payload> payloads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return payloads_;
  }
  size_t count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return payloads_.size();
  }
  Payload last() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return payloads_.back();
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    payloads_.clear();
  }

 private:
  mutable std::mutex mutex_;
  int32_t result_ = 0;
  std::vector<Payload> payloads_;
  std::vector<std::vector<uint8_t>> recovered_;
};

class RecordingStreamListener : public RtpStreamListener {
 public:
  struct DecoderInit {
    int32_t id;
    int8_t payload_type;
    std::string name;
    int frequency;
    uint8_t channels;
    uint32_t rate;
  };
  struct CsrcChange {
    uint32_t csrc;
    bool added;
    bool operator==(const CsrcChange& o) const {
      return csrc == o.csrc && added == o.added;
    }
  };

  int32_t OnInitializeDecoder(int32_t id, int8_t payload_type,
                              const char* name, int frequency,
                              uint8_t channels, uint32_t rate) override {
    std::lock_guard<std::mutex> lock(mutex_);
    inits_.push_back({id, payload_type, name, frequency, channels, rate});
    return init_result_;
  }
  void OnIncomingSSRCChanged(int32_t, uint32_t ssrc) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ssrcs_.push_back(ssrc);
  }
  void OnIncomingCSRCChanged(int32_t, uint32_t csrc, bool added) override {
    std::lock_guard<std::mutex> lock(mutex_);
    csrcs_.push_back({csrc, added});
  }

  void set_init_result(int32_t result) {
    std::lock_guard<std::mutex> lock(mutex_);
    init_result_ = result;
  }
  std::vector<DecoderInit> inits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inits_;
  }
  std::vector<uint32_t> ssrcs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ssrcs_;
  }
  std::vector<CsrcChange> csrcs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return csrcs_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    inits_.clear();
    ssrcs_.clear();
    csrcs_.clear();
  }

 private:
  mutable std::mutex mutex_;
  int32_t init_result_ = 0;
  std::vector<DecoderInit> inits_;
  std::vector<uint32_t> ssrcs_;
  std::vector<CsrcChange> csrcs_;
};

// Keeps every telephone event it is told of. Called on one thread at a
// time by the sender or the receiver it is given to.
class RecordingTelephoneEventListener : public RtpTelephoneEventListener {
 public:
  struct Played {
    int32_t id;
    uint8_t event;
    uint16_t length_ms;
    uint8_t volume;
  };
  void OnPlayTelephoneEvent(int32_t id, uint8_t event, uint16_t length_ms,
                            uint8_t volume) override {
    played.push_back({id, event, length_ms, volume});
  }
  std::vector<Played> played;
};

}  // namespace testing
}  // namespace webrtc
