/*
 * Joins the application's voice calls to the audio device: one object is at once the API, the
 * transport that exchanges samples with the device module, and the observer to which the device
 * reports errors and warnings. Channel calls come from the application and callbacks from the
 * device, and both work on the same shared engine state; the application's observer pointer has a
 * lock of its own. Init has to succeed before channels can be used, otherwise the calls answer -1
 * and leave a code for LastError.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/base/criticalsection.h"
#include "webrtc/modules/audio_device/include/audio_device_defines.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/voice/include/voe_base.h"

namespace webrtc {

namespace voe {
// Forward declarations are enough, since this header uses both types only through pointers.
class ChannelOwner;
class SharedData;
}

// Starts and stops the engine, its channels and the device they need, and
// is the device module's sink: every 10 ms of capture comes in through
// OnRecordedData and every 10 ms of playout goes out of OnPlayoutDataNeeded.
class VoEBaseImpl : public VoEBase,
                    public AudioTransport,
                    public AudioDeviceObserver {
 public:
  // Holds one observer at a time: a second registration answers -1 with VE_INVALID_OPERATION until
  // the first is removed. The observer is kept as a bare pointer, so it must stay alive until it
  // is deregistered.
  int RegisterVoiceEngineObserver(VoiceEngineObserver& observer) override;
  // Answers 0 even when no observer is registered; only LastError, then VE_INVALID_OPERATION,
  // tells the two cases apart.
  int DeRegisterVoiceEngineObserver() override;

  // Takes over audioproc and deletes it later, even when Init itself fails, so the caller must not
  // delete it. Calling Init again on an initialised engine answers 0 and leaves the device and
  // processor as they are.
  int Init(AudioDeviceModule* external_adm = nullptr,
           nyx_apm::AudioProcessor* audioproc = nullptr) override;
  nyx_apm::AudioProcessor* audio_processing() override;
  // May be repeated: the second call finds nothing left to delete and answers 0. After it
  // audio_processing() is null.
  int Terminate() override;

  int CreateChannel() override;
  int CreateChannel(const voe::ChannelConfig& config) override;
  // A channel that is still playing or sending is stopped first, which can stop the device too. If
  // the device refuses, the result is -1 but the channel is gone all the same, and its id is not
  // given out again.
  int DeleteChannel(int channel) override;

  int StartReceive(int channel) override;
  int StopReceive(int channel) override;
  // The first playing channel starts the device and stopping the last one stops it. If the device
  // cannot start, the channel does not count as playing.
  int StartPlayout(int channel) override;
  int StopPlayout(int channel) override;
  int StartSend(int channel) override;
  int StopSend(int channel) override;

  int GetVersion(char version[1024]) override;
  int LastError() override;
  AudioTransport* audio_transport() override { return this; }
  int AssociateSendChannel(int channel, int accociate_send_channel) override;

  // AudioTransport.
  int32_t OnRecordedData(const void* audio_samples,
                         uint32_t n_samples,
                         uint8_t n_bytes_per_sample,
                         uint8_t n_channels,
                         uint32_t samples_per_sec,
                         uint32_t total_delay_ms,
                         int32_t clock_drift,
                         uint32_t current_mic_level,
                         bool key_pressed,
                         uint32_t& new_mic_level) override;
  int32_t OnPlayoutDataNeeded(uint32_t n_samples,
                              uint8_t n_bytes_per_sample,
                              uint8_t n_channels,
                              uint32_t samples_per_sec,
                              void* audio_samples,
                              uint32_t& n_samples_out,
                              int64_t* elapsed_time_ms,
                              int64_t* ntp_time_ms) override;
  // An empty channel list answers 0 and leaves the processor alone, whatever need_audio_processing
  // says.
  int OnCapturedDataForChannels(const int* voe_channels,
                                int number_of_voe_channels,
                                const int16_t* audio_data,
                                int sample_rate,
                                int number_of_channels,
                                int number_of_frames,
                                int audio_delay_milliseconds,
                                int current_volume,
                                bool key_pressed,
                                bool need_audio_processing) override;
  void OnChannelData(int voe_channel,
                     const void* audio_data,
                     int bits_per_sample,
                     int sample_rate,
                     int number_of_channels,
                     int number_of_frames) override;
  void PushChannelCaptureData(int voe_channel,
                              const void* audio_data,
                              int bits_per_sample,
                              int sample_rate,
                              int number_of_channels,
                              int number_of_frames) override;
  void PullPlayoutData(int bits_per_sample,
                       int sample_rate,
                       int number_of_channels,
                       int number_of_frames,
                       void* audio_data,
                       int64_t* elapsed_time_ms,
                       int64_t* ntp_time_ms) override;
  int DeliverEncodedData(const uint8_t* payload,
                         size_t length,
                         int payload_type,
                         int sample_rate,
                         int channels,
                         int samples_per_channel) override;

  // AudioDeviceObserver.
  void OnErrorIsReported(const ErrorCode error) override;
  // Like errors, warnings reach the observer with channel -1, as they concern the device and not a
  // channel. A code outside the known ones is passed on as 0.
  void OnWarningIsReported(const WarningCode warning) override;

 protected:
  // Protected like the destructor, so the object can only exist as part of a derived class.
  explicit VoEBaseImpl(voe::SharedData* shared);
  ~VoEBaseImpl() override;

 private:
  int32_t StartPlayoutInternal();
  int32_t StopPlayoutInternal();
  int32_t StartSendInternal();
  int32_t StopSendInternal();
  int32_t TerminateInternal();
  int InitializeChannel(voe::ChannelOwner* channel_owner);

  // The new device microphone level, or 0 for no change.
  int ProcessRecordedData(const int* voe_channels,
                          int number_of_voe_channels,
                          const void* audio_data,
                          uint32_t sample_rate,
                          size_t number_of_channels,
                          size_t number_of_frames,
                          uint32_t audio_delay_milliseconds,
                          int32_t clock_drift,
                          uint32_t volume,
                          bool key_pressed);
  // Returns nothing, so a caller gets no failure code from here. It takes no sample size either,
  // unlike the two public playout entry points.
  void GetPlayoutData(int sample_rate,
                      int number_of_channels,
                      int number_of_frames,
                      bool feed_data_to_apm,
                      void* audio_data,
                      int64_t* elapsed_time_ms,
                      int64_t* ntp_time_ms);

  // Under callback_lock_.
  VoiceEngineObserver* voice_engine_observer_ = nullptr;
  // Needed because registration changes the observer pointer while device callbacks may be using
  // it.
  rtc::CriticalSection callback_lock_;
  // Touched only by the playout callback.
  AudioFrame audio_frame_;
  voe::SharedData* const shared_;
};

}  // namespace webrtc
