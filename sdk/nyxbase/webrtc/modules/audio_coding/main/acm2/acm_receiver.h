#pragma once

#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "webrtc/common_types.h"
#include "webrtc/modules/audio_coding/main/acm2/acm_resampler.h"
#include "webrtc/modules/audio_coding/main/acm2/audio_coding_module.h"
#include "webrtc/modules/audio_coding/main/acm2/initial_delay_manager.h"
#include "webrtc/modules/audio_coding/main/acm2/nack.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {
namespace acm2 {

// The receive half of the audio coding module: maps payload types to codec
// rows, inserts received payloads into the jitter buffer with a receive
// timestamp in the codec's clock, and gives 10 ms of playout at the rate
// asked for. Keeps the NACK list, the initial-delay buffering, the VAD
// labelling of the output and the decoding statistics.
class AcmReceiver {
 public:
  struct Decoder {
    int acm_codec_id;
    uint8_t payload_type;
    int channels;
    int sample_rate_hz;
  };

  explicit AcmReceiver(const AudioCodingModule::Config& config);
  // Over the given jitter buffer (owned) instead of one of the config's.
  AcmReceiver(const AudioCodingModule::Config& config, NetEq* neteq);
  ~AcmReceiver();

  int InsertPacket(const WebRtcRTPHeader& rtp_header,
                   const uint8_t* incoming_payload,
                   size_t length_payload);
  // |desired_freq_hz| -1 keeps the jitter buffer's rate.
  int GetAudio(int desired_freq_hz, AudioFrame* audio_frame);

  // |audio_decoder| (not owned) decodes instead of the jitter buffer's own.
  int AddCodec(int acm_codec_id, uint8_t payload_type, int channels,
               int sample_rate_hz, AudioDecoder* audio_decoder);
  int RemoveCodec(uint8_t payload_type);
  int RemoveAllCodecs();

  int SetMinimumDelay(int delay_ms);
  int SetMaximumDelay(int delay_ms);
  int LeastRequiredDelayMs() const;
  int SetInitialDelay(int delay_ms);
  int ResetInitialDelay();

  void SetPlayoutMode(AudioPlayoutMode mode);
  AudioPlayoutMode PlayoutMode() const;
  bool GetPlayoutTimestamp(uint32_t* timestamp);

  int current_sample_rate_hz() const;
  int last_audio_codec_id() const;
  int LastAudioCodec(CodecInst* codec) const;
  void GetNetworkStatistics(AudioNetworkStatistics* statistics);

  int EnableNack(size_t max_nack_list_size);
  void DisableNack();
  std::vector<uint16_t> GetNackList(int64_t round_trip_time_ms) const;

  void GetDecodingCallStatistics(AudioDecodingCallStats* stats) const;
  void FlushBuffers();
  void set_id(int id);

 private:
  static constexpr size_t kBufferSamples = AudioFrame::kMaxDataSizeSamples;

  uint32_t NowInTimestamp(int decoder_sampling_rate) const;
  // Silence while the initial delay fills; false when the jitter buffer
  // should play.
  bool GetSilence(int desired_sample_rate_hz, AudioFrame* frame);
  void InsertStreamOfSyncPackets(InitialDelayManager::SyncStream* sync_stream);
  void UpdateCallStats(AudioFrame::SpeechType type);
  // Under |crit_sect_|: the value and what the lock-free getters read.
  void SetCurrentSampleRate(int sample_rate_hz);
  void SetLastAudioDecoder(const Decoder* decoder);

  const std::unique_ptr<CriticalSectionWrapper> crit_sect_;
  int id_;
  const Decoder* last_audio_decoder_;
  AudioFrame::VADActivity previous_audio_activity_;
  int current_sample_rate_hz_;
  // Copies of the two above for the getters the channel asks every block
  // and packet, so that they take no lock: the rate, and the last audio
  // decoder packed as its sample rate (bits 0..31), payload type (32..39),
  // channels (40..47) and codec id plus one (48..63; 0 for none).
  std::atomic<int> published_sample_rate_hz_;
  std::atomic<uint64_t> published_last_decoder_{0};
  ACMResampler resampler_;
  std::unique_ptr<int16_t[]> audio_buffer_;
  std::unique_ptr<int16_t[]> last_audio_buffer_;
  std::unique_ptr<Nack> nack_;
  bool nack_enabled_;
  AudioDecodingCallStats call_stats_;
  const std::unique_ptr<NetEq> neteq_;
  std::map<uint8_t, Decoder> decoders_;
  bool vad_enabled_;
  Clock* const clock_;
  bool resampled_last_output_frame_;
  // Written under |crit_sect_|; the playout timestamp, asked for every
  // packet, reads it without the lock while there is no initial delay.
  std::atomic<bool> av_sync_;
  std::unique_ptr<InitialDelayManager> initial_delay_manager_;
  std::unique_ptr<InitialDelayManager::SyncStream> missing_packets_sync_stream_;
  std::unique_ptr<InitialDelayManager::SyncStream> late_packets_sync_stream_;
};

}  // namespace acm2
}  // namespace webrtc
