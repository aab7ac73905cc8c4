#pragma once

// Two of our peer connections from one factory harness, connected to each
// other on 127.0.0.1: the caller's complete offer (candidates in) to the
// callee, the callee's complete answer back, then both ICE-connected.
//
//   FactoryHarness harness;
//   RecordingObserver caller_events, callee_events;
//   ConnectedPair pair(&harness, &caller_events, &callee_events);
//   ASSERT_TRUE(pair.Create());
//   ... add the caller's streams ...
//   pair.Connect();
//   ASSERT_FALSE(::testing::Test::HasFatalFailure());

#include <mutex>
#include <string>

#include "gtest/gtest.h"
#include "talk/app/webrtc/jsep.h"
#include "talk/app/webrtc/peerconnectioninterface.h"
#include "talk/app/webrtc/testing/aiortc_call.h"
#include "talk/app/webrtc/testing/peerconnection_harness.h"

namespace webrtc {
namespace testing {

class ConnectedPair {
 public:
  // The observers outlive the pair's connections.
  ConnectedPair(FactoryHarness* harness,
                RecordingObserver* caller_observer,
                RecordingObserver* callee_observer)
      : harness_(harness),
        caller_observer_(caller_observer),
        callee_observer_(callee_observer) {}
  ~ConnectedPair() { Close(); }

  // Both connections; false when either cannot be made.
  bool Create() {
    caller_ = harness_->Create(caller_observer_);
    callee_ = harness_->Create(callee_observer_);
    return caller_ && callee_;
  }

  PeerConnectionInterface* caller() const { return caller_.get(); }
  PeerConnectionInterface* callee() const { return callee_.get(); }

  // Offer, answer, and both ends connected; a fatal test failure otherwise.
  void Connect() {
    Exchange(caller_.get(), caller_observer_, callee_.get(), true);
    if (::testing::Test::HasFatalFailure())
      return;
    Exchange(callee_.get(), callee_observer_, caller_.get(), false);
    if (::testing::Test::HasFatalFailure())
      return;
    for (RecordingObserver* o : {caller_observer_, callee_observer_}) {
      ASSERT_TRUE(WaitFor([&] {
        return o->Has("ice-connection 2") || o->Has("ice-connection 3");
      }, 20000)) << ::testing::PrintToString(o->events());
    }
  }

  void Close() {
    if (caller_)
      caller_->Close();
    if (callee_)
      callee_->Close();
  }

 private:
  // One side's complete description, candidates in, to the other.
  static void Exchange(PeerConnectionInterface* from,
                       RecordingObserver* from_obs,
                       PeerConnectionInterface* to,
                       bool offer) {
    rtc::scoped_refptr<CreateResult> created =
        new rtc::RefCountedObject<CreateResult>();
    if (offer)
      from->CreateOffer(created.get(), nullptr);
    else
      from->CreateAnswer(created.get(), nullptr);
    ASSERT_TRUE(WaitFor([&] {
      std::lock_guard<std::mutex> lock(created->mutex_);
      return created->done;
    }, 20000));
    ASSERT_EQ("", created->error);
    rtc::scoped_refptr<SetResult> set = new rtc::RefCountedObject<SetResult>();
    from->SetLocalDescription(set.get(), created->description.release());
    ASSERT_TRUE(WaitFor([&] { return set->result == 1; }, 10000)) << set->error;
    ASSERT_TRUE(WaitFor([&] { return from_obs->Has("ice-gathering 2"); },
                        20000));
    std::string text;
    ASSERT_TRUE(from->local_description()->ToString(&text));
    rtc::scoped_refptr<SetResult> set_remote =
        new rtc::RefCountedObject<SetResult>();
    to->SetRemoteDescription(
        set_remote.get(),
        CreateSessionDescription(offer ? "offer" : "answer", text, nullptr));
    ASSERT_TRUE(WaitFor([&] { return set_remote->result == 1; }, 10000))
        << set_remote->error;
  }

  FactoryHarness* harness_;
  RecordingObserver* caller_observer_;
  RecordingObserver* callee_observer_;
  rtc::scoped_refptr<PeerConnectionInterface> caller_;
  rtc::scoped_refptr<PeerConnectionInterface> callee_;
};

}  // namespace testing
}  // namespace webrtc
