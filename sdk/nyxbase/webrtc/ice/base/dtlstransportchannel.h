#pragma once

// DTLS-SRTP on top of one ICE channel. Without DTLS it passes packets
// through; with a local identity and the peer's fingerprint it handshakes
// over the ICE channel once that is writable, carries application data in
// DTLS and lets SRTP and SRTCP go around DTLS in both directions (flag
// PF_SRTP_BYPASS). Worker thread only.

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/base/bufferqueue.h"
#include "webrtc/base/sslstreamadapter.h"
#include "webrtc/base/stream.h"
#include "webrtc/ice/base/transportchannelimpl.h"

namespace rtc {
class Thread;
}

namespace cricket {

// The ICE channel as a packet stream for the DTLS adapter: packets that
// arrive are queued (one at a time) and announced with SE_READ; what the
// adapter writes leaves as one packet.
class ChannelPacketStream : public rtc::StreamInterface {
 public:
  explicit ChannelPacketStream(TransportChannel* channel);

  rtc::StreamState GetState() const override { return state_; }
  rtc::StreamResult Read(void* buffer,
                         size_t buffer_len,
                         size_t* read,
                         int* error) override;
  rtc::StreamResult Write(const void* data,
                          size_t data_len,
                          size_t* written,
                          int* error) override;
  void Close() override { state_ = rtc::SS_CLOSED; }

  // A DTLS packet from the channel; false when the queue is still full.
  bool OnPacketReceived(const char* data, size_t size);

 private:
  TransportChannel* channel_;
  rtc::StreamState state_;
  rtc::BufferQueue packets_;
};

class DtlsTransportChannelWrapper : public TransportChannelImpl {
 public:
  enum DtlsState {
    DTLS_NONE = 0,
    DTLS_OFFERED = 1,
    DTLS_ACCEPTED = 2,
    DTLS_STARTED = 3,
    DTLS_OPEN = 4,
    DTLS_CLOSED = 5,
  };

  // Packets kept between the remote fingerprint and the start of the
  // handshake; later ones are dropped (DTLS retransmits them).
  static constexpr size_t kMaxEarlyPackets = 64;

  DtlsTransportChannelWrapper(Transport* transport,
                              TransportChannelImpl* channel);
  ~DtlsTransportChannelWrapper() override;

  DtlsState dtls_state() const { return dtls_state_; }
  TransportChannelImpl* channel() { return channel_; }
  size_t dropped_early_packets() const { return dropped_early_packets_; }

  // TransportChannel
  TransportChannelState GetState() const override {
    return channel_->GetState();
  }
  const std::string SessionId() const override {
    return channel_->SessionId();
  }
  int SendPacket(const char* data,
                 size_t len,
                 const rtc::PacketOptions& options,
                 int flags) override;
  int SetOption(rtc::Socket::Option opt, int value) override {
    return channel_->SetOption(opt, value);
  }
  bool GetOption(rtc::Socket::Option opt, int* value) override {
    return channel_->GetOption(opt, value);
  }
  int GetError() override { return channel_->GetError(); }
  bool GetStats(ConnectionInfos* infos) override {
    return channel_->GetStats(infos);
  }
  bool IsDtlsActive() const override { return dtls_state_ != DTLS_NONE; }
  bool GetSslRole(rtc::SSLRole* role) const override;
  bool SetSrtpCiphers(const std::vector<std::string>& ciphers) override;
  bool GetSrtpCipher(std::string* cipher) override;
  bool GetSslCipher(std::string* cipher) override;
  bool GetLocalIdentity(rtc::SSLIdentity** identity) const override;
  bool GetRemoteCertificate(rtc::SSLCertificate** cert) const override;
  bool ExportKeyingMaterial(const std::string& label,
                            const uint8_t* context,
                            size_t context_len,
                            bool use_context,
                            uint8_t* result,
                            size_t result_len) override;

  // TransportChannelImpl
  Transport* GetTransport() override { return transport_; }
  IceRole GetIceRole() const override { return channel_->GetIceRole(); }
  void SetIceRole(IceRole role) override { channel_->SetIceRole(role); }
  void SetIceTiebreaker(uint64_t tiebreaker) override {
    channel_->SetIceTiebreaker(tiebreaker);
  }
  bool GetIceProtocolType(IceProtocolType* type) const override {
    return channel_->GetIceProtocolType(type);
  }
  void SetIceProtocolType(IceProtocolType type) override {
    channel_->SetIceProtocolType(type);
  }
  void SetIceCredentials(const std::string& ice_ufrag,
                         const std::string& ice_pwd) override {
    channel_->SetIceCredentials(ice_ufrag, ice_pwd);
  }
  void SetRemoteIceCredentials(const std::string& ice_ufrag,
                               const std::string& ice_pwd) override {
    channel_->SetRemoteIceCredentials(ice_ufrag, ice_pwd);
  }
  void SetRemoteIceMode(IceMode mode) override {
    channel_->SetRemoteIceMode(mode);
  }
  void Connect() override { channel_->Connect(); }
  void DisConnect() override { channel_->DisConnect(); }
  void OnSignalingReady() override { channel_->OnSignalingReady(); }
  void OnCandidate(const Candidate& candidate) override {
    channel_->OnCandidate(candidate);
  }
  bool SetLocalIdentity(rtc::SSLIdentity* identity) override;
  bool SetRemoteFingerprint(const std::string& digest_alg,
                            const uint8_t* digest,
                            size_t digest_len) override;
  bool SetSslRole(rtc::SSLRole role) override;
  virtual bool SetSslMaxProtocolVersion(rtc::SSLProtocolVersion version);

  // The packet tests, public for the fuzz target: a DTLS packet (13 bytes
  // or more, first byte 20 to 63), its records ending exactly at its end,
  // and an RTP or RTCP packet (12 bytes or more, first byte 0x80 to 0xBF).
  static bool IsDtlsPacket(const char* data, size_t len);
  static bool IsValidDtlsRecords(const char* data, size_t len);
  static bool IsRtpPacket(const char* data, size_t len);
  // The shortest record body that cipher suite |cipher| (its standard
  // name) protects: an AEAD's explicit nonce and tag, a CBC suite's IV and
  // one block; 16 (the shortest of any suite) for a name not known.
  static size_t MinProtectedRecordLen(const std::string& cipher);
  // Whether a packet that IsValidDtlsRecords holds a record of a
  // protected epoch (1 or later) shorter than |min_protected|: nobody
  // holding the session's keys sends one, and the TLS library answers it
  // with a fatal alert that ends the session for both sides.
  static bool HasShortProtectedRecord(const char* data,
                                      size_t len,
                                      size_t min_protected);

 private:
  struct EarlyPacket {
    TransportChannel* channel;
    std::string data;
    rtc::PacketTime packet_time;
    int flags;
  };

  std::string LogPrefix() const;
  bool SetupDtls();
  bool MaybeStartDtls();
  void OnReadableState(TransportChannel* channel);
  void OnWritableState(TransportChannel* channel);
  void OnReceivingState(TransportChannel* channel);
  void OnReadPacket(TransportChannel* channel,
                    const char* data,
                    size_t size,
                    const rtc::PacketTime& packet_time,
                    int flags);
  void OnReadyToSend(TransportChannel* channel);
  void OnRequestSignaling(TransportChannelImpl* channel);
  void OnCandidateReady(TransportChannelImpl* channel, const Candidate& c);
  void OnCandidatesAllocationDone(TransportChannelImpl* channel);
  void OnRoleConflict(TransportChannelImpl* channel);
  void OnRouteChange(TransportChannel* channel, const Candidate& candidate);
  void OnConnectionRemoved(TransportChannelImpl* channel);
  void OnDtlsEvent(rtc::StreamInterface* stream, int sig, int err);

  Transport* transport_;
  rtc::Thread* worker_thread_;
  TransportChannelImpl* channel_;
  std::unique_ptr<rtc::SSLStreamAdapter> dtls_;
  ChannelPacketStream* downward_ = nullptr;  // owned by |dtls_|
  std::vector<std::string> srtp_ciphers_;
  DtlsState dtls_state_ = DTLS_NONE;
  rtc::SSLIdentity* local_identity_ = nullptr;
  rtc::SSLRole ssl_role_ = rtc::SSL_CLIENT;
  rtc::SSLProtocolVersion ssl_max_version_ = rtc::SSL_PROTOCOL_TLS_12;
  std::string remote_fingerprint_value_;
  std::string remote_fingerprint_algorithm_;
  std::deque<EarlyPacket> early_packets_;
  size_t dropped_early_packets_ = 0;
  // MinProtectedRecordLen of the session's suite, once it is open.
  size_t min_protected_record_ = 16;
};

}  // namespace cricket
