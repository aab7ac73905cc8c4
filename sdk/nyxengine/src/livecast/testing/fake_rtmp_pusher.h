/*
 * Stands in for the network end of the livecast: sends are copied into one list in the order they
 * arrive, and connects take their answers from a queue that the test fills beforehand. A single
 * mutex guards all of the state, so the pushing code may run on its own threads while the test
 * reads. The readers return copies, which later calls do not change.
 */
#pragma once

// An RTMP pusher that connects nowhere: it records what it is asked to
// connect to and send, and answers connects with the results it is given
// (0 once they run out).

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "src/livecast/rtmppusher.h"

namespace rtcimp {
namespace testing {

class FakeRtmpPusher : public IRtmpPusher {
 public:
  struct Sent {
    int kind;  // the send queue's kinds: 8 ADTS, 9 video, 23 parameter sets
    uint64_t pts;
    std::vector<uint8_t> data;
    bool key;
  };

  // The URL is kept even when the answer is a failure, so urls() counts attempts. After
  // QueueConnectResult(5) the first connect returns 5 and the next one 0.
  int connectUrl(const std::string& url) override {
    std::lock_guard<std::mutex> lock(mutex_);
    urls_.push_back(url);
    if (results_.empty())
      return 0;
    const int rv = results_.front();
    results_.pop_front();
    return rv;
  }
  void disconnect() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++disconnects_;
  }
  // Both sets are stored back to back with no mark between them: 10 bytes of SPS and 4 of PPS
  // become one entry of 14 bytes.
  bool send264spspps(uint64_t pts,
                     const uint8_t* sps,
                     int spsLength,
                     const uint8_t* pps,
                     int ppsLength) override {
    std::vector<uint8_t> both(sps, sps + spsLength);
    both.insert(both.end(), pps, pps + ppsLength);
    return Record(23, pts, both, true);
  }
  bool sendVideoFrame(uint64_t pts,
                      const uint8_t* data,
                      int length,
                      bool keyFrame) override {
    return Record(9, pts, std::vector<uint8_t>(data, data + length), keyFrame);
  }
  bool sendAdtsAudio(uint64_t pts, const uint8_t* data, int length) override {
    return Record(8, pts, std::vector<uint8_t>(data, data + length), false);
  }
  // Kept as kind 24, apart from the ADTS frames, so sentOf(8) does not return these.
  bool sendAacAudio(uint64_t pts, const uint8_t* data, int length) override {
    return Record(24, pts, std::vector<uint8_t>(data, data + length), false);
  }
  // Only stores the pointer. The fake neither owns the listener nor calls it; a test fetches it
  // with listener() to raise bitrates itself.
  void SetBitrateListener(IBitrateListener* listener) override {
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = listener;
  }

  void QueueConnectResult(int rv) {
    std::lock_guard<std::mutex> lock(mutex_);
    results_.push_back(rv);
  }
  std::vector<Sent> sent() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
  }
  std::vector<Sent> sentOf(int kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Sent> out;
    for (const Sent& s : sent_) {
      if (s.kind == kind)
        out.push_back(s);
    }
    return out;
  }
  std::vector<std::string> urls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return urls_;
  }
  int disconnects() {
    std::lock_guard<std::mutex> lock(mutex_);
    return disconnects_;
  }
  IBitrateListener* listener() {
    std::lock_guard<std::mutex> lock(mutex_);
    return listener_;
  }

 private:
  // The bytes were copied by the caller and are moved in here, so the sender may reuse its buffer
  // at once. The answer is false for every kind.
  bool Record(int kind, uint64_t pts, std::vector<uint8_t> data, bool key) {
    std::lock_guard<std::mutex> lock(mutex_);
    sent_.push_back({kind, pts, std::move(data), key});
    return false;
  }

  std::mutex mutex_;
  std::deque<int> results_;
  std::vector<std::string> urls_;
  std::vector<Sent> sent_;
  int disconnects_ = 0;
  IBitrateListener* listener_ = nullptr;
};

}  // namespace testing
}  // namespace rtcimp
