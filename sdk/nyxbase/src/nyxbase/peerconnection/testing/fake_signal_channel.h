#pragma once

// A room's signal channel without a server: it keeps every frame sent
// through it, answers Send as a real channel does for its state, and hands
// frames and state changes a test injects to its listeners in the order a
// real channel uses (the same listener manager: registration order, a
// listener added during a delivery hears the frame after the earlier ones,
// one removed before its turn does not). Header-only.

#include <mutex>
#include <string>
#include <vector>

#include "src/nyxbase/rtrefcount.h"
#include "src/nyxbase/signalchannal/signalchannel.h"
#include "src/nyxbase/signalchannal/signalchannellistenermanager.h"

namespace rtcimp {
namespace testing {

class FakeSignalChannelBase : public rtcbase::SignalChannelListenerManager,
                              public virtual rtcbase::SignalChannel {
 public:
  // Connected from the start, as a room's channel is when a session is
  // attached to it.
  FakeSignalChannelBase() = default;

  // 1008 for an empty frame, 1016 unless connected or while sends are
  // refused, else the frame is kept and 0 returned. Safe from any thread.
  int Send(const std::string& record) override {
    return Send(record.data(), static_cast<int>(record.size()));
  }
  int Send(const char* data, int len) override {
    if (!data || len <= 0)
      return rtcbase::kSignalIllegalArgument;
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != SS_CONNECTED || refuse_sends_)
      return rtcbase::kSignalNetworkFailure;
    sent_.emplace_back(data, static_cast<size_t>(len));
    return rtcbase::kSignalOk;
  }

  int AddListener(rtcbase::SignalChannel::Listener* listener) override {
    return rtcbase::SignalChannelListenerManager::AddListener(listener);
  }
  int RemoveListener(rtcbase::SignalChannel::Listener* listener) override {
    return rtcbase::SignalChannelListenerManager::RemoveListener(listener);
  }

  // A frame from the server, delivered to the listeners on this thread.
  void Inject(const std::string& frame) {
    rtcbase::SignalChannelListenerManager::OnReceive(
        this, frame.data(), static_cast<int>(frame.size()));
  }
  // A state change, delivered the same way; Send follows the new state.
  void InjectState(SignalState state, int code = 0) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state_ = state;
    }
    rtcbase::SignalChannelListenerManager::OnStateChange(this, state, code);
  }
  // Makes Send fail with 1016 while connected (a transport that took
  // fewer bytes than the frame).
  void RefuseSends(bool refuse) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuse_sends_ = refuse;
  }

  std::vector<std::string> Sent() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
  }
  void ClearSent() {
    std::lock_guard<std::mutex> lock(mutex_);
    sent_.clear();
  }
  // "Connect host:port", "DisConnect", "ReConnect" in call order.
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

  std::string GetId() override { return "fake-signal-channel"; }
  int GetState() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
  }
  int Connect(const std::string& addr, int port) override {
    Record("Connect " + addr + ":" + std::to_string(port));
    return rtcbase::kSignalOk;
  }
  int DisConnect() override {
    Record("DisConnect");
    return rtcbase::kSignalOk;
  }
  int ReConnect() override {
    Record("ReConnect");
    return rtcbase::kSignalOk;
  }
  std::string GetServerIp() override { return "127.0.0.1"; }
  bool IsHttpsProxy() override { return false; }

 private:
  void Record(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(call);
  }

  std::mutex mutex_;
  int state_ = SS_CONNECTED;
  bool refuse_sends_ = false;
  std::vector<std::string> sent_;
  std::vector<std::string> calls_;
};

// Held through rtcbase::scoped_refptr as the real channels are.
typedef rtcbase::RefCountedObject<FakeSignalChannelBase> FakeSignalChannel;

}  // namespace testing
}  // namespace rtcimp
