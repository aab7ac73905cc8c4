#include "webrtc/ice/base/dtlstransportchannel.h"

#include <algorithm>

#include "webrtc/base/logging.h"
#include "webrtc/base/sslidentity.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"

#define LOG_CH(sev) LOG(sev) << LogPrefix()

namespace cricket {

namespace {
const size_t kMaxDtlsPacketLen = 2048;
const size_t kDtlsRecordHeaderLen = 13;
const size_t kMinRtpPacketLen = 12;
}  // namespace

ChannelPacketStream::ChannelPacketStream(TransportChannel* channel)
    : channel_(channel), state_(rtc::SS_OPEN), packets_(1, kMaxDtlsPacketLen) {}

rtc::StreamResult ChannelPacketStream::Read(void* buffer,
                                            size_t buffer_len,
                                            size_t* read,
                                            int* /*error*/) {
  if (state_ == rtc::SS_CLOSED)
    return rtc::SR_EOS;
  if (state_ == rtc::SS_OPENING)
    return rtc::SR_BLOCK;
  return packets_.ReadFront(buffer, buffer_len, read) ? rtc::SR_SUCCESS
                                                      : rtc::SR_BLOCK;
}

rtc::StreamResult ChannelPacketStream::Write(const void* data,
                                             size_t data_len,
                                             size_t* written,
                                             int* /*error*/) {
  // Whatever the channel does with it: DTLS retransmits what is lost.
  rtc::PacketOptions options;
  channel_->SendPacket(static_cast<const char*>(data), data_len, options, 0);
  if (written)
    *written = data_len;
  return rtc::SR_SUCCESS;
}

bool ChannelPacketStream::OnPacketReceived(const char* data, size_t size) {
  if (!packets_.WriteBack(data, size, nullptr))
    return false;
  SignalEvent(this, rtc::SE_READ, 0);
  return true;
}

DtlsTransportChannelWrapper::DtlsTransportChannelWrapper(
    Transport* transport,
    TransportChannelImpl* channel)
    : TransportChannelImpl(channel->content_name(), channel->component()),
      transport_(transport),
      worker_thread_(rtc::Thread::Current()),
      channel_(channel) {
  channel_->SignalReadableState.connect(
      this, &DtlsTransportChannelWrapper::OnReadableState);
  channel_->SignalWritableState.connect(
      this, &DtlsTransportChannelWrapper::OnWritableState);
  channel_->SignalReadPacket.connect(this,
                                     &DtlsTransportChannelWrapper::OnReadPacket);
  channel_->SignalReadyToSend.connect(
      this, &DtlsTransportChannelWrapper::OnReadyToSend);
  channel_->SignalReceivingState.connect(
      this, &DtlsTransportChannelWrapper::OnReceivingState);
  channel_->SignalRequestSignaling.connect(
      this, &DtlsTransportChannelWrapper::OnRequestSignaling);
  channel_->SignalCandidateReady.connect(
      this, &DtlsTransportChannelWrapper::OnCandidateReady);
  channel_->SignalCandidatesAllocationDone.connect(
      this, &DtlsTransportChannelWrapper::OnCandidatesAllocationDone);
  channel_->SignalRoleConflict.connect(
      this, &DtlsTransportChannelWrapper::OnRoleConflict);
  channel_->SignalRouteChange.connect(
      this, &DtlsTransportChannelWrapper::OnRouteChange);
  channel_->SignalConnectionRemoved.connect(
      this, &DtlsTransportChannelWrapper::OnConnectionRemoved);
}

DtlsTransportChannelWrapper::~DtlsTransportChannelWrapper() {
  early_packets_.clear();
  dtls_.reset();
}

std::string DtlsTransportChannelWrapper::LogPrefix() const {
  return "Jingle:" + ToString() + ": ";
}

bool DtlsTransportChannelWrapper::SetLocalIdentity(
    rtc::SSLIdentity* identity) {
  if (dtls_state_ != DTLS_NONE) {
    if (identity == local_identity_) {
      LOG_CH(LS_INFO) << "Ignoring identical DTLS identity";
      return true;
    }
    LOG_CH(LS_ERROR) << "Can't change DTLS local identity in this state";
    return false;
  }
  if (identity) {
    local_identity_ = identity;
    dtls_state_ = DTLS_OFFERED;
  } else {
    LOG_CH(LS_INFO) << "NULL DTLS identity supplied. Not doing DTLS";
  }
  return true;
}

bool DtlsTransportChannelWrapper::GetLocalIdentity(
    rtc::SSLIdentity** identity) const {
  if (!local_identity_)
    return false;
  *identity = local_identity_->GetReference();
  return true;
}

bool DtlsTransportChannelWrapper::SetSslMaxProtocolVersion(
    rtc::SSLProtocolVersion version) {
  if (dtls_state_ != DTLS_NONE) {
    LOG(LS_ERROR) << "Not changing max. protocol version while DTLS is "
                     "negotiating";
    return false;
  }
  ssl_max_version_ = version;
  return true;
}

bool DtlsTransportChannelWrapper::SetSslRole(rtc::SSLRole role) {
  if (dtls_state_ == DTLS_OPEN) {
    if (ssl_role_ != role) {
      LOG(LS_ERROR) << "SSL Role can't be reversed after the session is "
                       "setup.";
      return false;
    }
    return true;
  }
  ssl_role_ = role;
  return true;
}

bool DtlsTransportChannelWrapper::GetSslRole(rtc::SSLRole* role) const {
  *role = ssl_role_;
  return true;
}

bool DtlsTransportChannelWrapper::SetRemoteFingerprint(
    const std::string& digest_alg,
    const uint8_t* digest,
    size_t digest_len) {
  std::string value(reinterpret_cast<const char*>(digest), digest_len);
  if (dtls_state_ != DTLS_NONE && value == remote_fingerprint_value_ &&
      !digest_alg.empty()) {
    LOG_CH(LS_INFO) << "Ignoring identical remote DTLS fingerprint";
    return true;
  }
  if (dtls_state_ > DTLS_OFFERED ||
      (dtls_state_ == DTLS_NONE && !digest_alg.empty())) {
    LOG_CH(LS_ERROR) << "Can't set DTLS remote settings in this state.";
    return false;
  }
  if (digest_alg.empty()) {
    LOG_CH(LS_INFO) << "Other side didn't support DTLS.";
    dtls_state_ = DTLS_NONE;
    return true;
  }
  remote_fingerprint_value_ = value;
  remote_fingerprint_algorithm_ = digest_alg;
  if (!SetupDtls()) {
    dtls_state_ = DTLS_CLOSED;
    return false;
  }
  dtls_state_ = DTLS_ACCEPTED;
  return true;
}

bool DtlsTransportChannelWrapper::GetRemoteCertificate(
    rtc::SSLCertificate** cert) const {
  return dtls_ ? dtls_->GetPeerCertificate(cert) : false;
}

bool DtlsTransportChannelWrapper::SetupDtls() {
  dtls_.reset();
  downward_ = nullptr;
  ChannelPacketStream* downward = new ChannelPacketStream(channel_);
  rtc::SSLStreamAdapter* adapter = rtc::SSLStreamAdapter::Create(downward);
  if (!adapter) {
    LOG_CH(LS_ERROR) << "Failed to create DTLS adapter.";
    delete downward;
    return false;
  }
  dtls_.reset(adapter);
  downward_ = downward;
  dtls_->SetIdentity(local_identity_->GetReference());
  dtls_->SetMode(rtc::SSL_MODE_DTLS);
  dtls_->SetMaxProtocolVersion(ssl_max_version_);
  dtls_->SetServerRole(ssl_role_);
  dtls_->SignalEvent.connect(this, &DtlsTransportChannelWrapper::OnDtlsEvent);
  if (!dtls_->SetPeerCertificateDigest(
          remote_fingerprint_algorithm_,
          reinterpret_cast<const unsigned char*>(
              remote_fingerprint_value_.data()),
          remote_fingerprint_value_.size())) {
    LOG_CH(LS_ERROR) << "Couldn't set DTLS certificate digest.";
    return false;
  }
  if (!srtp_ciphers_.empty()) {
    if (!dtls_->SetDtlsSrtpCiphers(srtp_ciphers_)) {
      LOG_CH(LS_ERROR) << "Couldn't set DTLS-SRTP ciphers.";
      return false;
    }
  } else {
    LOG_CH(LS_INFO) << "Not using DTLS.";
  }
  LOG_CH(LS_INFO) << "DTLS setup complete.";
  return true;
}

bool DtlsTransportChannelWrapper::SetSrtpCiphers(
    const std::vector<std::string>& ciphers) {
  if (srtp_ciphers_ == ciphers)
    return true;
  switch (dtls_state_) {
    case DTLS_NONE:
    case DTLS_OFFERED:
    case DTLS_ACCEPTED:
      srtp_ciphers_ = ciphers;
      return true;
    case DTLS_STARTED:
      LOG(LS_WARNING) << "Ignoring new SRTP ciphers while DTLS is negotiating";
      return true;
    case DTLS_OPEN: {
      std::string current;
      if (!dtls_->GetDtlsSrtpCipher(&current)) {
        LOG(LS_ERROR) << "Failed to get the current SRTP cipher for DTLS "
                         "channel";
        return false;
      }
      if (std::find(ciphers.begin(), ciphers.end(), current) ==
          ciphers.end()) {
        std::string requested = "[";
        for (const std::string& name : ciphers)
          requested += " " + name + " ";
        requested += "]";
        LOG(LS_WARNING) << "Ignoring new set of SRTP ciphers, as DTLS "
                           "renegotiation is not supported currently "
                        << "current cipher = " << current
                        << " and requested = " << requested;
      }
      return true;
    }
    case DTLS_CLOSED:
      break;
  }
  return false;
}

bool DtlsTransportChannelWrapper::GetSrtpCipher(std::string* cipher) {
  if (dtls_state_ != DTLS_OPEN)
    return false;
  return dtls_->GetDtlsSrtpCipher(cipher);
}

bool DtlsTransportChannelWrapper::GetSslCipher(std::string* cipher) {
  if (dtls_state_ != DTLS_OPEN)
    return false;
  return dtls_->GetSslCipher(cipher);
}

bool DtlsTransportChannelWrapper::ExportKeyingMaterial(
    const std::string& label,
    const uint8_t* context,
    size_t context_len,
    bool use_context,
    uint8_t* result,
    size_t result_len) {
  return dtls_ ? dtls_->ExportKeyingMaterial(label, context, context_len,
                                             use_context, result, result_len)
               : false;
}

int DtlsTransportChannelWrapper::SendPacket(const char* data,
                                            size_t len,
                                            const rtc::PacketOptions& options,
                                            int flags) {
  switch (dtls_state_) {
    case DTLS_NONE:
      return channel_->SendPacket(data, len, options, 0);
    case DTLS_OPEN:
      if (flags & PF_SRTP_BYPASS) {
        if (!IsRtpPacket(data, len))
          return -1;
        return channel_->SendPacket(data, len, options, 0);
      }
      return dtls_->WriteAll(data, len, nullptr, nullptr) == rtc::SR_SUCCESS
                 ? static_cast<int>(len)
                 : -1;
    default:
      return -1;
  }
}

bool DtlsTransportChannelWrapper::IsDtlsPacket(const char* data, size_t len) {
  const uint8_t* u = reinterpret_cast<const uint8_t*>(data);
  return len >= kDtlsRecordHeaderLen && u[0] > 19 && u[0] < 64;
}

bool DtlsTransportChannelWrapper::IsValidDtlsRecords(const char* data,
                                                     size_t len) {
  const uint8_t* u = reinterpret_cast<const uint8_t*>(data);
  size_t offset = 0;
  while (offset < len) {
    if (len - offset < kDtlsRecordHeaderLen)
      return false;
    size_t record_len = (static_cast<size_t>(u[offset + 11]) << 8) |
                        u[offset + 12];
    if (len - offset - kDtlsRecordHeaderLen < record_len)
      return false;
    offset += kDtlsRecordHeaderLen + record_len;
  }
  return len > 0;
}

size_t DtlsTransportChannelWrapper::MinProtectedRecordLen(
    const std::string& cipher) {
  const auto has = [&](const char* part) {
    return cipher.find(part) != std::string::npos;
  };
  if (has("CHACHA20_POLY1305"))
    return 16;  // tag
  if (has("_CCM_8"))
    return 8 + 8;  // explicit nonce, short tag
  if (has("_GCM_") || has("_CCM"))
    return 8 + 16;  // explicit nonce, tag
  if (has("_CBC_")) {
    // IV, then the MAC and at least one byte of padding in whole blocks.
    const size_t mac = has("SHA384") ? 48 : has("SHA256") ? 32 : 20;
    return 16 + (mac + 1 + 15) / 16 * 16;
  }
  return 16;
}

bool DtlsTransportChannelWrapper::HasShortProtectedRecord(
    const char* data,
    size_t len,
    size_t min_protected) {
  const uint8_t* u = reinterpret_cast<const uint8_t*>(data);
  for (size_t offset = 0; offset + kDtlsRecordHeaderLen <= len;) {
    const unsigned epoch = (static_cast<unsigned>(u[offset + 3]) << 8) |
                           u[offset + 4];
    const size_t record_len = (static_cast<size_t>(u[offset + 11]) << 8) |
                              u[offset + 12];
    if (epoch != 0 && record_len < min_protected)
      return true;
    offset += kDtlsRecordHeaderLen + record_len;
  }
  return false;
}

bool DtlsTransportChannelWrapper::IsRtpPacket(const char* data, size_t len) {
  return len >= kMinRtpPacketLen &&
         (static_cast<uint8_t>(data[0]) & 0xC0) == 0x80;
}

bool DtlsTransportChannelWrapper::MaybeStartDtls() {
  if (!channel_->writable())
    return true;
  if (dtls_->StartSSLWithPeer() != 0) {
    LOG_CH(LS_ERROR) << "Couldn't start DTLS handshake";
    dtls_state_ = DTLS_CLOSED;
    return false;
  }
  LOG_CH(LS_INFO) << "DtlsTransportChannelWrapper: Started DTLS handshake";
  dtls_state_ = DTLS_STARTED;
  while (!early_packets_.empty() && dtls_state_ == DTLS_STARTED) {
    EarlyPacket packet = std::move(early_packets_.front());
    early_packets_.pop_front();
    OnReadPacket(packet.channel, packet.data.data(), packet.data.size(),
                 packet.packet_time, packet.flags);
  }
  early_packets_.clear();
  return true;
}

void DtlsTransportChannelWrapper::OnReadPacket(
    TransportChannel* channel,
    const char* data,
    size_t size,
    const rtc::PacketTime& packet_time,
    int flags) {
  switch (dtls_state_) {
    case DTLS_NONE:
      SignalReadPacket(this, data, size, packet_time, 0);
      return;
    case DTLS_OFFERED:
      LOG_CH(LS_WARNING) << "Received packet before we know if we are doing "
                            "DTLS or not; dropping.";
      return;
    case DTLS_ACCEPTED:
      if (early_packets_.size() >= kMaxEarlyPackets) {
        ++dropped_early_packets_;
        return;
      }
      early_packets_.push_back(
          EarlyPacket{channel, std::string(data, size), packet_time, flags});
      return;
    case DTLS_STARTED:
    case DTLS_OPEN:
      if (IsDtlsPacket(data, size)) {
        if (!IsValidDtlsRecords(data, size) ||
            (dtls_state_ == DTLS_OPEN &&
             HasShortProtectedRecord(data, size, min_protected_record_)) ||
            !downward_->OnPacketReceived(data, size)) {
          LOG_CH(LS_ERROR) << "Failed to handle DTLS packet.";
        }
        return;
      }
      if (dtls_state_ == DTLS_OPEN) {
        if (IsRtpPacket(data, size)) {
          SignalReadPacket(this, data, size, packet_time, PF_SRTP_BYPASS);
        } else {
          LOG_CH(LS_ERROR) << "Received unexpected non-DTLS packet.";
        }
        return;
      }
      LOG_CH(LS_ERROR) << "Received non-DTLS packet before DTLS complete.";
      return;
    case DTLS_CLOSED:
      return;
  }
}

void DtlsTransportChannelWrapper::OnDtlsEvent(rtc::StreamInterface*,
                                              int sig,
                                              int err) {
  if (sig & rtc::SE_OPEN) {
    LOG_CH(LS_INFO) << "DTLS handshake complete.";
    if (dtls_->GetState() == rtc::SS_OPEN) {
      dtls_state_ = DTLS_OPEN;
      std::string cipher;
      min_protected_record_ = dtls_->GetSslCipher(&cipher)
                                  ? MinProtectedRecordLen(cipher)
                                  : MinProtectedRecordLen("");
      set_readable(true);
      set_writable(true);
    }
  }
  if (sig & rtc::SE_READ) {
    char buf[kMaxDtlsPacketLen];
    size_t read = 0;
    if (dtls_->Read(buf, sizeof(buf), &read, nullptr) == rtc::SR_SUCCESS) {
      rtc::PacketTime packet_time(static_cast<int64_t>(rtc::TimeMicros()), 0);
      SignalReadPacket(this, buf, read, packet_time, 0);
    }
  }
  if (sig & rtc::SE_CLOSE) {
    if (err == 0)
      LOG_CH(LS_INFO) << "DTLS channel closed";
    else
      LOG_CH(LS_INFO) << "DTLS channel error, code=" << err;
    set_readable(false);
    set_writable(false);
    dtls_state_ = DTLS_CLOSED;
    early_packets_.clear();
  }
}

void DtlsTransportChannelWrapper::OnWritableState(TransportChannel* channel) {
  LOG_CH(LS_VERBOSE)
      << "DTLSTransportChannelWrapper: channel writable state changed to "
      << channel->writable();
  switch (dtls_state_) {
    case DTLS_NONE:
    case DTLS_OPEN:
      set_writable(channel->writable());
      break;
    case DTLS_ACCEPTED:
      MaybeStartDtls();
      break;
    default:
      break;
  }
}

void DtlsTransportChannelWrapper::OnReadableState(TransportChannel* channel) {
  LOG_CH(LS_VERBOSE)
      << "DTLSTransportChannelWrapper: channel readable state changed to "
      << channel->readable();
  if (dtls_state_ == DTLS_NONE || dtls_state_ == DTLS_OPEN)
    set_readable(channel->readable());
}

void DtlsTransportChannelWrapper::OnReceivingState(TransportChannel* channel) {
  LOG_CH(LS_VERBOSE)
      << "DTLSTransportChannelWrapper: channel receiving state changed to "
      << channel->receiving();
  if (dtls_state_ == DTLS_NONE || dtls_state_ == DTLS_OPEN)
    set_receiving(channel->receiving());
}

void DtlsTransportChannelWrapper::OnReadyToSend(TransportChannel*) {
  if (writable())
    SignalReadyToSend(this);
}

void DtlsTransportChannelWrapper::OnRequestSignaling(TransportChannelImpl*) {
  SignalRequestSignaling(this);
}

void DtlsTransportChannelWrapper::OnCandidateReady(TransportChannelImpl*,
                                                   const Candidate& c) {
  SignalCandidateReady(this, c);
}

void DtlsTransportChannelWrapper::OnCandidatesAllocationDone(
    TransportChannelImpl*) {
  SignalCandidatesAllocationDone(this);
}

void DtlsTransportChannelWrapper::OnRoleConflict(TransportChannelImpl*) {
  SignalRoleConflict(this);
}

void DtlsTransportChannelWrapper::OnRouteChange(TransportChannel*,
                                                const Candidate& candidate) {
  SignalRouteChange(this, candidate);
}

void DtlsTransportChannelWrapper::OnConnectionRemoved(TransportChannelImpl*) {
  SignalConnectionRemoved(this);
}

}  // namespace cricket
