#pragma once

// What the session hands to a media channel before the real channel
// exists: it records options and SRTP ciphers, forwards everything once an
// implementation is attached and re-raises its signals.

#include <string>
#include <utility>
#include <vector>

#include "webrtc/base/messagehandler.h"
#include "webrtc/ice/base/ice_types.h"
#include "webrtc/ice/base/transportchannel.h"

namespace rtc {
class Thread;
}

namespace cricket {

class TransportChannelImpl;

class TransportChannelProxy : public TransportChannel,
                              public rtc::MessageHandler {
 public:
  TransportChannelProxy(const std::string& content_name, int component);
  ~TransportChannelProxy() override;

  TransportChannelImpl* impl() { return impl_; }
  // Attaches |impl| (null detaches); a previous implementation is destroyed
  // through its transport. The flags follow after a posted update.
  void SetImplementation(TransportChannelImpl* impl);
  void DisConnect();

  TransportChannelState GetState() const override;
  int SendPacket(const char* data,
                 size_t len,
                 const rtc::PacketOptions& options,
                 int flags) override;
  int SetOption(rtc::Socket::Option opt, int value) override;
  bool GetOption(rtc::Socket::Option opt, int* value) override;
  int GetError() override;
  bool GetStats(ConnectionInfos* infos) override;
  bool IsDtlsActive() const override;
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
  virtual IceRole GetIceRole() const;
  virtual bool SetSslRole(rtc::SSLRole role);

  void OnMessage(rtc::Message* msg) override;

 private:
  void DestroyImplementation();
  void OnReadableState(TransportChannel* channel);
  void OnWritableState(TransportChannel* channel);
  void OnReadPacket(TransportChannel* channel,
                    const char* data,
                    size_t size,
                    const rtc::PacketTime& packet_time,
                    int flags);
  void OnReadyToSend(TransportChannel* channel);
  void OnRouteChange(TransportChannel* channel, const Candidate& candidate);

  rtc::Thread* worker_thread_;
  TransportChannelImpl* impl_ = nullptr;
  // Options as ints, so the container's code stays inside the library.
  std::vector<std::pair<int, int>> options_;
  std::vector<std::string> pending_srtp_ciphers_;
};

}  // namespace cricket
