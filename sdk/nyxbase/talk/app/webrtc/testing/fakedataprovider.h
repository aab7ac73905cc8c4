#pragma once

// A data channel provider for tests: keeps what channels send, answers
// sends as told (success, blocked, error), and records connections and
// stream changes.

#include <algorithm>
#include <set>
#include <vector>

#include "talk/app/webrtc/datachannel.h"

namespace webrtc {

class FakeDataProvider : public DataChannelProviderInterface {
 public:
  struct Sent {
    SendParams params;
    rtc::Buffer payload;
  };

  ~FakeDataProvider() override {}

  bool SendData(const SendParams& params,
                const rtc::Buffer& payload,
                SendOutcome* outcome) override {
    ++send_attempts_;
    if (!connected_ || !ready_) {
      *outcome = cricket::SDR_ERROR;
      return false;
    }
    if (blocked_) {
      *outcome = cricket::SDR_BLOCK;
      return false;
    }
    if (fail_) {
      *outcome = cricket::SDR_ERROR;
      return false;
    }
    sent_.push_back({params, payload});
    *outcome = cricket::SDR_SUCCESS;
    return true;
  }
  bool ConnectDataChannel(DataChannel* channel) override {
    if (!transport_available_)
      return false;
    connected_channels_.insert(channel);
    connected_ = true;
    return true;
  }
  void DisconnectDataChannel(DataChannel* channel) override {
    connected_channels_.erase(channel);
  }
  void AddDataChannelStreams(int sid) override {
    added_streams_.push_back(sid);
  }
  void RemoveDataChannelStreams(int sid) override {
    removed_streams_.push_back(sid);
  }
  bool ReadyToSendData() const override { return ready_; }

  // Ready to send and unblocked: tells the channels they are writable.
  void SetReady(bool ready) {
    ready_ = ready;
    for (DataChannel* channel : std::set<DataChannel*>(connected_channels_))
      channel->HandleWritable(ready);
  }
  void set_blocked(bool blocked) { blocked_ = blocked; }
  void set_fail(bool fail) { fail_ = fail; }
  void set_transport_available(bool available) {
    transport_available_ = available;
  }

  bool IsConnected(DataChannel* channel) const {
    return connected_channels_.count(channel) > 0;
  }
  const std::vector<Sent>& sent() const { return sent_; }
  void clear_sent() { sent_.clear(); }
  int send_attempts() const { return send_attempts_; }
  const std::vector<int>& added_streams() const { return added_streams_; }
  const std::vector<int>& removed_streams() const { return removed_streams_; }

 private:
  std::set<DataChannel*> connected_channels_;
  std::vector<Sent> sent_;
  std::vector<int> added_streams_;
  std::vector<int> removed_streams_;
  int send_attempts_ = 0;
  bool connected_ = false;
  bool ready_ = false;
  bool blocked_ = false;
  bool fail_ = false;
  bool transport_available_ = true;
};

}  // namespace webrtc
