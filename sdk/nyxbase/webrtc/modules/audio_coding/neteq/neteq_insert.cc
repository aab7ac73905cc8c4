// The insert path of the jitter buffer: one received RTP payload becomes
// single-frame packets in the packet queue.

#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_coding/neteq/decoder_registry.h"
#include "webrtc/modules/audio_coding/neteq/delay_manager.h"
#include "webrtc/modules/audio_coding/neteq/neteq_impl.h"
#include "webrtc/modules/audio_coding/neteq/packet_queue.h"
#include "webrtc/modules/audio_coding/neteq/payload_divider.h"
#include "webrtc/modules/audio_coding/neteq/playout_buffer.h"
#include "webrtc/modules/audio_coding/neteq/playout_decider.h"
#include "webrtc/modules/audio_coding/neteq/rtp_timestamp_scaler.h"

namespace webrtc {

// Returns 0 or an error code. The payload is wrapped in one packet, split by RED, FEC and audio
// frame while telephone events are taken out, and what is left goes to packet_queue_; the sample
// rate and delay statistics follow. The list holds raw owning pointers, so an early return has to
// delete what is still in it.
int NetEqImpl::InsertPacketInternal(const RTPHeader& rtp_header,
                                    const uint8_t* payload,
                                    size_t length_bytes,
                                    uint32_t receive_timestamp,
                                    bool is_sync_packet) {
  static const char kPrefix[] = "webrtc::NetEqImpl::InsertPacketInternal: ";
  if (!payload) {
    LOG(LS_ERROR) << kPrefix << "payload == NULL";
    return kErrInvalidPointer;
  }
  if (is_sync_packet) {
    const uint8_t pt = rtp_header.payloadType;
    if (registry_->IsDtmf(pt) || registry_->IsRed(pt) ||
        registry_->IsComfortNoise(pt)) {
      LOG(LS_ERROR) << kPrefix << "Sync-packet with an unacceptable payload type "
                    << static_cast<int>(pt);
      return kErrSyncPacketNotAccepted;
    }
    // A sync packet cannot start or switch a stream, so it must match the SSRC and payload type
    // already in use. These checks come before anything changes, which leaves the state as it was
    // on refusal.
    if (first_packet_ || pt != current_rtp_payload_type_ ||
        rtp_header.ssrc != ssrc_) {
      LOG(LS_ERROR) << kPrefix
                    << "Changing codec, SSRC or first packet with sync-packet.";
      return kErrSyncPacketNotAccepted;
    }
  }

  NetEqPacketList packet_list;
  {
    NetEqPacket* packet = new NetEqPacket;
    packet->header.markerBit = false;
    packet->header.payloadType = rtp_header.payloadType;
    packet->header.sequenceNumber = rtp_header.sequenceNumber;
    packet->header.timestamp = rtp_header.timestamp;
    packet->header.ssrc = rtp_header.ssrc;
    packet->header.numCSRCs = 0;
    // The bytes are copied, so the caller may reuse its buffer after the call.
    packet->payload.assign(payload, payload + length_bytes);
    packet->primary = true;
    packet->waiting_time = 0;
    packet->sync = is_sync_packet;
    packet_list.push_back(packet);
  }
  RTPHeader main_header = packet_list.front()->header;

  bool update_sample_rate_and_channels = false;
  if (main_header.ssrc != ssrc_ || first_packet_) {
    rtcp_.Init(main_header.sequenceNumber);
    packet_queue_->Flush();
    dtmf_queue_->Flush();
    ssrc_ = main_header.ssrc;
    // The shift must be taken before timestamp_ is overwritten: going from 1000 to 5000 moves the
    // end timestamp by 4000, while one line later the difference would be 0.
    playout_buffer_->IncreaseEndTimestamp(main_header.timestamp - timestamp_);
    timestamp_ = main_header.timestamp;
    current_rtp_payload_type_ = main_header.payloadType;
    timestamp_scaler_->Reset();
    update_sample_rate_and_channels = true;
  }

  if (!is_sync_packet)
    rtcp_.Update(main_header, receive_timestamp);

  if (registry_->IsRed(main_header.payloadType)) {
    if (payload_divider_->SplitRed(&packet_list) != PayloadDivider::kOK) {
      LOG(LS_WARNING) << "SplitRed failed: packet_list.size()="
                      << packet_list.size();
      DeletePacketList(&packet_list);
      return kErrRedundancySplit;
    }
    payload_divider_->DropForeignRedPayloads(&packet_list, registry_.get());
    if (packet_list.empty())
      return kErrRedundancySplit;
    // After the split the front packet carries the type of the block inside instead of the RED
    // type, so the header has to be read again for the decoder lookups below.
    main_header = packet_list.front()->header;
  }

  if (registry_->CheckPayloadTypes(packet_list) != DecoderRegistry::kOK) {
    LOG(LS_WARNING) << "CheckPayloadTypes failed: packet_list.size()="
                    << packet_list.size();
    DeletePacketList(&packet_list);
    return kErrUnknownPayloadType;
  }

  // Must run before the event loop, which passes the header timestamps on. G.722 has an 8000 Hz
  // RTP clock but 16000 Hz audio, so a step of 160 ticks becomes 320 samples.
  timestamp_scaler_->ToInternal(&packet_list);
  // The delay statistics compare the main timestamp with the internal
  // timeline, so both must be in the internal domain (they differ for G.722).
  if (!packet_list.empty())
    main_header.timestamp = packet_list.front()->header.timestamp;

  for (auto it = packet_list.begin(); it != packet_list.end();) {
    NetEqPacket* current_packet = *it;
    if (!registry_->IsDtmf(current_packet->header.payloadType)) {
      ++it;
      continue;
    }
    DtmfEvent event;
    const int ret = DtmfEventQueue::ParseEvent(
        current_packet->header.timestamp, current_packet->payload.data(),
        current_packet->payload.size(), &event);
    if (ret != DtmfEventQueue::kOK) {
      LOG(LS_WARNING) << "ParseEvent failed: ret=" << ret
                      << ", current_packet->payload_length="
                      << current_packet->payload.size();
      DeletePacketList(&packet_list);
      return kErrDtmfParsing;
    }
    if (dtmf_queue_->InsertEvent(event) != DtmfEventQueue::kOK) {
      LOG(LS_WARNING) << "InsertEvent failed";
      DeletePacketList(&packet_list);
      return kErrDtmfInsert;
    }
    // The event now lives in the DTMF queue, so the packet is freed here; erase drops only the
    // pointer. A payload made up of events alone leaves the list empty, which is why later steps
    // test for that.
    delete current_packet;
    it = packet_list.erase(it);
  }

  int ret = payload_divider_->SplitFec(&packet_list, registry_.get());
  if (ret != PayloadDivider::kOK) {
    LOG(LS_WARNING) << "SplitFec failed: packet_list.size()="
                    << packet_list.size();
    DeletePacketList(&packet_list);
    return ret == PayloadDivider::kUnknownPayloadType ? kErrUnknownPayloadType
                                                      : kErrOther;
  }
  ret = payload_divider_->SplitAudio(&packet_list, registry_.get());
  if (ret != PayloadDivider::kOK) {
    LOG(LS_WARNING) << "SplitAudio failed: packet_list.size()="
                    << packet_list.size();
    DeletePacketList(&packet_list);
    if (ret == PayloadDivider::kUnknownPayloadType)
      return kErrUnknownPayloadType;
    if (ret == PayloadDivider::kFrameSplitError)
      return kErrFrameSplit;
    return kErrOther;
  }

  // Done while the list still owns its packets, since InsertPacketList takes them over when it
  // succeeds.
  if (!packet_list.empty() && !packet_list.front()->sync) {
    NetEqPacket* first = packet_list.front();
    if (AudioDecoder* decoder = registry_->GetDecoder(main_header.payloadType)) {
      decoder->IncomingPacket(first->payload.data(), first->payload.size(),
                              first->header.sequenceNumber,
                              first->header.timestamp, receive_timestamp);
    }
  }

  const int packets_before = packet_queue_->NumPacketsInBuffer();
  ret = packet_queue_->InsertPacketList(&packet_list, registry_.get(),
                                        &current_rtp_payload_type_,
                                        &current_cng_rtp_payload_type_);
  // A flush is not a failure: the call goes on and returns 0, but the stream is treated as if its
  // codec had changed.
  if (ret == PacketQueue::kFlushed) {
    new_codec_ = true;
    update_sample_rate_and_channels = true;
    LOG(LS_WARNING) << "webrtc::NetEqImpl::InsertPacketInternal: "
                    << "Packet buffer flushed";
  } else if (ret != PacketQueue::kOK) {
    LOG(LS_WARNING) << "InsertPacketList failed: packet_list.size()="
                    << packet_list.size();
    DeletePacketList(&packet_list);
    return kErrOther;
  }

  // Cleared only after the queue took the packets, so after a failed first insert the next packet
  // starts the stream again.
  if (first_packet_) {
    first_packet_ = false;
    new_codec_ = true;
  }

  // The rate follows the packet at the head of the queue, which need not be the one just inserted.
  if (update_sample_rate_and_channels && !packet_queue_->Empty()) {
    const uint8_t pt = packet_queue_->NextRtpHeader()->payloadType;
    AudioDecoder* decoder = registry_->GetDecoder(pt);
    const DecoderEntry* info = registry_->GetDecoderInfo(pt);
    if (decoder && info && info->sample_rate_hz > 0) {
      const size_t channels = decoder->Channels();
      if (info->sample_rate_hz != fs_hz_ || channels != NumChannels())
        SetSampleRateAndChannels(info->sample_rate_hz, channels);
    }
  }

  const DecoderEntry* main_info =
      registry_->GetDecoderInfo(main_header.payloadType);
  if (main_info) {
    delay_manager_->LastDecoderType(main_info->decoder_type);
    if (delay_manager_->LastPacketCngOrDtmf() == 0) {
      // The growth of the queue gives the packet length: 3 new frames of 80 samples are 240
      // samples, or 30 ms at 8000 Hz. After a flush the difference can be negative, for example 1
      // - 50 packets, and the test for a positive value skips it.
      const int packet_audio =
          (packet_queue_->NumPacketsInBuffer() - packets_before) *
          decoder_frame_length_;
      if (packet_audio > 0 && packet_audio != decider_->packet_length_samples()) {
        decider_->set_packet_length_samples(packet_audio);
        delay_manager_->SetPacketAudioLength(packet_audio * 1000 / fs_hz_);
      }
      // The signed cast makes the order hold across a 32-bit wrap: 10 minus 0xFFFFFFF0 is 26, so
      // 10 counts as newer. Packets older than timestamp_, and those arriving while new_codec_ is
      // set, are kept out of the delay statistics.
      if (static_cast<int32_t>(main_header.timestamp - timestamp_) >= 0 &&
          !new_codec_) {
        delay_manager_->Update(main_header.sequenceNumber, main_header.timestamp,
                               fs_hz_);
      }
    } else if (delay_manager_->LastPacketCngOrDtmf() == -1) {
      // No Update is made for this packet; the state goes to 0 and the count restarts, so
      // measuring resumes from a fresh point with a later packet.
      delay_manager_->SetLastPacketCngOrDtmf(0);
      delay_manager_->ResetPacketIatCount();
    }
  }
  return 0;
}

}  // namespace webrtc
