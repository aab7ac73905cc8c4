#pragma once

// Data channels over SCTP: the userland SCTP stack runs the association
// and hands its packets to the channel, which sends them over the data
// content's DTLS transport. What a library callback brings waits in the
// channel's queue for the channel's own thread: it is handled as soon as
// the channel's call into the stack that caused it returns, or, for a
// callback from elsewhere (the stack's timers), by a posted message.

#include <stdint.h>

#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "talk/media/base/dataengineinterface.h"
#include "talk/media/base/mediachannel.h"
#include "webrtc/base/buffer.h"
#include "webrtc/base/messagehandler.h"

struct socket;

namespace rtc {
class Thread;
}  // namespace rtc

namespace cricket {

// Payload protocol identifiers of data channel messages.
enum PayloadProtocolIdentifier : uint32_t {
  PPID_NONE = 0,
  PPID_CONTROL = 50,
  PPID_TEXT_LAST = 51,
  PPID_BINARY_PARTIAL = 52,
  PPID_BINARY_LAST = 53,
  PPID_TEXT_PARTIAL = 54,
};

const int kGoogleSctpDataCodecId = 108;
const int kSctpDefaultPort = 5000;
// The path MTU the association is told, and the size above which an
// outgoing SCTP packet is reported.
const size_t kSctpMtu = 1200;
const int kMaxSctpStreams = 1023;

class SctpDataEngine : public DataEngineInterface {
 public:
  // The first engine of the process starts the SCTP stack.
  SctpDataEngine();
  // The last one stops it, waiting at most 300 x 10 ms for it to finish.
  ~SctpDataEngine() override;

  DataMediaChannel* CreateChannel(DataChannelType data_channel_type) override;
  const std::vector<DataCodec>& data_codecs() override { return codecs_; }

  // Tests: when set before the first engine, the stack runs no thread of
  // its own and its timers move only by AdvanceTimers.
  static void SetManualTimersForTesting(bool manual);
  static void AdvanceTimersForTesting(uint32_t elapsed_ms);
  // Benchmarks: packets the stack sends for a connection address that no
  // channel holds (a bare socket of the caller's own) go to |output|.
  using ForeignOutput = int (*)(void* addr, void* data, size_t length);
  static void SetForeignOutputForTesting(ForeignOutput output);

 private:
  std::vector<DataCodec> codecs_;
};

// The known payload protocol identifiers and the message type each is
// delivered as.
bool GetDataMediaType(uint32_t ppid, DataMessageType* type);

// One received message or notification on its way from the stack's thread
// to the channel's.
struct SctpInboundPacket {
  rtc::Buffer buffer;
  ReceiveDataParams params;  // ssrc: stream id; timestamp: TSN
  int flags = 0;             // 0x2000 marks a notification
};

class SctpDataMediaChannel : public DataMediaChannel,
                             public rtc::MessageHandler {
 public:
  enum {
    MSG_SCTPSTACKEVENTS = 1,  // the queue holds what a callback brought
  };

  // Library callbacks are handled on |thread|.
  explicit SctpDataMediaChannel(rtc::Thread* thread);
  ~SctpDataMediaChannel() override;

  // Creates, configures, binds and connects the socket; true when the
  // association is being set up or a socket already exists.
  bool Connect();
  void CloseSctpSocket();

  void OnPacketReceived(rtc::Buffer* packet,
                        const rtc::PacketTime& packet_time) override;
  void OnRtcpReceived(rtc::Buffer*, const rtc::PacketTime&) override {}
  void OnReadyToSend(bool) override {}
  bool AddSendStream(const StreamParams& sp) override;
  bool RemoveSendStream(uint32_t ssrc) override;
  // One SCTP stream serves both directions.
  bool AddRecvStream(const StreamParams&) override { return true; }
  bool RemoveRecvStream(uint32_t) override { return true; }
  bool SetRecvRtpHeaderExtensions(
      const std::vector<RtpHeaderExtension>&) override {
    return true;
  }
  bool SetSendRtpHeaderExtensions(
      const std::vector<RtpHeaderExtension>&) override {
    return true;
  }
  bool SetMaxSendBandwidth(int) override { return true; }
  bool SetSendCodecs(const std::vector<DataCodec>& codecs) override;
  bool SetRecvCodecs(const std::vector<DataCodec>& codecs) override;
  bool GetStats(DataMediaInfo*) override { return true; }
  bool SetSend(bool send) override;
  bool SetReceive(bool receive) override {
    receiving_ = receive;
    return true;
  }
  bool SendData(const SendDataParams& params,
                const rtc::Buffer& payload,
                SendDataResult* result = nullptr) override;

  void OnMessage(rtc::Message* msg) override;

  // Closes the stream by an outgoing reset once the stack is free to send
  // one; false when the stream is not open.
  bool ResetStream(uint32_t ssrc);

  // What the stack delivered, on the channel's thread (the callback posts
  // it here; tests hand notifications in directly).
  void OnInboundPacketFromSctpToChannel(SctpInboundPacket* packet);

  int local_port() const { return local_port_; }
  int remote_port() const { return remote_port_; }
  bool sending() const { return sending_; }
  // The registry id that names this channel to the stack's callbacks.
  uint32_t registry_id() const { return registry_id_; }

 private:
  friend class SctpCallbacks;
  class StackCall;

  // A callback's packet for the network, or its message or notification
  // (whose bytes, from the stack's allocator, the event owns).
  struct StackEvent {
    StackEvent() = default;
    StackEvent(StackEvent&& other) noexcept;
    StackEvent& operator=(StackEvent&& other) noexcept;
    ~StackEvent();
    bool outbound = false;
    rtc::Buffer packet;
    void* data = nullptr;
    size_t length = 0;
    ReceiveDataParams params;
    int flags = 0;
  };
  // From any thread, under the registry's lock.
  void QueueStackEvent(StackEvent&& event);
  // On the channel's thread: handles the queue in order; a handler that
  // calls back into the channel leaves what follows to this same loop.
  void HandleStackEvents();
  void HandleInbound(const ReceiveDataParams& params,
                     int flags,
                     const uint8_t* data,
                     size_t size);

  bool OpenSctpSocket();
  bool SendQueuedStreamResets();
  bool HasUnacknowledgedData() const;
  void OnPacketFromSctpToNetwork(rtc::Buffer* buffer);
  void OnDataFromSctpToChannel(const ReceiveDataParams& params,
                               const uint8_t* data,
                               size_t size);
  void OnNotificationFromSctp(const uint8_t* data, size_t size);
  void OnNotificationAssocChange(const uint8_t* data, size_t size);
  void OnStreamResetEvent(const uint8_t* data, size_t size);
  // The connection address the stack knows this channel by.
  void* ConnAddress() const;

  rtc::Thread* const worker_thread_;
  const uint32_t registry_id_;
  int local_port_;
  int remote_port_;
  struct socket* sock_;
  bool sending_;
  bool receiving_;
  // Outgoing streams of the association; 0 until it is up.
  int outbound_streams_;
  std::set<uint32_t> open_streams_;
  std::set<uint32_t> queued_reset_streams_;
  std::set<uint32_t> sent_reset_streams_;
  const char* debug_name_;

  std::mutex queue_mutex_;
  std::deque<StackEvent> queue_;  // guarded by queue_mutex_
  bool wake_posted_ = false;      // guarded by queue_mutex_
  bool handling_ = false;         // the channel's thread only
};

}  // namespace cricket
