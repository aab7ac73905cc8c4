/*
 * Sets and reads back the engine's noise suppression, gain control, echo control, typing detection
 * and their per-channel receive-side counterparts through one object. It keeps almost nothing
 * itself: settings act on the state behind shared_, and the only field of its own is the flag for
 * the echo control last chosen. Int-returning calls give 0 or -1, with the reason left in the
 * engine's last error.
 */
#pragma once

#include <atomic>

#include "webrtc/voice/include/voe_audio_processing.h"

namespace webrtc {

namespace voe {
class SharedData;
}

// Works on the engine's shared state; Release is the engine's. Near-end
// settings go to the engine's processor, whose own locking serialises
// them with the capture path.
class VoEAudioProcessingImpl : public VoEAudioProcessing {
 public:
  // With kNsUnchanged the switch still applies but the level stays: after very high (3), enabling
  // with kNsUnchanged keeps 3 and reads back as kNsVeryHighSuppression.
  int SetNsStatus(bool enable, NsModes mode) override;
  int GetNsStatus(bool& enabled, NsModes& mode) override;
  int SetAgcStatus(bool enable, AgcModes mode) override;
  int GetAgcStatus(bool& enabled, AgcModes& mode) override;
  int SetAgcConfig(AgcConfig config) override;
  int GetAgcConfig(AgcConfig& config) override;
  // A return of 0 can still leave a last error behind, since swapping one running echo control for
  // the other records a warning. An unknown mode gives -1 and leaves the running control as it
  // was.
  int SetEcStatus(bool enable, EcModes mode) override;
  int GetEcStatus(bool& enabled, EcModes& mode) override;
  int EnableDriftCompensation(bool enable) override;
  bool DriftCompensationEnabled() override;
  // Before Init there is no processor to hold the offset, so the value is dropped and
  // DelayOffsetMs reads 0.
  void SetDelayOffsetMs(int offset) override;
  int DelayOffsetMs() override;
  int SetAecmMode(AecmModes mode, bool enable_cng) override;
  int GetAecmMode(AecmModes& mode, bool& enabled_cng) override;
  int EnableHighPassFilter(bool enable) override;
  bool IsHighPassFilterEnabled() override;
  int SetRxNsStatus(int channel, bool enable, NsModes mode) override;
  int GetRxNsStatus(int channel, bool& enabled, NsModes& mode) override;
  int SetRxAgcStatus(int channel, bool enable, AgcModes mode) override;
  int GetRxAgcStatus(int channel, bool& enabled, AgcModes& mode) override;
  int SetRxAgcConfig(int channel, AgcConfig config) override;
  int GetRxAgcConfig(int channel, AgcConfig& config) override;
  int RegisterRxVadObserver(int channel, RxVadObserver& observer) override;
  int DeRegisterRxVadObserver(int channel) override;
  int VoiceActivityIndicator(int channel) override;
  int SetEcMetricsStatus(bool enable) override;
  int GetEcMetricsStatus(bool& enabled) override;
  int GetEchoMetrics(int& ERL, int& ERLE, int& RERL, int& A_NLP) override;
  int GetEcDelayMetrics(int& delay_median,
                        int& delay_std,
                        float& fraction_poor_delays) override;
  int StartDebugRecording(const char* file_name_utf8) override;
  int StartDebugRecording(FILE* file_handle) override;
  int StopDebugRecording() override;
  int SetTypingDetectionStatus(bool enable) override;
  int GetTypingDetectionStatus(bool& enabled) override;
  int TimeSinceLastTyping(int& seconds) override;
  int SetTypingDetectionParameters(int time_window,
                                   int cost_per_typing,
                                   int reporting_threshold,
                                   int penalty_decay,
                                   int type_event_delay) override;
  void EnableStereoChannelSwapping(bool enable) override;
  bool IsStereoChannelSwappingEnabled() override;

 protected:
  // Protected, so an object exists only as the base of a derived class.
  explicit VoEAudioProcessingImpl(voe::SharedData* shared);
  ~VoEAudioProcessingImpl() override;

  voe::SharedData* const shared_;

 private:
  // True while the echo control in use is the echo canceller (AEC), false
  // while it is the mobile one (AECM).
  std::atomic<bool> is_aec_mode_{true};
};

}  // namespace webrtc
