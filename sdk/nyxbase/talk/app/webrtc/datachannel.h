#pragma once

// One bidirectional message channel of a peer connection, carried by RTP
// data (one SSRC each way) or by an SCTP stream with the in-band open
// handshake. It queues what it cannot send yet and what it cannot deliver
// yet, 16 MiB each way. Used on the signalling thread only.

#include <stdint.h>

#include <deque>
#include <memory>
#include <string>

#include "talk/app/webrtc/datachannelinterface.h"
#include "talk/media/base/mediachannel.h"
#include "webrtc/base/buffer.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/sigslot.h"

namespace cricket {
class DataChannel;
}  // namespace cricket

namespace webrtc {

class DataChannel;

// The data engine's vocabulary as the channel uses it.
using DataMessageKind = cricket::DataMessageType;
using SendParams = cricket::SendDataParams;
using ReceiveParams = cricket::ReceiveDataParams;
using SendOutcome = cricket::SendDataResult;

// What a channel sends through; the session implements it.
class DataChannelProviderInterface {
 public:
  virtual bool SendData(const SendParams& params,
                        const rtc::Buffer& payload,
                        SendOutcome* outcome) = 0;
  // Hooks the channel's slots to the data engine.
  virtual bool ConnectDataChannel(DataChannel* data_channel) = 0;
  virtual void DisconnectDataChannel(DataChannel* data_channel) = 0;
  // Opens the SCTP stream in both directions.
  virtual void AddDataChannelStreams(int sid) = 0;
  virtual void RemoveDataChannelStreams(int sid) = 0;
  virtual bool ReadyToSendData() const = 0;

  // Bytes of received data that all channels of this provider hold for
  // delivery. Shared, so that a channel may outlive its provider.
  const std::shared_ptr<uint64_t>& queued_received_total() const {
    return queued_received_total_;
  }

 protected:
  virtual ~DataChannelProviderInterface() {}

 private:
  std::shared_ptr<uint64_t> queued_received_total_ =
      std::make_shared<uint64_t>(0);
};

// A FIFO of messages with the sum of their sizes.
class DataMessageQueue {
 public:
  bool Empty() const { return messages_.empty(); }
  uint64_t byte_count() const { return byte_count_; }
  void Push(std::unique_ptr<DataMessage> message);
  std::unique_ptr<DataMessage> Pop();
  const DataMessage& Peek() const { return *messages_.front(); }
  void Clear();
  void Swap(DataMessageQueue* other);

 private:
  std::deque<std::unique_ptr<DataMessage>> messages_;
  uint64_t byte_count_ = 0;
};

class DataChannel : public DataChannelInterface,
                    public sigslot::has_slots<>,
                    public rtc::MessageHandler {
 public:
  enum HandshakeState {
    kHandshakeIdle = 0,
    kHandshakeMustSendOpen = 1,
    kHandshakeMustSendAck = 2,
    kHandshakeAwaitingAck = 3,
    kHandshakeDone = 4,
  };
  // Both queues hold at most this much.
  static const uint64_t kMaxQueuedBytes = 16 * 1024 * 1024;
  // Received data held by all channels of one provider.
  static const uint64_t kMaxQueuedReceivedBytesPerProvider =
      64 * 1024 * 1024;

  // Null when the configuration is not valid for the channel type.
  static rtc::scoped_refptr<DataChannel> Create(
      DataChannelProviderInterface* provider,
      cricket::DataChannelType channel_type,
      const std::string& label,
      const DataChannelConfig& config);

  static const char* DataStateString(DataState state);

  void SetObserver(ChannelEventObserver* observer) override;
  void ClearObserver() override { observer_ = nullptr; }
  std::string label() const override { return label_; }
  bool reliable() const override;
  bool ordered() const override { return config_.ordered; }
  uint16_t maxRetransmitTime() const override {
    return static_cast<uint16_t>(config_.maxRetransmitTime);
  }
  uint16_t maxRetransmits() const override {
    return static_cast<uint16_t>(config_.maxRetransmits);
  }
  std::string protocol() const override { return config_.protocol; }
  bool negotiated() const override { return config_.negotiated; }
  int id() const override { return config_.id; }
  DataState state() const override { return state_; }
  uint64_t bufferedAmount() const override { return queued_send_data_.byte_count(); }
  void Close() override;
  // False when the message was neither sent nor queued.
  bool Send(const DataMessage& message) override;

  // Called by the session and the stream signalling.
  void BindReceiveSsrc(uint32_t receive_ssrc);
  void BindSendSsrc(uint32_t send_ssrc);
  void AssignSid(int sid);
  void HandleTransportCreated();
  void HandleRemoteClose();

  // Slots the session connects to the data engine.
  void HandleWritable(bool writable);
  void HandleIncomingMessage(cricket::DataChannel* channel,
                             const ReceiveParams& params,
                             const rtc::Buffer& payload);

  void OnMessage(rtc::Message* msg) override;

  cricket::DataChannelType data_channel_type() const { return data_channel_type_; }
  const DataChannelConfig& config() const { return config_; }
  uint32_t send_ssrc() const { return send_ssrc_; }
  uint32_t receive_ssrc() const { return receive_ssrc_; }
  HandshakeState handshake_state() const { return handshake_state_; }

 protected:
  DataChannel(DataChannelProviderInterface* provider,
              cricket::DataChannelType channel_type,
              const std::string& label);
  ~DataChannel() override;

 private:
  // What a payload send came to.
  enum PayloadResult { kSent, kQueued, kFailed };

  bool Configure(const DataChannelConfig& config);
  void EvaluateState();
  void SetState(DataState state);
  void DisconnectFromProvider();
  bool SendControl(const rtc::Buffer& payload);
  void FlushControlQueue();
  void FlushSendQueue();
  PayloadResult SendPayload(const DataMessage& message, bool queue_if_blocked);
  bool EnqueueSend(const DataMessage& message);
  void DeliverQueuedReceivedData();
  void ClearReceivedQueue();

  std::string label_;
  DataChannelConfig config_;
  ChannelEventObserver* observer_;
  DataState state_;
  cricket::DataChannelType data_channel_type_;
  DataChannelProviderInterface* provider_;
  std::shared_ptr<uint64_t> provider_received_total_;
  HandshakeState handshake_state_;
  bool connected_to_provider_;
  bool send_ssrc_set_;
  bool receive_ssrc_set_;
  bool writable_;
  uint32_t send_ssrc_;
  uint32_t receive_ssrc_;
  DataMessageQueue queued_control_data_;
  DataMessageQueue queued_received_data_;
  DataMessageQueue queued_send_data_;
};

}  // namespace webrtc
