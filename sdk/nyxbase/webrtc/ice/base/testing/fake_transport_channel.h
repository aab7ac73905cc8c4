/*
 * Lets a test play the network side of a channel: packets, options, ciphers and disconnects are
 * stored for it to read back, while DTLS, identity and certificate queries answer false.
 * SendPacket stores each packet, then loses it, posts it to the current thread's queue or hands it
 * straight to the destination, whose Deliver raises SignalReadPacket. A link runs one way, so two
 * channels talk both ways only after SetDestination on each. Sending does not look at the writable
 * flag.
 */
#pragma once

// A channel implementation driven by the test: it records what it is told
// and raises the flags the test sets. Two of them can be wired together so
// that packets sent on one arrive on the other.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "webrtc/base/messagehandler.h"
#include "webrtc/base/messagequeue.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/transport.h"
#include "webrtc/ice/base/transportchannelimpl.h"

namespace cricket {
namespace testing {

class FakeTransportChannel : public TransportChannelImpl,
                             public rtc::MessageHandler {
 public:
  FakeTransportChannel(Transport* transport,
                       const std::string& content_name,
                       int component)
      : TransportChannelImpl(content_name, component), transport_(transport) {}
  ~FakeTransportChannel() override {
    // Posted packets name this channel as their handler, so one still queued after destruction
    // would be dispatched to a dead object. Only the current thread's queue is cleared, so destroy
    // the channel on the thread that sent through it. A thread without an rtc::Thread has no queue
    // to clear.
    if (rtc::Thread::Current())
      rtc::Thread::Current()->Clear(this);
  }

  // Packets to the destination arrive through the current thread's queue
  // instead of inside SendPacket, as they would from a socket.
  void SetAsync(bool async) { async_ = async; }
  // Packets sent from now on are lost.
  void SetDropSends(bool drop) { drop_ = drop; }
  void OnMessage(rtc::Message* msg) override {
    // The message holds a raw pointer that the handler must free; taking it over here frees it
    // even when there is no destination.
    std::unique_ptr<rtc::TypedMessageData<std::string>> data(
        static_cast<rtc::TypedMessageData<std::string>*>(msg->pdata));
    // The destination is looked up on arrival, not at sending, so a packet still queued when
    // SetDestination changes goes to the new one, or nowhere after null. Only the bytes were
    // queued: a packet sent with flags 1 arrives with flags 0 here, but with 1 when delivered
    // directly.
    if (dest_)
      dest_->Deliver(data->data(), 0);
  }

  void SetWritable(bool writable) { set_writable(writable); }
  void SetReadable(bool readable) { set_readable(readable); }
  // The pointer is borrowed: set it back to null before the destination is destroyed if this
  // channel may still send.
  void SetDestination(FakeTransportChannel* dest) { dest_ = dest; }
  void Deliver(const std::string& data, int flags) {
    SignalReadPacket(this, data.data(), data.size(), rtc::PacketTime(), flags);
  }

  const std::vector<std::pair<rtc::Socket::Option, int>>& options() const {
    return options_;
  }
  const std::vector<std::string>& srtp_ciphers() const { return ciphers_; }
  const std::vector<std::string>& sent() const { return sent_; }
  int disconnects() const { return disconnects_; }

  // TransportChannel
  int SendPacket(const char* data,
                 size_t len,
                 const rtc::PacketOptions&,
                 int flags) override {
    // Recorded ahead of the drop check, so sent() also holds the packets that were lost.
    sent_.push_back(std::string(data, len));
    // A lost packet still reports its full length, so the sender cannot tell it from a delivered
    // one.
    if (drop_)
      return static_cast<int>(len);
    // Posts even without a destination; OnMessage decides then. The direct path passes a fresh
    // string rather than sent_.back(), because a receiver that answers at once can make this
    // channel send again, and growing sent_ would move the stored strings.
    if (async_)
      rtc::Thread::Current()->Post(
          this, 0, new rtc::TypedMessageData<std::string>(sent_.back()));
    else if (dest_)
      dest_->Deliver(std::string(data, len), flags);
    return static_cast<int>(len);
  }
  int SetOption(rtc::Socket::Option opt, int value) override {
    options_.push_back(std::make_pair(opt, value));
    return 0;
  }
  bool GetOption(rtc::Socket::Option opt, int* value) override {
    // Searched from the newest entry, since SetOption appends and never replaces: after setting an
    // option to 1 and then 2, options() holds both and this yields 2. An option never set leaves
    // the value untouched.
    for (auto it = options_.rbegin(); it != options_.rend(); ++it) {
      if (it->first == opt) {
        *value = it->second;
        return true;
      }
    }
    return false;
  }
  int GetError() override { return 0; }
  bool GetStats(ConnectionInfos* infos) override {
    infos->clear();
    return true;
  }
  bool IsDtlsActive() const override { return false; }
  bool GetSslRole(rtc::SSLRole*) const override { return false; }
  bool SetSrtpCiphers(const std::vector<std::string>& ciphers) override {
    // Replaces the whole list, so srtp_ciphers() shows the last call alone. GetSrtpCipher still
    // answers false afterwards: nothing is negotiated.
    ciphers_ = ciphers;
    return true;
  }
  bool GetSrtpCipher(std::string*) override { return false; }
  bool GetSslCipher(std::string*) override { return false; }
  bool GetLocalIdentity(rtc::SSLIdentity**) const override { return false; }
  bool GetRemoteCertificate(rtc::SSLCertificate**) const override {
    return false;
  }
  bool ExportKeyingMaterial(const std::string&,
                            const uint8_t*,
                            size_t,
                            bool,
                            uint8_t*,
                            size_t) override {
    return false;
  }

  // TransportChannelImpl
  Transport* GetTransport() override { return transport_; }
  IceRole GetIceRole() const override { return role_; }
  void SetIceRole(IceRole role) override { role_ = role; }
  void SetIceTiebreaker(uint64_t) override {}
  bool GetIceProtocolType(IceProtocolType* type) const override {
    *type = protocol_;
    // Succeeds even before SetIceProtocolType was called, and then yields ICEPROTO_HYBRID.
    return true;
  }
  void SetIceProtocolType(IceProtocolType type) override { protocol_ = type; }
  void SetIceCredentials(const std::string&, const std::string&) override {}
  void SetRemoteIceCredentials(const std::string&,
                               const std::string&) override {}
  void SetRemoteIceMode(IceMode) override {}
  void Connect() override {}
  // Only counted: flags, destination and queued packets stay as they were.
  void DisConnect() override { ++disconnects_; }
  void OnSignalingReady() override {}
  void OnCandidate(const Candidate&) override {}
  bool SetLocalIdentity(rtc::SSLIdentity*) override { return false; }
  bool SetRemoteFingerprint(const std::string&,
                            const uint8_t*,
                            size_t) override {
    return false;
  }
  bool SetSslRole(rtc::SSLRole) override { return false; }

 private:
  // Borrowed. FakeTransport passes itself here and destroys its channels in its own destructor, so
  // it outlives them.
  Transport* transport_;
  FakeTransportChannel* dest_ = nullptr;
  bool async_ = false;
  bool drop_ = false;
  IceRole role_ = ICE_ROLE_UNKNOWN;
  IceProtocolType protocol_ = ICEPROTO_HYBRID;
  std::vector<std::pair<rtc::Socket::Option, int>> options_;
  std::vector<std::string> ciphers_;
  std::vector<std::string> sent_;
  int disconnects_ = 0;
};

}  // namespace testing
}  // namespace cricket
