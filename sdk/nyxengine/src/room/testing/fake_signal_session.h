#pragma once

// A room's signalling session without a server. It records what the room
// asks of it (connects, disconnects, reconnect settings) and every frame
// sent, answers Send as a real session does for its state, and hands
// frames and state changes a test scripts to its listeners on a network
// thread of its own, waiting until they were delivered, as a real session
// reads its socket.
//
//   auto session = FakeSignalSession::Create();
//   room->setSignalSessions(session, nullptr, nullptr);
//   session->Deliver(frame);          // OnReceive on the network thread
//   EXPECT_EQ(1u, session->Sent().size());

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/nyxbase/rtfunctor.h"
#include "src/nyxbase/rtrefcount.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/rttimevalue.h"
#include "src/nyxbase/signalsession/signalsession.h"

namespace rtcimp {
namespace testing {

class FakeSignalSession : public SignalSession {
 public:
  static rtcbase::scoped_refptr<FakeSignalSession> Create(
      SignalState state = SS_CONNECTED) {
    return new rtcbase::RefCountedObject<FakeSignalSession>(state);
  }

  explicit FakeSignalSession(SignalState state) : state_(state) {
    network_->SetName("fake_signal_network", nullptr);
    network_->Start();
  }
  ~FakeSignalSession() override { network_->Stop(); }

  // SignalChannel.
  std::string GetId() override { return "fake"; }
  int GetState() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
  }
  int Connect(const std::string& addr, int port) override {
    Call("Connect " + addr + ":" + std::to_string(port));
    std::lock_guard<std::mutex> lock(mutex_);
    return connect_result_;
  }
  int DisConnect() override {
    Call("DisConnect");
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = SS_IDLE;
    return 0;
  }
  int ReConnect() override {
    Call("ReConnect");
    std::lock_guard<std::mutex> lock(mutex_);
    return reconnect_result_;
  }
  int Send(const std::string& record) override {
    return Send(record.data(), static_cast<int>(record.size()));
  }
  int Send(const char* data, int len) override {
    if (!data || len <= 0)
      return 1008;
    std::lock_guard<std::mutex> lock(mutex_);
    if (state_ != SS_CONNECTED)
      return 1016;
    if (send_failure_ != 0)
      return send_failure_;
    sent_.emplace_back(data, static_cast<size_t>(len));
    return 0;
  }
  int AddListener(Listener* listener) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::find(listeners_.begin(), listeners_.end(), listener) ==
        listeners_.end())
      listeners_.push_back(listener);
    return 0;
  }
  int RemoveListener(Listener* listener) override {
    std::lock_guard<std::mutex> lock(mutex_);
    listeners_.erase(
        std::remove(listeners_.begin(), listeners_.end(), listener),
        listeners_.end());
    return 0;
  }
  std::string GetServerIp() override { return "127.0.0.1"; }
  bool IsHttpsProxy() override { return false; }
  bool IsUdpBlocked() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return udp_blocked_;
  }
  // What IsUdpBlocked answers from now on.
  void SetUdpBlocked(bool blocked) {
    std::lock_guard<std::mutex> lock(mutex_);
    udp_blocked_ = blocked;
  }

  // SignalSession.
  void SetReconnectMaxTimes(int times) override {
    Call("SetReconnectMaxTimes " + std::to_string(times));
  }
  void SetReconnectDelay(int delayMs) override {
    Call("SetReconnectDelay " + std::to_string(delayMs));
  }
  int GetServerTimeout() override { return 30000; }
  // When a scripted failure began (reconnecting or disconnected), 0 while
  // connected.
  unsigned int GetLostTime() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return lost_time_;
  }

  // A frame from the server, delivered on the network thread; returns
  // when every listener had it.
  void Deliver(const std::string& frame) {
    OnNetwork([&] {
      for (Listener* listener : Listeners())
        listener->OnReceive(this, frame.data(), static_cast<int>(frame.size()));
    });
  }
  // Frames read in one go on |thread| (the room's worker, where a real
  // session reads its socket): each goes to the listeners of its time, and
  // nothing queued on |thread| runs in between. Returns when all were
  // delivered.
  void DeliverOn(rtcbase::RtThread* thread,
                 const std::vector<std::string>& frames) {
    auto read = [&] {
      for (const std::string& frame : frames) {
        for (Listener* listener : Listeners())
          listener->OnReceive(this, frame.data(),
                              static_cast<int>(frame.size()));
      }
    };
    rtcbase::RtFunctorMessageHandler<void, decltype(read)> handler(read);
    thread->Send(&handler);
  }
  // A state change, delivered the same way; Send follows the new state.
  void DeliverState(SignalState state, int code = 0) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      state_ = state;
      if (state == SS_CONNECTED)
        lost_time_ = 0;
      else if ((state == SS_RECONNECTING || state == SS_DISCONNECTED) &&
               lost_time_ == 0)
        lost_time_ = CRtTimeValue::Time();
    }
    OnNetwork([&] {
      for (Listener* listener : Listeners())
        listener->OnStateChange(this, state, code);
    });
  }

  // What Send answers while connected, without sending (0: it sends).
  void FailSends(int result) {
    std::lock_guard<std::mutex> lock(mutex_);
    send_failure_ = result;
  }
  void SetConnectResult(int result) {
    std::lock_guard<std::mutex> lock(mutex_);
    connect_result_ = result;
  }
  void SetReconnectResult(int result) {
    std::lock_guard<std::mutex> lock(mutex_);
    reconnect_result_ = result;
  }
  std::vector<std::string> Sent() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
  }
  // "Connect host:port", "DisConnect", "ReConnect", the reconnect settings,
  // in call order.
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  size_t ListenerCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return listeners_.size();
  }
  rtcbase::RtThread* network() const { return network_.get(); }

 private:
  template <class F>
  void OnNetwork(const F& call) {
    rtcbase::RtFunctorMessageHandler<void, F> handler(call);
    network_->Send(&handler);
  }
  std::vector<Listener*> Listeners() {
    std::lock_guard<std::mutex> lock(mutex_);
    return listeners_;
  }
  void Call(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(line);
  }

  std::unique_ptr<rtcbase::RtThread> network_{new rtcbase::RtThread()};
  std::mutex mutex_;
  SignalState state_;
  int connect_result_ = 0;
  int send_failure_ = 0;
  int reconnect_result_ = 0;
  unsigned int lost_time_ = 0;
  bool udp_blocked_ = false;
  std::vector<std::string> sent_;
  std::vector<std::string> calls_;
  std::vector<Listener*> listeners_;
};

}  // namespace testing
}  // namespace rtcimp
