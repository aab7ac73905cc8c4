#pragma once

#include <stdint.h>

#include <atomic>
#include <string>

#include "webrtc/base/sigslot.h"
#include "src/nyxbase/signalchannal/signalchannellistenermanager.h"
#include "src/nyxbase/signalchannal/tcpsignalchannel.h"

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

// The TCP channel: resolves the server's name, connects with a 5 s
// time-out, writes one record per Send and cuts the incoming stream into
// records. It works on its owner thread (the creating thread): socket
// events, record delivery and state reports run there. Send may be called
// from any thread. It never reconnects by itself; a session above it does.
class TCPSignalChannelImp : public SignalChannelListenerManager,
                            public sigslot::has_slots<sigslot::single_threaded>,
                            public TCPSignalChannel {
 public:
  static constexpr int kReadBufferSize = 1048576;
  static constexpr int kConnectTimeoutMs = 5000;

  TCPSignalChannelImp(const std::string& id, bool autodetectProxy);
  ~TCPSignalChannelImp() override;

  // 0, or 1016 when no socket could be made.
  int init(const std::string& addr, int port);

  std::string GetId() override;
  int GetState() override;
  int Connect(const std::string& addr, int port) override;
  int DisConnect() override;
  int ReConnect() override;
  int Send(const std::string& record) override;
  int Send(const char* data, int len) override;
  int AddListener(SignalChannel::Listener* listener) override;
  int RemoveListener(SignalChannel::Listener* listener) override;
  std::string GetServerIp() override;
  bool IsHttpsProxy() override;

  // The local endpoint recorded at connect and close: |ip| only when one
  // was recorded, |port| always.
  void GetLocalEndpoint(std::string& ip, int& port);

 protected:
  // Posts a report of the current state to the owner thread, where it
  // reaches this object's own (virtual) OnStateChange.
  void NotifyStateChange();
  void SetState(int state) { state_.store(state); }
  rtc::CriticalSection* channel_lock() { return lock_; }
  rtc::AsyncInvoker* invoker() { return invoker_; }
  rtc::Thread* owner_thread() { return owner_thread_; }
  rtc::AsyncSocket* socket() { return socket_; }
  // Closes the socket (kept for a later Connect), under the channel lock.
  void CloseSocket();

  // Connection timestamps, ms of CRtTimeValue::Time; 0 = not taken.
  uint32_t connect_start_ms_;
  uint32_t resolved_ms_;
  uint32_t connected_ms_;
  uint32_t open_reply_ms_;

 private:
  void ConnectSocketSignals(rtc::AsyncSocket* socket);
  void DisconnectSocketSignals(rtc::AsyncSocket* socket);
  void OnConnect(rtc::AsyncSocket* socket);
  void OnRead(rtc::AsyncSocket* socket);
  void OnClose(rtc::AsyncSocket* socket, int error);
  void OnResolveCandidateAddress(rtc::AsyncResolverInterface* resolver);
  void ConnectTimeOutChecking();
  void OnOwnerThreadDestroyed();
  void DestroyResolver();
  void RecordLocalAddress();
  void PostTimeoutCheck(int delay_ms);

  const std::string id_;
  std::atomic<int> state_;
  rtc::SocketAddress* server_addr_;
  rtc::AsyncResolverInterface* resolver_;
  rtc::AsyncSocket* socket_;
  rtc::CriticalSection* lock_;
  // Guards the socket's own calls (send, receive, close) and the local
  // endpoint. A leaf: socket events arrive with the socket server's lock
  // held, so their handlers take only this one, never the channel lock,
  // which is held while sockets are made and deleted.
  rtc::CriticalSection* io_lock_;
  rtc::AsyncInvoker* invoker_;
  rtc::Thread* owner_thread_;
  SignalRecordBuffer* buffer_;
  const bool autodetect_proxy_;
  rtc::SslSocketFactory* factory_;
  std::string local_ip_;
  int local_port_;
  // Moves on at every DisConnect, so that a delivery loop notices a
  // disconnect made by a listener and stops touching the buffer.
  std::atomic<uint32_t> generation_;
  // Moves on when the socket connects: a time-out check posted for an
  // earlier attempt then does nothing, so a close soon after connecting is
  // not reported twice.
  std::atomic<uint32_t> connect_attempt_;
};

}  // namespace rtcbase
