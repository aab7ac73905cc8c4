/*
 * Splits the module's interface between a sender, which encodes, and a receiver, which takes RTP
 * payloads through to rendered frames. Most calls go to one half and hand back its result
 * unchanged. The periodic work and the protection setting concern both halves, so their results
 * are combined or one is chosen. Encoded images reach the post-encode observer through a wrapper
 * owned by the module, whose address the sender is given at construction. Create and Destroy
 * bracket the life of a module.
 */
#include "webrtc/modules/video_coding/main/source/video_coding_impl.h"

#include <algorithm>

#include "webrtc/modules/video_coding/main/source/codec_database.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// The sender takes the address of post_encode_callback_, which is already constructed because it
// is declared ahead of sender_. The receiver gets the event factory in either case;
// own_event_factory_ stays null when the caller keeps ownership, so the factory is then not
// deleted here.
VideoCodingModuleImpl::VideoCodingModuleImpl(
    Clock* clock,
    EventFactory* event_factory,
    bool owns_event_factory,
    VCMEncoderRateObserver* encoder_rate_observer,
    VCMQMSettingsCallback* qm_settings_callback)
    : sender_(new vcm::VideoSender(clock, &post_encode_callback_,
                                   encoder_rate_observer,
                                   qm_settings_callback)),
      receiver_(new vcm::VideoReceiver(clock, event_factory)),
      own_event_factory_(owns_event_factory ? event_factory : nullptr) {}

// Members are destroyed in reverse order of declaration, which would free own_event_factory_ ahead
// of the receiver that was given it. Resetting both halves by hand makes the factory outlive the
// receiver.
VideoCodingModuleImpl::~VideoCodingModuleImpl() {
  sender_.reset();
  receiver_.reset();
}

// The earlier deadline wins: with the sender due in 12 ms and the receiver in 5 ms the answer is
// 5, and Process then runs both.
int64_t VideoCodingModuleImpl::NextProcessDelayMs() {
  return std::min(sender_->NextProcessDelayMs(),
                  receiver_->NextProcessDelayMs());
}

// Both halves run before either result is looked at, so an error in the sender doesn't hold up the
// receiver's work. If both fail, the sender's code is the one returned.
int32_t VideoCodingModuleImpl::Process() {
  const int32_t sender_return = sender_->Process();
  const int32_t receiver_return = receiver_->Process();
  if (sender_return != VCM_OK)
    return sender_return;
  return receiver_return;
}

int32_t VideoCodingModuleImpl::SetSendCodec(const VideoCodecSettings* send_codec,
                                            uint32_t number_of_cores,
                                            uint32_t max_payload_size) {
  return sender_->SetSendCodec(send_codec, number_of_cores, max_payload_size);
}

const VideoCodecSettings& VideoCodingModuleImpl::GetSendCodec() const {
  return sender_->GetSendCodec();
}

VideoCodecType VideoCodingModuleImpl::SendCodec() const {
  return sender_->SendCodec();
}

// Unlike the overload without arguments, which returns just the codec type, this one has the
// sender fill in |current| and returns a status.
int32_t VideoCodingModuleImpl::SendCodec(VideoCodecSettings* current) const {
  return sender_->SendCodec(current);
}

int32_t VideoCodingModuleImpl::RegisterExternalEncoder(VideoEncoder* encoder,
                                                       uint8_t payload_type,
                                                       bool internal_source) {
  return sender_->RegisterExternalEncoder(encoder, payload_type,
                                          internal_source);
}

int32_t VideoCodingModuleImpl::GetCodecConfigParameters(uint8_t* buffer,
                                                        int32_t size) {
  return sender_->GetCodecConfigParameters(buffer, size);
}

int32_t VideoCodingModuleImpl::SendBitrate(uint32_t* bit_rate) const {
  return sender_->SendBitrate(bit_rate);
}

int32_t VideoCodingModuleImpl::SendFrameRate(uint32_t* frame_rate) const {
  return sender_->SendFrameRate(frame_rate);
}

int32_t VideoCodingModuleImpl::SetSendConditions(uint32_t target_bitrate,
                                                 uint8_t loss_rate,
                                                 int64_t rtt) {
  return sender_->SetSendConditions(target_bitrate, loss_rate, rtt);
}

// The round-trip time given to SetSendConditions goes to the sender alone, so a caller that wants
// both halves to know it has to make both calls.
int32_t VideoCodingModuleImpl::SetReceiveRtt(int64_t rtt) {
  return receiver_->SetReceiveRtt(rtt);
}

int32_t VideoCodingModuleImpl::SetPayloadSink(VCMEncodedPayloadSink* sink) {
  return sender_->SetPayloadSink(sink);
}

int32_t VideoCodingModuleImpl::SetSendStatsCallback(
    VCMSendStatsCallback* send_stats) {
  return sender_->SetSendStatsCallback(send_stats);
}

int32_t VideoCodingModuleImpl::SetProtectionCallback(
    VCMProtectionCallback* protection) {
  return sender_->SetProtectionCallback(protection);
}

// Both halves are told, but the status is the receiver's; a failure in the sender doesn't show in
// the return value.
int32_t VideoCodingModuleImpl::SetProtection(VCMProtectionMethodEnum method,
                                             bool enable) {
  sender_->SetProtection(method, enable);
  return receiver_->SetProtection(method, enable);
}

int32_t VideoCodingModuleImpl::AddFrame(const VideoFrame& video_frame,
                                        const ContentMetrics* content_metrics,
                                        const CodecFrameInfo* info) {
  return sender_->AddFrame(video_frame, content_metrics, info);
}

int32_t VideoCodingModuleImpl::RequestIntraFrame(int stream_index) {
  return sender_->RequestIntraFrame(stream_index);
}

int32_t VideoCodingModuleImpl::EnableFrameDropper(bool enable) {
  return sender_->EnableFrameDropper(enable);
}

// The sender's call yields no status here, so the result is VCM_OK whatever the counts are.
int32_t VideoCodingModuleImpl::SentFrameCounts(FrameCounts* counts) const {
  sender_->SentFrameCounts(counts);
  return VCM_OK;
}

int32_t VideoCodingModuleImpl::AddReceiveCodec(const VideoCodecSettings* codec,
                                               int32_t number_of_cores,
                                               bool require_key_frame) {
  return receiver_->AddReceiveCodec(codec, number_of_cores, require_key_frame);
}

int32_t VideoCodingModuleImpl::RegisterExternalDecoder(VideoDecoder* decoder,
                                                       uint8_t payload_type,
                                                       bool render_timing) {
  return receiver_->RegisterExternalDecoder(decoder, payload_type,
                                            render_timing);
}

int32_t VideoCodingModuleImpl::SetRenderCallback(VCMRenderCallback* cb) {
  return receiver_->SetRenderCallback(cb);
}

int32_t VideoCodingModuleImpl::SetReceiveStatsCallback(
    VCMReceiveStatsCallback* cb) {
  return receiver_->SetReceiveStatsCallback(cb);
}

int32_t VideoCodingModuleImpl::SetDecoderTimingCallback(
    VCMDecoderTimingCallback* cb) {
  return receiver_->SetDecoderTimingCallback(cb);
}

int32_t VideoCodingModuleImpl::SetFrameRequestCallback(
    VCMFrameRequestCallback* cb) {
  return receiver_->SetFrameRequestCallback(cb);
}

int32_t VideoCodingModuleImpl::SetNackRequestCallback(
    VCMNackRequestCallback* cb) {
  return receiver_->SetNackRequestCallback(cb);
}

// One call makes one attempt. To drain what is ready, callers pass 0 and repeat until the result
// is no longer VCM_OK, as the loop test does.
int32_t VideoCodingModuleImpl::Decode(uint16_t max_wait_time_ms) {
  return receiver_->Decode(max_wait_time_ms);
}

int32_t VideoCodingModuleImpl::SetRenderBufferCallback(
    VCMRenderBufferCallback* cb) {
  return receiver_->SetRenderBufferCallback(cb);
}

int32_t VideoCodingModuleImpl::RestartDecoding() {
  return receiver_->RestartDecoding();
}

VideoCodecType VideoCodingModuleImpl::CurrentReceiveCodec() const {
  return receiver_->CurrentReceiveCodec();
}

int32_t VideoCodingModuleImpl::CurrentReceiveCodec(
    VideoCodecSettings* current) const {
  return receiver_->CurrentReceiveCodec(current);
}

// Pointer, length and header go on as they came; nothing is checked or copied at this level.
int32_t VideoCodingModuleImpl::OnRtpPayload(const uint8_t* payload,
                                            size_t payload_length,
                                            const WebRtcRTPHeader& rtp_info) {
  return receiver_->OnRtpPayload(payload, payload_length, rtp_info);
}

int32_t VideoCodingModuleImpl::SetMinPlayoutDelay(uint32_t ms) {
  return receiver_->SetMinPlayoutDelay(ms);
}

int32_t VideoCodingModuleImpl::SetRenderDelayMs(uint32_t ms) {
  return receiver_->SetRenderDelayMs(ms);
}

int32_t VideoCodingModuleImpl::Delay() const {
  return receiver_->Delay();
}

uint32_t VideoCodingModuleImpl::DiscardedPacketCount() const {
  return receiver_->DiscardedPacketCount();
}

// The interface and the receiver each have their own enum, and the cast carries over the bare
// number. Their values must stay in step: a mode added to or moved in one needs the same change in
// the other.
int VideoCodingModuleImpl::SetRobustness(ReceiverRobustness mode,
                                         VCMDecodeErrorMode error_mode) {
  return receiver_->SetRobustness(
      static_cast<vcm::VideoReceiver::ReceiverRobustness>(mode), error_mode);
}

// Changes the error mode by itself, where SetRobustness passes one along with the robustness mode.
void VideoCodingModuleImpl::SetErrorMode(VCMDecodeErrorMode mode) {
  receiver_->SetErrorMode(mode);
}

void VideoCodingModuleImpl::SetNackLimits(size_t max_nack_list_size,
                                          int max_packet_age_to_nack,
                                          int max_incomplete_time_ms) {
  receiver_->SetNackLimits(max_nack_list_size, max_packet_age_to_nack,
                           max_incomplete_time_ms);
}

int VideoCodingModuleImpl::SetMinimumReceiverDelay(int desired_delay_ms) {
  return receiver_->SetMinimumReceiverDelay(desired_delay_ms);
}

void VideoCodingModuleImpl::SuspendBelowMinBitrate() {
  sender_->SuspendBelowMinBitrate();
}

bool VideoCodingModuleImpl::IsSuspended() const {
  return sender_->IsSuspended();
}

// The observer goes straight to the receiver, without a wrapper of the kind that stands between
// the sender and the post-encode observer.
void VideoCodingModuleImpl::SetPreDecodeObserver(EncodedImageCallback* observer,
                                                 bool decode_after_callback) {
  receiver_->SetPreDecodeObserver(observer, decode_after_callback);
}

// The sender isn't involved: it has held the wrapper's address since construction, so the observer
// behind it can be exchanged, or removed with null, while encoding goes on.
void VideoCodingModuleImpl::SetPostEncodeObserver(
    EncodedImageCallback* observer) {
  post_encode_callback_.Register(observer);
}

void VideoCodingModuleImpl::WakeDecoderForShutdown() {
  receiver_->WakeDecoderForShutdown();
}

// The event factory is made here and passed with ownership, so it goes away with the module. The
// clock isn't owned and remains the caller's to free. The result has to be given back through
// Destroy.
VideoCodingModule* VideoCodingModule::Create(
    Clock* clock,
    VCMEncoderRateObserver* encoder_rate_observer,
    VCMQMSettingsCallback* qm_settings_callback) {
  return new VideoCodingModuleImpl(clock, new EventFactoryImpl(), true,
                                   encoder_rate_observer, qm_settings_callback);
}

// Deletes through the interface, which reaches the implementation's destructor because that is
// virtual. Null is allowed and does nothing.
void VideoCodingModule::Destroy(VideoCodingModule* module) {
  delete module;
}

// The defaults go into a local first, so |settings| is left untouched when the lookup fails. The
// type is checked ahead of the pointer: a type without defaults gives VCM_GENERAL_ERROR even when
// |settings| is null.
int32_t VideoCodingModule::DefaultCodecSettings(VideoCodecType type,
                                                VideoCodecSettings* settings) {
  VideoCodecSettings candidate;
  if (!VCMCodecDataBase::DefaultCodecSettings(type, &candidate))
    return VCM_GENERAL_ERROR;
  if (!settings)
    return VCM_PARAMETER_ERROR;
  *settings = candidate;
  return VCM_OK;
}

}  // namespace webrtc
