/*
 * Declares the state that packet insertion and audio playout share within one jitter buffer, all
 * of it guarded by a single lock. InsertPacket and InsertSyncPacket feed the insert path, GetAudio
 * drives the playout cycle and its operations, and the setters and queries work on the same
 * members in between. Some components are fixed for the object's lifetime, while others are
 * replaced when the sample rate or channel count changes. The order of the members matters,
 * because several components are built with plain pointers to others.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/base/criticalsection.h"
#include "webrtc/modules/audio_coding/neteq/dtmf_event_queue.h"
#include "webrtc/modules/audio_coding/neteq/last_mode.h"
#include "webrtc/modules/audio_coding/neteq/neteq.h"
#include "webrtc/modules/audio_coding/neteq/neteq_packet.h"
#include "webrtc/modules/audio_coding/neteq/neteq_statistics.h"
#include "webrtc/modules/audio_coding/neteq/playout_operation.h"
#include "webrtc/modules/audio_coding/neteq/random_noise_table.h"
#include "webrtc/modules/audio_coding/neteq/rtcp_receive_stats.h"

namespace webrtc {

// Forward declarations are enough here because the class holds these types through unique_ptr.
// Types held by value, such as RandomNoiseTable, need their headers included above.
class Accelerator;
class AcceleratorFactory;
class BackgroundNoiseModel;
class BufferLevelSmoother;
class ChannelVectors;
class ComfortNoiseGenerator;
class DecodedSignalVad;
class DecoderRegistry;
class DelayManager;
class DtmfToneSynth;
class Expander;
class ExpanderFactory;
class Merger;
class NormalMixer;
class PacketQueue;
class PayloadDivider;
class PeakDelayTracker;
class PlayoutBuffer;
class PlayoutDecider;
class PreemptiveExpander;
class PreemptiveExpanderFactory;
class RtpTimestampScaler;

// The jitter buffer: the insert path, the 10 ms playout cycle and the
// playout operations around the components it owns.
class NetEqImpl : public NetEq {
 public:
  // Takes every component.
  NetEqImpl(const NetEqConfig& config,
            BufferLevelSmoother* smoother,
            DecoderRegistry* registry,
            PeakDelayTracker* peak_tracker,
            DelayManager* delay_manager,
            DtmfEventQueue* dtmf_queue,
            DtmfToneSynth* tone_synth,
            PacketQueue* packet_queue,
            PayloadDivider* payload_divider,
            RtpTimestampScaler* timestamp_scaler,
            AcceleratorFactory* accelerator_factory,
            ExpanderFactory* expander_factory,
            PreemptiveExpanderFactory* preemptive_expander_factory);
  // Defined in the .cc, where the component types are complete. An inline destructor would make
  // unique_ptr delete types that are only declared here, which does not compile.
  ~NetEqImpl() override;

  int InsertPacket(const RTPHeader& rtp_header,
                   const uint8_t* payload,
                   size_t length_bytes,
                   uint32_t receive_timestamp) override;
  int InsertSyncPacket(const RTPHeader& rtp_header,
                       uint32_t receive_timestamp) override;
  int GetAudio(size_t max_length,
               int16_t* output_audio,
               int* samples_per_channel,
               int* num_channels,
               NetEqOutputType* type) override;
  int RegisterPayloadType(NetEqDecoder codec, uint8_t rtp_payload_type) override;
  int RegisterExternalDecoder(AudioDecoder* decoder,
                              NetEqDecoder codec,
                              uint8_t rtp_payload_type,
                              int sample_rate_hz) override;
  int RemovePayloadType(uint8_t rtp_payload_type) override;
  bool SetMinimumDelay(int delay_ms) override;
  bool SetMaximumDelay(int delay_ms) override;
  int LeastRequiredDelayMs() const override;
  // Such calls return kNotImplemented, which is -2, without taking the lock or changing
  // error_code_, so LastError says nothing about them.
  int SetTargetDelay() override { return kNotImplemented; }
  int TargetDelay() override { return kNotImplemented; }
  int CurrentDelay() override { return kNotImplemented; }
  void SetPlayoutMode(NetEqPlayoutMode mode) override;
  NetEqPlayoutMode PlayoutMode() const override;
  int NetworkStatistics(NetEqNetworkStatistics* stats) override;
  void WaitingTimes(std::vector<int>* waiting_times) override;
  void GetRtcpStatistics(RtcpReportStatistics* stats) override;
  void GetRtcpStatisticsNoReset(RtcpReportStatistics* stats) override;
  void EnableVad() override;
  void DisableVad() override;
  bool GetPlayoutTimestamp(uint32_t* timestamp) override;
  int SetTargetNumberOfChannels() override { return kNotImplemented; }
  int SetTargetSampleRate() override { return kNotImplemented; }
  int LastError() const override;
  int LastDecoderError() override;
  void FlushBuffers() override;
  void PacketBufferStatistics(int* current_num_packets,
                              int* max_num_packets) const override;
  int DecodedRtpInfo(int* sequence_number, uint32_t* timestamp) const override;

  // Replaces expander and merger for |fs_hz| and |channels|.
  void UpdatePlcComponents(int fs_hz, size_t channels);
  // Replaces the decision logic for the current rate and playout mode.
  void CreateDecisionLogic();

  // What the last cycle did; tests and the simulator read it.
  LastMode last_mode() const;
  PlayoutOperation last_operation() const;
  int sample_rate_hz() const;

 private:
  // Counted per channel; decoded_buffer_ holds this many samples times the channel count.
  static constexpr size_t kMaxFrameSize = 2880;  // 60 ms at 48 kHz
  // Multiplied by 8 samples per ms and fs_mult_ it gives the block size: at 16000 Hz, 10 * 8 * 2 =
  // 160 samples per channel.
  static constexpr int kOutputSizeMs = 10;

  // Insert path.
  int InsertPacketInternal(const RTPHeader& rtp_header,
                           const uint8_t* payload,
                           size_t length_bytes,
                           uint32_t receive_timestamp,
                           bool is_sync_packet);

  // Playout cycle.
  int GetAudioInternal(size_t max_length,
                       int16_t* output,
                       int* samples_per_channel,
                       int* num_channels);
  int GetDecision(PlayoutOperation* operation,
                  NetEqPacketList* packet_list,
                  DtmfEvent* dtmf_event,
                  bool* play_dtmf);
  int ExtractPackets(int required_samples, NetEqPacketList* packet_list);
  int Decode(NetEqPacketList* packet_list,
             PlayoutOperation* operation,
             int* decoded_length,
             AudioDecoder::SpeechType* speech_type);
  int DecodeLoop(NetEqPacketList* packet_list,
                 PlayoutOperation* operation,
                 AudioDecoder* decoder,
                 int* decoded_length,
                 AudioDecoder::SpeechType* speech_type);
  NetEqOutputType LastOutputType();

  // Playout operations.
  void DoNormal(const int16_t* decoded, size_t length,
                AudioDecoder::SpeechType speech_type, bool play_dtmf);
  void DoMerge(int16_t* decoded, size_t length,
               AudioDecoder::SpeechType speech_type, bool play_dtmf);
  int DoExpand(bool play_dtmf);
  int DoAccelerate(int16_t* decoded, size_t length,
                   AudioDecoder::SpeechType speech_type, bool play_dtmf,
                   bool fast_accelerate);
  int DoPreemptiveExpand(int16_t* decoded, size_t length,
                         AudioDecoder::SpeechType speech_type, bool play_dtmf);
  int DoRfc3389Cng(NetEqPacketList* packet_list, bool play_dtmf);
  void DoCodecInternalCng();
  int DoDtmf(const DtmfEvent& dtmf_event, bool* play_dtmf);
  void DoAlternativePlc(bool increase_timestamp);
  int DtmfOverdub(const DtmfEvent& dtmf_event, size_t num_channels,
                  int16_t* output) const;

  // Rate setup.
  void SetSampleRateAndChannels(int fs_hz, size_t channels);
  // The public methods without the suffix take the lock and forward to these two. Code that
  // already holds it, such as SetPlayoutMode, calls these directly.
  void CreateDecisionLogicLocked();
  void UpdatePlcComponentsLocked(int fs_hz, size_t channels);
  size_t NumChannels() const;

  // Mutable so that const queries such as LastError can lock it too.
  mutable rtc::CriticalSection crit_sect_;
  // The pointers from here to vad_ are const: each component stays the same object until the end,
  // though its contents change. Members are destroyed in reverse order, so registry_ outlives
  // timestamp_scaler_ and peak_tracker_ outlives delay_manager_, which were created with pointers
  // to them.
  const std::unique_ptr<BufferLevelSmoother> smoother_;
  const std::unique_ptr<DecoderRegistry> registry_;
  const std::unique_ptr<PeakDelayTracker> peak_tracker_;
  const std::unique_ptr<DelayManager> delay_manager_;
  const std::unique_ptr<DtmfEventQueue> dtmf_queue_;
  const std::unique_ptr<DtmfToneSynth> tone_synth_;
  const std::unique_ptr<PacketQueue> packet_queue_;
  const std::unique_ptr<PayloadDivider> payload_divider_;
  const std::unique_ptr<RtpTimestampScaler> timestamp_scaler_;
  const std::unique_ptr<AcceleratorFactory> accelerator_factory_;
  const std::unique_ptr<ExpanderFactory> expander_factory_;
  const std::unique_ptr<PreemptiveExpanderFactory> preemptive_expander_factory_;
  const std::unique_ptr<DecodedSignalVad> vad_;

  // From here to comfort_noise_ the objects can be replaced while running, so a raw pointer to one
  // must not be kept across SetSampleRateAndChannels.
  std::unique_ptr<BackgroundNoiseModel> background_noise_;
  // Unlike its neighbours it survives a rate change; SetPlayoutMode and CreateDecisionLogic
  // replace it.
  std::unique_ptr<PlayoutDecider> decider_;
  std::unique_ptr<ChannelVectors> algorithm_buffer_;
  std::unique_ptr<PlayoutBuffer> playout_buffer_;
  // Declared after playout_buffer_ and before normal_ and merger_, so on destruction those two go
  // before the expander they were given, and the playout buffer goes after all three.
  std::unique_ptr<Expander> expander_;
  std::unique_ptr<NormalMixer> normal_;
  std::unique_ptr<Merger> merger_;
  std::unique_ptr<Accelerator> accelerator_;
  std::unique_ptr<PreemptiveExpander> preemptive_expander_;
  std::unique_ptr<ComfortNoiseGenerator> comfort_noise_;
  RandomNoiseTable random_table_;
  NetEqStatistics stats_;
  RtcpReceiveStats rtcp_;

  // The next four have no initial value here; the constructor sets them before anything reads
  // them.
  int fs_hz_;
  float fs_mult_;
  int output_size_samples_;
  int decoder_frame_length_;
  LastMode last_mode_ = kLastNormal;
  PlayoutOperation last_operation_ = kOpNormal;
  // One entry per channel, all set to the same start value on each rate or channel change.
  std::vector<int16_t> mute_factors_;
  std::vector<int16_t> decoded_buffer_;
  // Kept in the internal scale; GetPlayoutTimestamp converts it on the way out.
  uint32_t playout_timestamp_ = 0;
  bool new_codec_ = false;
  uint32_t timestamp_ = 0;
  bool reset_decoder_ = false;
  // RTP payload types have seven bits, 0 to 127, so the starting value 0xFF equals none of them.
  uint8_t current_rtp_payload_type_ = 0xFF;
  uint8_t current_cng_rtp_payload_type_ = 0xFF;
  uint32_t ssrc_ = 0;
  bool first_packet_ = true;
  // Holds the code of the latest failure that set one, and 0, which is kNoError, before that.
  int error_code_ = 0;
  int decoder_error_code_ = 0;
  // Kept because each rebuilt BackgroundNoiseModel has to be given the mode again.
  const BackgroundNoiseMode background_noise_mode_;
  // Not const like the settings around it, since SetPlayoutMode changes it.
  NetEqPlayoutMode playout_mode_;
  const bool enable_fast_accelerate_;
  const bool mute_short_payloads_;
  // An int and not uint16_t, so that -1 lies outside the RTP range of 0 to 65535 and can mean that
  // nothing has been decoded.
  int decoded_packet_sequence_number_ = -1;
  uint32_t decoded_packet_timestamp_ = 0;
  // Written by InsertPacket and read by GetAudio, so it describes the packet inserted last, not
  // the one being played.
  bool mute_output_ = false;
};

}  // namespace webrtc
