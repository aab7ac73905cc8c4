#pragma once

// One test session over a FakePeerConnection, on a fake clock, for the
// tests of negotiation and ICE. The session's operations run on the SDK
// worker thread, as the room calls them (OnSdk); the clock is the
// runtime's, so the session's delayed work and its waits for the
// connection follow it (Tick).

#include <stdint.h>

#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/testing/factory_test_base.h"
#include "src/nyxbase/peerconnection/testing/fake_peerconnection.h"
#include "src/nyxbase/peerconnection/testing/fake_peerconnection_factory.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/peerconnection/testing/recording_sinks.h"
#include "src/nyxbase/peerconnection/testing/settable_resources.h"
#include "src/nyxbase/peerconnection/testing/test_stream_session.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "webrtc/base/testing/fake_clock.h"

namespace rtcimp {
namespace testing {

// The test session with the negotiation and ICE steps open to the test,
// keeping the tasks the queue gave up.
class NegotiatingSession : public TestStreamSession {
 public:
  NegotiatingSession(StreamResourceManager* resources, vexo::nyx::IRoom* room)
      : TestStreamSession(resources, nullptr, nullptr, room) {}

  void OnTaskFailed(rtcbase::scoped_refptr<MediaTask> task) override {
    {
      std::lock_guard<std::mutex> lock(failed_mutex_);
      failed_.push_back(task->mediaId.deviceId);
    }
    TestStreamSession::OnTaskFailed(task);
  }
  // Device ids of the given-up tasks, in order.
  std::vector<std::string> failed() {
    std::lock_guard<std::mutex> lock(failed_mutex_);
    return failed_;
  }

  using StreamSessionBase::AddRemoteCandidate;
  using StreamSessionBase::CheckPublishMedia;
  using StreamSessionBase::CheckSubscribeMedia;
  using StreamSessionBase::CheckUnPublishMedia;
  using StreamSessionBase::CheckUnSubscribeMedia;
  using StreamSessionBase::CreateMediaConstraints;
  using StreamSessionBase::CreateOfferConstraints;
  using StreamSessionBase::DescriptionText;
  using StreamSessionBase::ExchangeSdp;
  using StreamSessionBase::GetVideoBitrates;
  using StreamSessionBase::IsLocalOffer;
  using StreamSessionBase::m_candidateCache;
  using StreamSessionBase::m_iceConnected;
  using StreamSessionBase::m_iceProtocol;
  using StreamSessionBase::m_networkRefreshing;
  using StreamSessionBase::m_resolvingCandidates;
  using StreamSessionBase::m_videoBitrates;
  using StreamSessionBase::SetLocalDesc;
  using StreamSessionBase::SetLocalSdp;
  using StreamSessionBase::SetRemoteDesc;
  using StreamSessionBase::SetRemoteSdp;
  using StreamSessionBase::UpdateBitrateByResolution;

 private:
  std::mutex failed_mutex_;
  std::vector<std::string> failed_;
};

class NegotiationTestBase : public FactoryTestBase {
 protected:
  static constexpr const char* kServerUfragText = "srvUfragA1b2C3d4";
  static constexpr const char* kServerPwdText = "srvPasswordE5f6G7h8I9j0K1";
  static constexpr const char* kServerDigestText =
      "0F:1E:2D:3C:4B:5A:69:78:87:96:A5:B4:C3:D2:E1:F0:0F:1E:2D:3C";

  void SetUp() override {
    FactoryTestBase::SetUp();
    scope_.reset(new FakeFactoryScope);
    OnSdk([this] {
      resources_ = new rtcbase::RefCountedObject<SettableResources>(&room_);
      session_ = new rtcbase::RefCountedObject<NegotiatingSession>(
          resources_.get(), &room_);
      pc_ = FakePeerConnection::Create(session_.get());
      session_->m_peerConnection = pc_;
      session_->m_connectionSink = &sink_;
    });
  }
  void TearDown() override {
    // The connection's thread may be telling the session of a step right
    // now: let that end and tell nothing more before the session goes.
    if (pc_) {
      pc_->set_observer(nullptr);
      pc_->signaling_thread()->Invoke<void>([] {});
    }
    OnSdk([this] {
      if (session_->m_peerConnection)
        session_->m_peerConnection->Close();
      session_->m_connectionSink = nullptr;
      session_->m_peerConnection = nullptr;
      session_ = nullptr;
      resources_ = nullptr;
    });
    pc_ = nullptr;
    rtcbase::testing::SdkThreadBarrier();
    scope_.reset();
    FactoryTestBase::TearDown();
  }

  // Runs |f| on the SDK worker thread and gives its result.
  template <class F>
  auto OnSdk(const F& f) -> decltype(f()) {
    return GetSdkThread()->Invoke<decltype(f())>(f);
  }

  // The server's values, as the join reply gives them.
  void SetServerParams(bool useDtls,
                       const std::string& setup = "active",
                       const std::string& protocol = "UDP") {
    OnSdk([&] {
      return session_->setParams("me", 7, "token", true, useDtls, setup,
                                 kServerUfragText, kServerPwdText,
                                 kServerDigestText, protocol, "OPUS");
    });
  }

  // Moves the clock and lets the SDK thread run what became due, and
  // what that posted at once.
  void Tick(uint32_t ms) {
    clock_.AdvanceMs(ms);
    rtcbase::testing::SdkThreadBarrier();
    rtcbase::testing::SdkThreadBarrier();
  }

  // Wraps during the tests.
  rtc::ScopedFakeClock clock_{0xFFFFFFFFu - 20000u};
  FakeRoom room_;
  RecordingConnectionSink sink_;
  std::unique_ptr<FakeFactoryScope> scope_;
  rtcbase::scoped_refptr<SettableResources> resources_;
  rtcbase::scoped_refptr<NegotiatingSession> session_;
  rtc::scoped_refptr<FakePeerConnection> pc_;
};

}  // namespace testing
}  // namespace rtcimp
