#pragma once

#include <stdint.h>

#include <atomic>
#include <deque>
#include <memory>
#include <string>

#include "talk/app/webrtc/dtlsidentitystore.h"
#include "talk/app/webrtc/jsep.h"
#include "talk/app/webrtc/mediastreamsignaling.h"
#include "talk/session/media/media_session_options.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/base/constructormagic.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/sslidentity.h"
#include "webrtc/ice/base/transportdescriptionfactory.h"

namespace cricket {
class ChannelManager;
}

namespace webrtc {

class DtlsIdentityServiceInterface;
class MediaConstraintsInterface;

// What the description factory reads of the session it serves.
class DescriptionFactorySession {
 public:
  virtual const SessionDescriptionInterface* local_description() const = 0;
  virtual const SessionDescriptionInterface* remote_description() const = 0;
  virtual bool IceRestartPending() const = 0;
  virtual void ResetIceRestartLatch() = 0;
  // 0 client, 1 server; false while the role is not known.
  virtual bool GetSslRole(int* role) = 0;

 protected:
  virtual ~DescriptionFactorySession() {}
};

// Turns the identity service's answer into signals.
class WebRtcIdentityRequestObserver : public DtlsIdentityRequestObserver,
                                      public sigslot::has_slots<> {
 public:
  void OnFailure(int error) override;
  void OnSuccess(const std::string& der_cert,
                 const std::string& der_private_key) override;
  void OnSuccessWithIdentityObj(rtc::SSLIdentity* identity) override;

  // The receiver is gone: later answers are dropped, an identity freed.
  void Detach();

  sigslot::signal1<int> SignalRequestFailed;
  // Ownership of the identity passes to the receiver.
  sigslot::signal1<rtc::SSLIdentity*> SignalIdentityReady;

 private:
  std::atomic<bool> detached_{false};
};

struct CreateSessionDescriptionRequest {
  enum Type { kOffer = 0, kAnswer = 1 };
  CreateSessionDescriptionRequest(
      Type type,
      CreateSessionDescriptionObserver* observer,
      const cricket::MediaSessionOptions& options)
      : type(type), observer(observer), options(options) {}

  Type type;
  rtc::scoped_refptr<CreateSessionDescriptionObserver> observer;
  cricket::MediaSessionOptions options;
};

// Creates the offers and answers of one session. With DTLS on, requests
// wait until the DTLS identity is there; results are always posted to the
// signalling thread, never delivered inside the call that asked for them.
class WebRtcSessionDescriptionFactory : public rtc::MessageHandler,
                                        public sigslot::has_slots<> {
 public:
  enum IdentityRequestState {
    kIdentityNotNeeded = 0,
    kIdentityWaiting = 1,
    kIdentitySucceeded = 2,
    kIdentityFailed = 3,
  };

  // |identity_service| is owned and may be null: with DTLS on the factory
  // then generates the identity itself on the signalling thread.
  // |channel_manager| may be null (no codecs: tests of the flow).
  WebRtcSessionDescriptionFactory(rtc::Thread* signaling_thread,
                                  cricket::ChannelManager* channel_manager,
                                  MediaStreamSignaling* stream_signaling,
                                  DtlsIdentityServiceInterface* identity_service,
                                  DescriptionFactorySession* session,
                                  const std::string& session_id,
                                  int data_channel_type,
                                  bool dtls_enabled);
  ~WebRtcSessionDescriptionFactory() override;

  static void CopyCandidatesFromSessionDescription(
      const SessionDescriptionInterface* source_desc,
      SessionDescriptionInterface* dest_desc);

  void CreateOffer(CreateSessionDescriptionObserver* observer,
                   const OfferAnswerOptions& options);
  void CreateAnswer(CreateSessionDescriptionObserver* observer,
                    const MediaConstraintsInterface* constraints);

  void SetSdesPolicy(cricket::SecurePolicy secure_policy);
  cricket::SecurePolicy SdesPolicy() const;

  void OnMessage(rtc::Message* msg) override;

  IdentityRequestState identity_request_state() const {
    return identity_request_state_;
  }
  // The identity handed to the transports; null until it is set.
  const rtc::SSLIdentity* identity() const { return identity_.get(); }

  // The identity, not owned by the receiver (it takes a reference).
  sigslot::signal1<rtc::SSLIdentity*> SignalIdentityReady;

 private:
  void InternalCreateOffer(CreateSessionDescriptionRequest request);
  void InternalCreateAnswer(CreateSessionDescriptionRequest request);
  void FailPendingRequests(const std::string& reason);
  void PostCreateSessionDescriptionFailed(
      CreateSessionDescriptionObserver* observer,
      const std::string& error);
  void PostCreateSessionDescriptionSucceeded(
      CreateSessionDescriptionObserver* observer,
      SessionDescriptionInterface* description);
  void OnIdentityRequestFailed(int error);
  void SetIdentity(rtc::SSLIdentity* identity);
  bool HasDuplicateSendStreams(const cricket::MediaSessionOptions& options);

  std::deque<CreateSessionDescriptionRequest> create_session_description_requests_;
  rtc::Thread* const signaling_thread_;
  MediaStreamSignaling* const stream_signaling_;
  cricket::TransportDescriptionFactory transport_desc_factory_;
  cricket::MediaSessionDescriptionFactory session_desc_factory_;
  uint64_t session_version_ = 2;
  std::unique_ptr<DtlsIdentityServiceInterface> identity_service_;
  rtc::scoped_refptr<WebRtcIdentityRequestObserver> identity_request_observer_;
  DescriptionFactorySession* const session_;
  const std::string session_id_;
  const int data_channel_type_;
  IdentityRequestState identity_request_state_ = kIdentityNotNeeded;
  std::unique_ptr<rtc::SSLIdentity> identity_;

  RTC_DISALLOW_COPY_AND_ASSIGN(WebRtcSessionDescriptionFactory);
};

}  // namespace webrtc
