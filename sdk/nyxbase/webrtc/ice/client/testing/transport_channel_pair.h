#pragma once

// In-memory transport channels for tests of what sits on a session: a pair
// carries packets to each other on the sending thread, the test switches
// writability, readiness, DTLS (role, suite and exported material) and a
// refused send, and a tap sees (and may change) every packet on its way.
// A ChannelSession hands them out as a session would.

#include <stdint.h>
#include <string.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "webrtc/base/thread.h"
#include "webrtc/ice/base/session.h"
#include "webrtc/ice/base/transportchannel.h"

namespace cricket {
namespace testing {

// Winsock's would-block, as the transport channels report it.
const int kWouldBlockError = 10035;

class PairedTransportChannel : public TransportChannel {
 public:
  // Changes or drops (false) a packet on its way to the peer.
  typedef std::function<bool(std::string* packet, int flags)> Tap;

  PairedTransportChannel(const std::string& content_name, int component)
      : TransportChannel(content_name, component) {}
  ~PairedTransportChannel() override {
    if (peer_ && peer_->peer_ == this)
      peer_->peer_ = nullptr;
    SignalDestroyed(this);
  }

  static void Connect(PairedTransportChannel* a, PairedTransportChannel* b) {
    a->peer_ = b;
    b->peer_ = a;
  }

  void SetWritable(bool writable) { set_writable(writable); }
  void RaiseReadyToSend() { SignalReadyToSend(this); }
  // The next sends take only |result| bytes and report |error|; a negative
  // count restores normal sending.
  void SetSendResult(int result, int error) {
    send_result_ = result;
    error_ = error;
  }
  void SetTap(const Tap& tap) { tap_ = tap; }
  // Keeps no copy of sent packets (for long runs).
  void SetRecordSent(bool record) { record_sent_ = record; }

  // DTLS as the handshake would leave it: active, the role, the negotiated
  // SRTP suite (empty: none) and the material the exporter answers (empty:
  // export fails).
  void SetDtls(bool active,
               rtc::SSLRole role,
               const std::string& srtp_cipher,
               const std::string& material) {
    dtls_active_ = active;
    role_ = role;
    srtp_cipher_ = srtp_cipher;
    material_ = material;
  }
  void SetRoleFails(bool fails) { role_fails_ = fails; }
  void SetSrtpCiphersRefused(bool refused) { refuse_ciphers_ = refused; }
  // An exporter of our own in place of the fixed material.
  typedef std::function<
      bool(const std::string& label, uint8_t* out, size_t len)>
      Exporter;
  void SetExporter(const Exporter& exporter) { exporter_ = exporter; }
  void SetStats(const ConnectionInfos& infos) { infos_ = infos; }

  // Hands |data| in as if it arrived from the network.
  void Deliver(const std::string& data, int flags = 0) {
    SignalReadPacket(this, data.data(), data.size(), rtc::PacketTime(), flags);
  }

  const std::vector<std::string>& sent() const { return sent_; }
  const std::vector<int>& sent_flags() const { return sent_flags_; }
  const std::vector<std::string>& srtp_ciphers() const { return ciphers_; }
  const std::vector<std::pair<rtc::Socket::Option, int>>& options() const {
    return options_;
  }
  const std::vector<std::string>& export_labels() const {
    return export_labels_;
  }

  // TransportChannel
  int SendPacket(const char* data,
                 size_t len,
                 const rtc::PacketOptions&,
                 int flags) override {
    if (send_result_ >= 0)
      return send_result_;
    if (record_sent_) {
      sent_.emplace_back(data, len);
      sent_flags_.push_back(flags);
    }
    std::string packet(data, len);
    if (tap_ && !tap_(&packet, flags))
      return static_cast<int>(len);
    if (peer_)
      peer_->Deliver(packet, flags);
    return static_cast<int>(len);
  }
  int SetOption(rtc::Socket::Option opt, int value) override {
    options_.emplace_back(opt, value);
    return 0;
  }
  int GetError() override { return error_; }
  bool GetStats(ConnectionInfos* infos) override {
    *infos = infos_;
    return true;
  }
  bool IsDtlsActive() const override { return dtls_active_; }
  bool GetSslRole(rtc::SSLRole* role) const override {
    if (!dtls_active_ || role_fails_)
      return false;
    *role = role_;
    return true;
  }
  bool SetSrtpCiphers(const std::vector<std::string>& ciphers) override {
    if (refuse_ciphers_)
      return false;
    ciphers_ = ciphers;
    return true;
  }
  bool GetSrtpCipher(std::string* cipher) override {
    if (!dtls_active_ || srtp_cipher_.empty())
      return false;
    *cipher = srtp_cipher_;
    return true;
  }
  bool GetSslCipher(std::string*) override { return false; }
  bool GetLocalIdentity(rtc::SSLIdentity**) const override { return false; }
  bool GetRemoteCertificate(rtc::SSLCertificate**) const override {
    return false;
  }
  bool ExportKeyingMaterial(const std::string& label,
                            const uint8_t*,
                            size_t,
                            bool,
                            uint8_t* result,
                            size_t result_len) override {
    export_labels_.push_back(label);
    if (exporter_)
      return exporter_(label, result, result_len);
    if (!dtls_active_ || material_.size() != result_len)
      return false;
    memcpy(result, material_.data(), result_len);
    return true;
  }

 private:
  PairedTransportChannel* peer_ = nullptr;
  Tap tap_;
  bool record_sent_ = true;
  int send_result_ = -1;
  int error_ = 0;
  bool dtls_active_ = false;
  bool role_fails_ = false;
  bool refuse_ciphers_ = false;
  rtc::SSLRole role_ = rtc::SSL_CLIENT;
  std::string srtp_cipher_;
  std::string material_;
  Exporter exporter_;
  ConnectionInfos infos_;
  std::vector<std::string> sent_;
  std::vector<int> sent_flags_;
  std::vector<std::string> ciphers_;
  std::vector<std::pair<rtc::Socket::Option, int>> options_;
  std::vector<std::string> export_labels_;
};

// A session that hands out paired channels: CreateChannel makes one per
// (content, component) and keeps it until DestroyChannel.
class ChannelSession : public BaseSession {
 public:
  ChannelSession(rtc::Thread* signaling_thread, rtc::Thread* worker_thread)
      : BaseSession(signaling_thread,
                    worker_thread,
                    nullptr,
                    "sid",
                    "audio/video",
                    true) {}

  // Channels made from now on come out refused (null) for |component|.
  void RefuseComponent(int component) { refused_component_ = component; }

  TransportChannel* CreateChannel(const std::string& content_name,
                                  int component) override {
    if (component == refused_component_)
      return nullptr;
    std::unique_ptr<PairedTransportChannel>& slot =
        channels_[std::make_pair(content_name, component)];
    if (!slot)
      slot.reset(new PairedTransportChannel(content_name, component));
    return slot.get();
  }
  TransportChannel* GetChannel(const std::string& content_name,
                               int component) override {
    return paired(content_name, component);
  }
  void DestroyChannel(const std::string& content_name, int component) override {
    destroyed_.emplace_back(content_name, component);
    channels_.erase(std::make_pair(content_name, component));
  }

  PairedTransportChannel* paired(const std::string& content_name,
                                 int component) {
    auto it = channels_.find(std::make_pair(content_name, component));
    return it == channels_.end() ? nullptr : it->second.get();
  }
  const std::vector<std::pair<std::string, int>>& destroyed() const {
    return destroyed_;
  }

 private:
  int refused_component_ = 0;
  std::map<std::pair<std::string, int>, std::unique_ptr<PairedTransportChannel>>
      channels_;
  std::vector<std::pair<std::string, int>> destroyed_;
};

}  // namespace testing
}  // namespace cricket
