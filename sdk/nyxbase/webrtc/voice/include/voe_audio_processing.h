#pragma once

#include <stdint.h>
#include <stdio.h>

namespace webrtc {

class RxVadObserver;
class VoiceEngine;

enum NsModes {
  kNsUnchanged = 0,
  kNsDefault,
  kNsConference,
  kNsLowSuppression,
  kNsModerateSuppression,
  kNsHighSuppression,
  kNsVeryHighSuppression
};

enum AgcModes {
  kAgcUnchanged = 0,
  kAgcDefault,
  kAgcAdaptiveAnalog,
  kAgcAdaptiveDigital,
  kAgcFixedDigital
};

enum EcModes { kEcUnchanged = 0, kEcDefault, kEcConference, kEcAec, kEcAecm };

enum AecmModes {
  kAecmQuietEarpieceOrHeadset = 0,
  kAecmEarpiece,
  kAecmLoudEarpiece,
  kAecmSpeakerphone,
  kAecmLoudSpeakerphone
};

struct AgcConfig {
  uint16_t targetLeveldBOv;
  uint16_t digitalCompressionGaindB;
  bool limiterEnable;
};

// Near-end and receive-side audio processing: echo cancellation, noise
// suppression, gain control, voice and typing detection and their metrics.
// The near-end settings act on the engine's processor; the Rx ones on a
// channel's played signal. Operations answer 0 or -1 and record the
// engine's last error.
class VoEAudioProcessing {
 public:
  // Null for a null engine; otherwise the interface, holding a reference on
  // the engine until its Release.
  static VoEAudioProcessing* GetInterface(VoiceEngine* voice_engine);

  virtual int Release() = 0;

  virtual int SetNsStatus(bool enable, NsModes mode = kNsUnchanged) = 0;
  virtual int GetNsStatus(bool& enabled, NsModes& mode) = 0;
  virtual int SetAgcStatus(bool enable, AgcModes mode = kAgcUnchanged) = 0;
  virtual int GetAgcStatus(bool& enabled, AgcModes& mode) = 0;
  virtual int SetAgcConfig(AgcConfig config) = 0;
  virtual int GetAgcConfig(AgcConfig& config) = 0;
  // Echo canceller (AEC) or mobile echo control (AECM): never both.
  virtual int SetEcStatus(bool enable, EcModes mode = kEcUnchanged) = 0;
  virtual int GetEcStatus(bool& enabled, EcModes& mode) = 0;
  // Not supported: always fails.
  virtual int EnableDriftCompensation(bool enable) = 0;
  virtual bool DriftCompensationEnabled() = 0;
  // These four need an initialised engine (the processor exists only then)
  // but do not check for it.
  virtual void SetDelayOffsetMs(int offset) = 0;
  virtual int DelayOffsetMs() = 0;
  virtual int SetAecmMode(AecmModes mode = kAecmSpeakerphone,
                          bool enable_cng = true) = 0;
  virtual int GetAecmMode(AecmModes& mode, bool& enabled_cng) = 0;
  virtual int EnableHighPassFilter(bool enable) = 0;
  virtual bool IsHighPassFilterEnabled() = 0;

  virtual int SetRxNsStatus(int channel,
                            bool enable,
                            NsModes mode = kNsUnchanged) = 0;
  virtual int GetRxNsStatus(int channel, bool& enabled, NsModes& mode) = 0;
  virtual int SetRxAgcStatus(int channel,
                             bool enable,
                             AgcModes mode = kAgcUnchanged) = 0;
  virtual int GetRxAgcStatus(int channel, bool& enabled, AgcModes& mode) = 0;
  virtual int SetRxAgcConfig(int channel, AgcConfig config) = 0;
  virtual int GetRxAgcConfig(int channel, AgcConfig& config) = 0;
  // |observer| must outlive its registration.
  virtual int RegisterRxVadObserver(int channel, RxVadObserver& observer) = 0;
  virtual int DeRegisterRxVadObserver(int channel) = 0;
  // The channel's latest voice activity, or -1.
  virtual int VoiceActivityIndicator(int channel) = 0;

  virtual int SetEcMetricsStatus(bool enable) = 0;
  virtual int GetEcMetricsStatus(bool& enabled) = 0;
  virtual int GetEchoMetrics(int& ERL, int& ERLE, int& RERL, int& A_NLP) = 0;
  virtual int GetEcDelayMetrics(int& delay_median,
                                int& delay_std,
                                float& fraction_poor_delays) = 0;

  // The processor's own answer: negative when its build has no recording.
  virtual int StartDebugRecording(const char* file_name_utf8) = 0;
  virtual int StartDebugRecording(FILE* file_handle) = 0;
  virtual int StopDebugRecording() = 0;

  virtual int SetTypingDetectionStatus(bool enable) = 0;
  virtual int GetTypingDetectionStatus(bool& enabled) = 0;
  virtual int TimeSinceLastTyping(int& seconds) = 0;
  virtual int SetTypingDetectionParameters(int time_window,
                                           int cost_per_typing,
                                           int reporting_threshold,
                                           int penalty_decay,
                                           int type_event_delay = 0) = 0;

  virtual void EnableStereoChannelSwapping(bool enable) = 0;
  virtual bool IsStereoChannelSwappingEnabled() = 0;

 protected:
  VoEAudioProcessing() {}
  virtual ~VoEAudioProcessing() {}
};

}  // namespace webrtc
