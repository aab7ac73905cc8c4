#pragma once

// The media channel family the session layer drives: the network
// interface a channel sends through, and the voice, video and data
// specialisations with the data message types.

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "talk/media/base/audiooptions.h"
#include "talk/media/base/codec.h"
#include "talk/media/base/rtpheaderextension.h"
#include "talk/media/base/streamparams.h"
#include "talk/media/base/videocommon.h"
#include "talk/media/base/videooptions.h"
#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/base/buffer.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/base/socket.h"

namespace webrtc {
class EncodedFrameObserver;
}  // namespace webrtc

namespace cricket {

class AudioRendererInterface;
class VideoCapturer;
class VideoRenderer;
// The statistics records that the channels fill.
struct VoiceMediaInfo;
struct VideoMediaInfo;
struct DataMediaInfo;

// The DiffServ code point that leaves the socket's marking alone.
const int kDscpNoChange = -1;

class MediaChannel : public sigslot::has_slots<> {
 public:
  class NetworkInterface {
   public:
    // Any int: another value names no socket and is refused.
    enum SocketType : int { ST_RTP = 0, ST_RTCP = 1 };
    virtual bool SendPacket(rtc::Buffer* packet, int dscp) = 0;
    virtual bool SendRtcp(rtc::Buffer* packet, int dscp) = 0;
    // -1 for another type or a missing transport channel.
    virtual int SetOption(SocketType type,
                          rtc::Socket::Option opt,
                          int option) = 0;
    virtual ~NetworkInterface() {}
  };

  MediaChannel() : network_interface_(nullptr) {}
  ~MediaChannel() override {}

  // Null detaches.
  virtual void SetInterface(NetworkInterface* iface) {
    rtc::CritScope cs(&network_interface_crit_);
    network_interface_ = iface;
  }
  virtual void OnPacketReceived(rtc::Buffer* packet,
                                const rtc::PacketTime& packet_time) = 0;
  virtual void OnRtcpReceived(rtc::Buffer* packet,
                              const rtc::PacketTime& packet_time) = 0;
  virtual void OnReadyToSend(bool ready) = 0;
  virtual bool AddSendStream(const StreamParams& sp) = 0;
  virtual bool RemoveSendStream(uint32_t ssrc) = 0;
  virtual bool AddRecvStream(const StreamParams& sp) = 0;
  virtual bool RemoveRecvStream(uint32_t ssrc) = 0;
  virtual bool MuteStream(uint32_t ssrc, bool on) = 0;
  virtual bool SetRecvRtpHeaderExtensions(
      const std::vector<RtpHeaderExtension>& extensions) = 0;
  virtual bool SetSendRtpHeaderExtensions(
      const std::vector<RtpHeaderExtension>& extensions) = 0;
  // No channel of the system overrides it.
  virtual int GetRtpSendTimeExtnId() const { return -1; }
  virtual bool SetMaxSendBandwidth(int bps) = 0;

  // False, and nothing sent, without a network interface.
  bool SendPacket(rtc::Buffer* packet) { return DoSendPacket(packet, false); }
  bool SendRtcp(rtc::Buffer* packet) { return DoSendPacket(packet, true); }
  // For the engines' transports: the packet goes out in a fresh buffer of
  // 2048 bytes' capacity; a larger one is refused, not written past it.
  bool CopyAndSendPacket(const void* data, size_t len) {
    return CopyAndSend(data, len, false);
  }
  bool CopyAndSendRtcp(const void* data, size_t len) {
    return CopyAndSend(data, len, true);
  }

  int SetOption(NetworkInterface::SocketType type,
                rtc::Socket::Option opt,
                int option) {
    rtc::CritScope cs(&network_interface_crit_);
    if (!network_interface_)
      return -1;
    return network_interface_->SetOption(type, opt, option);
  }

 private:
  bool CopyAndSend(const void* data, size_t len, bool rtcp);
  bool DoSendPacket(rtc::Buffer* packet, bool rtcp) {
    rtc::CritScope cs(&network_interface_crit_);
    if (!network_interface_)
      return false;
    return rtcp ? network_interface_->SendRtcp(packet, kDscpNoChange)
                : network_interface_->SendPacket(packet, kDscpNoChange);
  }

  rtc::CriticalSection network_interface_crit_;
  NetworkInterface* network_interface_;
};

class VoiceMediaChannel : public MediaChannel {
 public:
  // Recording-side errors are 1xx, playout-side 2xx.
  enum Error {
    ERROR_NONE = 0,
    ERROR_OTHER = 1,
    ERROR_REC_DEVICE_OPEN_FAILED = 100,
    ERROR_REC_DEVICE_MUTED = 101,
    ERROR_REC_DEVICE_SILENT = 102,
    ERROR_REC_DEVICE_SATURATION = 103,
    ERROR_REC_DEVICE_REMOVED = 104,
    ERROR_REC_RUNTIME_ERROR = 105,
    ERROR_REC_SRTP_ERROR = 106,
    ERROR_REC_SRTP_AUTH_FAILED = 107,
    ERROR_REC_TYPING_NOISE_DETECTED = 108,
    ERROR_PLAY_DEVICE_OPEN_FAILED = 200,
    ERROR_PLAY_DEVICE_MUTED = 201,
    ERROR_PLAY_DEVICE_REMOVED = 202,
    ERROR_PLAY_RUNTIME_ERROR = 203,
    ERROR_PLAY_SRTP_ERROR = 204,
    ERROR_PLAY_SRTP_AUTH_FAILED = 205,
    ERROR_PLAY_SRTP_REPLAY = 206,
  };

  ~VoiceMediaChannel() override {}
  virtual bool SetRecvCodecs(const std::vector<AudioCodec>& codecs) = 0;
  virtual bool SetSendCodecs(const std::vector<AudioCodec>& codecs) = 0;
  virtual bool SetPlayout(bool playout) = 0;
  virtual bool SetSend(bool send) = 0;
  virtual bool SetRemoteRenderer(uint32_t ssrc,
                                 AudioRendererInterface* renderer) = 0;
  virtual bool SetLocalRenderer(uint32_t ssrc,
                                AudioRendererInterface* renderer) = 0;
  // (SSRC, level) of the receive streams above level 0.
  virtual bool GetActiveStreams(
      std::vector<std::pair<uint32_t, int>>* actives) = 0;
  virtual int GetOutputLevel() = 0;
  virtual int GetTimeSinceLastTyping() = 0;
  virtual void SetTypingDetectionParameters(int time_window,
                                            int cost_per_typing,
                                            int reporting_threshold,
                                            int penalty_decay,
                                            int type_event_delay) = 0;
  virtual bool SetOutputScaling(uint32_t ssrc, double left, double right) = 0;
  virtual bool GetOutputScaling(uint32_t ssrc, double* left, double* right) = 0;
  virtual bool SetRingbackTone(const char* buf, int len) = 0;
  virtual bool PlayRingbackTone(uint32_t ssrc, bool play, bool loop) = 0;
  virtual bool CanInsertDtmf() { return false; }
  virtual bool InsertDtmf(uint32_t ssrc,
                          int event,
                          int duration,
                          int flags) = 0;
  virtual bool GetStats(VoiceMediaInfo* info) = 0;
  virtual void GetLastMediaError(uint32_t* ssrc,
                                 VoiceMediaChannel::Error* error) {
    *ssrc = 0;
    *error = ERROR_NONE;
  }
  virtual bool SetOptions(const AudioOptions& options) = 0;
  virtual bool GetOptions(AudioOptions* options) const = 0;
  // The voice-engine channel of a stream: its receive channel, else its send
  // channel, else the default one; -1 for a channel without an engine.
  virtual int VoeChannelForSsrc(uint32_t /*ssrc*/) { return -1; }

  // (SSRC, error) of a stream.
  sigslot::signal2<uint32_t, VoiceMediaChannel::Error> SignalMediaError;
};

class VideoMediaChannel : public MediaChannel {
 public:
  // Capture-side errors are 1xx, receive-side 2xx.
  enum Error {
    ERROR_NONE = 0,
    ERROR_OTHER = 1,
    ERROR_REC_DEVICE_OPEN_FAILED = 100,
    ERROR_REC_DEVICE_NO_DEVICE = 101,
    ERROR_REC_DEVICE_IN_USE = 102,
    ERROR_REC_DEVICE_REMOVED = 103,
    ERROR_REC_SRTP_ERROR = 104,
    ERROR_REC_SRTP_AUTH_FAILED = 105,
    ERROR_REC_CPU_MAX_CANT_DOWNGRADE = 106,
    ERROR_PLAY_SRTP_ERROR = 200,
    ERROR_PLAY_SRTP_AUTH_FAILED = 201,
    ERROR_PLAY_SRTP_REPLAY = 202,
  };

  ~VideoMediaChannel() override {}
  virtual void DetachVoiceChannel() = 0;
  virtual bool SetRecvCodecs(const std::vector<VideoCodec>& codecs) = 0;
  virtual bool SetSendCodecs(const std::vector<VideoCodec>& codecs) = 0;
  virtual bool GetSendCodec(VideoCodec* send_codec) = 0;
  virtual bool SetSendStreamFormat(uint32_t ssrc,
                                   const VideoFormat& format) = 0;
  virtual bool SetRender(bool render) = 0;
  virtual bool SetSend(bool send) = 0;
  virtual bool SetRenderer(uint32_t ssrc, VideoRenderer* renderer) = 0;
  virtual bool SetCapturer(uint32_t ssrc, VideoCapturer* capturer) = 0;
  virtual bool GetStats(VideoMediaInfo* info) = 0;
  virtual bool SendIntraFrame() = 0;
  virtual bool RequestIntraFrame() = 0;
  virtual bool SetOptions(const VideoOptions& options) = 0;
  virtual bool GetOptions(VideoOptions* options) const = 0;
  // The video channel does nothing with these two values.
  virtual void UpdateAspectRatio(int ratio_w, int ratio_h) = 0;
  // Bits per second.
  virtual bool SetMinMaxBitrate(uint32_t ssrc,
                                int min_bitrate_bps,
                                int max_bitrate_bps,
                                bool apply) = 0;
  virtual bool SetFrameRate(uint32_t ssrc, int frame_rate) = 0;
  // The two switches the SDK's stream sessions throw on the video channel
  // (unpublishing a medium gives false, true).
  virtual bool SetVideoChannelFlags(bool first, bool second) = 0;
  // Encoded frames of a stream to |callback|, decoded as well or not.
  virtual bool SetEccodedFrameCallback(uint32_t ssrc,
                                       webrtc::EncodedFrameObserver* callback,
                                       bool continue_decoding) = 0;

  sigslot::signal2<uint32_t, Error> SignalMediaError;
};

enum DataMessageType : int32_t {
  DMT_NONE = 0,
  DMT_CONTROL = 1,
  DMT_BINARY = 2,
  DMT_TEXT = 3,
};

struct ReceiveDataParams {
  ReceiveDataParams() : ssrc(0), type(DMT_TEXT), seq_num(0), timestamp(0) {}
  uint32_t ssrc;  // RTP SSRC or SCTP stream id.
  DataMessageType type;
  int32_t seq_num;
  uint32_t timestamp;
};

struct SendDataParams {
  SendDataParams()
      : ssrc(0),
        type(DMT_TEXT),
        ordered(false),
        reliable(false),
        max_rtx_count(0),
        max_rtx_ms(0) {}
  uint32_t ssrc;  // RTP SSRC or SCTP stream id.
  DataMessageType type;
  bool ordered;
  bool reliable;
  int32_t max_rtx_count;
  int32_t max_rtx_ms;
};

enum SendDataResult : int32_t {
  SDR_SUCCESS = 0,
  SDR_ERROR = 1,
  SDR_BLOCK = 2,
};

enum DataChannelType : int32_t {
  DCT_NONE = 0,
  DCT_RTP = 1,
  DCT_SCTP = 2,
};

class DataMediaChannel : public MediaChannel {
 public:
  enum Error {
    ERROR_NONE = 0,
    ERROR_OTHER = 1,
  };

  ~DataMediaChannel() override {}
  virtual bool SetSendCodecs(const std::vector<DataCodec>& codecs) = 0;
  virtual bool SetRecvCodecs(const std::vector<DataCodec>& codecs) = 0;
  bool MuteStream(uint32_t, bool) override { return false; }
  virtual bool GetStats(DataMediaInfo* info) = 0;
  virtual bool SetSend(bool send) = 0;
  virtual bool SetReceive(bool receive) = 0;
  virtual bool SendData(const SendDataParams& params,
                        const rtc::Buffer& payload,
                        SendDataResult* result = nullptr) = 0;

  sigslot::signal3<const ReceiveDataParams&, const char*, size_t>
      SignalDataReceived;
  sigslot::signal2<uint32_t, DataMediaChannel::Error> SignalMediaError;
  // Writable again: retry a blocked send.
  sigslot::signal1<bool> SignalReadyToSend;
  sigslot::signal1<uint32_t> SignalStreamClosedRemotely;
};

}  // namespace cricket
