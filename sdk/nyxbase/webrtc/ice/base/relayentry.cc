#include "webrtc/ice/base/relayentry.h"

#include <string.h>

#include <algorithm>

#include "webrtc/base/bytebuffer.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/ice/base/packetsocketfactory.h"
#include "webrtc/ice/base/relayport.h"

namespace cricket {

namespace {

// A TCP server that has not allocated after this long is given up on.
const int kSoftConnectTimeoutMs = 3 * 1000;
const int kKeepAliveDelayMs = 10 * 60 * 1000;
// Error answers are followed by keep-alives only this long.
const int kRetryTimeoutMs = 50 * 1000;
const int kAllocateMaxSends = 5;

}  // namespace

class RelayAllocateRequest : public StunRequest {
 public:
  RelayAllocateRequest(RelayEntry* entry, RelayConnection* connection)
      : StunRequest(new RelayMessage()),
        entry_(entry),
        connection_(connection),
        start_time_(rtc::Time()) {}

  void Prepare(StunMessage* request) override {
    request->SetType(STUN_ALLOCATE_REQUEST);
    request->AddAttribute(new StunByteStringAttribute(
        STUN_ATTR_USERNAME, entry_->port()->username_fragment()));
  }

  void OnSent() override {
    count_ += 1;
    if (count_ == kAllocateMaxSends)
      timeout_ = true;
  }

  int GetNextDelay() override {
    if (count_ == 0)
      return 0;
    int factor = 1 << std::min(count_ - 1, 30);
    return 100 * std::max(factor, 2);
  }

  void OnResponse(StunMessage* response) override {
    const StunAddressAttribute* addr_attr =
        response->GetAddress(STUN_ATTR_MAPPED_ADDRESS);
    if (!addr_attr) {
      LOG(LS_INFO) << "Allocate response missing mapped address.";
    } else if (addr_attr->family() != STUN_ADDRESS_IPV4) {
      LOG(LS_INFO) << "Mapped address has bad family";
    } else {
      rtc::SocketAddress addr(addr_attr->ipaddr(), addr_attr->port());
      entry_->OnConnect(addr, connection_);
    }
    KeepAlive();
  }

  void OnErrorResponse(StunMessage* response) override {
    const StunErrorCodeAttribute* attr = response->GetErrorCode();
    if (!attr) {
      LOG(LS_INFO) << "Bad allocate response error code";
    } else {
      LOG(LS_INFO) << "Allocate error response:"
                   << " code=" << attr->code() << " reason='"
                   << attr->reason() << "'";
    }
    if (rtc::TimeSince(start_time_) <= kRetryTimeoutMs)
      KeepAlive();
  }

  void OnTimeout() override {
    LOG(LS_INFO) << "Allocate request timed out";
    entry_->HandleConnectFailure(connection_->socket());
  }

 private:
  void KeepAlive() {
    if (entry_->current_connection())
      entry_->current_connection()->SendAllocateRequest(entry_,
                                                        kKeepAliveDelayMs);
  }

  RelayEntry* entry_;
  RelayConnection* connection_;
  uint32_t start_time_;
};

RelayConnection::RelayConnection(const ProtocolAddress* protocol_address,
                                 rtc::AsyncPacketSocket* socket,
                                 rtc::Thread* thread)
    : socket_(socket),
      protocol_address_(protocol_address),
      request_manager_(new StunRequestManager(thread)) {
  request_manager_->SignalSendPacket.connect(this,
                                             &RelayConnection::OnSendPacket);
}

RelayConnection::~RelayConnection() {
  request_manager_.reset();
  delete socket_;
}

int RelayConnection::SetSocketOption(rtc::Socket::Option opt, int value) {
  return socket_ ? socket_->SetOption(opt, value) : 0;
}

bool RelayConnection::CheckResponse(StunMessage* msg) {
  return request_manager_->MatchResponse(msg);
}

void RelayConnection::SendAllocateRequest(RelayEntry* entry, int delay) {
  request_manager_->SendDelayed(new RelayAllocateRequest(entry, this), delay);
}

int RelayConnection::Send(const void* data,
                          size_t size,
                          const rtc::PacketOptions& options) {
  return socket_->SendTo(data, size, GetAddress(), options);
}

void RelayConnection::OnSendPacket(const void* data,
                                   size_t size,
                                   StunRequest* /*req*/) {
  int sent = socket_->SendTo(data, size, GetAddress(), rtc::PacketOptions(-1));
  if (sent <= 0) {
    LOG(LS_VERBOSE) << "OnSendPacket: failed sending to "
                    << GetAddress().ToString() << " "
                    << strerror(socket_->GetError());
  }
}

RelayEntry::RelayEntry(RelayPort* port, const rtc::SocketAddress& ext_addr)
    : port_(port),
      ext_addr_(ext_addr),
      server_index_(0),
      connected_(false),
      locked_(false),
      current_connection_(nullptr) {}

RelayEntry::~RelayEntry() {
  delete current_connection_;
}

int RelayEntry::GetError() {
  if (current_connection_ && current_connection_->socket())
    return current_connection_->socket()->GetError();
  return 0;
}

void RelayEntry::Connect() {
  if (connected_)
    return;
  const ProtocolAddress* ra = port_->ServerAddress(server_index_);
  if (!ra) {
    LOG(LS_WARNING) << "No more relay addresses left to try";
    return;
  }
  if (current_connection_) {
    port_->thread()->Dispose(current_connection_);
    current_connection_ = nullptr;
  }
  LOG(LS_INFO) << "Connecting to relay via " << ProtoToString(ra->proto)
               << " @ " << ra->address.ToString();
  rtc::AsyncPacketSocket* socket = nullptr;
  if (ra->proto == PROTO_UDP) {
    socket = port_->socket_factory()->CreateUdpSocket(
        rtc::SocketAddress(port_->ip(), 0), port_->min_port(),
        port_->max_port());
  } else if (ra->proto == PROTO_TCP || ra->proto == PROTO_SSLTCP) {
    int opts = ra->proto == PROTO_SSLTCP
                   ? rtc::PacketSocketFactory::OPT_SSLTCP
                   : 0;
    socket = port_->socket_factory()->CreateClientTcpSocket(
        rtc::SocketAddress(port_->ip(), 0), ra->address, port_->proxy(),
        port_->user_agent(), opts);
  } else {
    LOG(LS_WARNING) << "Unknown protocol (" << ra->proto << ")";
  }
  if (!socket) {
    LOG(LS_WARNING) << "Socket creation failed";
    port_->thread()->Post(this, kMessageConnectTimeout);
    return;
  }
  socket->SignalReadPacket.connect(this, &RelayEntry::OnReadPacket);
  socket->SignalReadyToSend.connect(this, &RelayEntry::OnReadyToSend);
  current_connection_ = new RelayConnection(ra, socket, port_->thread());
  for (const RelayPort::OptionValue& option : port_->options())
    current_connection_->SetSocketOption(
        static_cast<rtc::Socket::Option>(option.first), option.second);
  if (ra->proto == PROTO_TCP || ra->proto == PROTO_SSLTCP) {
    socket->SignalClose.connect(this, &RelayEntry::OnSocketClose);
    socket->SignalConnect.connect(this, &RelayEntry::OnSocketConnect);
    port_->thread()->PostDelayed(kSoftConnectTimeoutMs, this,
                                 kMessageConnectTimeout);
  } else {
    current_connection_->SendAllocateRequest(this, 0);
  }
}

void RelayEntry::OnConnect(const rtc::SocketAddress& mapped_addr,
                           RelayConnection* /*socket*/) {
  LOG(LS_INFO) << "Relay allocate succeeded: " << UDP_PROTOCOL_NAME << " @ "
               << mapped_addr.ToString();
  connected_ = true;
  // A server that answered is no failure: the soft timer goes.
  port_->thread()->Clear(this, kMessageConnectTimeout);
  port_->AddExternalAddress(ProtocolAddress(mapped_addr, PROTO_UDP));
  port_->SetReady();
}

void RelayEntry::HandleConnectFailure(rtc::AsyncPacketSocket* socket) {
  if (socket && (!current_connection_ ||
                 socket != current_connection_->socket())) {
    return;
  }
  if (current_connection_)
    port_->SignalConnectFailure(current_connection_->protocol_address());
  ++server_index_;
  Connect();
}

void RelayEntry::OnMessage(rtc::Message* pmsg) {
  if (pmsg->message_id != kMessageConnectTimeout)
    return;
  if (current_connection_) {
    const ProtocolAddress* ra = current_connection_->protocol_address();
    LOG(LS_WARNING) << "Relay " << ra->proto << " connection to "
                    << ra->address.ToString() << " timed out";
    port_->SignalSoftTimeout(ra);
    HandleConnectFailure(current_connection_->socket());
  } else {
    ++server_index_;
    Connect();
  }
}

void RelayEntry::OnSocketConnect(rtc::AsyncPacketSocket* socket) {
  LOG(LS_INFO) << "relay tcp connected to "
               << socket->GetRemoteAddress().ToString();
  if (current_connection_)
    current_connection_->SendAllocateRequest(this, 0);
}

void RelayEntry::OnSocketClose(rtc::AsyncPacketSocket* socket, int error) {
  LOG_ERR_EX(LS_ERROR, error) << "Relay connection failed: socket closed";
  HandleConnectFailure(socket);
}

void RelayEntry::OnReadPacket(rtc::AsyncPacketSocket* socket,
                              const char* data,
                              size_t size,
                              const rtc::SocketAddress& /*remote_addr*/,
                              const rtc::PacketTime& packet_time) {
  if (!current_connection_ || socket != current_connection_->socket()) {
    LOG(LS_WARNING) << "Dropping packet: unknown address";
    return;
  }
  if (!HasRelayMagicCookie(data, size)) {
    if (locked_) {
      port_->OnReadPacket(data, size, ext_addr_, PROTO_UDP, packet_time);
    } else {
      LOG(LS_WARNING) << "Dropping packet: entry not locked";
    }
    return;
  }
  RelayMessage msg;
  rtc::ByteBuffer buf(data, size);
  if (!msg.Read(&buf)) {
    LOG(LS_INFO) << "Incoming packet was not STUN";
    return;
  }
  if (current_connection_->CheckResponse(&msg))
    return;
  if (msg.type() == STUN_SEND_RESPONSE) {
    const StunUInt32Attribute* options = msg.GetUInt32(STUN_ATTR_OPTIONS);
    if (options && (options->value() & 0x1))
      locked_ = true;
    return;
  }
  if (msg.type() != STUN_DATA_INDICATION) {
    LOG(LS_INFO) << "Received BAD stun type from server: " << msg.type();
    return;
  }
  const StunAddressAttribute* addr_attr =
      msg.GetAddress(STUN_ATTR_SOURCE_ADDRESS2);
  if (!addr_attr) {
    LOG(LS_INFO) << "Data indication has no source address";
    return;
  }
  if (addr_attr->family() != STUN_ADDRESS_IPV4) {
    LOG(LS_INFO) << "Source address has bad family";
    return;
  }
  const StunByteStringAttribute* data_attr = msg.GetByteString(STUN_ATTR_DATA);
  if (!data_attr) {
    LOG(LS_INFO) << "Data indication has no data";
    return;
  }
  rtc::SocketAddress remote(addr_attr->ipaddr(), addr_attr->port());
  port_->OnReadPacket(data_attr->bytes(), data_attr->length(), remote,
                      PROTO_UDP, packet_time);
}

void RelayEntry::OnReadyToSend(rtc::AsyncPacketSocket* /*socket*/) {
  if (connected_)
    port_->OnReadyToSend();
}

int RelayEntry::SendTo(const void* data,
                       size_t size,
                       const rtc::SocketAddress& addr,
                       const rtc::PacketOptions& options) {
  if (locked_ && ext_addr_ == addr)
    return SendPacket(data, size, options);
  if (size > 0xFFFF)
    return -1;
  RelayMessage request;
  request.SetType(STUN_SEND_REQUEST);
  request.AddAttribute(new StunByteStringAttribute(
      STUN_ATTR_MAGIC_COOKIE, RELAY_MAGIC_COOKIE, RELAY_MAGIC_COOKIE_LENGTH));
  request.AddAttribute(new StunByteStringAttribute(
      STUN_ATTR_USERNAME, port_->username_fragment()));
  request.AddAttribute(
      new StunAddressAttribute(STUN_ATTR_DESTINATION_ADDRESS, addr));
  if (ext_addr_ == addr)
    request.AddAttribute(new StunUInt32Attribute(STUN_ATTR_OPTIONS, 1));
  request.AddAttribute(new StunByteStringAttribute(STUN_ATTR_DATA, data, size));
  rtc::ByteBuffer buf;
  request.Write(&buf);
  return SendPacket(buf.Data(), buf.Length(), options);
}

int RelayEntry::SendPacket(const void* data,
                           size_t size,
                           const rtc::PacketOptions& options) {
  if (!current_connection_)
    return 0;
  return current_connection_->Send(data, size, options);
}

}  // namespace cricket
