/*
 * Runs the SRTP keying of one channel as a state machine and passes packets to the sessions it has
 * keyed. With SDES, SetOffer stores the offered records, and an answer picks one of them and gives
 * ApplyParams a send and a receive key. With DTLS, SetRtpParams keys the sessions directly and
 * skips the offer and answer. Packet calls are refused until state_ reaches ST_ACTIVE or a later
 * value. Errors from the sessions are passed on through SignalSrtpError.
 */
#include "talk/session/media/srtpfilter.h"

#include <string.h>

#include "webrtc/base/base64.h"
#include "webrtc/base/logging.h"

namespace cricket {

namespace {
const char kInline[] = "inline:";
}  // namespace

SrtpFilter::SrtpFilter() {}

SrtpFilter::~SrtpFilter() {}

bool SrtpFilter::SetOffer(const std::vector<CryptoParams>& offer_params,
                          ContentSource source) {
  if (!ExpectOffer(source)) {
    LOG(LS_ERROR) << "Wrong state to update SRTP offer";
    return false;
  }
  // Replaces an earlier offer from the same side that is still unanswered; in that case neither
  // branch below applies and the state stays. Sessions are not touched, so an active filter goes
  // on with its old keys until the answer.
  offer_params_ = offer_params;
  if (state_ == ST_INIT)
    state_ = source == CS_LOCAL ? ST_SENTOFFER : ST_RECEIVEDOFFER;
  else if (state_ == ST_ACTIVE)
    state_ = source == CS_LOCAL ? ST_SENTUPDATEDOFFER : ST_RECEIVEDUPDATEDOFFER;
  return true;
}

bool SrtpFilter::SetProvisionalAnswer(
    const std::vector<CryptoParams>& answer_params,
    ContentSource source) {
  return DoSetAnswer(answer_params, source, false);
}

bool SrtpFilter::SetAnswer(const std::vector<CryptoParams>& answer_params,
                           ContentSource source) {
  return DoSetAnswer(answer_params, source, true);
}

// A new offer may start from rest or from an active session, or be repeated by the side that made
// the open one. The other side's offer is refused meanwhile, and so is any offer after a
// provisional answer.
bool SrtpFilter::ExpectOffer(ContentSource source) const {
  return state_ == ST_INIT || state_ == ST_ACTIVE ||
         (source == CS_LOCAL &&
          (state_ == ST_SENTOFFER || state_ == ST_SENTUPDATEDOFFER)) ||
         (source == CS_REMOTE &&
          (state_ == ST_RECEIVEDOFFER || state_ == ST_RECEIVEDUPDATEDOFFER));
}

// The answer has to come from the side that did not offer: a remote answer needs an offer sent, a
// local one an offer received. Provisional states are accepted too, so several provisional answers
// may come before the final one.
bool SrtpFilter::ExpectAnswer(ContentSource source) const {
  if (source == CS_REMOTE) {
    return state_ == ST_SENTOFFER || state_ == ST_SENTUPDATEDOFFER ||
           state_ == ST_RECEIVEDPRANSWER_NO_CRYPTO ||
           state_ == ST_RECEIVEDPRANSWER;
  }
  return state_ == ST_RECEIVEDOFFER || state_ == ST_RECEIVEDUPDATEDOFFER ||
         state_ == ST_SENTPRANSWER_NO_CRYPTO || state_ == ST_SENTPRANSWER;
}

// Both kinds of answer end here; |final| decides whether the offer is closed or kept for a later
// answer. A refused answer leaves state_ as it was.
bool SrtpFilter::DoSetAnswer(const std::vector<CryptoParams>& answer_params,
                             ContentSource source,
                             bool final) {
  if (!ExpectAnswer(source)) {
    LOG(LS_ERROR) << "Invalid state for SRTP answer";
    return false;
  }
  // An answer without crypto: a final one returns the filter to ST_INIT. A provisional one goes to
  // a state below ST_ACTIVE and keeps the offer, so a later answer can still choose from it.
  if (answer_params.empty()) {
    if (final)
      return ResetParams();
    state_ = source == CS_LOCAL ? ST_SENTPRANSWER_NO_CRYPTO
                                : ST_RECEIVEDPRANSWER_NO_CRYPTO;
    return true;
  }

  const CryptoParams* selected = nullptr;
  // An answer must hold exactly one record, and it must match an offered one. With none or two,
  // |selected| stays null and the answer is refused below.
  if (answer_params.size() == 1 && !offer_params_.empty()) {
    for (const CryptoParams& offered : offer_params_) {
      if (answer_params[0].Matches(offered)) {
        selected = &offered;
        break;
      }
    }
  }
  if (!selected) {
    LOG(LS_WARNING) << "Invalid parameters in SRTP answer";
    return false;
  }

  // Each side sends with the key from its own record. If we offered and the remote side answered,
  // we send with the selected offered key and receive with the answer's key; for a local answer it
  // is the other way round.
  const CryptoParams& send = source == CS_REMOTE ? *selected : answer_params[0];
  const CryptoParams& recv = source == CS_REMOTE ? answer_params[0] : *selected;
  if (!ApplyParams(send, recv))
    return false;

  if (final) {
    // Only now may the offer go: |selected| and one of |send| and |recv| refer into this vector
    // and were needed by ApplyParams.
    offer_params_.clear();
    state_ = ST_ACTIVE;
  } else {
    state_ = source == CS_LOCAL ? ST_SENTPRANSWER : ST_RECEIVEDPRANSWER;
  }
  return true;
}

bool SrtpFilter::ApplyParams(const CryptoParams& send_params,
                             const CryptoParams& recv_params) {
  // Tags are not compared, so the same suites and keys under another tag also count as unchanged.
  // This is the usual case when a final answer repeats a provisional one.
  if (send_params.cipher_suite == applied_send_params_.cipher_suite &&
      send_params.key_params == applied_send_params_.key_params &&
      recv_params.cipher_suite == applied_recv_params_.cipher_suite &&
      recv_params.key_params == applied_recv_params_.key_params) {
    LOG(LS_INFO) << "Applying the same SRTP parameters again. No-op.";
    // The sessions stay, and with them the rollover counters and replay
    // windows of the streams under way.
    return true;
  }

  uint8_t send_key[kSrtpMasterKeyLen];
  uint8_t recv_key[kSrtpMasterKeyLen];
  // Both keys are parsed before any session is replaced, so a malformed key leaves the current
  // sessions in place.
  bool ret =
      ParseKeyParams(send_params.key_params, send_key, sizeof(send_key)) &&
      ParseKeyParams(recv_params.key_params, recv_key, sizeof(recv_key));
  if (ret) {
    send_session_.reset(NewSession());
    recv_session_.reset(NewSession());
    // Forgotten before the new keys are tried. If keying fails, a second attempt with the same
    // parameters is then carried out and not taken for a no-op.
    applied_send_params_ = CryptoParams();
    applied_recv_params_ = CryptoParams();
    ret = send_session_->SetSend(send_params.cipher_suite, send_key,
                                 sizeof(send_key)) &&
          recv_session_->SetRecv(recv_params.cipher_suite, recv_key,
                                 sizeof(recv_key));
  }
  memset(send_key, 0, sizeof(send_key));
  memset(recv_key, 0, sizeof(recv_key));

  if (ret) {
    LOG(LS_INFO) << "SRTP activated with negotiated parameters:"
                 << " send cipher_suite " << send_params.cipher_suite
                 << " recv cipher_suite " << recv_params.cipher_suite;
    applied_send_params_ = send_params;
    applied_recv_params_ = recv_params;
  } else {
    LOG(LS_WARNING) << "Failed to apply negotiated SRTP parameters";
  }
  return ret;
}

bool SrtpFilter::ResetParams() {
  offer_params_.clear();
  state_ = ST_INIT;
  LOG(LS_INFO) << "SRTP reset to init state";
  return true;
}

bool SrtpFilter::SetRtpParams(const std::string& send_cs,
                              const uint8_t* send_key,
                              int send_key_len,
                              const std::string& recv_cs,
                              const uint8_t* recv_key,
                              int recv_key_len) {
  // Keys cannot be replaced here while the filter is active. After a failed call from an inactive
  // state, state_ is unchanged and a new call starts again with fresh sessions.
  if (IsActive()) {
    LOG(LS_ERROR) << "Tried to set SRTP Params when filter already active";
    return false;
  }
  send_session_.reset(NewSession());
  recv_session_.reset(NewSession());
  if (!send_session_->SetSend(send_cs, send_key, send_key_len) ||
      !recv_session_->SetRecv(recv_cs, recv_key, recv_key_len))
    return false;
  state_ = ST_ACTIVE;
  LOG(LS_INFO) << "SRTP activated with negotiated parameters:"
               << " send cipher_suite " << send_cs << " recv cipher_suite "
               << recv_cs;
  return true;
}

bool SrtpFilter::SetRtcpParams(const std::string& send_cs,
                               const uint8_t* send_key,
                               int send_key_len,
                               const std::string& recv_cs,
                               const uint8_t* recv_key,
                               int recv_key_len) {
  // Tests the sessions and not state_, because SetRtpParams may already have made the filter
  // active. This method does not change state_, so RTCP still waits for the RTP keys.
  if (send_rtcp_session_ || recv_rtcp_session_) {
    LOG(LS_ERROR) << "Tried to set SRTCP Params when filter already active";
    return false;
  }
  send_rtcp_session_.reset(NewSession());
  if (!send_rtcp_session_->SetSend(send_cs, send_key, send_key_len))
    return false;
  recv_rtcp_session_.reset(NewSession());
  if (!recv_rtcp_session_->SetRecv(recv_cs, recv_key, recv_key_len))
    return false;
  LOG(LS_INFO) << "SRTCP activated with negotiated parameters:"
               << " send cipher_suite " << send_cs << " recv cipher_suite "
               << recv_cs;
  return true;
}

bool SrtpFilter::ProtectRtp(void* p, int in_len, int max_len, int* out_len) {
  if (!IsActive()) {
    LOG(LS_WARNING) << "Failed to ProtectRtp: SRTP not active";
    return false;
  }
  return send_session_->ProtectRtp(p, in_len, max_len, out_len);
}

bool SrtpFilter::ProtectRtcp(void* p, int in_len, int max_len, int* out_len) {
  if (!IsActive()) {
    LOG(LS_WARNING) << "Failed to ProtectRtcp: SRTP not active";
    return false;
  }
  // RTCP has sessions of its own only after SetRtcpParams. Otherwise it shares the RTP session, as
  // it does with SDES, where one key serves both.
  SrtpSession* session =
      send_rtcp_session_ ? send_rtcp_session_.get() : send_session_.get();
  return session->ProtectRtcp(p, in_len, max_len, out_len);
}

bool SrtpFilter::UnprotectRtp(void* p, int in_len, int* out_len) {
  if (!IsActive()) {
    LOG(LS_WARNING) << "Failed to UnprotectRtp: SRTP not active";
    return false;
  }
  return recv_session_->UnprotectRtp(p, in_len, out_len);
}

bool SrtpFilter::UnprotectRtcp(void* p, int in_len, int* out_len) {
  if (!IsActive()) {
    LOG(LS_WARNING) << "Failed to UnprotectRtcp: SRTP not active";
    return false;
  }
  SrtpSession* session =
      recv_rtcp_session_ ? recv_rtcp_session_.get() : recv_session_.get();
  return session->UnprotectRtcp(p, in_len, out_len);
}

// Returns a raw pointer that the callers put into a unique_ptr at once. The error signal is
// connected before any key is set.
SrtpSession* SrtpFilter::NewSession() {
  SrtpSession* session = new SrtpSession();
  session->SignalSrtpError.connect(this, &SrtpFilter::OnSessionError);
  session->set_signal_silent_time(signal_silent_time_in_ms_);
  return session;
}

void SrtpFilter::OnSessionError(uint32_t ssrc,
                                SrtpStat::Mode mode,
                                SrtpStat::Error error) {
  // The casts are sound because the header defines both enums with SrtpStat's own values.
  SignalSrtpError(ssrc, static_cast<Mode>(mode), static_cast<Error>(error));
}

bool SrtpFilter::ParseKeyParams(const std::string& key_params,
                                uint8_t* key,
                                int len) {
  // No lifetime, no MKI: anything after the Base64 text makes it invalid.
  if (key_params.compare(0, strlen(kInline), kInline) != 0)
    return false;
  std::vector<uint8_t> decoded;
  // With 40 Base64 characters after the 7 of the prefix, decoding gives 40 / 4 * 3 = 30 bytes, the
  // length the callers ask for. Valid Base64 of another length fails the size check, and |key| is
  // written only on success.
  const std::string text = key_params.substr(strlen(kInline));
  if (!rtc::Base64::Decode(text.data(), text.size(), rtc::Base64::DO_STRICT,
                           &decoded, nullptr) ||
      static_cast<int>(decoded.size()) != len) {
    if (!decoded.empty())
      memset(decoded.data(), 0, decoded.size());
    return false;
  }
  memcpy(key, decoded.data(), len);
  memset(decoded.data(), 0, decoded.size());
  return true;
}

}  // namespace cricket
