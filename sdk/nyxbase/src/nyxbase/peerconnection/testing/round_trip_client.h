#pragma once

// The reference of the session benchmarks: one client of the test media
// server made from our STUN and DTLS code, on a thread of its own. Check()
// makes an ICE check as a session makes it and waits for its answer;
// Handshake() then times the DTLS handshake the server starts, to keyed
// SRTP. Each step's end is taken where its answer is handled, not when a
// pump loop looks. Free of gtest.

#include <stdint.h>

#include <chrono>
#include <memory>
#include <string>

#include "dtls_srtp_endpoint.h"
#include "ice_check.h"
#include "media_server.h"
#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/base/asyncudpsocket.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/sslidentity.h"
#include "webrtc/base/testing/test_thread.h"

namespace rtcimp {
namespace testing {

class RoundTripClient : public sigslot::has_slots<> {
 public:
  using Clock = std::chrono::steady_clock;

  RoundTripClient(rtc::TestThread* thread,
                  const media_server::MediaServer& server)
      : thread_(thread),
        credentials_(server.credentials()),
        server_address_("127.0.0.1", server.port()),
        fingerprint_(server.fingerprint()),
        role_(server.setup() == "active" ? rtc::SSL_SERVER : rtc::SSL_CLIENT),
        identity_(rtc::SSLIdentity::Generate("client")),
        socket_(
            rtc::AsyncUDPSocket::Create(thread->ss(),
                                        rtc::SocketAddress("127.0.0.1", 0))) {
    socket_->SignalReadPacket.connect(this, &RoundTripClient::OnPacket);
  }

  // An ICE check as the session makes it, until it is answered.
  bool Check(double* seconds) {
    const std::string check =
        media_server::IceCheck(credentials_.ufrag, credentials_.pwd);
    const Clock::time_point start = Clock::now();
    Send(reinterpret_cast<const uint8_t*>(check.data()), check.size());
    if (!thread_->PumpUntil([this] { return checked_ != Clock::time_point(); }))
      return false;
    *seconds = std::chrono::duration<double>(checked_ - start).count();
    return true;
  }

  // The DTLS handshake the server's setup leaves us, from the check's
  // answer (where the server starts it) to keyed SRTP.
  bool Handshake(double* seconds) {
    if (!dtls_ || !thread_->PumpUntil([this] {
          return keyed_ != Clock::time_point() || dtls_->failed();
        }) ||
        dtls_->failed())
      return false;
    *seconds = std::chrono::duration<double>(keyed_ - checked_).count();
    return true;
  }

 private:
  void Send(const uint8_t* data, size_t size) {
    socket_->SendTo(data, size, server_address_, rtc::PacketOptions());
  }

  void OnPacket(rtc::AsyncPacketSocket*,
                const char* data,
                size_t size,
                const rtc::SocketAddress&,
                const rtc::PacketTime&) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    if (size == 0)
      return;
    if (bytes[0] < 4) {
      if (media_server::IsIceCheckAnswer(data, size, credentials_.pwd) &&
          checked_ == Clock::time_point()) {
        checked_ = Clock::now();
        OnChecked();
      }
    } else if (bytes[0] >= 20 && bytes[0] <= 63 && dtls_) {
      dtls_->OnDtlsPacket(bytes, size);
    }
  }

  // The endpoint is there before the server's first flight can arrive.
  void OnChecked() {
    dtls_.reset(new media_server::DtlsSrtpEndpoint(
        identity_.release(), role_, fingerprint_,
        [this](const uint8_t* data, size_t size) { Send(data, size); }));
    dtls_->set_on_keyed([this] { keyed_ = Clock::now(); });
    dtls_->Start();
  }

  rtc::TestThread* thread_;
  const media_server::Credentials credentials_;
  const rtc::SocketAddress server_address_;
  const std::string fingerprint_;
  const rtc::SSLRole role_;
  std::unique_ptr<rtc::SSLIdentity> identity_;
  std::unique_ptr<rtc::AsyncPacketSocket> socket_;
  std::unique_ptr<media_server::DtlsSrtpEndpoint> dtls_;
  Clock::time_point checked_;
  Clock::time_point keyed_;
};

}  // namespace testing
}  // namespace rtcimp
