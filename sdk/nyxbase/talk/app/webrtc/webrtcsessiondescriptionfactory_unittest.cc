#include "talk/app/webrtc/webrtcsessiondescriptionfactory.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/app/webrtc/audiotrack.h"
#include "talk/app/webrtc/dtlsidentityservice.h"
#include "talk/app/webrtc/jsepicecandidate.h"
#include "talk/app/webrtc/jsepsessiondescription.h"
#include "talk/app/webrtc/mediastream.h"
#include "talk/app/webrtc/testing/fakecapturecontroller.h"
#include "talk/app/webrtc/testing/fakestreamsignalingobserver.h"
#include "talk/app/webrtc/testing/sdp_offer_fixture.h"
#include "talk/app/webrtc/videotrack.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/test_thread.h"

namespace webrtc {
namespace {

class FakeSession : public DescriptionFactorySession {
 public:
  const SessionDescriptionInterface* local_description() const override {
    return local.get();
  }
  const SessionDescriptionInterface* remote_description() const override {
    return remote.get();
  }
  bool IceRestartPending() const override { return ice_restart; }
  void ResetIceRestartLatch() override {
    ice_restart = false;
    ++latch_resets;
  }
  bool GetSslRole(int* role) override {
    if (ssl_role < 0)
      return false;
    *role = ssl_role;
    return true;
  }

  std::unique_ptr<SessionDescriptionInterface> local;
  std::unique_ptr<SessionDescriptionInterface> remote;
  bool ice_restart = false;
  int latch_resets = 0;
  int ssl_role = -1;
};

// An identity service that answers when the test says so.
class ManualIdentityService : public DtlsIdentityServiceInterface {
 public:
  explicit ManualIdentityService(bool accept) : accept_(accept) {}
  bool RequestIdentity(const std::string&,
                       const std::string&,
                       DtlsIdentityRequestObserver* observer) override {
    if (!accept_)
      return false;
    observer_ = observer;
    return true;
  }
  rtc::scoped_refptr<DtlsIdentityRequestObserver> observer_;

 private:
  const bool accept_;
};

class Results : public CreateSessionDescriptionObserver {
 public:
  void OnSuccess(SessionDescriptionInterface* desc) override {
    descriptions.emplace_back(desc);
    order.push_back("ok " + desc->type() + " " + desc->session_version());
  }
  void OnFailure(const std::string& error) override {
    order.push_back("fail " + error);
  }
  std::vector<std::unique_ptr<SessionDescriptionInterface>> descriptions;
  std::vector<std::string> order;
};

rtc::SSLIdentity* TestIdentity() {
  static rtc::SSLIdentity* identity = rtc::SSLIdentity::Generate("WebRTC");
  return identity;
}

// The test identity, telling when it is freed.
class WatchedIdentity : public rtc::SSLIdentity {
 public:
  explicit WatchedIdentity(bool* freed)
      : inner_(TestIdentity()->GetReference()), freed_(freed) {}
  ~WatchedIdentity() override { *freed_ = true; }
  SSLIdentity* GetReference() const override { return inner_->GetReference(); }
  const rtc::SSLCertificate& certificate() const override {
    return inner_->certificate();
  }

 private:
  std::unique_ptr<rtc::SSLIdentity> inner_;
  bool* const freed_;
};

class DescriptionFactoryTest : public ::testing::Test {
 protected:
  DescriptionFactoryTest()
      : signaling_(signaling_thread_.thread(), &stream_observer_,
                   &capture_controller_),
        results_(new rtc::RefCountedObject<Results>()) {}

  void Make(bool dtls, ManualIdentityService* service) {
    service_ = service;
    factory_.reset(new WebRtcSessionDescriptionFactory(
        signaling_thread_.thread(), nullptr, &signaling_, service, &session_,
        "4294967296123", cricket::DCT_SCTP, dtls));
  }
  bool PumpUntilResults(size_t n) {
    return signaling_thread_.PumpUntil(
        [&] { return results_->order.size() >= n; });
  }
  void UseRemoteOffer() {
    session_.remote.reset(
        testing::BuildFixtureDescription(testing::OfferShape()).release());
  }

  rtc::TestThread signaling_thread_;
  FakeCaptureController capture_controller_;
  FakeStreamSignalingObserver stream_observer_;
  MediaStreamSignaling signaling_;
  FakeSession session_;
  ManualIdentityService* service_ = nullptr;
  std::unique_ptr<WebRtcSessionDescriptionFactory> factory_;
  rtc::scoped_refptr<Results> results_;
};

typedef std::vector<std::string> Order;

TEST_F(DescriptionFactoryTest, WithoutDtlsResultsArePostedWithRisingVersions) {
  Make(false, nullptr);
  EXPECT_EQ(WebRtcSessionDescriptionFactory::kIdentityNotNeeded,
            factory_->identity_request_state());
  EXPECT_EQ(cricket::SEC_DISABLED, factory_->SdesPolicy());
  factory_->CreateOffer(results_, OfferAnswerOptions());
  EXPECT_TRUE(results_->order.empty());  // never inline
  ASSERT_TRUE(PumpUntilResults(1));
  UseRemoteOffer();
  factory_->CreateAnswer(results_, nullptr);
  ASSERT_TRUE(PumpUntilResults(2));
  EXPECT_EQ((Order{"ok offer 2", "ok answer 3"}), results_->order);
  EXPECT_EQ("4294967296123", results_->descriptions[0]->session_id());
  EXPECT_EQ(1, session_.latch_resets);
}

TEST_F(DescriptionFactoryTest, RequestsWaitForTheIdentityInOrder) {
  Make(true, new ManualIdentityService(true));
  EXPECT_EQ(WebRtcSessionDescriptionFactory::kIdentityWaiting,
            factory_->identity_request_state());
  ASSERT_TRUE(service_->observer_);
  UseRemoteOffer();
  factory_->CreateOffer(results_, OfferAnswerOptions());
  factory_->CreateOffer(results_, OfferAnswerOptions());
  factory_->CreateAnswer(results_, nullptr);
  signaling_thread_.PumpBriefly();
  EXPECT_TRUE(results_->order.empty());

  rtc::SSLIdentity* seen = nullptr;
  struct Listener : public sigslot::has_slots<> {
    rtc::SSLIdentity** seen;
    void On(rtc::SSLIdentity* identity) { *seen = identity; }
  } listener;
  listener.seen = &seen;
  factory_->SignalIdentityReady.connect(&listener, &Listener::On);
  service_->observer_->OnSuccessWithIdentityObj(TestIdentity()->GetReference());
  EXPECT_EQ(WebRtcSessionDescriptionFactory::kIdentitySucceeded,
            factory_->identity_request_state());
  EXPECT_EQ(factory_->identity(), seen);
  ASSERT_TRUE(PumpUntilResults(3));
  EXPECT_EQ((Order{"ok offer 2", "ok offer 3", "ok answer 4"}),
            results_->order);
  // The transports now carry the identity's fingerprint.
  for (const auto& desc : results_->descriptions) {
    for (const cricket::TransportInfo& info :
         desc->description()->transport_infos()) {
      EXPECT_TRUE(info.description.identity_fingerprint) << info.content_name;
    }
  }
}

TEST_F(DescriptionFactoryTest, IdentityFailuresFailRequests) {
  {
    rtc::LogCapture log(rtc::LS_ERROR);
    Make(true, new ManualIdentityService(false));
    EXPECT_TRUE(log.Contains("Failed to send DTLS identity request."));
  }
  EXPECT_EQ(WebRtcSessionDescriptionFactory::kIdentityFailed,
            factory_->identity_request_state());
  factory_->CreateOffer(results_, OfferAnswerOptions());
  ASSERT_TRUE(PumpUntilResults(1));

  Make(true, new ManualIdentityService(true));
  UseRemoteOffer();
  factory_->CreateOffer(results_, OfferAnswerOptions());
  factory_->CreateAnswer(results_, nullptr);
  rtc::LogCapture log(rtc::LS_ERROR);
  service_->observer_->OnFailure(7);
  EXPECT_TRUE(log.Contains("Async identity request failed: error = 7"));
  ASSERT_TRUE(PumpUntilResults(3));
  EXPECT_EQ((Order{"fail CreateOffer failed because DTLS identity request "
                   "failed",
                   "fail CreateOffer failed because DTLS identity request "
                   "failed",
                   "fail CreateAnswer failed because DTLS identity request "
                   "failed"}),
            results_->order);
  EXPECT_TRUE(log.Contains("Create SDP failed: CreateAnswer failed because "
                           "DTLS identity request failed"));
}

TEST_F(DescriptionFactoryTest, DestructionAnswersEveryObserver) {
  Make(false, nullptr);
  factory_->CreateOffer(results_, OfferAnswerOptions());  // posted
  Make(true, new ManualIdentityService(true));           // destroys the first
  EXPECT_EQ((Order{"ok offer 2"}), results_->order);
  UseRemoteOffer();
  factory_->CreateOffer(results_, OfferAnswerOptions());
  factory_->CreateAnswer(results_, nullptr);
  rtc::scoped_refptr<DtlsIdentityRequestObserver> late = service_->observer_;
  factory_.reset();
  EXPECT_EQ((Order{"ok offer 2",
                   "fail CreateOffer failed because the session was shut down",
                   "fail CreateAnswer failed because the session was shut "
                   "down"}),
            results_->order);
  // An identity arriving after the factory is gone reaches nobody, and is
  // not lost.
  bool freed = false;
  late->OnSuccessWithIdentityObj(new WatchedIdentity(&freed));
  signaling_thread_.PumpBriefly();
  EXPECT_EQ(3u, results_->order.size());
  EXPECT_TRUE(freed);
}

TEST_F(DescriptionFactoryTest, AnswerRefusals) {
  Make(false, nullptr);
  factory_->CreateAnswer(results_, nullptr);
  testing::OfferShape answer_shape;
  answer_shape.type = "answer";
  session_.remote.reset(
      testing::BuildFixtureDescription(answer_shape).release());
  factory_->CreateAnswer(results_, nullptr);
  ASSERT_TRUE(PumpUntilResults(2));
  EXPECT_EQ((Order{"fail CreateAnswer can't be called before "
                   "SetRemoteDescription.",
                   "fail CreateAnswer failed because remote_description is "
                   "not an offer."}),
            results_->order);
}

TEST_F(DescriptionFactoryTest, SendStreamsSharingAnIdAreRefused) {
  Make(false, nullptr);
  rtc::scoped_refptr<MediaStream> stream = MediaStream::Create("s");
  stream->AddTrack(AudioTrack::Create("same", nullptr).get());
  stream->AddTrack(VideoTrack::Create("same", nullptr).get());
  ASSERT_TRUE(signaling_.AttachLocalStream(stream));
  factory_->CreateOffer(results_, OfferAnswerOptions());
  ASSERT_TRUE(PumpUntilResults(1));
  EXPECT_EQ((Order{"fail CreateOffer called with invalid media streams."}),
            results_->order);
}

TEST_F(DescriptionFactoryTest, LocalCandidatesCarriedUnlessIceRestarts) {
  Make(false, nullptr);
  session_.local.reset(
      testing::BuildFixtureDescription(testing::OfferShape()).release());
  OfferAnswerOptions options;
  options.offerToReceiveAudio = 1;
  options.offerToReceiveVideo = 1;
  factory_->CreateOffer(results_, options);
  options.iceRestart = true;
  factory_->CreateOffer(results_, options);
  ASSERT_TRUE(PumpUntilResults(2));
  ASSERT_EQ(2u, results_->descriptions.size());
  ASSERT_GE(results_->descriptions[0]->number_of_mediasections(), 1u);
  EXPECT_EQ(3u, results_->descriptions[0]->candidates(0)->count());
  EXPECT_EQ(0u, results_->descriptions[1]->candidates(0)->count());

  // An answer clears the remote ICE restart latch. (Without codecs every
  // answered content is rejected, so candidate copying into answers is
  // left to the session's tests.)
  UseRemoteOffer();
  session_.ice_restart = true;
  factory_->CreateAnswer(results_, nullptr);
  ASSERT_TRUE(PumpUntilResults(3));
  EXPECT_EQ("ok answer 4", results_->order.back());
  EXPECT_FALSE(session_.ice_restart);
  EXPECT_EQ(1, session_.latch_resets);
}

TEST(CopyCandidatesTest, AddsOnlyMissingCandidatesOnSharedMLines) {
  testing::OfferShape shape;
  std::unique_ptr<SessionDescriptionInterface> source(
      testing::BuildFixtureDescription(shape).release());
  shape.candidates = false;
  shape.data = 0;  // two m-lines only
  std::unique_ptr<SessionDescriptionInterface> dest(
      testing::BuildFixtureDescription(shape).release());
  dest->AddCandidate(source->candidates(0)->at(0));
  WebRtcSessionDescriptionFactory::CopyCandidatesFromSessionDescription(
      source.get(), dest.get());
  EXPECT_EQ(3u, dest->candidates(0)->count());
  EXPECT_EQ(3u, dest->candidates(1)->count());
  WebRtcSessionDescriptionFactory::CopyCandidatesFromSessionDescription(
      nullptr, dest.get());
  EXPECT_EQ(3u, dest->candidates(0)->count());
}

}  // namespace
}  // namespace webrtc
