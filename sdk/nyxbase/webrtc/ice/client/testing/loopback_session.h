#pragma once

// Two BaseSessions wired through an in-memory signalling hop: a session's
// local candidates go straight to its peer's OnRemoteCandidates, and its
// transports' requests for signalling are answered at once. For tests of
// negotiation and of what sits on sessions.

#include <string>
#include <vector>

#include "webrtc/ice/base/session.h"

namespace cricket {
namespace testing {

class LoopbackSession : public BaseSession {
 public:
  LoopbackSession(rtc::Thread* signaling_thread,
                  rtc::Thread* worker_thread,
                  PortAllocator* allocator,
                  bool initiator)
      : BaseSession(signaling_thread,
                    worker_thread,
                    allocator,
                    "sid",
                    "audio/video",
                    initiator) {
    SignalState.connect(this, &LoopbackSession::OnState);
  }
  // The base raises its last state after this object's members are gone.
  ~LoopbackSession() override { SignalState.disconnect(this); }

  // Wires |a| and |b| to each other.
  static void Wire(LoopbackSession* a, LoopbackSession* b) {
    a->peer_ = b;
    b->peer_ = a;
  }

  // Every state raised, in order.
  const std::vector<State>& states() const { return states_; }
  // Errors of candidates the peer refused.
  const std::vector<std::string>& candidate_errors() const {
    return candidate_errors_;
  }
  int allocation_done() const { return allocation_done_; }

 protected:
  void OnTransportRequestSignaling(Transport* transport) override {
    transport->OnSignalingReady();
  }
  void OnTransportProxyCandidatesReady(
      TransportProxy* proxy,
      const std::vector<Candidate>& candidates) override {
    std::string error;
    if (peer_ &&
        !peer_->OnRemoteCandidates(proxy->content_name(), candidates, &error))
      candidate_errors_.push_back(error);
  }
  void OnCandidatesAllocationDone() override { ++allocation_done_; }

 private:
  void OnState(BaseSession*, State state) { states_.push_back(state); }

  LoopbackSession* peer_ = nullptr;
  std::vector<State> states_;
  std::vector<std::string> candidate_errors_;
  int allocation_done_ = 0;
};

}  // namespace testing
}  // namespace cricket
