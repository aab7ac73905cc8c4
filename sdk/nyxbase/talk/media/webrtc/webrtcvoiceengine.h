#pragma once

// The voice half of the media engine over one voice engine: codec list,
// audio options, channel creation and error routing, devices, volumes,
// test channels, the trace bridge, echo dumps and audio processors.

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "talk/media/base/audiooptions.h"
#include "talk/media/base/codec.h"
#include "talk/media/base/device.h"
#include "talk/media/base/rtpheaderextension.h"
#include "talk/media/base/voiceprocessor.h"
#include "talk/media/webrtc/webrtcvoe.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/platform_file.h"
#include "webrtc/base/sigslot.h"
#include "webrtc/voice/channel_config.h"
#include "webrtc/voice/external_media_processor.h"
#include "webrtc/voice/voice_engine_observer.h"

namespace rtc {
class Thread;
}  // namespace rtc

namespace webrtc {
class AudioDeviceModule;
class AudioFrame;
class AudioFrameOutStream;
}  // namespace webrtc

namespace cricket {

class LoopBackTransport;
class VoiceDiscardSink;
class WebRtcVoiceMediaChannel;

// The failure log of a voice-engine call: "name(args) failed, err=N".
#define LOG_RTCERR_PREFIX(func) LOG(LS_WARNING) << "" #func "("
#define LOG_RTCERR0(func, err) \
  LOG(LS_WARNING) << "" #func "() failed, err=" << (err)
#define LOG_RTCERR1(func, a1, err) \
  LOG(LS_WARNING) << "" #func "(" << (a1) << ") failed, err=" << (err)
#define LOG_RTCERR2(func, a1, a2, err)                                   \
  LOG(LS_WARNING) << "" #func "(" << (a1) << ", " << (a2) \
                  << ") failed, err=" << (err)
#define LOG_RTCERR3(func, a1, a2, a3, err)                                    \
  LOG(LS_WARNING) << "" #func "(" << (a1) << ", " << (a2) << ", " << (a3) \
                  << ") failed, err=" << (err)
#define LOG_RTCERR5(func, a1, a2, a3, a4, a5, err)                            \
  LOG(LS_WARNING) << "" #func "(" << (a1) << ", " << (a2) << ", " << (a3) \
                  << ", " << (a4) << ", " << (a5) << ") failed, err=" << (err)

// "name/freq/channels (pt)" of a voice-engine record and of a codec.
std::string VoeCodecText(const webrtc::CodecInst& codec);
std::string AudioCodecText(const AudioCodec& codec);

// One row of the codec preference table.
struct VoiceCodecPref {
  const char* name;
  int clockrate;
  int channels;
  int payload_type;
  bool is_multi_rate;
  int packet_sizes_ms[6];
};
extern const VoiceCodecPref kVoiceCodecPrefs[20];
const int kNumVoiceCodecPrefs = 20;

class WebRtcVoiceEngine : public webrtc::VoiceEngineObserver,
                          public webrtc::TraceCallback,
                          public webrtc::ExternalMediaProcessor {
 public:
  // A real voice engine.
  WebRtcVoiceEngine();
  // Takes both (a test double's interfaces and trace settings).
  WebRtcVoiceEngine(VoEWrapper* voe, VoETraceWrapper* tracing);
  ~WebRtcVoiceEngine() override;

  // The noise-suppression level the SDK's option store holds (0..3, 2 by
  // default); the SDK layer installs its reader, null restores 2.
  static void SetNoiseSuppressionLevelReader(int (*reader)());
  // The clock and process thread every voice-engine channel is made with
  // (null: the engine's own).
  void SetChannelTiming(webrtc::Clock* clock, webrtc::ProcessThread* thread) {
    voe_config_.clock = clock;
    voe_config_.process_thread = thread;
  }
  // The folder the "aec_dump" option writes into; empty refuses the dump.
  void set_log_folder(const std::string& folder) { log_folder_ = folder; }
  // Where an engine without a folder of its own writes that dump: the
  // SDK's log folder, which the SDK layer above hands down as a reader
  // (null: none, and no dump).
  static void SetLogFolderReader(std::string (*reader)());
  static std::string DefaultLogFolder();

  bool SetAudioDeviceModule(webrtc::AudioDeviceModule* adm);
  bool Init(rtc::Thread* worker_thread);
  void Terminate();

  int GetCapabilities();
  WebRtcVoiceMediaChannel* CreateChannel(const AudioOptions& options);

  AudioOptions GetAudioOptions() const { return options_; }
  bool SetAudioOptions(const AudioOptions& options);
  // The names the composite media engine calls.
  AudioOptions GetOptions() const { return options_; }
  bool SetOptions(const AudioOptions& options) {
    return SetAudioOptions(options);
  }
  bool SetDelayOffset(int offset) { return SetAudioDelayOffset(offset); }
  bool SetOptionOverrides(const AudioOptions& overrides);
  bool ResetOptionOverrides();
  static AudioOptions DefaultAudioOptions();

  const std::vector<AudioCodec>& codecs() const { return codecs_; }
  const std::vector<RtpHeaderExtension>& rtp_header_extensions() const {
    return rtp_header_extensions_;
  }
  bool FindWebRtcCodec(const AudioCodec& codec, webrtc::CodecInst* gcodec);
  bool FindVoiceEngineCodec(const AudioCodec& codec, webrtc::CodecInst* out) {
    return FindWebRtcCodec(codec, out);
  }
  static bool IsVariableRateCodec(const webrtc::CodecInst& codec);

  // Devices and volumes.
  Device GetRecordingDevice();
  bool SetAudioDelayOffset(int offset);
  bool SetDevices(const Device* in_device, const Device* out_device);
  bool SetSoundDevices(const Device* in, const Device* out) {
    return SetDevices(in, out);
  }
  bool GetOutputVolume(int* level);
  bool SetOutputVolume(int level);
  bool GetInputVolume(int* level);
  bool SetInputVolume(int level);
  int GetInputLevel();
  int GetTestPlayoutLevel();
  bool SetLocalMonitor(bool enable);

  // Test channels.
  bool StartRecordPlayTest();
  bool StopRecordPlayTest();
  bool PlayVoiceFile(const std::string& file_path, bool loop, int file_format);
  bool StopVoiceFile();
  bool IsPlayingVoiceFile();
  int StartRemoteAudioFrameCallback(int channel,
                                    webrtc::AudioFrameOutStream* callback);
  int StopRemoteAudioFrameCallback(int channel,
                                   webrtc::AudioFrameOutStream* callback);
  int StartLocalAudioFrameCallback(webrtc::AudioFrameOutStream* callback);
  int StopLocalAudioFrameCallback(webrtc::AudioFrameOutStream* callback);
  bool SetSpeakerLoopback(bool enable, bool value);

  // Logging and dumps.
  void SetLogging(int min_sev, const char* filter);
  void SetVoiceLogging(int min_sev, const char* filter) {
    SetLogging(min_sev, filter);
  }
  bool StartAecDump(rtc::PlatformFile file);

  // Audio processors.
  bool RegisterProcessor(uint32_t ssrc,
                         VoiceProcessor* processor,
                         MediaProcessorDirection direction);
  bool UnregisterProcessor(uint32_t ssrc,
                           VoiceProcessor* processor,
                           MediaProcessorDirection direction);
  // The processors attached per side (the frames' receivers).
  size_t rx_processor_count();
  size_t tx_processor_count();

  // For the media channels.
  void RegisterChannel(WebRtcVoiceMediaChannel* channel);
  void UnregisterChannel(WebRtcVoiceMediaChannel* channel);
  VoEWrapper* voe() { return voe_wrapper_.get(); }
  int GetLastEngineError() { return voe_wrapper_->error(); }
  const webrtc::voe::ChannelConfig& voe_config() const { return voe_config_; }
  const webrtc::AgcConfig& default_agc_config() const {
    return default_agc_config_;
  }
  bool initialized() const { return initialized_; }
  // The test channels' transport, null until one is made.
  LoopBackTransport* loopback_transport() { return loopback_.get(); }

  // Voice-engine callbacks (any of its threads).
  void OnError(int channel, int err_code) override;
  void Print(webrtc::TraceLevel level, const char* trace, int length) override;
  void Process(int channel,
               int type,
               int16_t audio[],
               size_t length,
               int sampling_freq,
               bool is_stereo) override;

 private:
  void Construct();
  void ConstructCodecs();
  bool InitInternal();
  bool ApplyOptions(const AudioOptions& options);
  bool AdjustAgcLevel(int delta);
  void ApplyLogging(const std::string& log_filter);
  void StartAecDumpNamed(const std::string& filename);
  void StopAecDump();
  bool FindChannelNumFromSsrc(uint32_t ssrc,
                              MediaProcessorDirection direction,
                              int* channel_num);
  bool UnregisterProcessorChannel(MediaProcessorDirection channel_direction,
                                  uint32_t ssrc,
                                  VoiceProcessor* voice_processor,
                                  MediaProcessorDirection processor_direction);
  bool FindDeviceIndex(bool is_input,
                       const std::string& dev_name,
                       int dev_id,
                       int* rtc_id);
  bool ChangeLocalMonitor(bool enable);
  static bool ShouldIgnoreTrace(const std::string& trace);

  std::unique_ptr<VoEWrapper> voe_wrapper_;
  std::unique_ptr<VoETraceWrapper> tracing_;
  webrtc::AudioDeviceModule* adm_;
  int log_filter_;
  std::string log_options_;
  bool is_dumping_aec_;
  std::string log_folder_;
  std::vector<AudioCodec> codecs_;
  std::vector<RtpHeaderExtension> rtp_header_extensions_;
  bool desired_local_monitor_enable_;
  std::unique_ptr<VoiceDiscardSink> monitor_;
  std::vector<WebRtcVoiceMediaChannel*> channels_;
  rtc::CriticalSection channels_cs_;
  webrtc::AgcConfig default_agc_config_;
  webrtc::voe::ChannelConfig voe_config_;
  bool initialized_;
  AudioOptions options_;
  AudioOptions option_overrides_;
  rtc::CriticalSection signal_media_critical_;
  std::vector<VoiceProcessor*> rx_processors_;
  std::vector<VoiceProcessor*> tx_processors_;
  uint32_t tx_processor_ssrc_;
  uint32_t rx_processor_ssrc_;
  int record_play_channel_;
  int voice_file_channel_;
  std::unique_ptr<LoopBackTransport> loopback_;
  Settable<bool> extended_filter_aec_;
  Settable<bool> delay_agnostic_aec_;
  Settable<bool> experimental_ns_;
};

}  // namespace cricket
