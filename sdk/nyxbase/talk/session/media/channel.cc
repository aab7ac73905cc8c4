#include "talk/session/media/channel.h"

#include <string.h>

#include "talk/media/base/mediaengine.h"
#include "talk/media/base/rtputils.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/session.h"

namespace cricket {

namespace {

// Keying material of DTLS-SRTP (RFC 5764, 4.2): both keys, then both salts.
const char kDtlsSrtpExporterLabel[] = "EXTRACTOR-dtls_srtp";
const int kSrtpKeyLen = 16;
const int kSrtpSaltLen = 14;

// A packet moved to the worker thread, with its DiffServ code point.
struct PacketMessageData : public rtc::MessageData {
  rtc::Buffer packet;
  int dscp = kDscpNoChange;
};

// The candidate for the log: never its ICE password, and the addresses in
// their log-safe form.
std::string CandidateText(const Candidate& c) {
  return "Cand[" + c.foundation() + ":" + std::to_string(c.component()) + ":" +
         c.protocol() + ":" + std::to_string(c.priority()) + ":" +
         c.address().ToSensitiveString() + ":" + c.type() + ":" +
         c.related_address().ToSensitiveString() + ":" + c.username() + "]";
}

const char* PacketType(bool rtcp) {
  return rtcp ? "RTCP" : "RTP";
}

bool ValidPacket(bool rtcp, const rtc::Buffer* packet) {
  // The packet must hold at least an RTP header or the first word of RTCP,
  // and no more than the largest packet either side expects.
  return packet &&
         packet->size() >= (rtcp ? BaseChannel::kMinRtcpPacketLen
                                 : BaseChannel::kMinRtpPacketLen) &&
         packet->size() <= BaseChannel::kMaxRtpPacketLen;
}

// " RTP packet: size=..., seqnum=..., SSRC=..." or the RTCP form.
std::string PacketDetails(bool rtcp, const void* data, size_t len) {
  std::string text = " ";
  text += PacketType(rtcp);
  text += " packet: size=" + std::to_string(len);
  if (!rtcp) {
    int seq_num = -1;
    uint32_t ssrc = 0;
    GetRtpSeqNum(data, len, &seq_num);
    GetRtpSsrc(data, len, &ssrc);
    text += ", seqnum=" + std::to_string(seq_num) +
            ", SSRC=" + std::to_string(ssrc);
  } else {
    int type = -1;
    GetRtcpType(data, len, &type);
    text += ", type=" + std::to_string(type);
  }
  return text;
}

}  // namespace

BaseChannel::BaseChannel(rtc::Thread* thread,
                         MediaEngineInterface* media_engine,
                         MediaChannel* media_channel,
                         BaseSession* session,
                         const std::string& content_name,
                         bool rtcp,
                         bool use_srtp)
    : worker_thread_(thread),
      media_engine_(media_engine),
      session_(session),
      media_channel_(media_channel),
      content_name_(content_name),
      rtcp_(rtcp),
      use_srtp_(use_srtp) {
  LOG(LS_INFO) << "Created channel for " << content_name
               << ",use_srtp_=" << (use_srtp ? 1 : 0);
}

BaseChannel::BaseChannel(rtc::Thread* thread,
                         MediaEngineInterface* media_engine,
                         MediaChannel* media_channel,
                         BaseSession* session,
                         const std::string& content_name,
                         bool rtcp)
    : worker_thread_(thread),
      media_engine_(media_engine),
      session_(session),
      media_channel_(media_channel),
      content_name_(content_name),
      rtcp_(rtcp),
      use_srtp_(true) {
  LOG(LS_INFO) << "Created channel for " << content_name
               << ",use_srtp_ is true.";
}

BaseChannel::~BaseChannel() {
  Deinit();
  // RTCP queued by media threads still goes out (a BYE, say); the rest of
  // this channel's messages are dropped.
  FlushRtcpMessages();
  worker_thread_->Clear(this);
  // Reports still queued for the signalling thread would reach a dead
  // channel.
  signaling_thread()->Clear(this);
  // The media channel goes before the transports, so it cannot send on a
  // dead one.
  delete media_channel_;
  SetTransportChannel_w(nullptr, 1);
  SetTransportChannel_w(nullptr, 2);
  LOG(LS_INFO) << "Destroyed channel";
}

rtc::Thread* BaseChannel::signaling_thread() const {
  return session_->signaling_thread();
}

bool BaseChannel::Init() {
  return worker_thread_->Invoke<bool>([this]() {
    TransportChannel* rtp = session_->CreateChannel(content_name_, 1);
    if (!rtp)
      return false;
    SetTransportChannel_w(rtp, 1);
    if (rtcp_) {
      TransportChannel* rtcp = session_->CreateChannel(content_name_, 2);
      if (!rtcp)
        return false;
      SetTransportChannel_w(rtcp, 2);
    } else if (rtcp_transport_channel_) {
      SetTransportChannel_w(nullptr, 2);
    }
    std::vector<std::string> ciphers;
    GetSrtpCiphers(&ciphers);
    if (!transport_channel_->SetSrtpCiphers(ciphers))
      return false;
    if (rtcp_transport_channel_ &&
        !rtcp_transport_channel_->SetSrtpCiphers({kCsAesCm128HmacSha1_80}))
      return false;
    media_channel_->SetInterface(this);
    return true;
  });
}

void BaseChannel::Deinit() {
  media_channel_->SetInterface(nullptr);
}

void BaseChannel::SetTransportChannel_w(TransportChannel* channel,
                                        int component) {
  TransportChannel*& slot =
      component == 1 ? transport_channel_ : rtcp_transport_channel_;
  if (slot == channel)
    return;
  if (slot) {
    DisconnectFromTransportChannel(slot);
    slot = nullptr;
    session_->DestroyChannel(content_name_, component);
  }
  slot = channel;
  if (slot)
    ConnectToTransportChannel(slot);
}

void BaseChannel::ConnectToTransportChannel(TransportChannel* tc) {
  tc->SignalWritableState.connect(this, &BaseChannel::OnWritableState);
  tc->SignalReadPacket.connect(this, &BaseChannel::OnChannelRead);
  tc->SignalReadyToSend.connect(this, &BaseChannel::OnReadyToSend);
}

void BaseChannel::DisconnectFromTransportChannel(TransportChannel* tc) {
  tc->SignalWritableState.disconnect(this);
  tc->SignalReadPacket.disconnect(this);
  tc->SignalReadyToSend.disconnect(this);
}

bool BaseChannel::Enable(bool enable) {
  worker_thread_->Invoke<void>([this, enable]() {
    if (enable)
      EnableMedia_w();
    else
      DisableMedia_w();
  });
  return true;
}

void BaseChannel::EnableMedia_w() {
  if (enabled_)
    return;
  LOG(LS_INFO) << "Channel enabled";
  enabled_ = true;
  ChangeState();
}

void BaseChannel::DisableMedia_w() {
  if (!enabled_)
    return;
  LOG(LS_INFO) << "Channel disabled";
  enabled_ = false;
  ChangeState();
}

bool BaseChannel::IsReadyToReceive() const {
  return enabled_ && (local_content_direction_ == MD_RECVONLY ||
                      local_content_direction_ == MD_SENDRECV);
}

bool BaseChannel::IsReadyToSend() const {
  return enabled_ &&
         (remote_content_direction_ == MD_RECVONLY ||
          remote_content_direction_ == MD_SENDRECV) &&
         (local_content_direction_ == MD_SENDONLY ||
          local_content_direction_ == MD_SENDRECV) &&
         was_ever_writable_;
}

// Transport events.

void BaseChannel::OnWritableState(TransportChannel*) {
  if (transport_channel_ && transport_channel_->writable() &&
      (!rtcp_transport_channel_ || rtcp_transport_channel_->writable()))
    ChannelWritable_w();
  else
    ChannelNotWritable_w();
}

void BaseChannel::ChannelWritable_w() {
  if (writable_)
    return;
  LOG(LS_INFO) << "Channel socket writable ("
               << transport_channel_->content_name() << ", "
               << transport_channel_->component() << ")"
               << (was_ever_writable_ ? "" : " for the first time");

  ConnectionInfos infos;
  transport_channel_->GetStats(&infos);
  for (const ConnectionInfo& info : infos) {
    if (info.best_connection) {
      LOG(LS_INFO) << "Using " << CandidateText(info.local_candidate) << "->"
                   << CandidateText(info.remote_candidate);
      break;
    }
  }

  if (!was_ever_writable_ && ShouldSetupDtlsSrtp()) {
    if (!SetupDtlsSrtp(false)) {
      SignalDtlsSetupFailure(this, false);
      return;
    }
    if (rtcp_transport_channel_ && !SetupDtlsSrtp(true)) {
      SignalDtlsSetupFailure(this, true);
      return;
    }
  }
  was_ever_writable_ = true;
  writable_ = true;
  ChangeState();
}

void BaseChannel::ChannelNotWritable_w() {
  if (!writable_)
    return;
  LOG(LS_INFO) << "Channel socket not writable ("
               << transport_channel_->content_name() << ", "
               << transport_channel_->component() << ")";
  writable_ = false;
  ChangeState();
}

void BaseChannel::OnReadyToSend(TransportChannel* channel) {
  SetReadyToSend(channel, true);
}

void BaseChannel::SetReadyToSend(TransportChannel* channel, bool ready) {
  if (channel == transport_channel_)
    rtp_ready_to_send_ = ready;
  if (channel == rtcp_transport_channel_)
    rtcp_ready_to_send_ = ready;
  if (!ready) {
    media_channel_->OnReadyToSend(false);
  } else if (rtp_ready_to_send_ &&
             (rtcp_ready_to_send_ || !rtcp_transport_channel_)) {
    media_channel_->OnReadyToSend(true);
  }
}

bool BaseChannel::SetupDtlsSrtp(bool rtcp_channel) {
  TransportChannel* channel =
      rtcp_channel ? rtcp_transport_channel_ : transport_channel_;
  if (!channel->IsDtlsActive())
    return true;

  std::string selected_cipher;
  if (!channel->GetSrtpCipher(&selected_cipher)) {
    LOG(LS_ERROR) << "No DTLS-SRTP selected cipher";
    return false;
  }
  LOG(LS_INFO) << "Installing keys from DTLS-SRTP on " << content_name_ << " "
               << PacketType(rtcp_channel);

  uint8_t material[(kSrtpKeyLen + kSrtpSaltLen) * 2];
  if (!channel->ExportKeyingMaterial(kDtlsSrtpExporterLabel, nullptr, 0, false,
                                     material, sizeof(material))) {
    LOG(LS_WARNING) << "DTLS-SRTP key export failed";
    return false;
  }

  // client key, server key, client salt, server salt.
  uint8_t client_key[kSrtpMasterKeyLen];
  uint8_t server_key[kSrtpMasterKeyLen];
  memcpy(client_key, material, kSrtpKeyLen);
  memcpy(server_key, material + kSrtpKeyLen, kSrtpKeyLen);
  memcpy(client_key + kSrtpKeyLen, material + 2 * kSrtpKeyLen, kSrtpSaltLen);
  memcpy(server_key + kSrtpKeyLen, material + 2 * kSrtpKeyLen + kSrtpSaltLen,
         kSrtpSaltLen);
  memset(material, 0, sizeof(material));

  bool ret = false;
  rtc::SSLRole role;
  if (!channel->GetSslRole(&role)) {
    LOG(LS_WARNING) << "GetSslRole failed";
  } else {
    const uint8_t* send_key = role == rtc::SSL_SERVER ? server_key : client_key;
    const uint8_t* recv_key = role == rtc::SSL_SERVER ? client_key : server_key;
    ret = rtcp_channel
              ? srtp_filter_.SetRtcpParams(selected_cipher, send_key,
                                           kSrtpMasterKeyLen, selected_cipher,
                                           recv_key, kSrtpMasterKeyLen)
              : srtp_filter_.SetRtpParams(selected_cipher, send_key,
                                          kSrtpMasterKeyLen, selected_cipher,
                                          recv_key, kSrtpMasterKeyLen);
    if (ret)
      dtls_keyed_ = true;
    else
      LOG(LS_WARNING) << "DTLS-SRTP key installation failed";
  }
  memset(client_key, 0, sizeof(client_key));
  memset(server_key, 0, sizeof(server_key));
  return ret;
}

// The packet path.

bool BaseChannel::SendPacket(rtc::Buffer* packet, int dscp) {
  return SendPacket(false, packet, dscp);
}

bool BaseChannel::SendRtcp(rtc::Buffer* packet, int dscp) {
  return SendPacket(true, packet, dscp);
}

int BaseChannel::SetOption(SocketType type, rtc::Socket::Option opt, int val) {
  TransportChannel* channel = nullptr;
  switch (type) {
    case ST_RTP:
      channel = transport_channel_;
      break;
    case ST_RTCP:
      channel = rtcp_transport_channel_;
      break;
  }
  return channel ? channel->SetOption(opt, val) : -1;
}

bool BaseChannel::GetConnectionStats(ConnectionInfos* infos) {
  return transport_channel_ && transport_channel_->GetStats(infos);
}

bool BaseChannel::SendPacket(bool rtcp, rtc::Buffer* packet, int dscp) {
  // Media threads hand their packets over: the bytes move, nothing is
  // copied, and the channel's state stays on the worker thread.
  if (!worker_thread_->IsCurrent()) {
    PacketMessageData* data = new PacketMessageData;
    if (packet)
      data->packet = std::move(*packet);
    data->dscp = dscp;
    worker_thread_->Post(this, rtcp ? MSG_RTCPPACKET : MSG_RTPPACKET, data);
    return true;
  }

  TransportChannel* channel = (!rtcp || rtcp_mux_filter_.IsActive())
                                  ? transport_channel_
                                  : rtcp_transport_channel_;
  if (!channel || !channel->writable())
    return false;

  if (!ValidPacket(rtcp, packet)) {
    LOG(LS_ERROR) << "Dropping outgoing " << content_name_ << " "
                  << PacketType(rtcp)
                  << " packet: wrong size=" << (packet ? packet->size() : 0);
    return false;
  }

  // With keys in place (SDES or DTLS) media never goes out in the clear,
  // whatever use_srtp_ says: it only decides whether SDES is negotiated.
  if (srtp_filter_.IsActive()) {
    uint8_t* data = packet->data();
    const int len = static_cast<int>(packet->size());
    const int capacity = static_cast<int>(packet->capacity());
    int new_len = 0;
    const bool ok =
        rtcp ? srtp_filter_.ProtectRtcp(data, len, capacity, &new_len)
             : srtp_filter_.ProtectRtp(data, len, capacity, &new_len);
    if (!ok) {
      LOG(LS_ERROR) << "Failed to protect " << content_name_
                    << PacketDetails(rtcp, data, len);
      return false;
    }
    packet->SetSize(new_len);
  } else if (secure_required_) {
    LOG(LS_ERROR) << "Can't send outgoing " << PacketType(rtcp)
                  << " packet when SRTP is inactive and crypto is required";
    return false;
  }

  rtc::PacketOptions options(dscp);
  // Only packets this channel protected may go around DTLS.
  const int flags =
      (srtp_filter_.IsActive() && dtls_keyed_) ? PF_SRTP_BYPASS : 0;
  const int sent =
      channel->SendPacket(reinterpret_cast<const char*>(packet->data()),
                          packet->size(), options, flags);
  if (sent != static_cast<int>(packet->size())) {
    if (channel->GetError() == 10035) {  // WSAEWOULDBLOCK
      LOG(LS_WARNING) << "Got EWOULDBLOCK from socket.";
      SetReadyToSend(channel, false);
    }
    return false;
  }
  return true;
}

void BaseChannel::OnChannelRead(TransportChannel* channel,
                                const char* data,
                                size_t len,
                                const rtc::PacketTime& packet_time,
                                int) {
  const bool rtcp = channel == rtcp_transport_channel_ ||
                    rtcp_mux_filter_.DemuxRtcp(data, static_cast<int>(len));
  rtc::Buffer packet(data, len);
  HandlePacket(rtcp, &packet, packet_time);
}

bool BaseChannel::WantsPacket(bool rtcp, rtc::Buffer* packet) {
  if (!ValidPacket(rtcp, packet)) {
    LOG(LS_ERROR) << "Dropping incoming " << content_name_ << " "
                  << PacketType(rtcp)
                  << " packet: wrong size=" << (packet ? packet->size() : 0);
    return false;
  }
  if (rtcp)
    return true;
  return bundle_filter_.DemuxPacket(
      reinterpret_cast<const char*>(packet->data()), packet->size());
}

void BaseChannel::HandlePacket(bool rtcp,
                               rtc::Buffer* packet,
                               const rtc::PacketTime& packet_time) {
  if (!WantsPacket(rtcp, packet))
    return;

  if (!has_received_packet_ && !rtcp) {
    has_received_packet_ = true;
    signaling_thread()->Post(this, MSG_FIRSTPACKETRECEIVED);
  }

  // Under keys, only authenticated packets reach the media channel.
  if (srtp_filter_.IsActive()) {
    uint8_t* data = packet->data();
    const int len = static_cast<int>(packet->size());
    int new_len = 0;
    const bool ok = rtcp ? srtp_filter_.UnprotectRtcp(data, len, &new_len)
                         : srtp_filter_.UnprotectRtp(data, len, &new_len);
    if (!ok) {
      LOG(LS_VERBOSE) << "Failed to unprotect " << content_name_
                      << PacketDetails(rtcp, data, len);
      return;
    }
    packet->SetSize(new_len);
  } else if (secure_required_) {
    LOG(LS_WARNING) << "Can't process incoming " << PacketType(rtcp)
                    << " packet when SRTP is inactive and crypto is required";
    return;
  }

  if (rtcp)
    media_channel_->OnRtcpReceived(packet, packet_time);
  else
    media_channel_->OnPacketReceived(packet, packet_time);
}

void BaseChannel::OnMessage(rtc::Message* pmsg) {
  switch (pmsg->message_id) {
    case MSG_RTPPACKET:
    case MSG_RTCPPACKET: {
      std::unique_ptr<PacketMessageData> data(
          static_cast<PacketMessageData*>(pmsg->pdata));
      pmsg->pdata = nullptr;
      SendPacket(pmsg->message_id == MSG_RTCPPACKET, &data->packet, data->dscp);
      break;
    }
    case MSG_FIRSTPACKETRECEIVED:
      SignalFirstPacketReceived(this);
      break;
  }
}

void BaseChannel::FlushRtcpMessages() {
  rtc::MessageList rtcp_messages;
  worker_thread_->Clear(this, MSG_RTCPPACKET, &rtcp_messages);
  for (rtc::Message& msg : rtcp_messages) {
    if (worker_thread_->IsCurrent()) {
      OnMessage(&msg);
    } else {
      worker_thread_->Send(this, MSG_RTCPPACKET, msg.pdata);
    }
  }
}

// The audio-frame taps of the voice engine.

int BaseChannel::StartRemoteAudioFrameCallback(
    const std::string& track_label,
    webrtc::AudioFrameOutStream* callback) {
  return worker_thread_->Invoke<int>([&]() {
    if (!media_engine_)
      return -1;
    if (track_label.empty())
      return media_engine_->StartRemoteAudioFrameCallback(-1, callback);
    const uint32_t ssrc = SsrcByTrackId(track_label);
    VoiceMediaChannel* voice = dynamic_cast<VoiceMediaChannel*>(media_channel_);
    if (!voice)
      return -1;
    return media_engine_->StartRemoteAudioFrameCallback(
        voice->VoeChannelForSsrc(ssrc), callback);
  });
}

int BaseChannel::StopRemoteAudioFrameCallback(
    const std::string& track_label,
    webrtc::AudioFrameOutStream* callback) {
  return worker_thread_->Invoke<int>([&]() {
    if (!media_engine_)
      return -1;
    if (track_label.empty())
      return media_engine_->StopRemoteAudioFrameCallback(-1, callback);
    const uint32_t ssrc = SsrcByTrackId(track_label);
    VoiceMediaChannel* voice = dynamic_cast<VoiceMediaChannel*>(media_channel_);
    if (!voice)
      return -1;
    return media_engine_->StopRemoteAudioFrameCallback(
        voice->VoeChannelForSsrc(ssrc), callback);
  });
}

int BaseChannel::StartLocalAudioFrameCallback(
    webrtc::AudioFrameOutStream* callback) {
  return worker_thread_->Invoke<int>([&]() {
    if (!media_channel_ || !media_engine_)
      return -1;
    return media_engine_->StartLocalAudioFrameCallback(callback);
  });
}

int BaseChannel::StopLocalAudioFrameCallback(
    webrtc::AudioFrameOutStream* callback) {
  return worker_thread_->Invoke<int>([&]() {
    if (!media_channel_ || !media_engine_)
      return -1;
    return media_engine_->StopLocalAudioFrameCallback(callback);
  });
}

bool BaseChannel::SetSpeakerLoopback(bool enable, bool value) {
  return worker_thread_->Invoke<bool>([&]() {
    return media_engine_ && media_engine_->SetSpeakerLoopback(enable, value);
  });
}

}  // namespace cricket
