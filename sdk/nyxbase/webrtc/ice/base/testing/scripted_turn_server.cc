/*
 * Plays the server side of a TURN exchange and keeps what it saw for the test to inspect. OnPacket
 * sorts each datagram into ChannelData, a send indication or a request, and records it. A request
 * is then met by the first rule that fits: a queued answer, the 401 challenge, or a success.
 * Replies leave through Respond and SendRaw, which write to client_, the source of the latest
 * packet, so a client must have sent something before the Send methods can reach it.
 */
#include "webrtc/ice/base/testing/scripted_turn_server.h"

#include "webrtc/base/bytebuffer.h"
#include "webrtc/base/timeutils.h"

namespace cricket {
namespace testing {

ScriptedTurnServer::ScriptedTurnServer(rtc::PacketSocketFactory* factory,
                                       const rtc::SocketAddress& address)
    : socket_(factory->CreateUdpSocket(address, 0, 0)) {
  // The key is computed once from username, realm and password, so the challenges must carry this
  // same realm_ for a client to derive a matching key.
  ComputeLongTermKey(username_, realm_, password_, &key_);
  if (socket_) {
    socket_->SignalReadPacket.connect(this, &ScriptedTurnServer::OnPacket);
    // This address is only reported in allocation answers; no socket is opened for it here.
    relayed_ = rtc::SocketAddress(socket_->GetLocalAddress().ipaddr(), 49152);
  }
}

ScriptedTurnServer::~ScriptedTurnServer() {}

void ScriptedTurnServer::QueueAnswer(int type, const Answer& answer) {
  // Each queued entry serves one request of its type, so three 401s in a row need three entries.
  answers_[type].push_back(answer);
}

int ScriptedTurnServer::Count(int type) const {
  int n = 0;
  for (const Request& r : requests_)
    n += r.type == type ? 1 : 0;
  return n;
}

void ScriptedTurnServer::SendDataIndication(const rtc::SocketAddress& peer,
                                            const std::string& bytes) {
  TurnMessage msg;
  msg.SetType(TURN_DATA_INDICATION);
  // A STUN transaction id is 12 bytes, which is exactly the length of this text.
  msg.SetTransactionID("data-indicat");
  msg.AddAttribute(
      new StunXorAddressAttribute(STUN_ATTR_XOR_PEER_ADDRESS, peer));
  msg.AddAttribute(new StunByteStringAttribute(STUN_ATTR_DATA, bytes));
  rtc::ByteBuffer buf;
  msg.Write(&buf);
  SendRaw(std::string(buf.Data(), buf.Length()));
}

void ScriptedTurnServer::SendChannelData(int channel,
                                         const std::string& bytes,
                                         size_t padding) {
  // Channel, then length, both big-endian; the length leaves the padding out. Channel 0x4001 with
  // "hello" and padding 3 gives 40 01 00 05, the five bytes and three zeros: 12 bytes in all.
  std::string frame = {static_cast<char>(channel >> 8),
                       static_cast<char>(channel & 0xFF),
                       static_cast<char>(bytes.size() >> 8),
                       static_cast<char>(bytes.size() & 0xFF)};
  SendRaw(frame + bytes + std::string(padding, '\0'));
}

void ScriptedTurnServer::SendRaw(const std::string& bytes) {
  socket_->SendTo(bytes.data(), bytes.size(), client_, rtc::PacketOptions());
}

void ScriptedTurnServer::Respond(StunMessage* response, bool sign) {
  // The integrity value covers the attributes before it, so callers must have added all of theirs
  // by now.
  if (sign)
    response->AddMessageIntegrity(key_.data(), key_.size());
  rtc::ByteBuffer buf;
  response->Write(&buf);
  SendRaw(std::string(buf.Data(), buf.Length()));
}

void ScriptedTurnServer::OnPacket(rtc::AsyncPacketSocket*,
                                  const char* data,
                                  size_t size,
                                  const rtc::SocketAddress& from,
                                  const rtc::PacketTime&) {
  // Set before any parsing, so even a datagram that is then dropped redirects later sends.
  client_ = from;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
  // The top bits 01 mark ChannelData (0x4000 to 0x7FFF), while a STUN message starts with 00. The
  // size check comes first because the four header bytes are read next.
  if (size >= 4 && (bytes[0] & 0xC0) == 0x40) {
    size_t len = (bytes[2] << 8) | bytes[3];
    // Trailing padding is cut off: a 12-byte datagram with length 5 keeps five bytes. A length
    // beyond the datagram's end is dropped unrecorded.
    if (len <= size - 4) {
      data_.push_back(Data{(bytes[0] << 8) | bytes[1], rtc::SocketAddress(),
                           std::string(data + 4, len)});
    }
    return;
  }
  TurnMessage msg;
  rtc::ByteBuffer in(data, size);
  if (!msg.Read(&in))
    return;
  // Indications get no reply and leave here, so they show up in data_ but not in requests_, Count
  // or last_id_.
  if (msg.type() == TURN_SEND_INDICATION) {
    const StunAddressAttribute* peer =
        msg.GetAddress(STUN_ATTR_XOR_PEER_ADDRESS);
    const StunByteStringAttribute* d = msg.GetByteString(STUN_ATTR_DATA);
    data_.push_back(Data{-1, peer ? peer->GetAddress() : rtc::SocketAddress(),
                         d ? d->GetString() : std::string()});
    return;
  }
  last_id_ = msg.transaction_id();
  Request r;
  r.type = msg.type();
  r.authenticated = msg.GetByteString(STUN_ATTR_MESSAGE_INTEGRITY) &&
                    StunMessage::ValidateMessageIntegrity(data, size, key_);
  const StunUInt32Attribute* lifetime = msg.GetUInt32(STUN_ATTR_TURN_LIFETIME);
  // The wider type keeps -1 (absent) distinct from any 32-bit lifetime, including the 0 that ends
  // an allocation.
  r.lifetime = lifetime ? static_cast<int64_t>(lifetime->value()) : -1;
  const StunUInt32Attribute* channel = msg.GetUInt32(STUN_ATTR_CHANNEL_NUMBER);
  // The channel number sits in the upper half of the attribute: 0x40010000 becomes 0x4001.
  r.channel = channel ? static_cast<int>(channel->value() >> 16) : -1;
  const StunAddressAttribute* peer = msg.GetAddress(STUN_ATTR_XOR_PEER_ADDRESS);
  if (peer)
    r.peer = peer->GetAddress();
  r.time = rtc::Time();
  requests_.push_back(r);

  TurnMessage response;
  response.SetTransactionID(msg.transaction_id());
  // Looked up before authentication is considered, so a scripted answer goes even to an unsigned
  // request and takes the place of its 401.
  std::deque<Answer>& queue = answers_[msg.type()];
  if (!queue.empty()) {
    Answer answer = queue.front();
    queue.pop_front();
    // Silence uses up its entry, and the request is already recorded: a retransmission counts
    // again and meets the next rule or entry.
    if (answer.code == 0)
      return;
    response.SetType(GetStunErrorResponseType(msg.type()));
    if (answer.with_error_code) {
      response.AddAttribute(new StunErrorCodeAttribute(
          STUN_ATTR_ERROR_CODE, answer.code, "Scripted"));
    }
    if (!answer.alternate.IsNil()) {
      StunAddressAttribute* alt =
          StunAttribute::CreateAddress(STUN_ATTR_ALTERNATE_SERVER);
      alt->SetAddress(answer.alternate);
      response.AddAttribute(alt);
    }
    // Realm and nonce go with every scripted error, the nonce as it stands at this moment, so
    // set_nonce before a queued 438 hands the client the new one.
    response.AddAttribute(
        new StunByteStringAttribute(STUN_ATTR_REALM, realm_));
    response.AddAttribute(
        new StunByteStringAttribute(STUN_ATTR_NONCE, nonce_));
    Respond(&response, false);
    return;
  }
  if (!r.authenticated && !unsigned_success_) {
    response.SetType(GetStunErrorResponseType(msg.type()));
    response.AddAttribute(new StunErrorCodeAttribute(
        STUN_ATTR_ERROR_CODE, STUN_ERROR_UNAUTHORIZED, "Unauthorized"));
    response.AddAttribute(
        new StunByteStringAttribute(STUN_ATTR_REALM, realm_));
    response.AddAttribute(
        new StunByteStringAttribute(STUN_ATTR_NONCE, nonce_));
    Respond(&response, false);
    return;
  }
  // Other methods, such as a channel bind, succeed with just the type and the transaction id, plus
  // integrity when signed.
  response.SetType(GetStunSuccessResponseType(msg.type()));
  if (msg.type() == TURN_ALLOCATE_REQUEST) {
    StunAddressAttribute* mapped =
        StunAttribute::CreateXorAddress(STUN_ATTR_XOR_MAPPED_ADDRESS);
    mapped->SetAddress(from);
    response.AddAttribute(mapped);
    StunAddressAttribute* relayed =
        StunAttribute::CreateXorAddress(STUN_ATTR_XOR_RELAYED_ADDRESS);
    relayed->SetAddress(relayed_);
    response.AddAttribute(relayed);
  }
  // The answer states lifetime_, whatever the request asked for.
  if ((msg.type() == TURN_ALLOCATE_REQUEST ||
       msg.type() == TURN_REFRESH_REQUEST) &&
      lifetime_present_) {
    response.AddAttribute(
        new StunUInt32Attribute(STUN_ATTR_TURN_LIFETIME, lifetime_));
  }
  Respond(&response, !unsigned_success_);
}

}  // namespace testing
}  // namespace cricket
