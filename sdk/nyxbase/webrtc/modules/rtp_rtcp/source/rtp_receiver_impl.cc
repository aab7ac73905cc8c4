#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_impl.h"

#include <string.h>

#include "webrtc/base/logging.h"
#include "webrtc/modules/rtp_rtcp/source/lock_order.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_payload_registry.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_audio.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

RtpReceiver* RtpReceiver::CreateVideoReceiver(
    int id, Clock* clock, RtpPayloadSink* incoming_payload_sink,
    RtpStreamListener* stream_listener, RTPPayloadRegistry* registry) {
  if (!incoming_payload_sink)
    incoming_payload_sink = NullRtpPayloadSink();
  if (!stream_listener)
    stream_listener = NullRtpStreamListener();
  return new RtpReceiverImpl(
      id, clock, stream_listener, registry,
      RtpReceiveStrategy::CreateVideoStrategy(incoming_payload_sink));
}

RtpReceiver* RtpReceiver::CreateAudioReceiver(
    int id, Clock* clock, RtpTelephoneEventListener* telephone_listener,
    RtpPayloadSink* incoming_payload_sink, RtpStreamListener* stream_listener,
    RTPPayloadRegistry* registry) {
  if (!incoming_payload_sink)
    incoming_payload_sink = NullRtpPayloadSink();
  if (!stream_listener)
    stream_listener = NullRtpStreamListener();
  return new RtpReceiverImpl(
      id, clock, stream_listener, registry,
      RtpReceiveStrategy::CreateAudioStrategy(id, incoming_payload_sink,
                                              telephone_listener));
}

RtpReceiverImpl::RtpReceiverImpl(int32_t id, Clock* clock,
                                 RtpStreamListener* stream_listener,
                                 RTPPayloadRegistry* registry,
                                 RtpReceiveStrategy* strategy)
    : clock_(clock),
      registry_(registry),
      strategy_(strategy),
      id_(id),
      stream_listener_(stream_listener),
      crit_(CriticalSectionWrapper::CreateCriticalSection()),
      ssrc_(0),
      num_csrcs_(0),
      last_received_timestamp_(0),
      last_received_frame_time_ms_(-1),
      last_received_sequence_number_(0),
      nack_method_(0) {
  memset(current_remote_csrc_, 0, sizeof(current_remote_csrc_));
  strategy_->GetLastMediaSpecificPayload(&last_media_specifics_);
}

RtpReceiverImpl::~RtpReceiverImpl() {
  for (int i = 0; i < num_csrcs_; ++i)
    stream_listener_->OnIncomingCSRCChanged(id_, current_remote_csrc_[i],
                                            false);
}

TelephoneEventHandler* RtpReceiverImpl::GetTelephoneEventHandler() {
  return strategy_->GetTelephoneEventHandler();
}

int32_t RtpReceiverImpl::RegisterReceivePayload(const char* payload_name,
                                                int8_t payload_type,
                                                uint32_t frequency,
                                                uint8_t channels,
                                                uint32_t rate) {
  RankedCriticalSectionScoped lock(crit_.get(), LockRank::kRtpReceiver);
  bool created_new_payload = false;
  int32_t result = registry_->RegisterReceivePayload(
      payload_name, payload_type, frequency, channels, rate,
      &created_new_payload);
  if (created_new_payload &&
      strategy_->OnNewPayloadTypeCreated(payload_name, payload_type,
                                         frequency) != 0) {
    LOG(LS_ERROR) << "Failed to register payload: " << payload_name << "/"
                  << static_cast<int>(payload_type);
    return -1;
  }
  return result;
}

int32_t RtpReceiverImpl::DeRegisterReceivePayload(int8_t payload_type) {
  RankedCriticalSectionScoped lock(crit_.get(), LockRank::kRtpReceiver);
  return registry_->DeRegisterReceivePayload(payload_type);
}

int RtpReceiverImpl::NACK() const {
  RankedCriticalSectionScoped lock(crit_.get(), LockRank::kRtpReceiver);
  return nack_method_;
}

void RtpReceiverImpl::SetNACKStatus(int method) {
  RankedCriticalSectionScoped lock(crit_.get(), LockRank::kRtpReceiver);
  nack_method_ = method;
}

uint32_t RtpReceiverImpl::SSRC() const {
  RankedCriticalSectionScoped lock(crit_.get(), LockRank::kRtpReceiver);
  return ssrc_;
}

int32_t RtpReceiverImpl::CSRCs(uint32_t array_of_csrcs[kRtpCsrcSize]) const {
  RankedCriticalSectionScoped lock(crit_.get(), LockRank::kRtpReceiver);
  if (num_csrcs_ > 0)
    memcpy(array_of_csrcs, current_remote_csrc_,
           sizeof(uint32_t) * num_csrcs_);
  return num_csrcs_;
}

int32_t RtpReceiverImpl::Energy(uint8_t array_of_energy[kRtpCsrcSize]) const {
  return strategy_->Energy(array_of_energy);
}

bool RtpReceiverImpl::Timestamp(uint32_t* timestamp) const {
  uint32_t last_timestamp;
  int64_t frame_time_ms;
  uint32_t count;
  do {
    count = frame_lock_.BeginRead();
    last_timestamp = SeqLock::Get(last_received_timestamp_);
    frame_time_ms = SeqLock::Get(last_received_frame_time_ms_);
  } while (frame_lock_.Changed(count));
  if (frame_time_ms < 0)
    return false;
  *timestamp = last_timestamp;
  return true;
}

bool RtpReceiverImpl::LastReceivedTimeMs(int64_t* receive_time_ms) const {
  const int64_t frame_time_ms =
      last_received_frame_time_ms_.load(std::memory_order_acquire);
  if (frame_time_ms < 0)
    return false;
  *receive_time_ms = frame_time_ms;
  return true;
}

void RtpReceiverImpl::SetLastFrame(uint32_t timestamp, int64_t time_ms) {
  frame_lock_.BeginWrite();
  SeqLock::Put(last_received_timestamp_, timestamp);
  SeqLock::Put(last_received_frame_time_ms_, time_ms);
  frame_lock_.EndWrite();
}

bool RtpReceiverImpl::IncomingRtpPacket(const RTPHeader& rtp_header,
                                        const uint8_t* payload,
                                        size_t payload_length,
                                        RtpPayloadSpecifics* payload_specific,
                                        bool in_order) {
  // Decided with the SSRC check, in the same hold of the lock: nothing in
  // between touches the last packet's numbers. A packet of the stream's
  // last payload type also gets its payload there.
  bool is_first_packet_in_frame = false;
  bool same_payload = false;
  CheckSSRCChanged(rtp_header, &is_first_packet_in_frame, payload_specific,
                   &same_payload);
  const uint8_t first_payload_byte = payload_length > 0 ? payload[0] : 0;
  bool is_red = false;
  if (!same_payload && CheckPayloadChanged(rtp_header, first_payload_byte,
                                           &is_red, payload_specific) == -1) {
    if (payload_length == 0) {
      // Keep-alive packets carry an unknown payload type and no payload.
      return true;
    }
    LOG(LS_WARNING) << "Receiving invalid payload type.";
    return false;
  }
  WebRtcRTPHeader webrtc_rtp_header(rtp_header);
  CheckCSRC(webrtc_rtp_header);

  // One reading of the clock: the packet's arrival, for the strategy and
  // for the frame it may start.
  const int64_t now_ms = clock_->TimeInMilliseconds();
  if (strategy_->ParseRtpPacket(&webrtc_rtp_header, *payload_specific, is_red,
                                payload, payload_length, now_ms,
                                is_first_packet_in_frame) < 0) {
    return false;
  }

  if (in_order) {
    // Only a new frame changes what Timestamp() and LastReceivedTimeMs()
    // read.
    if (last_received_timestamp_.load(std::memory_order_relaxed) !=
        rtp_header.timestamp) {
      SetLastFrame(rtp_header.timestamp, now_ms);
    }
    last_received_sequence_number_.store(rtp_header.sequenceNumber,
                                         std::memory_order_relaxed);
  }
  return true;
}

void RtpReceiverImpl::CheckSSRCChanged(const RTPHeader& rtp_header,
                                       bool* is_first_packet_in_frame,
                                       RtpPayloadSpecifics* payload_specific,
                                       bool* same_payload) {
  // A packet of the same stream reads only what the receiving thread
  // itself writes (the SSRC, the last packet's numbers, the last media
  // payload), so it needs no lock: the lock orders those writes with the
  // reads of other threads, and covers a change of stream.
  {
    const int8_t last_received_payload_type =
        registry_->LastReceivedPayloadType();
    if (ssrc_ == rtp_header.ssrc &&
        !(last_received_payload_type == -1 && ssrc_ == 0)) {
      ContinueStream(rtp_header, last_received_payload_type,
                     is_first_packet_in_frame, payload_specific,
                     same_payload);
      return;
    }
  }
  bool new_ssrc = false;
  bool re_initialize_decoder = false;
  char payload_name[kRtpPayloadNameSize] = {0};
  uint8_t channels = 1;
  uint32_t rate = 0;
  {
    RankedCriticalSectionScoped lock(crit_.get(), LockRank::kRtpReceiver);
    const int8_t last_received_payload_type =
        registry_->LastReceivedPayloadType();
    if (ssrc_ != rtp_header.ssrc ||
        (last_received_payload_type == -1 && ssrc_ == 0)) {
      new_ssrc = true;
      SetLastFrame(0, -1);
      last_received_sequence_number_ = 0;
      *is_first_packet_in_frame = true;
      // A restarted stream with the same payload type still needs a fresh
      // decoder: its state belongs to the old stream.
      if (ssrc_ != 0 &&
          rtp_header.payloadType ==
              static_cast<uint8_t>(last_received_payload_type)) {
        re_initialize_decoder = true;
        const PayloadRecord* payload = nullptr;
        if (!registry_->PayloadTypeToPayload(rtp_header.payloadType,
                                             &payload)) {
          return;
        }
        memcpy(payload_name, payload->name, kRtpPayloadNameSize);
        if (payload->audio) {
          channels = payload->typeSpecific.Audio.channels;
          rate = payload->typeSpecific.Audio.rate;
        }
      }
      ssrc_ = rtp_header.ssrc;
    } else {
      ContinueStream(rtp_header, last_received_payload_type,
                     is_first_packet_in_frame, payload_specific,
                     same_payload);
    }
  }
  if (new_ssrc)
    stream_listener_->OnIncomingSSRCChanged(id_, rtp_header.ssrc);
  if (re_initialize_decoder &&
      stream_listener_->OnInitializeDecoder(
          id_, static_cast<int8_t>(rtp_header.payloadType), payload_name,
          rtp_header.payload_type_frequency, channels, rate) == -1) {
    LOG(LS_ERROR) << "Failed to create decoder for payload type: "
                  << static_cast<int>(rtp_header.payloadType);
  }
}

void RtpReceiverImpl::ContinueStream(const RTPHeader& rtp_header,
                                     int8_t last_received_payload_type,
                                     bool* is_first_packet_in_frame,
                                     RtpPayloadSpecifics* payload_specific,
                                     bool* same_payload) const {
  *is_first_packet_in_frame =
      last_received_frame_time_ms_ < 0 ||
      (static_cast<uint16_t>(last_received_sequence_number_ + 1) ==
           rtp_header.sequenceNumber &&
       last_received_timestamp_ != rtp_header.timestamp);
  if (static_cast<int8_t>(rtp_header.payloadType) ==
      last_received_payload_type) {
    *payload_specific = last_media_specifics_;
    *same_payload = true;
  }
}

int32_t RtpReceiverImpl::CheckPayloadChanged(
    const RTPHeader& rtp_header, uint8_t first_payload_byte, bool* is_red,
    RtpPayloadSpecifics* payload_specific) {
  bool re_initialize_decoder = false;
  char payload_name[kRtpPayloadNameSize] = {0};
  int8_t payload_type = static_cast<int8_t>(rtp_header.payloadType);
  {
    RankedCriticalSectionScoped lock(crit_.get(), LockRank::kRtpReceiver);
    const int8_t last_received_payload_type =
        registry_->LastReceivedPayloadType();
    *is_red = false;
    if (payload_type == last_received_payload_type) {
      *payload_specific = last_media_specifics_;
      return 0;
    }
    if (payload_type == registry_->RedPayloadType()) {
      *is_red = true;
      payload_type = static_cast<int8_t>(first_payload_byte & 0x7F);
      if (payload_type == registry_->RedPayloadType())
        return -1;  // RED inside RED is not a media payload.
      if (payload_type == last_received_payload_type) {
        *payload_specific = last_media_specifics_;
        return 0;
      }
    }
    bool should_discard_changes = false;
    strategy_->CheckPayloadChanged(payload_type, payload_specific,
                                   &should_discard_changes);
    if (should_discard_changes) {
      *is_red = false;
      return 0;
    }
    const PayloadRecord* payload = nullptr;
    if (!registry_->PayloadTypeToPayload(static_cast<uint8_t>(payload_type),
                                         &payload)) {
      return -1;
    }
    memcpy(payload_name, payload->name, kRtpPayloadNameSize);
    registry_->SetLastReceivedPayloadType(payload_type);
    RtpPayloadSpecifics specifics;
    if (payload->audio)
      specifics.Audio = payload->typeSpecific.Audio;
    else
      specifics.Video = payload->typeSpecific.Video;
    strategy_->SetLastMediaSpecificPayload(specifics);
    last_media_specifics_ = specifics;
    *payload_specific = specifics;
    re_initialize_decoder = true;
    if (!payload->audio &&
        registry_->ReportMediaPayloadType(static_cast<uint8_t>(payload_type))) {
      // Another payload type of the same media: the decoder stays.
      re_initialize_decoder = false;
    }
  }
  if (re_initialize_decoder &&
      strategy_->InvokeOnInitializeDecoder(stream_listener_, id_, payload_type,
                                           payload_name,
                                           *payload_specific) == -1) {
    return -1;
  }
  return 0;
}

void RtpReceiverImpl::CheckCSRC(const WebRtcRTPHeader& rtp_header) {
  const RTPHeader& header = rtp_header.header;
  // Most streams carry no CSRCs at all: that settles it before asking the
  // strategy.
  if (header.numCSRCs == 0 && num_csrcs_.load(std::memory_order_relaxed) == 0) {
    return;
  }
  if (!strategy_->ShouldReportCsrcChanges(header.payloadType))
    return;
  int32_t num_csrcs_diff = 0;
  uint32_t old_remote_csrc[kRtpCsrcSize];
  uint8_t old_num_csrcs = 0;
  {
    RankedCriticalSectionScoped lock(crit_.get(), LockRank::kRtpReceiver);
    old_num_csrcs = num_csrcs_;
    if (old_num_csrcs > 0)
      memcpy(old_remote_csrc, current_remote_csrc_,
             num_csrcs_ * sizeof(uint32_t));
    const uint8_t num_csrcs = header.numCSRCs;
    if (num_csrcs > 0 && num_csrcs <= kRtpCsrcSize)
      memcpy(current_remote_csrc_, header.arrOfCSRCs,
             num_csrcs * sizeof(uint32_t));
    if (num_csrcs == 0 && old_num_csrcs == 0)
      return;
    num_csrcs_ = num_csrcs;
    num_csrcs_diff = num_csrcs - old_num_csrcs;
  }
  bool have_called_callback = false;
  for (uint8_t i = 0; i < header.numCSRCs && i < kRtpCsrcSize; ++i) {
    const uint32_t csrc = header.arrOfCSRCs[i];
    if (csrc == 0)
      continue;
    bool found = false;
    for (uint8_t j = 0; j < old_num_csrcs; ++j) {
      if (csrc == old_remote_csrc[j]) {
        found = true;
        break;
      }
    }
    if (!found) {
      have_called_callback = true;
      stream_listener_->OnIncomingCSRCChanged(id_, csrc, true);
    }
  }
  for (uint8_t i = 0; i < old_num_csrcs; ++i) {
    const uint32_t csrc = old_remote_csrc[i];
    if (csrc == 0)
      continue;
    bool found = false;
    for (uint8_t j = 0; j < header.numCSRCs && j < kRtpCsrcSize; ++j) {
      if (csrc == header.arrOfCSRCs[j]) {
        found = true;
        break;
      }
    }
    if (!found) {
      have_called_callback = true;
      stream_listener_->OnIncomingCSRCChanged(id_, csrc, false);
    }
  }
  if (!have_called_callback) {
    // Only the count changed (a source listed twice, say): tell the
    // listener with CSRC 0.
    if (num_csrcs_diff > 0)
      stream_listener_->OnIncomingCSRCChanged(id_, 0, true);
    else if (num_csrcs_diff < 0)
      stream_listener_->OnIncomingCSRCChanged(id_, 0, false);
  }
}

}  // namespace webrtc
