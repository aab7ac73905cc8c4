#pragma once

#include <stdint.h>

#include <atomic>
#include <string>

#include "webrtc/base/sigslot.h"
#include "src/nyxbase/signalchannal/signalchannellistenermanager.h"
#include "src/nyxbase/signalchannal/udpsignalchannel.h"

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
struct KcpControlBlock;

// The UDP channel: records become KCP messages on a connected datagram
// socket; a 10 ms timer on the owner thread drives KCP's clock; the
// messages KCP releases are cut back into records. It reports SS_CONNECTED
// once its socket is connected, and SS_DISCONNECTED after a 20 s connect
// time-out, a close of its socket, or when KCP finds the link dead. Each
// Connect after a DisConnect starts a fresh KCP conversation.
class UDPSignalChannelImp : public SignalChannelListenerManager,
                            public sigslot::has_slots<sigslot::single_threaded>,
                            public UDPSignalChannel {
 public:
  static constexpr int kBufferSize = 0x200000;
  static constexpr int kConnectTimeoutMs = 20000;
  static constexpr int kKcpIntervalMs = 10;
  static constexpr uint32_t kConversation = 0x123456;

  UDPSignalChannelImp(const std::string& id, bool autodetectProxy);
  ~UDPSignalChannelImp() override;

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

  // KCP's output: one datagram to the server.
  static int SendOut(const char* data, int len, KcpControlBlock* kcp,
                     void* user);

 protected:
  void NotifyStateChange();
  void SetState(int state) { state_.store(state); }
  rtc::AsyncInvoker* invoker() { return invoker_; }
  rtc::Thread* owner_thread() { return owner_thread_; }
  rtc::AsyncSocket* socket() { return socket_; }

  uint32_t connect_start_ms_;
  uint32_t resolved_ms_;
  uint32_t connected_ms_;
  uint32_t open_reply_ms_;

 private:
  int SendDatagram(const char* data, int len);
  void ConnectSocketSignals(rtc::AsyncSocket* socket);
  void DisconnectSocketSignals(rtc::AsyncSocket* socket);
  rtc::AsyncSocket* NewSocket(int family);
  void OnConnect(rtc::AsyncSocket* socket);
  void OnRead(rtc::AsyncSocket* socket);
  void OnClose(rtc::AsyncSocket* socket, int error);
  void OnResolveCandidateAddress(rtc::AsyncResolverInterface* resolver);
  void OnConnectTimeOut();
  void OnKcpTimer();
  void OnOwnerThreadDestroyed();
  void DestroyResolver();
  void PostTimeoutCheck(int delay_ms);
  void StartKcpTimer();
  // The datagram socket is connected at once: report it as the connect
  // event a stream socket would raise.
  void CheckConnected();

  const std::string id_;
  std::atomic<int> state_;
  rtc::SocketAddress* server_addr_;
  rtc::AsyncResolverInterface* resolver_;
  rtc::AsyncSocket* socket_;
  rtc::CriticalSection* lock_;
  // Socket events arrive with the socket server's lock held, and the
  // channel lock is held while sockets are made and deleted: the handlers
  // and the KCP clock therefore take only these two, in this order.
  rtc::CriticalSection* kcp_lock_;  // every call into the control block
  rtc::CriticalSection* io_lock_;   // the socket's own calls; a leaf
  rtc::AsyncInvoker* invoker_;
  rtc::Thread* owner_thread_;
  SignalRecordBuffer* buffer_;
  char* scratch_;
  const bool autodetect_proxy_;
  rtc::SslSocketFactory* factory_;
  KcpControlBlock* kcp_;
  // False once DisConnect dropped the timer; the next Connect starts a
  // fresh control block and the timer again.
  std::atomic<bool> kcp_timer_running_;
  std::atomic<uint32_t> generation_;
  std::atomic<uint32_t> connect_attempt_;
};

}  // namespace rtcbase
