/*
 * Moves messages between an observer and a provider, with a queue for each direction and one for
 * handshake messages. Configure checks the settings, picks the first handshake step and posts a
 * message if the provider is ready; HandleWritable then flushes the queues and calls
 * EvaluateState, which carries the channel from connecting to open and from closing to closed.
 * Blocked SCTP sends wait for the next HandleWritable(true). Received data waits until the channel
 * is open and has an observer, and its bytes count toward a total shared by the provider's
 * channels.
 */
#include "talk/app/webrtc/datachannel.h"

#include <utility>

#include "talk/app/webrtc/sctputils.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/messagequeue.h"
#include "webrtc/base/thread.h"

namespace webrtc {

namespace {

// Posted by Configure when the transport is already writable.
const uint32_t MSG_CHANNELREADY = 0;

}  // namespace

const uint64_t DataChannel::kMaxQueuedBytes;
const uint64_t DataChannel::kMaxQueuedReceivedBytesPerProvider;

void DataMessageQueue::Push(std::unique_ptr<DataMessage> message) {
  byte_count_ += message->size();
  messages_.push_back(std::move(message));
}

// The queue must not be empty: front() is read without a check.
std::unique_ptr<DataMessage> DataMessageQueue::Pop() {
  std::unique_ptr<DataMessage> message = std::move(messages_.front());
  messages_.pop_front();
  byte_count_ -= message->size();
  return message;
}

void DataMessageQueue::Clear() {
  messages_.clear();
  byte_count_ = 0;
}

void DataMessageQueue::Swap(DataMessageQueue* other) {
  messages_.swap(other->messages_);
  std::swap(byte_count_, other->byte_count_);
}

rtc::scoped_refptr<DataChannel> DataChannel::Create(
    DataChannelProviderInterface* provider,
    cricket::DataChannelType channel_type,
    const std::string& label,
    const DataChannelConfig& config) {
  rtc::scoped_refptr<DataChannel> channel(
      new rtc::RefCountedObject<DataChannel>(provider, channel_type, label));
  if (!channel->Configure(config))
    return nullptr;
  return channel;
}

const char* DataChannel::DataStateString(DataState state) {
  switch (state) {
    case kConnecting:
      return "connecting";
    case kOpen:
      return "open";
    case kClosing:
      return "closing";
    case kClosed:
      return "closed";
  }
  return nullptr;
}

DataChannel::DataChannel(DataChannelProviderInterface* provider,
                         cricket::DataChannelType channel_type,
                         const std::string& label)
    : label_(label),
      observer_(nullptr),
      state_(kConnecting),
      data_channel_type_(channel_type),
      provider_(provider),
      provider_received_total_(provider->queued_received_total()),
      handshake_state_(kHandshakeIdle),
      connected_to_provider_(false),
      send_ssrc_set_(false),
      receive_ssrc_set_(false),
      writable_(false),
      send_ssrc_(0),
      receive_ssrc_(0) {}

// Undelivered bytes must leave the shared total, or the provider's other channels would lose that
// room for good.
DataChannel::~DataChannel() {
  ClearReceivedQueue();
}

bool DataChannel::Configure(const DataChannelConfig& config) {
  if (data_channel_type_ == cricket::DCT_RTP) {
    if (config.reliable || config.id != -1 || config.maxRetransmits != -1 ||
        config.maxRetransmitTime != -1) {
      LOG(LS_ERROR) << "Failed to initialize the RTP data channel due to "
                    << "invalid DataChannelInit.";
      return false;
    }
    // RTP has no handshake, and config_ keeps its defaults, since the function returns before
    // copying config.
    handshake_state_ = kHandshakeDone;
    return true;
  }

  // -1 means not set in all three fields; a channel with id -1 waits for AssignSid.
  if (config.id < -1 || config.maxRetransmits < -1 ||
      config.maxRetransmitTime < -1) {
    LOG(LS_ERROR) << "Failed to initialize the SCTP data channel due to "
                  << "invalid DataChannelInit.";
    return false;
  }
  if (config.maxRetransmits != -1 && config.maxRetransmitTime != -1) {
    LOG(LS_ERROR)
        << "maxRetransmits and maxRetransmitTime should not be both set.";
    return false;
  }
  // The OPEN message gives label and protocol 16-bit lengths.
  if (label_.size() > kMaxOpenFieldLength ||
      config.protocol.size() > kMaxOpenFieldLength) {
    LOG(LS_ERROR) << "Failed to initialize the SCTP data channel due to "
                  << "a label or protocol longer than 65535 bytes.";
    return false;
  }
  config_ = config;
  switch (config_.openRole) {
    case DataChannelConfig::Opener:
      handshake_state_ = kHandshakeMustSendOpen;
      break;
    case DataChannelConfig::Acker:
      handshake_state_ = kHandshakeMustSendAck;
      break;
    case DataChannelConfig::NoHandshake:
      handshake_state_ = kHandshakeDone;
      break;
  }
  // Connects to the provider now, but opens the streams only if the settings already hold an id.
  HandleTransportCreated();
  // Writable only after the caller has wired the channel up.
  if (provider_->ReadyToSendData()) {
    rtc::Thread* current = rtc::Thread::Current();
    if (current)
      current->Post(this, MSG_CHANNELREADY);
    else
      LOG(LS_WARNING) << "No thread to tell the data channel it is writable; "
                      << "it waits for the provider's notice.";
  }
  return true;
}

bool DataChannel::reliable() const {
  if (data_channel_type_ == cricket::DCT_RTP)
    return false;
  return config_.maxRetransmits == -1 && config_.maxRetransmitTime == -1;
}

// Data held so far is delivered inside this call, whatever the channel's state; a null observer
// leaves it queued.
void DataChannel::SetObserver(ChannelEventObserver* observer) {
  observer_ = observer;
  DeliverQueuedReceivedData();
}

void DataChannel::HandleTransportCreated() {
  if (!connected_to_provider_)
    connected_to_provider_ = provider_->ConnectDataChannel(this);
  // The id may have been assigned after connecting.
  if (config_.id >= 0)
    provider_->AddDataChannelStreams(config_.id);
}

void DataChannel::AssignSid(int sid) {
  if (config_.id == sid)
    return;
  config_.id = sid;
  provider_->AddDataChannelStreams(sid);
}

void DataChannel::BindReceiveSsrc(uint32_t receive_ssrc) {
  if (receive_ssrc_set_)
    return;
  receive_ssrc_ = receive_ssrc;
  receive_ssrc_set_ = true;
  EvaluateState();
}

void DataChannel::BindSendSsrc(uint32_t send_ssrc) {
  if (send_ssrc_set_)
    return;
  send_ssrc_ = send_ssrc;
  send_ssrc_set_ = true;
  EvaluateState();
}

// An SCTP channel with empty queues reaches kClosed within this call. With data queued it stays in
// kClosing until HandleWritable drains it, and an RTP channel with a bound receive SSRC waits for
// HandleRemoteClose to clear it.
void DataChannel::Close() {
  if (state_ == kClosed)
    return;
  send_ssrc_ = 0;
  send_ssrc_set_ = false;
  SetState(kClosing);
  EvaluateState();
}

void DataChannel::HandleRemoteClose() {
  if (state_ == kClosed)
    return;
  send_ssrc_set_ = false;
  receive_ssrc_set_ = false;
  SetState(kClosing);
  EvaluateState();
}

void DataChannel::OnMessage(rtc::Message* msg) {
  if (msg->message_id == MSG_CHANNELREADY)
    HandleWritable(true);
}

void DataChannel::HandleWritable(bool writable) {
  writable_ = writable;
  if (!writable)
    return;
  // Control messages go first, so a queued OPEN leaves before data and the handshake state has
  // moved on when EvaluateState runs; otherwise that would encode a second OPEN.
  FlushControlQueue();
  FlushSendQueue();
  EvaluateState();
}

void DataChannel::EvaluateState() {
  switch (state_) {
    case kConnecting: {
      // An SCTP channel binds no SSRC, so both flags are false and it passes; an RTP channel with
      // only one side bound waits here.
      if (send_ssrc_set_ != receive_ssrc_set_)
        return;
      if (data_channel_type_ == cricket::DCT_RTP) {
        if (!connected_to_provider_)
          connected_to_provider_ = provider_->ConnectDataChannel(this);
        if (!connected_to_provider_)
          return;
      } else if (!connected_to_provider_) {
        return;
      }
      if (handshake_state_ == kHandshakeMustSendOpen) {
        rtc::Buffer payload;
        EncodeOpen(label_, config_, &payload);
        SendControl(payload);
      } else if (handshake_state_ == kHandshakeMustSendAck) {
        rtc::Buffer payload;
        EncodeOpenAck(&payload);
        SendControl(payload);
      }
      // SendControl has moved the handshake on only if the message went out. After a blocked or
      // failed send the must-send state remains, so the channel does not open here. An opener may
      // open before the OPEN_ACK arrives.
      if (writable_ && (handshake_state_ == kHandshakeDone ||
                        handshake_state_ == kHandshakeAwaitingAck)) {
        SetState(kOpen);
        DeliverQueuedReceivedData();
      }
      break;
    }
    case kOpen:
      break;
    case kClosing:
      // Queued messages are still sent while closing; each HandleWritable(true) flushes them and
      // comes back here.
      if (!queued_send_data_.Empty() || !queued_control_data_.Empty())
        return;
      if (connected_to_provider_)
        DisconnectFromProvider();
      // The SSRC flags matter for RTP, where both directions must be given up: Close clears the
      // sending one, HandleRemoteClose both.
      if (!connected_to_provider_ && !send_ssrc_set_ && !receive_ssrc_set_)
        SetState(kClosed);
      break;
    case kClosed:
      break;
  }
}

void DataChannel::SetState(DataState state) {
  if (state_ == state)
    return;
  // Set before the callback, so an observer that asks for state() sees the new value.
  state_ = state;
  if (observer_)
    observer_->OnStateChanged();
}

void DataChannel::DisconnectFromProvider() {
  if (!connected_to_provider_)
    return;
  provider_->DisconnectDataChannel(this);
  connected_to_provider_ = false;
  // Streams exist only for an assigned SCTP id, so there is nothing to remove otherwise.
  if (data_channel_type_ == cricket::DCT_SCTP && config_.id >= 0)
    provider_->RemoveDataChannelStreams(config_.id);
}

// Returns true only if the provider took the message. A blocked message is queued for
// FlushControlQueue; any other failure closes the channel.
bool DataChannel::SendControl(const rtc::Buffer& payload) {
  SendParams params;
  params.ssrc = static_cast<uint32_t>(config_.id);
  params.type = cricket::DMT_CONTROL;
  // An OPEN always travels ordered, so that no data can overtake it.
  params.ordered =
      config_.ordered || handshake_state_ == kHandshakeMustSendOpen;
  params.reliable = false;
  params.max_rtx_count = 0;
  params.max_rtx_ms = 0;
  SendOutcome outcome = cricket::SDR_SUCCESS;
  if (provider_->SendData(params, payload, &outcome)) {
    LOG(LS_INFO) << "Sent CONTROL message on channel " << config_.id;
    if (handshake_state_ == kHandshakeMustSendAck)
      handshake_state_ = kHandshakeDone;
    else if (handshake_state_ == kHandshakeMustSendOpen)
      handshake_state_ = kHandshakeAwaitingAck;
    return true;
  }
  if (outcome == cricket::SDR_BLOCK) {
    queued_control_data_.Push(
        std::unique_ptr<DataMessage>(new DataMessage(payload, true)));
    return false;
  }
  LOG(LS_ERROR) << "Closing the DataChannel due to a failure to send"
                << " the CONTROL message, send_result = " << outcome;
  Close();
  return false;
}

void DataChannel::FlushControlQueue() {
  DataMessageQueue pending;
  // SendControl pushes a message that is blocked again onto queued_control_data_. Draining a
  // swapped-out queue keeps that from looping forever.
  pending.Swap(&queued_control_data_);
  while (!pending.Empty()) {
    std::unique_ptr<DataMessage> message = pending.Pop();
    SendControl(message->data);
  }
}

// Returns true for a sent, a queued and an empty message; the empty one never reaches the
// provider.
bool DataChannel::Send(const DataMessage& message) {
  if (state_ != kOpen)
    return false;
  if (message.size() == 0)
    return true;
  // Behind queued data (only SCTP channels queue): no overtaking.
  if (!queued_send_data_.Empty()) {
    if (!EnqueueSend(message)) {
      Close();
      return false;
    }
    return true;
  }
  PayloadResult result = SendPayload(message, true);
  return result != kFailed;
}

// FlushSendQueue passes false for queue_if_blocked because its message is already at the head of
// the queue; queueing it again would duplicate it.
DataChannel::PayloadResult DataChannel::SendPayload(const DataMessage& message,
                                                    bool queue_if_blocked) {
  SendParams params;
  if (data_channel_type_ == cricket::DCT_SCTP) {
    params.ssrc = static_cast<uint32_t>(config_.id);
    params.ordered = config_.ordered;
    if (!params.ordered && handshake_state_ != kHandshakeDone) {
      // Until the peer has the OPEN, data may not overtake it.
      params.ordered = true;
      LOG(LS_VERBOSE) << "Sending data as ordered for unordered DataChannel "
                      << "because the OPEN_ACK message has not been received.";
    }
    params.max_rtx_count = config_.maxRetransmits;
    params.max_rtx_ms = config_.maxRetransmitTime;
  } else {
    params.ssrc = send_ssrc_;
  }
  params.type = message.binary ? cricket::DMT_BINARY : cricket::DMT_TEXT;

  SendOutcome outcome = cricket::SDR_SUCCESS;
  if (provider_->SendData(params, message.data, &outcome))
    return kSent;
  // RTP data may be lost: a failed send is reported, but neither queued nor a reason to close.
  if (data_channel_type_ == cricket::DCT_RTP)
    return kFailed;
  if (outcome == cricket::SDR_BLOCK) {
    if (!queue_if_blocked)
      return kFailed;  // stays with the flushing caller
    if (EnqueueSend(message))
      return kQueued;
  }
  LOG(LS_ERROR) << "Closing the DataChannel due to a failure to send data, "
                << "send_result = " << outcome;
  Close();
  return kFailed;
}

bool DataChannel::EnqueueSend(const DataMessage& message) {
  uint64_t before = queued_send_data_.byte_count();
  // The limit is tested against what is already queued, not the new message: with 16777216 bytes
  // waiting the next is refused, with one byte fewer it is taken whole.
  if (before >= kMaxQueuedBytes) {
    LOG(LS_ERROR) << "Can't buffer any more data for the data channel.";
    return false;
  }
  queued_send_data_.Push(std::unique_ptr<DataMessage>(new DataMessage(message)));
  if (observer_ && queued_send_data_.byte_count() > before)
    observer_->OnBufferedAmountChanged(before);
  return true;
}

void DataChannel::FlushSendQueue() {
  if (queued_send_data_.Empty())
    return;
  uint64_t before = queued_send_data_.byte_count();
  while (!queued_send_data_.Empty()) {
    // Peek keeps the message in the queue until it is sent, so a block leaves it at the head and
    // the order holds.
    if (SendPayload(queued_send_data_.Peek(), false) != kSent)
      break;
    queued_send_data_.Pop();
  }
  // One callback covers the whole drain and carries the old amount: 3 and 4 bytes leaving together
  // report 7.
  if (observer_ && queued_send_data_.byte_count() < before)
    observer_->OnBufferedAmountChanged(before);
}

void DataChannel::HandleIncomingMessage(cricket::DataChannel*,
                                        const ReceiveParams& params,
                                        const rtc::Buffer& payload) {
  uint32_t expected = data_channel_type_ == cricket::DCT_RTP
                          ? receive_ssrc_
                          : static_cast<uint32_t>(config_.id);
  // The ssrc field holds the stream id for SCTP. An unassigned id of -1 is compared as 4294967295.
  if (params.ssrc != expected)
    return;

  if (params.type == cricket::DMT_CONTROL) {
    // Only an opener passes through this state, so control messages to other channels are dropped.
    if (handshake_state_ != kHandshakeAwaitingAck) {
      LOG(LS_WARNING) << "DataChannel received unexpected CONTROL message, "
                      << "sid = " << params.ssrc;
      return;
    }
    if (DecodeOpenAck(payload)) {
      handshake_state_ = kHandshakeDone;
      LOG(LS_INFO) << "DataChannel received OPEN_ACK message, sid = "
                   << params.ssrc;
    } else {
      LOG(LS_WARNING) << "DataChannel failed to parse OPEN_ACK message, sid = "
                      << params.ssrc;
    }
    return;
  }

  LOG(LS_VERBOSE) << "DataChannel received DATA message, sid = "
                  << params.ssrc;
  // Data proves that the peer has the OPEN.
  if (handshake_state_ == kHandshakeAwaitingAck)
    handshake_state_ = kHandshakeDone;

  std::unique_ptr<DataMessage> message(
      new DataMessage(payload, params.type == cricket::DMT_BINARY));
  if (state_ == kOpen && observer_) {
    observer_->OnDataMessage(*message);
    return;
  }
  // Held for later, within this channel's limit and the provider's.
  uint64_t& total = *provider_received_total_;
  // Exactly 16 MiB still fits, since the comparison is strict. With four channels holding 15 MiB
  // each the total is 60 MiB, and a fifth such message makes 75, past 64, though its own queue is
  // empty.
  if (queued_received_data_.byte_count() + payload.size() > kMaxQueuedBytes ||
      total + payload.size() > kMaxQueuedReceivedBytesPerProvider) {
    LOG(LS_ERROR) << "Queued received data exceeds the max buffer size.";
    // Drops everything held, not only the new message, and gives the bytes back. An SCTP channel
    // then closes, while an RTP channel goes on receiving.
    ClearReceivedQueue();
    if (data_channel_type_ == cricket::DCT_SCTP)
      Close();
    return;
  }
  total += payload.size();
  queued_received_data_.Push(std::move(message));
}

void DataChannel::DeliverQueuedReceivedData() {
  if (!observer_)
    return;
  while (!queued_received_data_.Empty()) {
    // Popped and subtracted before the callback, so the queue and the shared total already agree
    // if the observer calls back into the channel.
    std::unique_ptr<DataMessage> message = queued_received_data_.Pop();
    *provider_received_total_ -= message->size();
    observer_->OnDataMessage(*message);
    // The observer may have cleared itself meanwhile.
    if (!observer_)
      return;
  }
}

// Must subtract before Clear, which resets byte_count() to 0.
void DataChannel::ClearReceivedQueue() {
  *provider_received_total_ -= queued_received_data_.byte_count();
  queued_received_data_.Clear();
}

}  // namespace webrtc
