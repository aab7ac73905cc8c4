/*
 * Carries packets between a TURN port and its peers through the relay server. Creating an entry
 * sends a permission request, and its first payload starts a channel bind; the request classes
 * report the server's answers back to the entry, which moves on to ChannelData once bound.
 * Outgoing data goes from the port's SendTo through the entry's Send and back to the port's
 * socket, while incoming data is unwrapped by one of two handlers that meet in DispatchPacket.
 * Requests hold a raw entry pointer, so whoever deletes an entry must raise SignalDestroyed first.
 */
#include "webrtc/ice/base/turnentry.h"

#include "webrtc/base/bytebuffer.h"
#include "webrtc/base/helpers.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/stringencode.h"
#include "webrtc/ice/base/connection.h"
#include "webrtc/ice/base/turnport.h"

namespace cricket {

#define LOG_REQ(sev) LOG(sev) << "Jingle:" << port_->ToString() << ": "
#define LOG_PORT(sev) LOG(sev) << "Jingle:" << ToString() << ": "

namespace {

// A bound channel is bound again this often; it keeps the permission too.
const int kTurnChannelRebindMs = 4 * 60 * 1000;

int ErrorCodeOf(StunMessage* response) {
  const StunErrorCodeAttribute* attr = response->GetErrorCode();
  return attr ? attr->code() : STUN_ERROR_GLOBAL_FAILURE;
}

// The requests forget their entry when it goes; they run on and ignore
// their outcome.
class EntryRequest : public StunRequest, public sigslot::has_slots<> {
 public:
  EntryRequest(TurnPort* port, TurnEntry* entry)
      : StunRequest(new TurnMessage()), port_(port), entry_(entry) {
    // A request can outlive its entry by minutes, as the delayed rebind does, so the entry's end
    // has to reach it before the pointer dangles.
    entry_->SignalDestroyed.connect(this, &EntryRequest::OnEntryDestroyed);
  }

 protected:
  std::string HexId() const { return rtc::hex_encode(id()); }
  void OnEntryDestroyed(TurnEntry* entry) {
    entry->SignalDestroyed.disconnect(this);
    entry_ = nullptr;
  }

  TurnPort* port_;
  TurnEntry* entry_;
};

class TurnCreatePermissionRequest : public EntryRequest {
 public:
  TurnCreatePermissionRequest(TurnPort* port,
                              TurnEntry* entry,
                              const rtc::SocketAddress& ext_addr)
      : EntryRequest(port, entry), ext_addr_(ext_addr) {}

  void Prepare(StunMessage* request) override {
    request->SetType(TURN_CREATE_PERMISSION_REQUEST);
    request->AddAttribute(
        new StunXorAddressAttribute(STUN_ATTR_XOR_PEER_ADDRESS, ext_addr_));
    // Goes last, because message integrity covers just the attributes that precede it.
    port_->AddRequestAuthInfo(request);
  }
  void OnSent() override {
    LOG_REQ(LS_INFO) << "TURN create permission request sent, id="
                     << HexId();
    StunRequest::OnSent();
  }
  void OnResponse(StunMessage* /*response*/) override {
    LOG_REQ(LS_INFO) << "TURN permission requested successfully, id="
                     << HexId() << ", code=0, rtt=" << Elapsed();
    if (entry_)
      entry_->OnCreatePermissionSuccess();
  }
  void OnErrorResponse(StunMessage* response) override {
    int code = ErrorCodeOf(response);
    LOG_REQ(LS_WARNING) << "Received TURN create permission error response"
                        << ", id=" << HexId() << ", code=" << code
                        << ", rtt=" << Elapsed();
    if (!entry_)
      return;
    // A stale nonce is no verdict on the permission: once the port has stored the new realm and
    // nonce, a fresh request goes out and listeners hear nothing yet. Other codes are passed on as
    // the result.
    if (code == STUN_ERROR_STALE_NONCE) {
      if (port_->UpdateNonce(response))
        entry_->SendCreatePermissionRequest();
    } else {
      entry_->OnCreatePermissionError(code);
    }
  }
  void OnTimeout() override {
    LOG_REQ(LS_WARNING) << "TURN create permission timeout " << HexId();
  }

 private:
  rtc::SocketAddress ext_addr_;
};

class TurnChannelBindRequest : public EntryRequest {
 public:
  TurnChannelBindRequest(TurnPort* port,
                         TurnEntry* entry,
                         int channel_id,
                         const rtc::SocketAddress& ext_addr)
      : EntryRequest(port, entry),
        channel_id_(channel_id),
        ext_addr_(ext_addr) {}

  void Prepare(StunMessage* request) override {
    request->SetType(TURN_CHANNEL_BIND_REQUEST);
    // The channel number fills the upper 16 bits and the lower 16 stay zero: 0x4001 becomes
    // 0x40010000.
    request->AddAttribute(new StunUInt32Attribute(
        STUN_ATTR_CHANNEL_NUMBER, static_cast<uint32_t>(channel_id_) << 16));
    request->AddAttribute(
        new StunXorAddressAttribute(STUN_ATTR_XOR_PEER_ADDRESS, ext_addr_));
    port_->AddRequestAuthInfo(request);
  }
  void OnSent() override {
    LOG_REQ(LS_INFO) << "TURN channel bind request sent, id=" << HexId();
    StunRequest::OnSent();
  }
  void OnResponse(StunMessage* /*response*/) override {
    LOG_REQ(LS_INFO) << "TURN channel bind requested successfully, id="
                     << HexId() << ", code=0, rtt=" << Elapsed();
    if (entry_)
      entry_->OnChannelBindSuccess();
  }
  void OnErrorResponse(StunMessage* response) override {
    int code = ErrorCodeOf(response);
    LOG_REQ(LS_WARNING) << "Received TURN channel bind error response"
                        << ", id=" << HexId() << ", code=" << code
                        << ", rtt=" << Elapsed();
    if (!entry_)
      return;
    // Other errors are only logged. A first bind that fails this way leaves the entry in
    // STATE_BINDING, where Send goes on with send indications.
    if (code == STUN_ERROR_STALE_NONCE && port_->UpdateNonce(response))
      entry_->SendChannelBindRequest(0);
  }
  void OnTimeout() override {
    LOG_REQ(LS_WARNING) << "TURN channel bind timeout " << HexId();
  }

 private:
  int channel_id_;
  rtc::SocketAddress ext_addr_;
};

}  // namespace

TurnEntry::TurnEntry(TurnPort* port,
                     int channel_id,
                     const rtc::SocketAddress& ext_addr)
    : port_(port),
      channel_id_(channel_id),
      ext_addr_(ext_addr),
      state_(STATE_UNBOUND) {
  SendCreatePermissionRequest();
}

// Doesn't raise SignalDestroyed itself; DestroyEntry and the port's destructor do so before
// deleting.
TurnEntry::~TurnEntry() {}

void TurnEntry::SendCreatePermissionRequest() {
  port_->SendRequest(new TurnCreatePermissionRequest(port_, this, ext_addr_),
                     0);
}

void TurnEntry::SendChannelBindRequest(int delay) {
  port_->SendRequest(
      new TurnChannelBindRequest(port_, this, channel_id_, ext_addr_), delay);
}

// Returns the socket's count for the wrapped packet, which is larger than size, or -1 for data too
// long to wrap. SendTo turns that into a payload count.
int TurnEntry::Send(const void* data,
                    size_t size,
                    bool payload,
                    const rtc::PacketOptions& options) {
  // Both wrappings carry a 16-bit length.
  if (size > 0xFFFF)
    return -1;
  rtc::ByteBuffer buf;
  // ChannelData is a 4-byte header and the data. 100 bytes on channel 0x4000 go out as 40 00 00 64
  // and then the payload, 104 bytes in all.
  if (state_ == STATE_BOUND) {
    buf.WriteUInt16(static_cast<uint16_t>(channel_id_));
    buf.WriteUInt16(static_cast<uint16_t>(size));
    buf.WriteBytes(static_cast<const char*>(data), size);
  } else {
    TurnMessage msg;
    msg.SetType(TURN_SEND_INDICATION);
    msg.SetTransactionID(rtc::CreateRandomString(kStunTransactionIdLength));
    msg.AddAttribute(
        new StunXorAddressAttribute(STUN_ATTR_XOR_PEER_ADDRESS, ext_addr_));
    msg.AddAttribute(new StunByteStringAttribute(
        STUN_ATTR_DATA, static_cast<const char*>(data), size));
    msg.Write(&buf);
    // Pings never start a binding; the first real data does.
    if (state_ == STATE_UNBOUND && payload) {
      SendChannelBindRequest(0);
      // Payloads sent before the server answers find STATE_BINDING, so they don't start further
      // binds. This packet still leaves as an indication.
      state_ = STATE_BINDING;
    }
  }
  return port_->Send(buf.Data(), buf.Length(), options);
}

void TurnEntry::OnCreatePermissionSuccess() {
  LOG_REQ(LS_INFO) << "Create permission for " << ext_addr_.ToString()
                   << " succeeded";
  port_->SignalCreatePermissionResult(port_, ext_addr_, 0);
}

void TurnEntry::OnCreatePermissionError(int code) {
  port_->SignalCreatePermissionResult(port_, ext_addr_, code);
}

void TurnEntry::OnChannelBindSuccess() {
  state_ = STATE_BOUND;
  LOG_REQ(LS_INFO) << "Channel bind for " << ext_addr_.ToString()
                   << " succeeded";
  // Each success schedules the next bind, so the channel renews itself while the entry lives.
  // After 240,000 ms the server's five-minute permission is still running and is renewed along
  // with the channel. The chain ends with the entry, because a request that has lost its entry no
  // longer calls here.
  SendChannelBindRequest(kTurnChannelRebindMs);
  LOG_REQ(LS_INFO) << "Scheduled channel bind in " << kTurnChannelRebindMs
                   << "ms.";
}


// The port's side of its entries: making and finding them, and the data
// path through them.

void TurnPort::HandleChannelData(int channel_id,
                                 const char* data,
                                 size_t size,
                                 const rtc::PacketTime& packet_time) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
  // Bytes 0 and 1 were read as the channel number by OnReadPacket; bytes 2 and 3 are the
  // big-endian data length, so 00 64 gives 100.
  size_t len = (static_cast<size_t>(bytes[2]) << 8) | bytes[3];
  // OnReadPacket has ensured at least 4 bytes, without which the unsigned subtraction would wrap.
  // A length below size - 4 is accepted and the trailing bytes are ignored, as with padding: size
  // 108 and len 101 deliver 101 bytes.
  if (len > size - 4) {
    LOG_PORT(LS_WARNING) << "Received TURN channel data message with "
                         << "incorrect length, len=" << len;
    return;
  }
  TurnEntry* entry = FindEntry(channel_id);
  if (!entry) {
    LOG_PORT(LS_WARNING) << "Received TURN channel data message for invalid "
                         << "channel, channel_id=" << channel_id;
    return;
  }
  // ChannelData names no peer address, so it comes from the entry.
  DispatchPacket(data + 4, len, entry->address(), packet_time);
}

void TurnPort::HandleDataIndication(const char* data,
                                    size_t size,
                                    const rtc::PacketTime& packet_time) {
  TurnMessage msg;
  rtc::ByteBuffer buf(data, size);
  if (!msg.Read(&buf)) {
    LOG_PORT(LS_WARNING) << "Received invalid TURN data indication";
    return;
  }
  const StunAddressAttribute* addr_attr =
      msg.GetAddress(STUN_ATTR_XOR_PEER_ADDRESS);
  if (!addr_attr) {
    LOG_PORT(LS_WARNING) << "Missing STUN_ATTR_XOR_PEER_ADDRESS attribute "
                         << "in data indication.";
    return;
  }
  const StunByteStringAttribute* data_attr =
      msg.GetByteString(STUN_ATTR_DATA);
  if (!data_attr) {
    LOG_PORT(LS_WARNING) << "Missing STUN_ATTR_DATA attribute in "
                         << "data indication.";
    return;
  }
  rtc::SocketAddress ext_addr(addr_attr->GetAddress());
  if (!HasPermission(ext_addr.ipaddr())) {
    LOG_PORT(LS_WARNING) << "Received TURN data indication with invalid "
                         << "peer address, addr=" << ext_addr.ToString();
    return;
  }
  // The bytes belong to msg, which dies on return, so receivers can't keep the pointer.
  DispatchPacket(data_attr->bytes(), data_attr->length(), ext_addr,
                 packet_time);
}

void TurnPort::DispatchPacket(const char* data,
                              size_t size,
                              const rtc::SocketAddress& remote_addr,
                              const rtc::PacketTime& packet_time) {
  // Packets from a peer without a connection go to the port's general handler. PROTO_UDP describes
  // the relay's side towards the peer, even when the server itself is reached over TCP.
  if (Connection* conn = GetConnection(remote_addr))
    conn->OnReadPacket(data, size, packet_time);
  else
    Port::OnReadPacket(data, size, remote_addr, PROTO_UDP);
}

Connection* TurnPort::CreateConnection(const Candidate& address,
                                       CandidateOrigin /*origin*/) {
  if (address.protocol() != UDP_PROTOCOL_NAME)
    return nullptr;
  if (!IsCompatibleAddress(address.address()))
    return nullptr;
  // One entry per peer: a second entry for the same address would re-bind
  // its own channel for ever once the first went with its connection.
  if (!FindEntry(address.address()) && !CreateEntry(address.address()))
    return nullptr;
  for (size_t index = 0; index < Candidates().size(); ++index) {
    if (Candidates()[index].type() == RELAY_PORT_TYPE) {
      Connection* conn = new PortConnection(this, index, address);
      conn->SignalDestroyed.connect(this, &TurnPort::OnConnectionDestroyed);
      AddConnection(conn);
      return conn;
    }
  }
  return nullptr;
}

// Numbers are handed out upwards and not returned by DestroyEntry, as the server may still hold
// the old binding. The range 0x4000 to 0x7FFF allows 16384 entries over the port's life.
TurnEntry* TurnPort::CreateEntry(const rtc::SocketAddress& address) {
  if (next_channel_number_ > kMaxTurnChannelNumber) {
    LOG_PORT(LS_WARNING) << "No TURN channel number left for "
                         << address.ToString();
    return nullptr;
  }
  TurnEntry* entry = new TurnEntry(this, next_channel_number_++, address);
  entries_.push_back(entry);
  return entry;
}

void TurnPort::DestroyEntry(const rtc::SocketAddress& address) {
  TurnEntry* entry = FindEntry(address);
  if (!entry)
    return;
  // Pending requests drop their pointer here, so this must precede the delete.
  entry->SignalDestroyed(entry);
  entries_.remove(entry);
  delete entry;
}

void TurnPort::OnConnectionDestroyed(Connection* conn) {
  DestroyEntry(conn->remote_candidate().address());
}

TurnEntry* TurnPort::FindEntry(const rtc::SocketAddress& address) const {
  for (TurnEntry* entry : entries_) {
    if (entry->address() == address)
      return entry;
  }
  return nullptr;
}

TurnEntry* TurnPort::FindEntry(int channel_id) const {
  for (TurnEntry* entry : entries_) {
    if (entry->channel_id() == channel_id)
      return entry;
  }
  return nullptr;
}

// An address counts as permitted from the creation of its entry, not from the server's answer. The
// peer's port is left out because TURN grants permissions by IP.
bool TurnPort::HasPermission(const rtc::IPAddress& ip) const {
  for (TurnEntry* entry : entries_) {
    if (entry->address().ipaddr() == ip)
      return true;
  }
  return false;
}

int TurnPort::SendTo(const void* data,
                     size_t size,
                     const rtc::SocketAddress& addr,
                     const rtc::PacketOptions& options,
                     bool payload) {
  // An address without an entry gives 0, even while disconnected; the would-block error is for
  // known peers, whose senders can try again after the port signals that it is ready.
  TurnEntry* entry = FindEntry(addr);
  if (!entry)
    return 0;
  if (!connected_) {
    error_ = rtc::kWsaEWouldBlock;
    return -1;
  }
  int sent = entry->Send(data, size, payload, options);
  if (sent <= 0) {
    if (socket_)
      error_ = socket_->GetError();
    return -1;
  }
  // Reports the payload, not the wrapped length: 100 for a packet that took 104 bytes on the
  // socket.
  return static_cast<int>(size);
}

}  // namespace cricket
