#pragma once

// A TURN server in-process for what coturn cannot be made to answer: on a
// UDP socket of any packet socket factory (usually over the virtual socket
// server), with long-term credentials and a 401 challenge, and scripted
// answers per method: an error code (with or without ERROR-CODE), an
// alternate server, a lifetime, silence. It records every request and the
// data that reaches it, and sends data indications and ChannelData frames
// on demand.
//
//   cricket::testing::ScriptedTurnServer turn(&factory, {"99.0.0.1", 3478});
//   turn.set_lifetime(600);
//   turn.QueueError(cricket::TURN_ALLOCATE_REQUEST, 437);
//   ... TurnPort with turn.address(), credentials turn.username()/password()
//   EXPECT_EQ(3, turn.Count(cricket::TURN_ALLOCATE_REQUEST));

#include <stdint.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/ice/base/packetsocketfactory.h"
#include "webrtc/ice/base/turnmessage.h"

namespace cricket {
namespace testing {

class ScriptedTurnServer : public sigslot::has_slots<> {
 public:
  // What one request got.
  struct Request {
    int type;
    bool authenticated;  // carried a valid MESSAGE-INTEGRITY
    int64_t lifetime;    // LIFETIME, or -1
    int channel;         // CHANNEL-NUMBER >> 16, or -1
    rtc::SocketAddress peer;
    uint32_t time;       // rtc::Time() on arrival
  };
  // A scripted answer: |code| 0 is silence; |with_error_code| false leaves
  // ERROR-CODE out.
  struct Answer {
    int code;
    bool with_error_code;
    rtc::SocketAddress alternate;
  };
  struct Data {
    int channel;  // -1 for a send indication
    rtc::SocketAddress peer;
    std::string bytes;
  };

  ScriptedTurnServer(rtc::PacketSocketFactory* factory,
                     const rtc::SocketAddress& address);
  ~ScriptedTurnServer() override;

  bool ok() const { return socket_ != nullptr; }
  rtc::SocketAddress address() const { return socket_->GetLocalAddress(); }
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  const std::string& realm() const { return realm_; }
  void set_nonce(const std::string& nonce) { nonce_ = nonce; }
  // Zero: no LIFETIME in the answers; the default is 600.
  void set_lifetime(uint32_t lifetime, bool present = true) {
    lifetime_ = lifetime;
    lifetime_present_ = present;
  }
  // Answers allocations without the challenge, unsigned.
  void set_unsigned_success(bool value) { unsigned_success_ = value; }
  void set_relayed_address(const rtc::SocketAddress& addr) { relayed_ = addr; }

  // The next request of |type| is answered with |answer|, in queue order.
  void QueueAnswer(int type, const Answer& answer);
  void QueueError(int type, int code, bool with_error_code = true) {
    QueueAnswer(type, Answer{code, with_error_code, rtc::SocketAddress()});
  }
  void QueueSilence(int type) { QueueError(type, 0); }

  const std::vector<Request>& requests() const { return requests_; }
  int Count(int type) const;
  const std::vector<Data>& data() const { return data_; }
  const std::string& last_transaction_id() const { return last_id_; }
  // The allocation's client (nil before the first request).
  const rtc::SocketAddress& client() const { return client_; }

  // To the client.
  void SendDataIndication(const rtc::SocketAddress& peer,
                          const std::string& bytes);
  void SendChannelData(int channel, const std::string& bytes, size_t padding);
  void SendRaw(const std::string& bytes);

 private:
  void OnPacket(rtc::AsyncPacketSocket* socket,
                const char* data,
                size_t size,
                const rtc::SocketAddress& from,
                const rtc::PacketTime& time);
  void Respond(StunMessage* response, bool sign);

  std::unique_ptr<rtc::AsyncPacketSocket> socket_;
  std::string username_ = "turnuser";
  std::string password_ = "turn-secret";
  std::string realm_ = "scripted.test";
  std::string nonce_ = "nonce-1";
  std::string key_;
  uint32_t lifetime_ = 600;
  bool lifetime_present_ = true;
  bool unsigned_success_ = false;
  rtc::SocketAddress relayed_;
  std::map<int, std::deque<Answer>> answers_;
  std::vector<Request> requests_;
  std::vector<Data> data_;
  rtc::SocketAddress client_;
  std::string last_id_;
};

}  // namespace testing
}  // namespace cricket
