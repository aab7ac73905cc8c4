#pragma once

#include <stdint.h>

#include <atomic>
#include <string>

#include "webrtc/base/sigslot.h"
#include "src/nyxbase/signalchannal/signalchannel.h"
#include "src/nyxbase/signalchannal/signalchannellistenermanager.h"

namespace rtc {
class AsyncInvoker;
class AsyncResolverInterface;
class AsyncSocket;
class CriticalSection;
class SocketAddress;
class SslSocketFactory;
class Thread;
}  // namespace rtc

namespace rtcbase {

class SignalRecordBuffer;

// What the TCP and the UDP channel share: the server address and its
// resolver, one socket made through the proxy-aware factory, the record
// buffer, the owner thread on which socket events, deliveries and state
// reports run, and the two locks. The channel lock serialises Connect,
// DisConnect, Send and the time-out check; the socket lock guards the
// socket's own calls and is a leaf (socket events arrive with the socket
// server's lock held, so their handlers never take the channel lock).
class SignalChannelImpBase
    : public SignalChannelListenerManager,
      public sigslot::has_slots<sigslot::single_threaded>,
      public virtual SignalChannel {
 public:
  std::string GetId() override;
  int GetState() override;
  int ReConnect() override;
  int AddListener(SignalChannel::Listener* listener) override;
  int RemoveListener(SignalChannel::Listener* listener) override;
  std::string GetServerIp() override;
  bool IsHttpsProxy() override;

 protected:
  SignalChannelImpBase(const std::string& id, bool autodetectProxy);
  ~SignalChannelImpBase() override;

  // Socket events, on the owner thread.
  virtual void OnConnect(rtc::AsyncSocket* socket) = 0;
  virtual void OnRead(rtc::AsyncSocket* socket) = 0;
  virtual void OnClose(rtc::AsyncSocket* socket, int error) = 0;
  // A new socket of |family| with its events connected, or null.
  virtual rtc::AsyncSocket* NewSocket(int family) = 0;
  // The posted connect time-out check of this kind of channel.
  virtual void RunTimeoutCheck() = 0;

  // Records the server (when given), makes the factory, the socket and a
  // buffer of |buffer_size| bytes as far as they are missing. 0, or 1016
  // when no socket could be made.
  int InitChannel(const std::string& addr, int port, int buffer_size);
  void ConnectSocketSignals(rtc::AsyncSocket* socket);
  void DisconnectSocketSignals(rtc::AsyncSocket* socket);
  // Replaces the resolver by a new one started on the server address, under
  // the channel lock. Its answer reaches OnResolveCandidateAddress on the
  // owner thread, under the channel lock, unless the resolver was replaced
  // or destroyed in the meantime.
  void StartResolver();
  virtual void OnResolveCandidateAddress(
      rtc::AsyncResolverInterface* resolver) = 0;
  void DestroyResolver();
  // Posts RunTimeoutCheck after |delay_ms|; a check posted for an earlier
  // connect attempt does nothing once a later attempt connected.
  void PostTimeoutCheck(int delay_ms);
  // The time-out check itself, under the channel lock: anything but
  // connected becomes disconnected, and is reported.
  void DisconnectUnlessConnected();
  // Posts a report of the current state to the owner thread, where it
  // reaches this object's own (virtual) OnStateChange.
  void NotifyStateChange();
  // The common part of DisConnect, under the channel lock: stops a running
  // resolution, closes and deletes the socket, empties the buffer and drops
  // posted work. The socket's Close result.
  int DisConnectSocket();
  // Cuts the buffer into records and hands them to the listeners, without
  // the channel lock. A listener may disconnect (which empties the buffer)
  // or drop its reference: the generation tells the loop to stop touching
  // the buffer. True when a part record is left waiting for more bytes.
  bool DeliverRecords();
  // Closing removes the socket from its server, whose lock is held while a
  // close event is raised: close from the loop instead, then report the
  // disconnect (once).
  void CloseLaterAndReport();
  // Closes the socket (kept for a later Connect), under the channel lock.
  void CloseSocket();

  void SetState(int state) { state_.store(state); }
  rtc::CriticalSection* channel_lock() { return lock_; }
  rtc::AsyncInvoker* invoker() { return invoker_; }
  rtc::Thread* owner_thread() { return owner_thread_; }
  rtc::AsyncSocket* socket() { return socket_; }

  // Connection timestamps, ms of CRtTimeValue::Time; 0 = not taken.
  uint32_t connect_start_ms_;
  uint32_t resolved_ms_;
  uint32_t connected_ms_;
  uint32_t open_reply_ms_;

  const std::string id_;
  std::atomic<int> state_;
  rtc::SocketAddress* server_addr_;
  rtc::AsyncResolverInterface* resolver_;
  rtc::AsyncSocket* socket_;
  rtc::CriticalSection* lock_;
  rtc::CriticalSection* io_lock_;
  rtc::AsyncInvoker* invoker_;
  rtc::Thread* owner_thread_;
  SignalRecordBuffer* buffer_;
  const bool autodetect_proxy_;
  rtc::SslSocketFactory* factory_;
  // Moves on at every DisConnect, so that a delivery loop notices a
  // disconnect made by a listener and stops touching the buffer.
  std::atomic<uint32_t> generation_;
  // Moves on when the socket connects: a time-out check posted for an
  // earlier attempt then does nothing, so a close soon after connecting is
  // not reported twice.
  std::atomic<uint32_t> connect_attempt_;

  // Moves on with every resolver started: an answer handed on for an
  // earlier one is dropped.
  std::atomic<uint32_t> resolution_;

 private:
  void OnOwnerThreadDestroyed();
  void OnResolverDone(rtc::AsyncResolverInterface* resolver);
};

}  // namespace rtcbase
