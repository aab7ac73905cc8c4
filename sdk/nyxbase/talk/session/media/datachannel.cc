#include "talk/session/media/datachannel.h"

#include <memory>

#include "talk/media/base/rtputils.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/messagequeue.h"
#include "webrtc/base/thread.h"

namespace cricket {

namespace {

void SafeSetError(const std::string& message, std::string* error_desc) {
  if (error_desc)
    *error_desc = message;
}

// The data media channel's codes for SRTP failures.
const int kDataErrorSendSrtpError = 200;
const int kDataErrorSendSrtpAuthFailed = 201;
const int kDataErrorRecvSrtpError = 202;
const int kDataErrorRecvSrtpAuthFailed = 203;
const int kDataErrorRecvSrtpReplay = 204;

struct DataReceivedMessageData : public rtc::MessageData {
  DataReceivedMessageData(const ReceiveDataParams& p,
                          const char* data,
                          size_t len)
      : params(p), payload(data, len) {}
  ReceiveDataParams params;
  rtc::Buffer payload;
};

struct FlagMessageData : public rtc::MessageData {
  explicit FlagMessageData(bool f) : flag(f) {}
  bool flag;
};

struct SidMessageData : public rtc::MessageData {
  explicit SidMessageData(uint32_t s) : sid(s) {}
  uint32_t sid;
};

}  // namespace

DataChannel::DataChannel(rtc::Thread* thread,
                         DataMediaChannel* media_channel,
                         BaseSession* session,
                         const std::string& content_name,
                         bool rtcp)
    : BaseChannel(thread, nullptr, media_channel, session, content_name,
                  rtcp) {}

DataChannel::~DataChannel() {
  DisableMedia_w();
  Deinit();
}

bool DataChannel::Init() {
  if (!BaseChannel::Init())
    return false;
  media_channel()->SignalDataReceived.connect(this,
                                              &DataChannel::OnDataReceived);
  media_channel()->SignalMediaError.connect(this,
                                            &DataChannel::OnDataChannelError);
  media_channel()->SignalReadyToSend.connect(
      this, &DataChannel::OnDataChannelReadyToSend);
  media_channel()->SignalStreamClosedRemotely.connect(
      this, &DataChannel::OnStreamClosedRemotely);
  srtp_filter()->SignalSrtpError.connect(this, &DataChannel::OnSrtpError);
  return true;
}

bool DataChannel::SendData(const SendDataParams& params,
                           const rtc::Buffer& payload,
                           SendDataResult* result) {
  return worker_thread()->Invoke<bool>(
      [&]() { return media_channel()->SendData(params, payload, result); });
}

const ContentInfo* DataChannel::GetFirstContent(
    const SessionDescription* sdesc) {
  return GetFirstDataContent(sdesc);
}

void DataChannel::GetSrtpCiphers(std::vector<std::string>* ciphers) const {
  *ciphers = {kCsAesCm128HmacSha1_80};
}

bool DataChannel::ShouldSetupDtlsSrtp() const {
  // SCTP data rides on DTLS itself and takes no SRTP keys.
  return data_channel_type_ == DCT_RTP;
}

bool DataChannel::WantsPacket(bool rtcp, rtc::Buffer* packet) {
  switch (data_channel_type_) {
    case DCT_SCTP:
      return !IsRtpPacket(packet->data(), packet->size());
    case DCT_RTP:
      return BaseChannel::WantsPacket(rtcp, packet);
    default:
      return false;
  }
}

bool DataChannel::SetDataChannelTypeFromContent(
    const DataContentDescription* content,
    std::string* error_desc) {
  const std::string protocol = content->protocol();
  const DataChannelType new_type =
      (protocol == kMediaProtocolSctp || protocol == kMediaProtocolDtlsSctp)
          ? DCT_SCTP
          : DCT_RTP;
  if (data_channel_type_ == DCT_NONE) {
    data_channel_type_ = new_type;
    return true;
  }
  if (data_channel_type_ != new_type) {
    SafeSetError("Data channel type mismatch. Expected " +
                     std::to_string(data_channel_type_) + " Got " +
                     std::to_string(new_type),
                 error_desc);
    return false;
  }
  return true;
}

void DataChannel::ChangeState() {
  const bool recv = IsReadyToReceive();
  if (!media_channel()->SetReceive(recv))
    LOG(LS_ERROR) << "Failed to SetReceive on data channel";
  const bool send = IsReadyToSend();
  if (!media_channel()->SetSend(send))
    LOG(LS_ERROR) << "Failed to SetSend on data channel";
  // Every applied description tells the signalling side, changed or not.
  signaling_thread()->Post(this, MSG_READYTOSENDDATA,
                           new FlagMessageData(send));
  LOG(LS_INFO) << "Changing data state, recv=" << recv << " send=" << send;
}

bool DataChannel::ApplyLocalContent(const MediaContentDescription* content,
                                    ContentAction action,
                                    std::string* error_desc) {
  LOG(LS_INFO) << "Setting local data description";
  const DataContentDescription* data =
      static_cast<const DataContentDescription*>(content);
  if (!data) {
    SafeSetError("Can't find data content in local description.", error_desc);
    return false;
  }
  if (!SetDataChannelTypeFromContent(data, error_desc))
    return false;

  bool ret = false;
  if (data_channel_type_ == DCT_SCTP) {
    // No SRTP, RTCP-mux or header-extension step: only streams, the
    // direction and the local port in the codecs.
    ret = UpdateLocalStreams_w(data->streams(), action, error_desc);
    if (ret) {
      set_local_content_direction(content->direction());
      if (!media_channel()->SetRecvCodecs(data->codecs())) {
        SafeSetError("Failed to set data receive codecs.", error_desc);
        ret = false;
      }
    }
  } else {
    ret = ApplyBaseLocalContent(content, action, error_desc);
    if (action != CA_UPDATE || data->has_codecs()) {
      if (!media_channel()->SetRecvCodecs(data->codecs())) {
        SafeSetError("Failed to set data receive codecs.", error_desc);
        ret = false;
      }
    }
  }

  if (ret) {
    for (const DataCodec& codec : data->codecs())
      bundle_filter()->AddPayloadType(codec.id);
    ChangeState();
  } else {
    LOG(LS_WARNING) << "Failed to set local data description";
  }
  return ret;
}

bool DataChannel::ApplyRemoteContent(const MediaContentDescription* content,
                                     ContentAction action,
                                     std::string* error_desc) {
  const DataContentDescription* data =
      static_cast<const DataContentDescription*>(content);
  if (!data) {
    SafeSetError("Can't find data content in remote description.", error_desc);
    return false;
  }
  if (!SetDataChannelTypeFromContent(data, error_desc))
    return false;

  bool ret = true;
  if (data_channel_type_ == DCT_SCTP) {
    LOG(LS_INFO) << "Setting SCTP remote data description";
    ret = UpdateRemoteStreams_w(data->streams(), action, error_desc);
    if (ret) {
      set_remote_content_direction(content->direction());
      if (!media_channel()->SetSendCodecs(data->codecs())) {
        SafeSetError("Failed to set data send codecs.", error_desc);
        ret = false;
      }
    }
  } else {
    // An RTP content without codecs outside an update is no data content.
    if (!data->has_codecs() && action != CA_UPDATE)
      return true;
    LOG(LS_INFO) << "Setting remote data description";
    if (action != CA_UPDATE || data->has_codecs()) {
      if (!media_channel()->SetSendCodecs(data->codecs())) {
        SafeSetError("Failed to set data send codecs.", error_desc);
        ret = false;
      }
    }
    if (ret)
      ret = ApplyBaseRemoteContent(content, action, error_desc);
    if (ret && action != CA_UPDATE &&
        !media_channel()->SetMaxSendBandwidth(data->bandwidth())) {
      SafeSetError("Failed to set max send bandwidth for data content.",
                   error_desc);
      ret = false;
    }
  }

  if (ret)
    ChangeState();
  else
    LOG(LS_WARNING) << "Failed to set remote data description";
  return ret;
}

void DataChannel::OnConnectionMonitorUpdate(ConnectionMonitor*,
                                            const std::vector<ConnectionInfo>&) {
}

int DataChannel::SrtpErrorCode(SrtpFilter::Mode mode, SrtpFilter::Error error) {
  switch (error) {
    case SrtpFilter::ERROR_FAIL:
      return mode == SrtpFilter::PROTECT ? kDataErrorSendSrtpError
                                         : kDataErrorRecvSrtpError;
    case SrtpFilter::ERROR_AUTH:
      return mode == SrtpFilter::PROTECT ? kDataErrorSendSrtpAuthFailed
                                         : kDataErrorRecvSrtpAuthFailed;
    case SrtpFilter::ERROR_REPLAY:
      return kDataErrorRecvSrtpReplay;
    default:
      return 0;
  }
}

void DataChannel::OnSrtpError(uint32_t ssrc,
                              SrtpFilter::Mode mode,
                              SrtpFilter::Error error) {
  const int code = SrtpErrorCode(mode, error);
  if (code)
    signaling_thread()->Post(this, MSG_CHANNEL_ERROR,
                             new MediaErrorMessageData(ssrc, code));
}

void DataChannel::OnDataReceived(const ReceiveDataParams& params,
                                 const char* data,
                                 size_t len) {
  signaling_thread()->Post(this, MSG_DATARECEIVED,
                           new DataReceivedMessageData(params, data, len));
}

void DataChannel::OnDataChannelError(uint32_t ssrc,
                                     DataMediaChannel::Error error) {
  signaling_thread()->Post(this, MSG_CHANNEL_ERROR,
                           new MediaErrorMessageData(ssrc, error));
}

void DataChannel::OnDataChannelReadyToSend(bool writable) {
  signaling_thread()->Post(this, MSG_READYTOSENDDATA,
                           new FlagMessageData(writable));
}

void DataChannel::OnStreamClosedRemotely(uint32_t sid) {
  signaling_thread()->Post(this, MSG_STREAMCLOSEDREMOTELY,
                           new SidMessageData(sid));
}

void DataChannel::OnMessage(rtc::Message* pmsg) {
  switch (pmsg->message_id) {
    case MSG_READYTOSENDDATA: {
      std::unique_ptr<FlagMessageData> data(
          static_cast<FlagMessageData*>(pmsg->pdata));
      pmsg->pdata = nullptr;
      ready_to_send_data_ = data->flag;
      SignalReadyToSendData(data->flag);
      break;
    }
    case MSG_DATARECEIVED: {
      std::unique_ptr<DataReceivedMessageData> data(
          static_cast<DataReceivedMessageData*>(pmsg->pdata));
      pmsg->pdata = nullptr;
      SignalDataReceived(this, data->params, data->payload);
      break;
    }
    case MSG_CHANNEL_ERROR: {
      std::unique_ptr<MediaErrorMessageData> data(
          static_cast<MediaErrorMessageData*>(pmsg->pdata));
      pmsg->pdata = nullptr;
      SignalMediaError(this, data->ssrc,
                       static_cast<DataMediaChannel::Error>(data->error));
      break;
    }
    case MSG_STREAMCLOSEDREMOTELY: {
      std::unique_ptr<SidMessageData> data(
          static_cast<SidMessageData*>(pmsg->pdata));
      pmsg->pdata = nullptr;
      SignalStreamClosedRemotely(data->sid);
      break;
    }
    default:
      BaseChannel::OnMessage(pmsg);
      break;
  }
}

}  // namespace cricket
