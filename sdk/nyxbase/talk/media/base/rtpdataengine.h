#pragma once

// Data channels carried as RTP: one text message per packet of the
// "google-data" payload type, with a per-channel send-rate limit.

#include <stdint.h>

#include <map>
#include <memory>
#include <vector>

#include "talk/media/base/constants.h"
#include "talk/media/base/dataengineinterface.h"
#include "talk/media/base/mediachannel.h"
#include "talk/media/base/streamparams.h"

namespace rtc {
class RateLimiter;
class Timing;
}  // namespace rtc

namespace cricket {

// The data codec of RTP data channels.
extern const int kGoogleRtpDataCodecId;
// Message bytes plus header, SRTP room and reserved word must fit this.
const size_t kDataMaxRtpPacketLen = 1200;
// 12 header bytes, 16 kept free for SRTP authentication, 4 reserved.
const size_t kDataRtpOverhead = 32;

class RtpDataEngine : public DataEngineInterface {
 public:
  RtpDataEngine();
  ~RtpDataEngine() override;

  DataMediaChannel* CreateChannel(DataChannelType data_channel_type) override;
  const std::vector<DataCodec>& data_codecs() override { return data_codecs_; }

  // Replaces the timing source lent to channels created afterwards; owned.
  void SetTiming(rtc::Timing* timing);

 private:
  std::vector<DataCodec> data_codecs_;
  std::unique_ptr<rtc::Timing> timing_;
};

// The per-stream RTP clock: random sequence and timestamp origins.
class RtpClock {
 public:
  RtpClock(int clockrate, uint16_t first_seq_num, uint32_t timestamp_offset)
      : clockrate_(clockrate),
        last_seq_num_(first_seq_num),
        timestamp_offset_(timestamp_offset) {}

  // The next sequence number and the timestamp of |now| seconds.
  void Tick(double now, int* seq_num, uint32_t* timestamp);

 private:
  int clockrate_;
  uint16_t last_seq_num_;
  uint32_t timestamp_offset_;
};

class RtpDataMediaChannel : public DataMediaChannel {
 public:
  // |timing| is borrowed and must outlive the channel.
  explicit RtpDataMediaChannel(rtc::Timing* timing);
  ~RtpDataMediaChannel() override;

  void OnPacketReceived(rtc::Buffer* packet,
                        const rtc::PacketTime& packet_time) override;
  void OnRtcpReceived(rtc::Buffer*, const rtc::PacketTime&) override {}
  void OnReadyToSend(bool) override {}
  bool AddSendStream(const StreamParams& sp) override;
  bool RemoveSendStream(uint32_t ssrc) override;
  bool AddRecvStream(const StreamParams& sp) override;
  bool RemoveRecvStream(uint32_t ssrc) override;
  bool SetRecvRtpHeaderExtensions(
      const std::vector<RtpHeaderExtension>&) override {
    return true;
  }
  bool SetSendRtpHeaderExtensions(
      const std::vector<RtpHeaderExtension>&) override {
    return true;
  }
  bool SetMaxSendBandwidth(int bps) override;
  bool SetSendCodecs(const std::vector<DataCodec>& codecs) override;
  bool SetRecvCodecs(const std::vector<DataCodec>& codecs) override;
  bool GetStats(DataMediaInfo*) override { return true; }
  bool SetSend(bool send) override {
    sending_ = send;
    return true;
  }
  bool SetReceive(bool receive) override {
    receiving_ = receive;
    return true;
  }
  bool SendData(const SendDataParams& params,
                const rtc::Buffer& payload,
                SendDataResult* result = nullptr) override;

 private:
  bool sending_;
  bool receiving_;
  rtc::Timing* timing_;
  std::vector<DataCodec> send_codecs_;
  std::vector<DataCodec> recv_codecs_;
  std::vector<StreamParams> send_streams_;
  std::vector<StreamParams> recv_streams_;
  std::map<uint32_t, std::unique_ptr<RtpClock>> rtp_clock_by_send_ssrc_;
  std::unique_ptr<rtc::RateLimiter> send_limiter_;
};

}  // namespace cricket
