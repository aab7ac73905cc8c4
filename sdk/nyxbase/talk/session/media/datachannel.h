#pragma once

// The data kind of the session channels: application messages of a "data"
// content over an RTP data media channel (SRTP-protected like media) or an
// SCTP one (over DTLS, never SRTP). The first content applied fixes the
// kind. What the data media channel reports is relayed to the signalling
// thread.

#include <stdint.h>

#include <string>
#include <vector>

#include "talk/media/base/mediachannel.h"
#include "talk/session/media/channel.h"
#include "webrtc/base/buffer.h"
#include "webrtc/base/sigslot.h"

namespace cricket {

class DataChannel : public BaseChannel {
 public:
  DataChannel(rtc::Thread* thread,
              DataMediaChannel* media_channel,
              BaseSession* session,
              const std::string& content_name,
              bool rtcp);
  ~DataChannel() override;
  bool Init();

  // On the worker thread, synchronously.
  bool SendData(const SendDataParams& params,
                const rtc::Buffer& payload,
                SendDataResult* result);

  DataMediaChannel* media_channel() const override {
    return static_cast<DataMediaChannel*>(BaseChannel::media_channel());
  }
  DataChannelType data_channel_type() const { return data_channel_type_; }
  // The last readiness delivered on the signalling thread.
  bool ready_to_send_data() const { return ready_to_send_data_; }

  // The data media channel's SRTP failure codes.
  static int SrtpErrorCode(SrtpFilter::Mode mode, SrtpFilter::Error error);

  // All on the signalling thread.
  sigslot::signal3<DataChannel*, uint32_t, DataMediaChannel::Error>
      SignalMediaError;
  sigslot::signal3<DataChannel*, const ReceiveDataParams&, const rtc::Buffer&>
      SignalDataReceived;
  sigslot::signal1<bool> SignalReadyToSendData;
  sigslot::signal1<uint32_t> SignalStreamClosedRemotely;

  void OnMessage(rtc::Message* pmsg) override;

 protected:
  bool WantsPacket(bool rtcp, rtc::Buffer* packet) override;
  bool ShouldSetupDtlsSrtp() const override;
  void ChangeState() override;
  const ContentInfo* GetFirstContent(const SessionDescription* sdesc) override;
  bool ApplyLocalContent(const MediaContentDescription* content,
                         ContentAction action,
                         std::string* error_desc) override;
  bool ApplyRemoteContent(const MediaContentDescription* content,
                          ContentAction action,
                          std::string* error_desc) override;
  void GetSrtpCiphers(std::vector<std::string>* ciphers) const override;
  void OnConnectionMonitorUpdate(
      ConnectionMonitor* monitor,
      const std::vector<ConnectionInfo>& infos) override;

 private:
  // Takes the kind of |content|, or fails when it differs from the kind
  // already fixed.
  bool SetDataChannelTypeFromContent(const DataContentDescription* content,
                                     std::string* error_desc);
  void OnDataReceived(const ReceiveDataParams& params,
                      const char* data,
                      size_t len);
  void OnDataChannelError(uint32_t ssrc, DataMediaChannel::Error error);
  void OnDataChannelReadyToSend(bool writable);
  void OnStreamClosedRemotely(uint32_t sid);
  void OnSrtpError(uint32_t ssrc, SrtpFilter::Mode mode, SrtpFilter::Error error);

  DataChannelType data_channel_type_ = DCT_NONE;
  bool ready_to_send_data_ = false;
};

}  // namespace cricket
