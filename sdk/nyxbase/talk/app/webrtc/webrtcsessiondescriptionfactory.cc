#include "talk/app/webrtc/webrtcsessiondescriptionfactory.h"

#include <set>
#include <utility>

#include "talk/app/webrtc/dtlsidentityservice.h"
#include "talk/app/webrtc/jsepsessiondescription.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/messagequeue.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/ice_types.h"

namespace webrtc {

namespace {

const char kFailedDueToIdentityFailed[] =
    " failed because DTLS identity request failed";
const char kFailedDueToSessionShutdown[] =
    " failed because the session was shut down";
const char kWebRTCIdentityName[] = "WebRTC";

enum {
  MSG_CREATE_SESSIONDESCRIPTION_SUCCESS = 0,
  MSG_CREATE_SESSIONDESCRIPTION_FAILED = 1,
  MSG_GENERATE_IDENTITY = 2,
};

struct CreateSessionDescriptionMsg : public rtc::MessageData {
  explicit CreateSessionDescriptionMsg(
      CreateSessionDescriptionObserver* observer)
      : observer(observer) {}

  rtc::scoped_refptr<CreateSessionDescriptionObserver> observer;
  std::string error;
  std::unique_ptr<SessionDescriptionInterface> description;
};

}  // namespace

void WebRtcIdentityRequestObserver::OnFailure(int error) {
  if (!detached_)
    SignalRequestFailed(error);
}

void WebRtcIdentityRequestObserver::OnSuccess(
    const std::string& der_cert,
    const std::string& der_private_key) {
  const std::string pem_cert = rtc::SSLIdentity::DerToPem(
      "CERTIFICATE", reinterpret_cast<const unsigned char*>(der_cert.data()),
      der_cert.size());
  const std::string pem_key = rtc::SSLIdentity::DerToPem(
      "RSA PRIVATE KEY",
      reinterpret_cast<const unsigned char*>(der_private_key.data()),
      der_private_key.size());
  OnSuccessWithIdentityObj(rtc::SSLIdentity::FromPEMStrings(pem_key, pem_cert));
}

void WebRtcIdentityRequestObserver::OnSuccessWithIdentityObj(
    rtc::SSLIdentity* identity) {
  std::unique_ptr<rtc::SSLIdentity> owned(identity);
  if (!detached_)
    SignalIdentityReady(owned.release());
}

void WebRtcIdentityRequestObserver::Detach() {
  detached_ = true;
  SignalRequestFailed.disconnect_all();
  SignalIdentityReady.disconnect_all();
}

WebRtcSessionDescriptionFactory::WebRtcSessionDescriptionFactory(
    rtc::Thread* signaling_thread,
    cricket::ChannelManager* channel_manager,
    MediaStreamSignaling* stream_signaling,
    DtlsIdentityServiceInterface* identity_service,
    DescriptionFactorySession* session,
    const std::string& session_id,
    int data_channel_type,
    bool dtls_enabled)
    : signaling_thread_(signaling_thread),
      stream_signaling_(stream_signaling),
      session_desc_factory_(&transport_desc_factory_),
      identity_service_(identity_service),
      session_(session),
      session_id_(session_id),
      data_channel_type_(data_channel_type) {
  if (channel_manager) {
    session_desc_factory_ = cricket::MediaSessionDescriptionFactory(
        channel_manager, &transport_desc_factory_);
  }
  transport_desc_factory_.set_protocol(cricket::ICEPROTO_RFC5245);
  session_desc_factory_.set_add_legacy_streams(false);
  // SDES stays off whatever the DTLS setting; the session may change it.
  session_desc_factory_.set_secure(cricket::SEC_DISABLED);
  if (!dtls_enabled)
    return;

  if (!identity_service_) {
    identity_request_state_ = kIdentityWaiting;
    signaling_thread_->Post(this, MSG_GENERATE_IDENTITY);
    return;
  }
  identity_request_observer_ =
      new rtc::RefCountedObject<WebRtcIdentityRequestObserver>();
  identity_request_observer_->SignalRequestFailed.connect(
      this, &WebRtcSessionDescriptionFactory::OnIdentityRequestFailed);
  identity_request_observer_->SignalIdentityReady.connect(
      this, &WebRtcSessionDescriptionFactory::SetIdentity);
  if (identity_service_->RequestIdentity(kWebRTCIdentityName,
                                         kWebRTCIdentityName,
                                         identity_request_observer_)) {
    LOG(LS_VERBOSE) << "DTLS-SRTP enabled; sent DTLS identity request.";
    identity_request_state_ = kIdentityWaiting;
  } else {
    LOG(LS_ERROR) << "Failed to send DTLS identity request.";
    identity_request_state_ = kIdentityFailed;
  }
}

WebRtcSessionDescriptionFactory::~WebRtcSessionDescriptionFactory() {
  FailPendingRequests(kFailedDueToSessionShutdown);
  // Every observer hears its result before the factory goes.
  rtc::MessageList list;
  signaling_thread_->Clear(this, rtc::MQID_ANY, &list);
  for (rtc::Message& msg : list) {
    if (msg.message_id == MSG_GENERATE_IDENTITY) {
      // Nobody waits for an identity any more.
      delete msg.pdata;
      continue;
    }
    OnMessage(&msg);
  }
  // The identity service's answer can no longer reach us.
  if (identity_request_observer_)
    identity_request_observer_->Detach();
}

void WebRtcSessionDescriptionFactory::CopyCandidatesFromSessionDescription(
    const SessionDescriptionInterface* source_desc,
    SessionDescriptionInterface* dest_desc) {
  if (!source_desc)
    return;
  for (size_t m = 0; m < source_desc->number_of_mediasections() &&
                     m < dest_desc->number_of_mediasections();
       ++m) {
    const IceCandidateCollection* source = source_desc->candidates(m);
    const IceCandidateCollection* dest = dest_desc->candidates(m);
    for (size_t n = 0; n < source->count(); ++n) {
      const IceCandidateInterface* candidate = source->at(n);
      if (!dest->HasCandidate(candidate))
        dest_desc->AddCandidate(candidate);
    }
  }
}

bool WebRtcSessionDescriptionFactory::HasDuplicateSendStreams(
    const cricket::MediaSessionOptions& options) {
  std::set<std::string> ids;
  for (const cricket::MediaSessionOptions::Stream& stream : options.streams) {
    if (!ids.insert(stream.id).second)
      return true;
  }
  return false;
}

void WebRtcSessionDescriptionFactory::CreateOffer(
    CreateSessionDescriptionObserver* observer,
    const OfferAnswerOptions& options) {
  std::string error = "CreateOffer";
  if (identity_request_state_ == kIdentityFailed) {
    error += kFailedDueToIdentityFailed;
    LOG(LS_ERROR) << error;
    PostCreateSessionDescriptionFailed(observer, error);
    return;
  }
  cricket::MediaSessionOptions session_options;
  if (!stream_signaling_->BuildOfferOptions(options, &session_options)) {
    error += " called with invalid options.";
    LOG(LS_ERROR) << error;
    PostCreateSessionDescriptionFailed(observer, error);
    return;
  }
  if (HasDuplicateSendStreams(session_options)) {
    error += " called with invalid media streams.";
    LOG(LS_ERROR) << error;
    PostCreateSessionDescriptionFailed(observer, error);
    return;
  }
  if (data_channel_type_ == cricket::DCT_SCTP &&
      stream_signaling_->HasAnyDataChannel()) {
    session_options.data_channel_type = cricket::DCT_SCTP;
  }
  CreateSessionDescriptionRequest request(
      CreateSessionDescriptionRequest::kOffer, observer, session_options);
  if (identity_request_state_ == kIdentityWaiting)
    create_session_description_requests_.push_back(request);
  else
    InternalCreateOffer(request);
}

void WebRtcSessionDescriptionFactory::CreateAnswer(
    CreateSessionDescriptionObserver* observer,
    const MediaConstraintsInterface* constraints) {
  std::string error = "CreateAnswer";
  cricket::MediaSessionOptions options;
  if (identity_request_state_ == kIdentityFailed) {
    error += kFailedDueToIdentityFailed;
  } else if (!session_->remote_description()) {
    error += " can't be called before SetRemoteDescription.";
  } else if (session_->remote_description()->type() !=
             SessionDescriptionInterface::kOffer) {
    error += " failed because remote_description is not an offer.";
  } else if (!stream_signaling_->BuildAnswerOptions(constraints, &options)) {
    error += " called with invalid constraints.";
  } else if (HasDuplicateSendStreams(options)) {
    error += " called with invalid media streams.";
  } else {
    if (data_channel_type_ == cricket::DCT_SCTP)
      options.data_channel_type = cricket::DCT_SCTP;
    CreateSessionDescriptionRequest request(
        CreateSessionDescriptionRequest::kAnswer, observer, options);
    if (identity_request_state_ == kIdentityWaiting)
      create_session_description_requests_.push_back(request);
    else
      InternalCreateAnswer(request);
    return;
  }
  LOG(LS_ERROR) << error;
  PostCreateSessionDescriptionFailed(observer, error);
}

void WebRtcSessionDescriptionFactory::SetSdesPolicy(
    cricket::SecurePolicy secure_policy) {
  session_desc_factory_.set_secure(secure_policy);
}

cricket::SecurePolicy WebRtcSessionDescriptionFactory::SdesPolicy() const {
  return session_desc_factory_.secure();
}

void WebRtcSessionDescriptionFactory::OnMessage(rtc::Message* msg) {
  switch (msg->message_id) {
    case MSG_CREATE_SESSIONDESCRIPTION_SUCCESS: {
      std::unique_ptr<CreateSessionDescriptionMsg> param(
          static_cast<CreateSessionDescriptionMsg*>(msg->pdata));
      param->observer->OnSuccess(param->description.release());
      break;
    }
    case MSG_CREATE_SESSIONDESCRIPTION_FAILED: {
      std::unique_ptr<CreateSessionDescriptionMsg> param(
          static_cast<CreateSessionDescriptionMsg*>(msg->pdata));
      param->observer->OnFailure(param->error);
      break;
    }
    case MSG_GENERATE_IDENTITY:
      LOG(LS_INFO) << "Generating identity.";
      SetIdentity(rtc::SSLIdentity::Generate(kWebRTCIdentityName));
      break;
    default:
      break;
  }
}

void WebRtcSessionDescriptionFactory::InternalCreateOffer(
    CreateSessionDescriptionRequest request) {
  const cricket::SessionDescription* current =
      session_->local_description()
          ? session_->local_description()->description()
          : nullptr;
  cricket::SessionDescription* desc =
      session_desc_factory_.CreateOffer(request.options, current);
  std::unique_ptr<JsepSessionDescription> offer(
      new JsepSessionDescription(SessionDescriptionInterface::kOffer));
  const bool initialized =
      offer->Initialize(desc, session_id_, std::to_string(session_version_++));
  if (!initialized) {
    PostCreateSessionDescriptionFailed(request.observer,
                                       "Failed to initialize the offer.");
    return;
  }
  if (session_->local_description() &&
      !request.options.transport_options.ice_restart) {
    CopyCandidatesFromSessionDescription(session_->local_description(),
                                         offer.get());
  }
  PostCreateSessionDescriptionSucceeded(request.observer, offer.release());
}

void WebRtcSessionDescriptionFactory::InternalCreateAnswer(
    CreateSessionDescriptionRequest request) {
  // An answer to a restarting offer needs new credentials of its own.
  request.options.transport_options.ice_restart = session_->IceRestartPending();
  int role = 0;
  if (session_->GetSslRole(&role))
    request.options.transport_options.prefer_passive_role = (role == 1);

  const cricket::SessionDescription* remote =
      session_->remote_description()
          ? session_->remote_description()->description()
          : nullptr;
  const cricket::SessionDescription* local =
      session_->local_description()
          ? session_->local_description()->description()
          : nullptr;
  cricket::SessionDescription* desc =
      remote ? session_desc_factory_.CreateAnswer(remote, request.options,
                                                  local)
             : nullptr;
  std::unique_ptr<JsepSessionDescription> answer(
      new JsepSessionDescription(SessionDescriptionInterface::kAnswer));
  if (!answer->Initialize(desc, session_id_,
                          std::to_string(session_version_++))) {
    PostCreateSessionDescriptionFailed(request.observer,
                                       "Failed to initialize the answer.");
    return;
  }
  if (session_->local_description() &&
      !request.options.transport_options.ice_restart) {
    CopyCandidatesFromSessionDescription(session_->local_description(),
                                         answer.get());
  }
  session_->ResetIceRestartLatch();
  PostCreateSessionDescriptionSucceeded(request.observer, answer.release());
}

void WebRtcSessionDescriptionFactory::FailPendingRequests(
    const std::string& reason) {
  while (!create_session_description_requests_.empty()) {
    const CreateSessionDescriptionRequest& request =
        create_session_description_requests_.front();
    PostCreateSessionDescriptionFailed(
        request.observer,
        (request.type == CreateSessionDescriptionRequest::kOffer
             ? "CreateOffer"
             : "CreateAnswer") +
            reason);
    create_session_description_requests_.pop_front();
  }
}

void WebRtcSessionDescriptionFactory::PostCreateSessionDescriptionFailed(
    CreateSessionDescriptionObserver* observer,
    const std::string& error) {
  CreateSessionDescriptionMsg* msg = new CreateSessionDescriptionMsg(observer);
  msg->error = error;
  signaling_thread_->Post(this, MSG_CREATE_SESSIONDESCRIPTION_FAILED, msg);
  LOG(LS_ERROR) << "Create SDP failed: " << error;
}

void WebRtcSessionDescriptionFactory::PostCreateSessionDescriptionSucceeded(
    CreateSessionDescriptionObserver* observer,
    SessionDescriptionInterface* description) {
  CreateSessionDescriptionMsg* msg = new CreateSessionDescriptionMsg(observer);
  msg->description.reset(description);
  signaling_thread_->Post(this, MSG_CREATE_SESSIONDESCRIPTION_SUCCESS, msg);
}

void WebRtcSessionDescriptionFactory::OnIdentityRequestFailed(int error) {
  LOG(LS_ERROR) << "Async identity request failed: error = " << error;
  identity_request_state_ = kIdentityFailed;
  FailPendingRequests(kFailedDueToIdentityFailed);
}

void WebRtcSessionDescriptionFactory::SetIdentity(rtc::SSLIdentity* identity) {
  LOG(LS_VERBOSE) << "Setting new identity";
  identity_.reset(identity);
  identity_request_state_ = kIdentitySucceeded;
  SignalIdentityReady(identity);
  transport_desc_factory_.set_identity(identity);
  transport_desc_factory_.set_secure(cricket::SEC_ENABLED);
  while (!create_session_description_requests_.empty()) {
    CreateSessionDescriptionRequest request =
        create_session_description_requests_.front();
    create_session_description_requests_.pop_front();
    if (request.type == CreateSessionDescriptionRequest::kOffer)
      InternalCreateOffer(request);
    else
      InternalCreateAnswer(request);
  }
}

}  // namespace webrtc
