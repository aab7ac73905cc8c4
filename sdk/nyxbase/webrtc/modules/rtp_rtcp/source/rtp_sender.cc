#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/trace_event.h"
#include "webrtc/modules/pacing/paced_sender.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/source/msvc_rand.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender_audio.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender_video.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"
#include "webrtc/modules/rtp_rtcp/source/ssrc_registry.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

const char kTraceCategory[] = "disabled-by-default-webrtc_rtp";

uint8_t RotationByte(int32_t degrees) {
  switch (degrees) {
    case 90:
      return 1;
    case 180:
      return 2;
    case 270:
      return 3;
    default:
      return 0;
  }
}

// The element header byte of an element with |data_bytes| of data.
uint8_t ElementHeader(uint8_t id, int data_bytes) {
  return static_cast<uint8_t>((id << 4) + (data_bytes - 1));
}

}  // namespace

// Keeps the latest rates of the total and the retransmission meters and
// tells the observer both, with the stream's SSRC, when either updates.
class RTPSender::BitrateReporter {
 public:
  class Slot : public BitrateMeterObserver {
   public:
    explicit Slot(BitrateReporter* owner) : owner_(owner) {}
    void OnBitrateUpdated(uint32_t bitrate_bps, uint32_t packet_rate,
                          int64_t now_ms) override {
      {
        rtc::CritScope lock(&owner_->crit_);
        stats_.bitrate_bps = bitrate_bps;
        stats_.packet_rate = packet_rate;
        stats_.timestamp_ms = now_ms;
      }
      owner_->Notify();
    }
    BitrateStatistics stats() const {
      rtc::CritScope lock(&owner_->crit_);
      return stats_;
    }

   private:
    BitrateReporter* const owner_;
    BitrateStatistics stats_;
  };

  explicit BitrateReporter(BitrateStatisticsObserver* observer)
      : observer_(observer), total_(this), retransmit_(this), ssrc_(0) {}

  void set_ssrc(uint32_t ssrc) {
    rtc::CritScope lock(&crit_);
    ssrc_ = ssrc;
  }
  Slot* total() { return &total_; }
  Slot* retransmit() { return &retransmit_; }

 private:
  void Notify() {
    if (!observer_)
      return;
    uint32_t ssrc;
    {
      rtc::CritScope lock(&crit_);
      ssrc = ssrc_;
    }
    observer_->Notify(total_.stats(), retransmit_.stats(), ssrc);
  }

  BitrateStatisticsObserver* const observer_;
  mutable rtc::CriticalSection crit_;
  Slot total_;
  Slot retransmit_;
  uint32_t ssrc_;
};

RTPSender::RTPSender(int32_t id, bool audio, Clock* clock,
                     Transport* transport,
                     RtpTelephoneEventListener* audio_feedback,
                     PacedSender* pacer,
                     BitrateStatisticsObserver* bitrate_callback,
                     FrameCountObserver* frame_count_observer,
                     SendSideDelayObserver* send_side_delay_observer)
    : clock_(clock),
      // The pacer keeps its own time; capture times handed to it are moved
      // into that clock.
      clock_delta_ms_(pacer ? clock->TimeInMilliseconds() -
                                  pacer->clock()->TimeInMilliseconds()
                            : 0),
      bitrates_(new BitrateReporter(bitrate_callback)),
      total_bitrate_sent_(clock, bitrates_->total()),
      id_(id),
      audio_configured_(audio),
      paced_sender_(pacer),
      last_capture_time_ms_sent_(0),
      send_critsect_(CriticalSectionWrapper::CreateCriticalSection()),
      transport_(transport),
      sending_media_(true),
      max_payload_length_(kDefaultMaxPayloadLength),
      packet_over_head_(kDefaultPacketOverhead),
      payload_type_(-1),
      transmission_time_offset_(0),
      absolute_send_time_(0),
      rotation_(0),
      cvo_mode_(kCvoNone),
      transport_sequence_number_(0),
      has_temporal_layer_(false),
      has_spatial_layer_(false),
      temporal_layer_id_(0),
      spatial_layer_id_(0),
      nack_bitrate_(clock, bitrates_->retransmit()),
      packet_history_(clock),
      statistics_crit_(CriticalSectionWrapper::CreateCriticalSection()),
      dropped_unsent_packets_(0),
      rtp_stats_callback_(nullptr),
      frame_count_observer_(frame_count_observer),
      send_side_delay_observer_(send_side_delay_observer),
      start_timestamp_forced_(false),
      start_timestamp_(0),
      ssrc_db_(SsrcRegistry::Acquire()),
      sequence_number_forced_(false),
      sequence_number_(0),
      sequence_number_rtx_(0),
      ssrc_forced_(false),
      ssrc_(0),
      timestamp_(0),
      capture_time_ms_(0),
      last_timestamp_time_ms_(0),
      media_has_been_sent_(false),
      last_packet_marker_bit_(false),
      rtx_(kRtxOff),
      ssrc_rtx_(0),
      rtx_payload_type_(-1),
      target_bitrate_critsect_(CriticalSectionWrapper::CreateCriticalSection()),
      target_bitrate_(0),
      target_bitrate_set_(false) {
  memset(nack_byte_count_times_, 0, sizeof(nack_byte_count_times_));
  memset(nack_byte_count_, 0, sizeof(nack_byte_count_));
  if (audio) {
    audio_.reset(new RTPSenderAudio(id, clock_, this, audio_feedback));
  } else {
    video_.reset(new RTPSenderVideo(clock_, this));
  }
  // The sequence numbers below depend on this seed.
  MsvcSrand(static_cast<uint32_t>(clock_->TimeInMilliseconds()));
  ssrc_ = ssrc_db_->CreateSsrc();
  ssrc_rtx_ = ssrc_db_->CreateSsrc();
  bitrates_->set_ssrc(ssrc_);
  sequence_number_rtx_ = static_cast<uint16_t>((MsvcRand() + 1) & 0x7FFF);
  sequence_number_ = static_cast<uint16_t>((MsvcRand() + 1) & 0x7FFF);
}

RTPSender::~RTPSender() {
  ssrc_db_->ReturnSsrc(ssrc_);
  ssrc_db_->ReturnSsrc(ssrc_rtx_);
  SsrcRegistry::Release();
  for (auto& entry : payload_type_map_)
    delete entry.second;
}

int64_t RTPSender::PacerTime(int64_t capture_time_ms) const {
  return capture_time_ms + clock_delta_ms_;
}

void RTPSender::SetTargetSendBitrate(uint32_t bitrate_bps) {
  CriticalSectionScoped cs(target_bitrate_critsect_.get());
  target_bitrate_ = bitrate_bps;
  target_bitrate_set_ = true;
}

uint32_t RTPSender::GetTargetBitrate() {
  CriticalSectionScoped cs(target_bitrate_critsect_.get());
  return target_bitrate_;
}

uint16_t RTPSender::ActualSendBitrateKbit() const {
  return static_cast<uint16_t>(total_bitrate_sent_.BitrateNow() / 1000);
}

uint32_t RTPSender::VideoBitrateSent() const {
  return video_ ? video_->VideoBitrateSent() : 0;
}

uint32_t RTPSender::FecOverheadRate() const {
  return video_ ? video_->FecOverheadRate() : 0;
}

uint32_t RTPSender::NackOverheadRate() const {
  return nack_bitrate_.BitrateLast();
}

void RTPSender::ProcessBitrate() {
  {
    CriticalSectionScoped cs(send_critsect_.get());
    total_bitrate_sent_.Process();
    nack_bitrate_.Process();
  }
  if (video_)
    video_->ProcessBitrate();
}

size_t RTPSender::RtpHeaderLength() const {
  CriticalSectionScoped cs(send_critsect_.get());
  return 12 + csrcs_.size() * 4 + RtpHeaderExtensionTotalLength();
}

uint16_t RTPSender::AllocateSequenceNumbers(uint16_t packets_to_send) {
  CriticalSectionScoped cs(send_critsect_.get());
  uint16_t first = sequence_number_;
  sequence_number_ = static_cast<uint16_t>(sequence_number_ + packets_to_send);
  return first;
}

int32_t RTPSender::RegisterSendPayload(const char* payload_name,
                                   int8_t payload_type, uint32_t frequency,
                                   uint8_t channels, uint32_t rate) {
  CriticalSectionScoped cs(send_critsect_.get());
  auto it = payload_type_map_.find(payload_type);
  if (it != payload_type_map_.end()) {
    PayloadRecord* payload = it->second;
    if (PayloadNameEquals(payload->name, payload_name,
                          kRtpPayloadNameSize - 1)) {
      if (audio_configured_ && payload->audio &&
          payload->typeSpecific.Audio.frequency == frequency &&
          (payload->typeSpecific.Audio.rate == rate ||
           payload->typeSpecific.Audio.rate == 0 || rate == 0)) {
        payload->typeSpecific.Audio.rate = rate;
        return 0;
      }
      if (!audio_configured_ && !payload->audio)
        return 0;
    }
    return -1;
  }
  PayloadRecord* payload = nullptr;
  int32_t ret_val = 0;
  if (audio_configured_) {
    ret_val = audio_->RegisterAudioPayload(payload_name, payload_type,
                                           frequency, channels, rate, &payload);
  } else {
    payload = video_->CreateVideoPayload(payload_name, payload_type, rate);
  }
  if (payload)
    payload_type_map_[payload_type] = payload;
  return ret_val;
}

int32_t RTPSender::DeregisterSendPayload(int8_t payload_type) {
  CriticalSectionScoped cs(send_critsect_.get());
  auto it = payload_type_map_.find(payload_type);
  if (it == payload_type_map_.end())
    return -1;
  delete it->second;
  payload_type_map_.erase(it);
  return 0;
}

int8_t RTPSender::SendPayloadType() const {
  CriticalSectionScoped cs(send_critsect_.get());
  return payload_type_;
}

int RTPSender::SendPayloadFrequency() const {
  return audio_ ? audio_->AudioFrequency() : 90000;
}

int32_t RTPSender::SetMaxPayloadLength(size_t max_payload_length,
                                       uint16_t packet_over_head) {
  if (max_payload_length < 100 || max_payload_length > kMaxPacketLength) {
    LOG(LS_ERROR) << "Invalid max payload length: " << max_payload_length;
    return -1;
  }
  CriticalSectionScoped cs(send_critsect_.get());
  max_payload_length_ = max_payload_length;
  packet_over_head_ = packet_over_head;
  return 0;
}

size_t RTPSender::MaxDataPayloadLength() const {
  int rtx;
  size_t max_payload_length;
  {
    CriticalSectionScoped cs(send_critsect_.get());
    rtx = rtx_;
    max_payload_length = max_payload_length_;
  }
  if (audio_configured_)
    return max_payload_length - RtpHeaderLength();
  size_t overhead = RtpHeaderLength() + video_->FecPacketOverhead() +
                    (rtx != kRtxOff ? kRtxHeaderSize : 0);
  return max_payload_length > overhead ? max_payload_length - overhead : 0;
}

size_t RTPSender::MaxPayloadLength() const {
  return max_payload_length_.load(std::memory_order_relaxed);
}

size_t RTPSender::PacketOverhead() const {
  CriticalSectionScoped cs(send_critsect_.get());
  return packet_over_head_;
}

void RTPSender::SetRtxStatus(int mode) {
  CriticalSectionScoped cs(send_critsect_.get());
  rtx_ = mode;
}

int RTPSender::RtxStatus() const {
  CriticalSectionScoped cs(send_critsect_.get());
  return rtx_;
}

void RTPSender::SetRtxSsrc(uint32_t ssrc) {
  CriticalSectionScoped cs(send_critsect_.get());
  ssrc_rtx_ = ssrc;
}

uint32_t RTPSender::RtxSsrc() const {
  CriticalSectionScoped cs(send_critsect_.get());
  return ssrc_rtx_;
}

void RTPSender::SetRtxPayloadType(int payload_type,
                                  int associated_payload_type) {
  CriticalSectionScoped cs(send_critsect_.get());
  if (payload_type < 0) {
    LOG(LS_ERROR) << "Invalid RTX payload type: " << payload_type;
    return;
  }
  rtx_payload_type_map_[static_cast<int8_t>(associated_payload_type)] =
      static_cast<int8_t>(payload_type);
  rtx_payload_type_ = payload_type;
}

std::pair<int, int> RTPSender::RtxPayloadType() const {
  CriticalSectionScoped cs(send_critsect_.get());
  for (const auto& entry : rtx_payload_type_map_) {
    if (entry.second == rtx_payload_type_)
      return std::make_pair(rtx_payload_type_, static_cast<int>(entry.first));
  }
  return std::make_pair(-1, -1);
}

int32_t RTPSender::SelectPayloadType(int8_t payload_type,
                                    RtpVideoCodecTypes* video_type) {
  if (payload_type < 0) {
    LOG(LS_ERROR) << "Invalid payload_type " << static_cast<int>(payload_type);
    return -1;
  }
  if (audio_configured_) {
    int8_t red_pl_type = -1;
    if (audio_->Red(&red_pl_type) == 0 && red_pl_type == payload_type)
      return 0;
  }
  // Audio needs nothing else of the payload type it sent last.
  if (audio_configured_ &&
      payload_type_.load(std::memory_order_relaxed) == payload_type) {
    return 0;
  }
  // The payload senders' locks are taken after the send lock is released:
  // they call back into this class under their own.
  bool video_record = false;
  PayloadRecord::VideoPayload video_payload = {kRtpVideoGeneric, 0};
  {
    CriticalSectionScoped cs(send_critsect_.get());
    if (payload_type_ != payload_type) {
      auto it = payload_type_map_.find(payload_type);
      if (it == payload_type_map_.end()) {
        LOG(LS_WARNING) << "Payload type " << static_cast<int>(payload_type)
                        << " not registered.";
        return -1;
      }
      payload_type_ = payload_type;
      if (!it->second->audio && !audio_configured_) {
        video_record = true;
        video_payload = it->second->typeSpecific.Video;
      }
    }
  }
  if (audio_configured_)
    return 0;
  if (video_record) {
    video_->SetVideoCodecType(video_payload.videoCodecType);
    video_->SetMaxConfiguredBitrateVideo(video_payload.maxRate);
  }
  *video_type = video_->VideoCodecType();
  return 0;
}

int32_t RTPSender::SendOutgoingData(FrameType frame_type, int8_t payload_type,
                                    uint32_t capture_timestamp,
                                    int64_t capture_time_ms,
                                    const uint8_t* payload_data,
                                    size_t payload_size,
                                    const RTPFragmentationHeader* fragmentation,
                                    const RtpVideoHeader* rtp_hdr) {
  if (!sending_media_.load(std::memory_order_relaxed))
    return 0;
  // The SSRC the frame goes out with, for the frame counts' observer.
  uint32_t ssrc = 0;
  if (frame_count_observer_) {
    CriticalSectionScoped cs(send_critsect_.get());
    ssrc = ssrc_;
  }
  RtpVideoCodecTypes video_type = kRtpVideoGeneric;
  if (SelectPayloadType(payload_type, &video_type) != 0) {
    LOG(LS_ERROR) << "Don't send data with unknown payload type.";
    return -1;
  }

  int32_t ret_val;
  if (audio_configured_) {
    ret_val = audio_->SendAudio(frame_type, payload_type, capture_timestamp,
                                payload_data, payload_size, fragmentation);
  } else {
    if (frame_type == kEmptyFrame)
      return 0;
    ret_val = video_->SendVideo(video_type, frame_type, payload_type,
                                capture_timestamp, capture_time_ms,
                                payload_data, payload_size, fragmentation,
                                rtp_hdr);
  }

  // Only video frames count; an audio frame has nothing to tell without an
  // observer.
  if (frame_type != kVideoFrameKey && frame_type != kVideoFrameDelta &&
      !frame_count_observer_) {
    return ret_val;
  }
  CriticalSectionScoped cs(statistics_crit_.get());
  if (frame_type == kVideoFrameKey)
    ++frame_counts_.key_frames;
  else if (frame_type == kVideoFrameDelta)
    ++frame_counts_.delta_frames;
  if (frame_count_observer_)
    frame_count_observer_->FrameCountUpdated(frame_counts_, ssrc);
  return ret_val;
}

size_t RTPSender::SendRedundantPayloads(size_t bytes_to_send) {
  {
    CriticalSectionScoped cs(send_critsect_.get());
    if ((rtx_ & kRtxRedundantPayloads) == 0)
      return 0;
  }
  uint8_t buffer[kMaxPacketLength];
  int bytes_left = static_cast<int>(bytes_to_send);
  while (bytes_left > 0) {
    size_t length = static_cast<size_t>(bytes_left);
    int64_t capture_time_ms;
    if (!packet_history_.GetBestFittingPacket(buffer, &length,
                                              &capture_time_ms)) {
      break;
    }
    bool refused = false;
    if (!PrepareAndSendPacket(buffer, static_cast<uint16_t>(length),
                              capture_time_ms, true, false, &refused)) {
      break;
    }
    RTPHeader rtp_header;
    ParseRtpHeader(buffer, length, &rtp_header, nullptr);
    bytes_left -= static_cast<int>(length - rtp_header.headerLength);
  }
  return bytes_to_send - std::max(bytes_left, 0);
}

void RTPSender::BuildPaddingPacket(uint8_t* packet, size_t header_length) {
  packet[0] |= 0x20;
  for (size_t i = 0; i < kMaxPaddingLength / 4; ++i) {
    uint32_t r = static_cast<uint32_t>(MsvcRand());
    uint8_t* word = packet + header_length + 4 * i;
    word[0] = static_cast<uint8_t>(r);
    word[1] = static_cast<uint8_t>(r >> 8);
    word[2] = static_cast<uint8_t>(r >> 16);
    word[3] = static_cast<uint8_t>(r >> 24);
  }
  packet[header_length + kMaxPaddingLength - 1] =
      static_cast<uint8_t>(kMaxPaddingLength);
}

size_t RTPSender::SendPadData(size_t bytes, bool timestamp_provided,
                              uint32_t timestamp, int64_t capture_time_ms) {
  (void)timestamp_provided;
  bytes = std::max(bytes, kMaxPaddingLength);
  size_t bytes_sent = 0;
  for (;;) {
    uint8_t padding_packet[kMaxPacketLength];
    size_t header_length;
    bool over_rtx;
    {
      CriticalSectionScoped cs(send_critsect_.get());
      uint32_t ssrc;
      uint16_t sequence_number;
      int payload_type;
      if (rtx_ == kRtxOff) {
        // No padding inside a frame: the receiver would take it as media.
        if (!last_packet_marker_bit_)
          return bytes_sent;
        ssrc = ssrc_;
        sequence_number = sequence_number_++;
        payload_type = payload_type_;
        over_rtx = false;
      } else {
        if (!media_has_been_sent_ &&
            !rtp_header_extension_map_.IsRegistered(
                kRtpExtensionAbsoluteSendTime)) {
          return bytes_sent;
        }
        ssrc = ssrc_rtx_;
        sequence_number = sequence_number_rtx_++;
        payload_type = rtx_payload_type_;
        over_rtx = true;
      }
      header_length = CreateRtpHeader(
          padding_packet, static_cast<int8_t>(payload_type), ssrc, false,
          timestamp, sequence_number, std::vector<uint32_t>());
    }
    BuildPaddingPacket(padding_packet, header_length);
    size_t length = kMaxPaddingLength + header_length;
    int64_t now_ms = clock_->TimeInMilliseconds();

    RTPHeader rtp_header;
    ParseRtpHeader(padding_packet, length, &rtp_header, nullptr);
    if (capture_time_ms > 0) {
      UpdateTransmissionTimeOffset(padding_packet, length, rtp_header,
                                   now_ms - capture_time_ms);
    }
    UpdateAbsoluteSendTime(padding_packet, length, rtp_header, now_ms);
    if (!SendPacketToNetwork(padding_packet, length))
      return bytes_sent;
    bytes_sent += kMaxPaddingLength;
    UpdateRtpStats(padding_packet, length, rtp_header, over_rtx, false);
    if (bytes <= kMaxPaddingLength)
      return bytes_sent;
    bytes -= kMaxPaddingLength;
  }
}

void RTPSender::SetStorePacketsStatus(bool enable, uint16_t number_to_store) {
  packet_history_.SetStorePacketsStatus(enable, number_to_store);
}

bool RTPSender::StorePackets() const {
  return packet_history_.StorePackets();
}

int32_t RTPSender::ResendPacket(uint16_t packet_id, int64_t min_resend_time) {
  size_t length = kMaxPacketLength;
  uint8_t data_buffer[kMaxPacketLength];
  int64_t capture_time_ms;
  if (!packet_history_.GetPacketAndSetSendTime(packet_id, min_resend_time, true,
                                               data_buffer, &length,
                                               &capture_time_ms)) {
    // Not in the history, or resent too recently.
    return 0;
  }
  if (paced_sender_) {
    RTPHeader header;
    if (!ParseRtpHeader(data_buffer, length, &header, nullptr))
      return -1;
    if (!paced_sender_->InsertPacket(
            PacedSender::kHighPriority, header.ssrc, header.sequenceNumber,
            PacerTime(capture_time_ms), length - header.headerLength, true)) {
      // Queued; the pacer calls TimeToSendPacket when it is time.
      return static_cast<int32_t>(length);
    }
  }
  bool rtx = (RtxStatus() & kRtxRetransmitted) != 0;
  bool refused = false;
  if (!PrepareAndSendPacket(data_buffer, static_cast<uint16_t>(length),
                            capture_time_ms, rtx, true, &refused)) {
    return -1;
  }
  return static_cast<int32_t>(length);
}

bool RTPSender::SendPacketToNetwork(const uint8_t* packet, size_t size) {
  int bytes_sent = -1;
  if (transport_)
    bytes_sent = transport_->SendPacket(id_, packet, size);
  TRACE_EVENT_INSTANT2(kTraceCategory, "RTPSender::SendPacketToNetwork",
                       "size", size, "sent", bytes_sent);
  if (bytes_sent <= 0) {
    LOG(LS_WARNING) << "Transport failed to send packet";
    return false;
  }
  return true;
}

int RTPSender::SelectiveRetransmissions() const {
  if (!video_)
    return -1;
  return video_->SelectiveRetransmissions();
}

int RTPSender::SetSelectiveRetransmissions(uint8_t settings) {
  if (!video_)
    return -1;
  return video_->SetSelectiveRetransmissions(settings);
}

void RTPSender::OnReceivedNACK(const std::list<uint16_t>& nack_sequence_numbers,
                               int64_t avg_rtt) {
  TRACE_EVENT2(kTraceCategory, "RTPSender::OnReceivedNACK", "num_seqnum",
               nack_sequence_numbers.size(), "avg_rtt", avg_rtt);
  const int64_t now = clock_->TimeInMilliseconds();
  uint32_t bytes_re_sent = 0;
  uint32_t target_bitrate = GetTargetBitrate();
  // A receiver must not be able to ask for resends without bound before a
  // target rate is known: hold them to the pacer's start rate.
  if (target_bitrate == 0)
    target_bitrate = kDefaultRetransmissionTargetBps;

  if (!ProcessNACKBitRate(static_cast<uint32_t>(now))) {
    LOG(LS_INFO) << "NACK bitrate reached. Skip sending NACK response. Target "
                 << target_bitrate;
    return;
  }

  for (uint16_t seq : nack_sequence_numbers) {
    const int32_t bytes_sent = ResendPacket(seq, kMinResendIntervalAddMs + avg_rtt);
    if (bytes_sent > 0) {
      bytes_re_sent += bytes_sent;
    } else if (bytes_sent == 0) {
      // Not in the history or resent too recently.
      continue;
    } else {
      LOG(LS_WARNING) << "Failed resending RTP packet " << seq
                      << ", Discard rest of packets";
      break;
    }
    // One round trip's worth of the target rate per NACK message.
    if (avg_rtt != 0) {
      size_t target_bytes =
          static_cast<size_t>(target_bitrate / 1000) * avg_rtt / 8;
      if (bytes_re_sent > target_bytes)
        break;
    }
  }
  if (bytes_re_sent > 0)
    UpdateNACKBitRate(bytes_re_sent, now);
}

bool RTPSender::ProcessNACKBitRate(uint32_t now) {
  uint32_t target_bitrate = GetTargetBitrate();
  if (target_bitrate == 0)
    target_bitrate = kDefaultRetransmissionTargetBps;
  CriticalSectionScoped cs(send_critsect_.get());
  uint32_t num = 0;
  size_t byte_count = 0;
  for (; num < kNackByteCountSize; ++num) {
    // Unsigned differences keep the window right across the 32-bit wrap of
    // the stored times; an entry never recorded ends the list.
    if (nack_byte_count_[num] == 0 ||
        now - nack_byte_count_times_[num] > kNackAverageIntervalMs) {
      break;
    }
    byte_count += nack_byte_count_[num];
  }
  uint32_t time_interval = kNackAverageIntervalMs;
  if (num == kNackByteCountSize) {
    // The whole window fits in less than a second: measure over the time
    // it actually spans.
    time_interval = now - nack_byte_count_times_[num - 1];
  }
  return (byte_count * 8) <
         static_cast<size_t>(target_bitrate / 1000) * time_interval;
}

void RTPSender::UpdateNACKBitRate(uint32_t bytes, int64_t now) {
  if (bytes == 0)
    return;
  CriticalSectionScoped cs(send_critsect_.get());
  nack_bitrate_.Update(bytes);
  for (int i = kNackByteCountSize - 1; i > 0; --i) {
    nack_byte_count_[i] = nack_byte_count_[i - 1];
    nack_byte_count_times_[i] = nack_byte_count_times_[i - 1];
  }
  nack_byte_count_[0] = bytes;
  nack_byte_count_times_[0] = static_cast<uint32_t>(now);
}

bool RTPSender::TimeToSendPacket(uint16_t sequence_number,
                                 int64_t capture_time_ms,
                                 bool retransmission) {
  size_t length = kMaxPacketLength;
  uint8_t data_buffer[kMaxPacketLength];
  int64_t stored_time_ms;
  if (!packet_history_.GetPacketAndSetSendTime(sequence_number, 0,
                                               retransmission, data_buffer,
                                               &length, &stored_time_ms)) {
    // Gone from the history: nothing left to send.
    return true;
  }
  // The pacer hands back the time it was given, in its own clock.
  const int64_t module_capture_time_ms =
      capture_time_ms > 0 ? capture_time_ms - clock_delta_ms_ : capture_time_ms;
  if (!retransmission && module_capture_time_ms > 0) {
    UpdateDelayStatistics(module_capture_time_ms,
                          clock_->TimeInMilliseconds());
  }
  bool rtx = retransmission && (RtxStatus() & kRtxRetransmitted) != 0;
  bool refused = false;
  bool sent = PrepareAndSendPacket(data_buffer, static_cast<uint16_t>(length),
                                   module_capture_time_ms, rtx, retransmission,
                                   &refused);
  // A packet that can never be sent must not hold up the pacer's queue.
  return sent || refused;
}

bool RTPSender::PrepareAndSendPacket(uint8_t* buffer, uint16_t length,
                                     int64_t capture_time_ms,
                                     bool send_over_rtx, bool is_retransmit,
                                     bool* refused) {
  *refused = false;
  uint8_t* buffer_to_send_ptr = buffer;
  RTPHeader rtp_header;
  if (!ParseRtpHeader(buffer, length, &rtp_header, nullptr)) {
    *refused = true;
    return false;
  }
  TRACE_EVENT_INSTANT2(kTraceCategory, "PrepareAndSendPacket", "timestamp",
                       rtp_header.timestamp, "seqnum",
                       rtp_header.sequenceNumber);

  uint8_t data_buffer_rtx[kMaxPacketLength];
  size_t send_length = length;
  if (send_over_rtx) {
    if (!BuildRtxPacket(buffer, &send_length, data_buffer_rtx)) {
      *refused = true;
      return false;
    }
    buffer_to_send_ptr = data_buffer_rtx;
  }

  int64_t now_ms = clock_->TimeInMilliseconds();
  int64_t diff_ms = now_ms - capture_time_ms;
  UpdateTransmissionTimeOffset(buffer_to_send_ptr, send_length, rtp_header,
                               diff_ms);
  UpdateAbsoluteSendTime(buffer_to_send_ptr, send_length, rtp_header, now_ms);
  bool ret = SendPacketToNetwork(buffer_to_send_ptr, send_length);
  if (ret) {
    CriticalSectionScoped lock(send_critsect_.get());
    media_has_been_sent_ = true;
  }
  RTPHeader sent_header;
  if (send_over_rtx) {
    ParseRtpHeader(buffer_to_send_ptr, send_length, &sent_header, nullptr);
  } else {
    sent_header = rtp_header;
  }
  UpdateRtpStats(buffer_to_send_ptr, send_length, sent_header, send_over_rtx,
                 is_retransmit);
  return ret;
}

void RTPSender::UpdateRtpStats(const uint8_t* buffer, size_t packet_length,
                               const RTPHeader& header, bool is_rtx,
                               bool is_retransmit) {
  const uint32_t ssrc = is_rtx ? ssrc_rtx_.load(std::memory_order_relaxed)
                              : ssrc_.load(std::memory_order_relaxed);
  const bool is_fec = IsFecPacket(buffer, header);

  CriticalSectionScoped lock(statistics_crit_.get());
  StreamDataCounters* counters = is_rtx ? &rtx_rtp_stats_ : &rtp_stats_;
  total_bitrate_sent_.Update(packet_length);
  if (counters->first_packet_time_ms == -1)
    counters->first_packet_time_ms = clock_->TimeInMilliseconds();
  RtpPacketCounter packet;
  packet.header_bytes = header.headerLength;
  packet.padding_bytes = header.paddingLength;
  packet.payload_bytes =
      packet_length - header.headerLength - header.paddingLength;
  packet.packets = 1;
  if (is_fec)
    counters->fec.Add(packet);
  if (is_retransmit)
    counters->retransmitted.Add(packet);
  counters->transmitted.Add(packet);
  if (rtp_stats_callback_)
    rtp_stats_callback_->OnDataCountersUpdated(*counters, ssrc);
}

bool RTPSender::IsFecPacket(const uint8_t* buffer,
                            const RTPHeader& header) const {
  if (!video_)
    return false;
  bool fec_enabled;
  uint8_t pt_red;
  uint8_t pt_fec;
  video_->GenericFecStatus(fec_enabled, pt_red, pt_fec);
  return fec_enabled && header.payloadType == pt_red &&
         buffer[header.headerLength] == pt_fec;
}

size_t RTPSender::TimeToSendPadding(size_t bytes) {
  if (bytes == 0)
    return 0;
  {
    CriticalSectionScoped cs(send_critsect_.get());
    if (!sending_media_)
      return 0;
  }
  size_t bytes_sent = SendRedundantPayloads(bytes);
  if (bytes_sent < bytes) {
    uint32_t timestamp;
    int64_t capture_time_ms;
    {
      CriticalSectionScoped cs(send_critsect_.get());
      timestamp = timestamp_;
      capture_time_ms = capture_time_ms_;
      if (last_timestamp_time_ms_ > 0) {
        int64_t elapsed = clock_->TimeInMilliseconds() - last_timestamp_time_ms_;
        timestamp += static_cast<uint32_t>(elapsed * 90);
        capture_time_ms += elapsed;
      }
    }
    bytes_sent += SendPadData(bytes - bytes_sent, true, timestamp,
                              capture_time_ms);
  }
  return bytes_sent;
}

int32_t RTPSender::SendMediaPacket(uint8_t* buffer, size_t payload_length,
                                   size_t rtp_header_length,
                                   int64_t capture_time_ms,
                                   StorageType storage, int priority) {
  const size_t length = payload_length + rtp_header_length;
  RTPHeader rtp_header;
  if (length > kMaxPacketLength ||
      !ParseRtpHeader(buffer, length, &rtp_header, nullptr)) {
    // The 8-byte full intra request is RTCP-shaped: it has no RTP header
    // to rewrite and is never stored.
    if (storage == kDontStore && length >= 8 && length <= kMaxPacketLength)
      return SendPacketToNetwork(buffer, length) ? 0 : -1;
    LOG(LS_WARNING) << "Refusing to send a malformed RTP packet of " << length
                    << " bytes.";
    return -1;
  }
  int64_t now_ms = clock_->TimeInMilliseconds();

  if (capture_time_ms > 0) {
    UpdateTransmissionTimeOffset(buffer, length, rtp_header,
                                 now_ms - capture_time_ms);
  }
  UpdateAbsoluteSendTime(buffer, length, rtp_header, now_ms);

  bool dropped_unsent = false;
  if (packet_history_.PutPacket(buffer, length, max_payload_length_,
                                capture_time_ms, storage,
                                &dropped_unsent) != 0) {
    return -1;
  }
  if (dropped_unsent) {
    CriticalSectionScoped cs(statistics_crit_.get());
    ++dropped_unsent_packets_;
  }

  if (paced_sender_ && storage != kDontStore) {
    int64_t corrected_time_ms = PacerTime(capture_time_ms);
    if (!paced_sender_->InsertPacket(priority, rtp_header.ssrc,
                                     rtp_header.sequenceNumber,
                                     corrected_time_ms, payload_length,
                                     false)) {
      CriticalSectionScoped cs(send_critsect_.get());
      if (last_capture_time_ms_sent_ == 0 ||
          corrected_time_ms > last_capture_time_ms_sent_) {
        last_capture_time_ms_sent_ = corrected_time_ms;
      }
      return 0;
    }
  }
  if (capture_time_ms > 0)
    UpdateDelayStatistics(capture_time_ms, now_ms);

  bool sent = SendPacketToNetwork(buffer, length);
  if (storage != kDontStore) {
    // Marked sent even when the transport failed, so a NACK can still
    // retransmit it.
    packet_history_.SetSent(rtp_header.sequenceNumber);
  }
  if (!sent)
    return -1;
  if (!media_has_been_sent_.load(std::memory_order_relaxed))
    media_has_been_sent_.store(true, std::memory_order_relaxed);
  UpdateRtpStats(buffer, length, rtp_header, false, false);
  return 0;
}

void RTPSender::UpdateDelayStatistics(int64_t capture_time_ms, int64_t now_ms) {
  if (!send_side_delay_observer_)
    return;
  uint32_t ssrc;
  int avg_delay_ms = 0;
  int max_delay_ms = 0;
  {
    CriticalSectionScoped lock(send_critsect_.get());
    ssrc = ssrc_;
  }
  {
    CriticalSectionScoped cs(statistics_crit_.get());
    send_delays_[now_ms] = now_ms - capture_time_ms;
    send_delays_.erase(send_delays_.begin(),
                       send_delays_.lower_bound(now_ms -
                                                kSendSideDelayWindowMs));
    int num_delays = 0;
    int64_t sum = 0;
    for (const auto& entry : send_delays_) {
      max_delay_ms = std::max(max_delay_ms, static_cast<int>(entry.second));
      sum += entry.second;
      ++num_delays;
    }
    if (num_delays == 0)
      return;
    avg_delay_ms = static_cast<int>((sum + num_delays / 2) / num_delays);
  }
  send_side_delay_observer_->SendSideDelayUpdated(avg_delay_ms, max_delay_ms,
                                                  ssrc);
}


void RTPSender::GetDataCounters(StreamDataCounters* rtp_stats,
                                StreamDataCounters* rtx_stats) const {
  CriticalSectionScoped lock(statistics_crit_.get());
  *rtp_stats = rtp_stats_;
  *rtx_stats = rtx_rtp_stats_;
}

uint32_t RTPSender::DroppedUnsentPackets() const {
  CriticalSectionScoped lock(statistics_crit_.get());
  return dropped_unsent_packets_;
}

int32_t RTPSender::BuildRtpHeaderWithLayers(
    uint8_t* data_buffer, int8_t payload_type, bool marker_bit,
    uint32_t capture_timestamp, int64_t capture_time_ms, bool has_temporal,
    uint8_t temporal_id, bool has_spatial, uint8_t spatial_id) {
  CriticalSectionScoped cs(send_critsect_.get());
  has_temporal_layer_ = has_temporal;
  has_spatial_layer_ = has_spatial;
  temporal_layer_id_ = temporal_id;
  spatial_layer_id_ = spatial_id;
  return BuildRtpHeaderLocked(data_buffer, payload_type, marker_bit,
                              capture_timestamp, capture_time_ms, true);
}

int32_t RTPSender::BuildRtpHeader(uint8_t* data_buffer, int8_t payload_type,
                                  bool marker_bit, uint32_t capture_timestamp,
                                  int64_t capture_time_ms,
                                  bool timestamp_provided) {
  CriticalSectionScoped cs(send_critsect_.get());
  return BuildRtpHeaderLocked(data_buffer, payload_type, marker_bit,
                              capture_timestamp, capture_time_ms,
                              timestamp_provided);
}

int32_t RTPSender::BuildRtpHeaderLocked(uint8_t* data_buffer,
                                        int8_t payload_type, bool marker_bit,
                                        uint32_t capture_timestamp,
                                        int64_t capture_time_ms,
                                        bool timestamp_provided) {
  if (timestamp_provided) {
    timestamp_ = start_timestamp_ + capture_timestamp;
  } else {
    // Make a unique time stamp: the caller gives none.
    timestamp_++;
  }
  last_timestamp_time_ms_ = clock_->TimeInMilliseconds();
  uint32_t sequence_number = sequence_number_++;
  capture_time_ms_ = capture_time_ms;
  last_packet_marker_bit_ = marker_bit;
  return CreateRtpHeader(data_buffer, payload_type, ssrc_, marker_bit,
                         timestamp_, static_cast<uint16_t>(sequence_number),
                         csrcs_);
}

int32_t RTPSender::CreateRtpHeader(uint8_t* header, int8_t payload_type,
                                   uint32_t ssrc, bool marker_bit,
                                   uint32_t timestamp,
                                   uint16_t sequence_number,
                                   const std::vector<uint32_t>& csrcs) const {
  header[0] = 0x80;  // version 2
  header[1] = static_cast<uint8_t>(payload_type & 0x7F);
  if (marker_bit)
    header[1] |= 0x80;
  WriteBigEndian16(header + 2, sequence_number);
  WriteBigEndian32(header + 4, timestamp);
  WriteBigEndian32(header + 8, ssrc);
  int32_t rtp_header_length = 12;
  if (!csrcs.empty()) {
    uint8_t* ptr = &header[rtp_header_length];
    for (size_t i = 0; i < csrcs.size(); ++i) {
      WriteBigEndian32(ptr, csrcs[i]);
      ptr += 4;
    }
    header[0] = (header[0] & 0xF0) | static_cast<uint8_t>(csrcs.size());
    rtp_header_length += static_cast<int32_t>(4 * csrcs.size());
  }
  uint16_t len =
      const_cast<RTPSender*>(this)->BuildRTPHeaderExtension(
          header + rtp_header_length, marker_bit);
  if (len > 0) {
    header[0] |= 0x10;  // X bit
    rtp_header_length += len;
  }
  return rtp_header_length;
}

uint16_t RTPSender::BuildRTPHeaderExtension(uint8_t* data_buffer,
                                            bool /*marker_bit*/) {
  if (rtp_header_extension_map_.ActiveCount() == 0)
    return 0;
  // 0xBEDE, then the length in 32-bit words, filled in below.
  data_buffer[0] = 0xBE;
  data_buffer[1] = 0xDE;
  int total_block_length = 0;
  uint8_t* element = data_buffer + kRtpOneByteHeaderLength;
  for (RTPExtensionType type = rtp_header_extension_map_.FirstActive();
       type != kRtpExtensionNone;
       type = rtp_header_extension_map_.NextActive(type)) {
    uint8_t block_length = 0;
    switch (type) {
      case kRtpExtensionTransmissionTimeOffset:
        block_length = BuildTransmissionTimeOffsetExtension(element);
        break;
      case kRtpExtensionAudioLevel:
        block_length = BuildAudioLevelExtension(element);
        break;
      case kRtpExtensionAbsoluteSendTime:
        block_length = BuildAbsoluteSendTimeExtension(element);
        break;
      case kRtpExtensionVideoRotation:
        block_length = BuildVideoRotationExtension(element);
        break;
      case kRtpExtensionTransportSequenceNumber:
        block_length = BuildTransportSequenceNumberExtension(element);
        break;
      case kRtpExtensionVideoTemporalLayer:
        block_length = BuildOneByteExtension(type, temporal_layer_id_, element);
        break;
      case kRtpExtensionVideoSpatialLayer:
        block_length = BuildOneByteExtension(type, spatial_layer_id_, element);
        break;
      case kRtpExtensionVideoSvcLayer:
        block_length = BuildOneByteExtension(
            type,
            SvcLayerByte(has_temporal_layer_, temporal_layer_id_,
                         has_spatial_layer_, spatial_layer_id_),
            element);
        break;
      default:
        break;
    }
    element += block_length;
    total_block_length += block_length;
  }
  if (total_block_length == 0)
    return 0;
  int padded = AlignUpTo4(total_block_length);
  memset(data_buffer + kRtpOneByteHeaderLength + total_block_length, 0,
         padded - total_block_length);
  WriteBigEndian16(data_buffer + 2, static_cast<uint16_t>(padded / 4));
  return static_cast<uint16_t>(padded + kRtpOneByteHeaderLength);
}

uint8_t RTPSender::BuildOneByteExtension(RTPExtensionType type, uint8_t value,
                                         uint8_t* data_buffer) const {
  uint8_t id;
  if (rtp_header_extension_map_.IdOfType(type, &id) != 0)
    return 0;
  data_buffer[0] = ElementHeader(id, 1);
  data_buffer[1] = value;
  return 2;
}

uint8_t RTPSender::BuildTransmissionTimeOffsetExtension(
    uint8_t* data_buffer) const {
  uint8_t id;
  if (rtp_header_extension_map_.IdOfType(kRtpExtensionTransmissionTimeOffset,
                                         &id) != 0) {
    return 0;
  }
  data_buffer[0] = ElementHeader(id, 3);
  WriteBigEndian24(data_buffer + 1,
                   static_cast<uint32_t>(transmission_time_offset_));
  return 4;
}

uint8_t RTPSender::BuildAudioLevelExtension(uint8_t* data_buffer) const {
  uint8_t id;
  if (rtp_header_extension_map_.IdOfType(kRtpExtensionAudioLevel, &id) != 0)
    return 0;
  data_buffer[0] = ElementHeader(id, 1);
  // Voiced, level 0: the audio sender writes the real value.
  data_buffer[1] = 0x80;
  return 2;
}

uint8_t RTPSender::BuildAbsoluteSendTimeExtension(uint8_t* data_buffer) const {
  uint8_t id;
  if (rtp_header_extension_map_.IdOfType(kRtpExtensionAbsoluteSendTime, &id) !=
      0) {
    return 0;
  }
  data_buffer[0] = ElementHeader(id, 3);
  WriteBigEndian24(data_buffer + 1, absolute_send_time_);
  return 4;
}

uint8_t RTPSender::BuildVideoRotationExtension(uint8_t* data_buffer) const {
  uint8_t id;
  if (rtp_header_extension_map_.IdOfType(kRtpExtensionVideoRotation, &id) != 0)
    return 0;
  data_buffer[0] = ElementHeader(id, 1);
  data_buffer[1] = RotationByte(rotation_);
  return 2;
}

uint8_t RTPSender::BuildTransportSequenceNumberExtension(
    uint8_t* data_buffer) const {
  uint8_t id;
  if (rtp_header_extension_map_.IdOfType(kRtpExtensionTransportSequenceNumber,
                                         &id) != 0) {
    return 0;
  }
  data_buffer[0] = ElementHeader(id, 2);
  WriteBigEndian16(data_buffer + 1, transport_sequence_number_);
  return 3;
}

int32_t RTPSender::FindHeaderExtensionPosition(RTPExtensionType type,
                                               const uint8_t* rtp_packet,
                                               size_t rtp_packet_length,
                                               const RTPHeader& rtp_header)
    const {
  int32_t extension_block_pos = rtp_header_extension_map_.OffsetInBlock(type);
  if (extension_block_pos < 0) {
    LOG(LS_WARNING) << "Failed to find extension position for "
                    << static_cast<int>(type) << " as it is not registered.";
    return -1;
  }
  size_t block_pos = 12 + rtp_header.numCSRCs * 4;
  size_t extension_pos = block_pos + extension_block_pos;
  size_t entry_length = ExtensionEntryLength(type);
  if (rtp_packet_length < extension_pos + entry_length ||
      static_cast<size_t>(rtp_header.headerLength) <
          extension_pos + entry_length) {
    LOG(LS_WARNING) << "Failed to find extension position for "
                    << static_cast<int>(type)
                    << " as the length is invalid.";
    return -1;
  }
  if (!(rtp_packet[block_pos] == 0xBE && rtp_packet[block_pos + 1] == 0xDE)) {
    LOG(LS_WARNING) << "Failed to find extension position for "
                    << static_cast<int>(type)
                    << "as hdr extension not found.";
    return -1;
  }
  return static_cast<int32_t>(extension_pos);
}

void RTPSender::UpdateTransmissionTimeOffset(uint8_t* rtp_packet,
                                             size_t rtp_packet_length,
                                             const RTPHeader& rtp_header,
                                             int64_t time_diff_ms) const {
  if (!MayHaveExtension(kRtpExtensionTransmissionTimeOffset))
    return;
  CriticalSectionScoped cs(send_critsect_.get());
  uint8_t id;
  if (rtp_header_extension_map_.IdOfType(kRtpExtensionTransmissionTimeOffset,
                                         &id) != 0) {
    return;
  }
  int32_t extension_pos = FindHeaderExtensionPosition(
      kRtpExtensionTransmissionTimeOffset, rtp_packet, rtp_packet_length,
      rtp_header);
  if (extension_pos < 0 || rtp_packet[extension_pos] != ElementHeader(id, 3)) {
    LOG(LS_WARNING) << "Failed to update transmission time offset.";
    return;
  }
  WriteBigEndian24(rtp_packet + extension_pos + 1,
                   static_cast<uint32_t>(time_diff_ms * 90));
}

bool RTPSender::UpdateAudioLevel(uint8_t* rtp_packet, size_t rtp_packet_length,
                                 const RTPHeader& rtp_header, bool is_voiced,
                                 uint8_t dbov) const {
  if (!MayHaveExtension(kRtpExtensionAudioLevel))
    return false;
  CriticalSectionScoped cs(send_critsect_.get());
  uint8_t id;
  if (rtp_header_extension_map_.IdOfType(kRtpExtensionAudioLevel, &id) != 0)
    return false;
  int32_t extension_pos = FindHeaderExtensionPosition(
      kRtpExtensionAudioLevel, rtp_packet, rtp_packet_length, rtp_header);
  if (extension_pos < 0 || rtp_packet[extension_pos] != ElementHeader(id, 1)) {
    LOG(LS_WARNING) << "Failed to update audio level.";
    return false;
  }
  rtp_packet[extension_pos + 1] =
      static_cast<uint8_t>((is_voiced ? 0x80 : 0x00) | (dbov & 0x7F));
  return true;
}

bool RTPSender::RewriteVideoRotation(uint8_t* rtp_packet,
                                     size_t rtp_packet_length,
                                     const RTPHeader& rtp_header,
                                     uint8_t rotation) {
  CriticalSectionScoped cs(send_critsect_.get());
  uint8_t id;
  if (rtp_header_extension_map_.IdOfType(kRtpExtensionVideoRotation, &id) != 0)
    return false;
  int32_t extension_pos = FindHeaderExtensionPosition(
      kRtpExtensionVideoRotation, rtp_packet, rtp_packet_length, rtp_header);
  if (extension_pos < 0) {
    LOG(LS_WARNING) << "Failed to update video rotation (CVO).";
    return false;
  }
  if (rtp_packet[extension_pos] != ElementHeader(id, 1)) {
    LOG(LS_WARNING) << "Failed to update CVO.";
    return false;
  }
  rtp_packet[extension_pos + 1] = rotation;
  return true;
}

void RTPSender::UpdateAbsoluteSendTime(uint8_t* rtp_packet,
                                       size_t rtp_packet_length,
                                       const RTPHeader& rtp_header,
                                       int64_t now_ms) const {
  if (!MayHaveExtension(kRtpExtensionAbsoluteSendTime))
    return;
  CriticalSectionScoped cs(send_critsect_.get());
  uint8_t id;
  if (rtp_header_extension_map_.IdOfType(kRtpExtensionAbsoluteSendTime, &id) !=
      0) {
    return;
  }
  int32_t extension_block_pos =
      rtp_header_extension_map_.OffsetInBlock(kRtpExtensionAbsoluteSendTime);
  if (extension_block_pos < 0)
    return;
  size_t block_pos = 12 + rtp_header.numCSRCs * 4;
  size_t extension_pos = block_pos + extension_block_pos;
  if (rtp_packet_length < extension_pos + 4 ||
      static_cast<size_t>(rtp_header.headerLength) < extension_pos + 4) {
    LOG(LS_WARNING) << "Failed to update absolute send time, invalid length.";
    return;
  }
  if (!(rtp_packet[block_pos] == 0xBE && rtp_packet[block_pos + 1] == 0xDE)) {
    LOG(LS_WARNING)
        << "Failed to update absolute send time, hdr extension not found.";
    return;
  }
  if (rtp_packet[extension_pos] != ElementHeader(id, 3)) {
    LOG(LS_WARNING) << "Failed to update absolute send time.";
    return;
  }
  // Seconds in 6.18 fixed point, the low 24 bits.
  WriteBigEndian24(rtp_packet + extension_pos + 1,
                   static_cast<uint32_t>(((now_ms << 18) / 1000) & 0x00FFFFFF));
}

int32_t RTPSender::RegisterRtpHeaderExtension(RTPExtensionType type,
                                              uint8_t id) {
  CriticalSectionScoped cs(send_critsect_.get());
  int32_t result;
  if (type == kRtpExtensionVideoRotation) {
    result = rtp_header_extension_map_.RegisterInactive(type, id);
    if (result == 0)
      cvo_mode_ = kCvoRegisteredButInactive;
  } else {
    result = rtp_header_extension_map_.Register(type, id);
  }
  if (result == 0)
    registered_extension_types_.fetch_or(1u << type);
  return result;
}

bool RTPSender::MayHaveExtension(RTPExtensionType type) const {
  return (registered_extension_types_.load(std::memory_order_relaxed) &
          (1u << type)) != 0;
}

bool RTPSender::IsRtpHeaderExtensionRegistered(RTPExtensionType type) {
  CriticalSectionScoped cs(send_critsect_.get());
  return rtp_header_extension_map_.IsRegistered(type);
}

int32_t RTPSender::DeregisterRtpHeaderExtension(RTPExtensionType type) {
  CriticalSectionScoped cs(send_critsect_.get());
  const int32_t result = rtp_header_extension_map_.Deregister(type);
  if (!rtp_header_extension_map_.IsRegistered(type))
    registered_extension_types_.fetch_and(~(1u << type));
  return result;
}

size_t RTPSender::RtpHeaderExtensionTotalLength() const {
  CriticalSectionScoped cs(send_critsect_.get());
  return rtp_header_extension_map_.BlockLengthInBytes();
}

CvoMode RTPSender::ActivateCvoExtension() {
  CriticalSectionScoped cs(send_critsect_.get());
  if (cvo_mode_ == kCvoRegisteredButInactive) {
    if (rtp_header_extension_map_.SetActive(kRtpExtensionVideoRotation, true))
      cvo_mode_ = kCvoActivated;
  }
  return cvo_mode_;
}

bool RTPSender::BuildRtxPacket(const uint8_t* buffer, size_t* length,
                               uint8_t* buffer_rtx) {
  RTPHeader rtp_header;
  if (!ParseRtpHeader(buffer, *length, &rtp_header, nullptr))
    return false;
  if (*length + kRtxHeaderSize > kMaxPacketLength) {
    LOG(LS_WARNING) << "RTX packet of " << *length + kRtxHeaderSize
                    << " bytes would not fit " << kMaxPacketLength
                    << "; not sent.";
    return false;
  }
  CriticalSectionScoped cs(send_critsect_.get());
  memcpy(buffer_rtx, buffer, rtp_header.headerLength);
  if (rtx_payload_type_ != -1) {
    buffer_rtx[1] = static_cast<uint8_t>(rtx_payload_type_);
    if (rtp_header.markerBit)
      buffer_rtx[1] |= 0x80;
  }
  WriteBigEndian16(buffer_rtx + 2, sequence_number_rtx_);
  ++sequence_number_rtx_;
  WriteBigEndian32(buffer_rtx + 8, ssrc_rtx_);
  uint8_t* ptr = buffer_rtx + rtp_header.headerLength;
  // The original sequence number leads the payload.
  WriteBigEndian16(ptr, rtp_header.sequenceNumber);
  memcpy(ptr + 2, buffer + rtp_header.headerLength,
         *length - rtp_header.headerLength);
  *length += kRtxHeaderSize;
  return true;
}

void RTPSender::SetSendingStatus(bool enabled) {
  if (enabled) {
    uint32_t frequency_hz = SendPayloadFrequency();
    uint32_t rtp_time = CurrentRtp(*clock_, frequency_hz);
    SetStartTimestamp(rtp_time, false);
    return;
  }
  CriticalSectionScoped lock(send_critsect_.get());
  if (!ssrc_forced_) {
    ssrc_db_->ReturnSsrc(ssrc_);
    ssrc_ = ssrc_db_->CreateSsrc();
    bitrates_->set_ssrc(ssrc_);
  }
  if (!sequence_number_forced_ && !ssrc_forced_)
    sequence_number_ = static_cast<uint16_t>(MsvcRand());
}

void RTPSender::SetSendingMediaStatus(bool enabled) {
  CriticalSectionScoped cs(send_critsect_.get());
  sending_media_ = enabled;
}

bool RTPSender::SendingMedia() const {
  CriticalSectionScoped cs(send_critsect_.get());
  return sending_media_;
}

uint32_t RTPSender::Timestamp() const {
  CriticalSectionScoped cs(send_critsect_.get());
  return timestamp_;
}

void RTPSender::SetStartTimestamp(uint32_t timestamp, bool force) {
  CriticalSectionScoped cs(send_critsect_.get());
  if (force) {
    start_timestamp_forced_ = true;
    start_timestamp_ = timestamp;
  } else if (!start_timestamp_forced_) {
    start_timestamp_ = timestamp;
  }
}

uint32_t RTPSender::StartTimestamp() const {
  CriticalSectionScoped cs(send_critsect_.get());
  return start_timestamp_;
}

uint32_t RTPSender::GenerateNewSsrc() {
  CriticalSectionScoped cs(send_critsect_.get());
  if (ssrc_forced_)
    return 0;
  ssrc_ = ssrc_db_->CreateSsrc();
  bitrates_->set_ssrc(ssrc_);
  return ssrc_;
}

void RTPSender::SetSSRC(uint32_t ssrc) {
  CriticalSectionScoped cs(send_critsect_.get());
  if (ssrc_ == ssrc && ssrc_forced_)
    return;
  ssrc_forced_ = true;
  ssrc_db_->ReturnSsrc(ssrc_);
  ssrc_db_->RegisterSsrc(ssrc);
  ssrc_ = ssrc;
  bitrates_->set_ssrc(ssrc_);
  if (!sequence_number_forced_)
    sequence_number_ = static_cast<uint16_t>(MsvcRand() & 0x7FFF);
}

uint32_t RTPSender::SSRC() const {
  CriticalSectionScoped cs(send_critsect_.get());
  return ssrc_;
}

void RTPSender::SetCsrcs(const std::vector<uint32_t>& csrcs) {
  CriticalSectionScoped cs(send_critsect_.get());
  csrcs_.assign(csrcs.begin(),
                csrcs.begin() + std::min(csrcs.size(), kRtpCsrcSize));
}

void RTPSender::SetSequenceNumber(uint16_t seq) {
  CriticalSectionScoped cs(send_critsect_.get());
  sequence_number_forced_ = true;
  sequence_number_ = seq;
}

uint16_t RTPSender::SequenceNumber() const {
  CriticalSectionScoped cs(send_critsect_.get());
  return sequence_number_;
}

bool RTPSender::SequenceNumberForced() const {
  CriticalSectionScoped cs(send_critsect_.get());
  return sequence_number_forced_;
}

int32_t RTPSender::SendTelephoneEvent(uint8_t key, uint16_t time_ms,
                                      uint8_t level) {
  if (!audio_configured_)
    return -1;
  return audio_->SendTelephoneEvent(key, time_ms, level);
}

int32_t RTPSender::SetAudioPacketSize(uint16_t packet_size_samples) {
  if (!audio_configured_)
    return -1;
  return audio_->SetAudioPacketSize(packet_size_samples);
}

int32_t RTPSender::SetAudioLevel(uint8_t level_d_bov) {
  if (!audio_configured_)
    return -1;
  return audio_->SetAudioLevel(level_d_bov);
}

int32_t RTPSender::SetRed(int8_t payload_type) {
  if (!audio_configured_)
    return -1;
  return audio_->SetRed(payload_type);
}

int32_t RTPSender::Red(int8_t* payload_type) const {
  if (!audio_configured_)
    return -1;
  return audio_->Red(payload_type);
}

RtpVideoCodecTypes RTPSender::VideoCodecType() const {
  if (audio_configured_)
    return kRtpVideoNone;
  return video_->VideoCodecType();
}

uint32_t RTPSender::MaxConfiguredBitrateVideo() {
  if (audio_configured_)
    return 0;
  return video_->MaxConfiguredBitrateVideo();
}

int32_t RTPSender::SendIntraRequest() {
  if (audio_configured_)
    return -1;
  return video_->SendIntraRequest();
}

int32_t RTPSender::SetGenericFecStatus(bool enable, uint8_t payload_type_red,
                                       uint8_t payload_type_fec) {
  if (audio_configured_)
    return -1;
  video_->SetGenericFecStatus(enable, payload_type_red, payload_type_fec);
  return 0;
}

int32_t RTPSender::GenericFecStatus(bool* enable, uint8_t* payload_type_red,
                                    uint8_t* payload_type_fec) const {
  if (audio_configured_)
    return -1;
  video_->GenericFecStatus(*enable, *payload_type_red, *payload_type_fec);
  return 0;
}

int32_t RTPSender::SetFecParameters(const FecProtectionParams* delta_params,
                                    const FecProtectionParams* key_params) {
  if (audio_configured_)
    return -1;
  video_->SetFecParameters(delta_params, key_params);
  return 0;
}

void RTPSender::RegisterRtpStatisticsCallback(
    StreamDataCountersListener* callback) {
  CriticalSectionScoped cs(statistics_crit_.get());
  rtp_stats_callback_ = callback;
}

StreamDataCountersListener* RTPSender::GetRtpStatisticsCallback() const {
  CriticalSectionScoped cs(statistics_crit_.get());
  return rtp_stats_callback_;
}

void RTPSender::SetRtpState(const RtpState& rtp_state) {
  CriticalSectionScoped lock(send_critsect_.get());
  sequence_number_ = rtp_state.sequence_number;
  sequence_number_forced_ = true;
  timestamp_ = rtp_state.timestamp;
  capture_time_ms_ = rtp_state.capture_time_ms;
  last_timestamp_time_ms_ = rtp_state.last_timestamp_time_ms;
  media_has_been_sent_ = rtp_state.media_has_been_sent;
  start_timestamp_ = rtp_state.start_timestamp;
  start_timestamp_forced_ = true;
}

RtpState RTPSender::GetRtpState() const {
  CriticalSectionScoped lock(send_critsect_.get());
  RtpState state;
  state.sequence_number = sequence_number_;
  state.start_timestamp = start_timestamp_;
  state.timestamp = timestamp_;
  state.capture_time_ms = capture_time_ms_;
  state.last_timestamp_time_ms = last_timestamp_time_ms_;
  state.media_has_been_sent = media_has_been_sent_;
  return state;
}

void RTPSender::SetRtxRtpState(const RtpState& rtp_state) {
  CriticalSectionScoped lock(send_critsect_.get());
  sequence_number_rtx_ = rtp_state.sequence_number;
}

RtpState RTPSender::GetRtxRtpState() const {
  CriticalSectionScoped lock(send_critsect_.get());
  RtpState state;
  state.sequence_number = sequence_number_rtx_;
  state.start_timestamp = start_timestamp_;
  return state;
}

}  // namespace webrtc
