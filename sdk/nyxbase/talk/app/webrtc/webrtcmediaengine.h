#pragma once

// The media engine of a peer-connection factory: the real voice engine and
// the real video engine, the video engine paired with the voice engine so
// that each call can synchronise its audio and video.

#include <memory>
#include <string>
#include <vector>

#include "talk/media/base/mediaengine.h"

namespace webrtc {
class AudioDeviceModule;
}  // namespace webrtc

namespace cricket {

class WebRtcVideoDecoderFactory;
class WebRtcVideoEncoderFactory;
class WebRtcVideoEngine2;
class WebRtcVoiceEngine;

class WebRtcMediaEngine : public MediaEngineInterface {
 public:
  WebRtcMediaEngine();
  ~WebRtcMediaEngine() override;

  WebRtcVoiceEngine* voice() { return voice_.get(); }
  WebRtcVideoEngine2* video() { return video_.get(); }

  bool Init(rtc::Thread* worker_thread) override;
  void Terminate() override;
  int GetCapabilities() override;
  VoiceMediaChannel* CreateChannel(const AudioOptions& options) override;
  VideoMediaChannel* CreateVideoChannel(const VideoOptions& options,
                                        VoiceMediaChannel* channel) override;
  AudioOptions GetAudioOptions() const override;
  Device GetRecordingDevice() override;
  bool SetAudioOptions(const AudioOptions& options) override;
  bool SetAudioDelayOffset(int offset) override;
  bool SetDefaultVideoEncoderConfig(const VideoEncoderConfig& config) override;
  bool SetSoundDevices(const Device* in_device,
                       const Device* out_device) override;
  bool GetOutputVolume(int* level) override;
  bool SetOutputVolume(int level) override;
  bool GetInputVolume(int* level) override;
  bool SetInputVolume(int level) override;
  bool StartRecordPlayTest() override;
  bool StopRecordPlayTest() override;
  bool PlayVoiceFile(const std::string& file_path,
                     bool loop,
                     int file_format) override;
  bool StopVoiceFile() override;
  bool IsPlayingVoiceFile() override;
  int StartRemoteAudioFrameCallback(
      int channel,
      webrtc::AudioFrameOutStream* callback) override;
  int StopRemoteAudioFrameCallback(
      int channel,
      webrtc::AudioFrameOutStream* callback) override;
  int StartLocalAudioFrameCallback(
      webrtc::AudioFrameOutStream* callback) override;
  int StopLocalAudioFrameCallback(
      webrtc::AudioFrameOutStream* callback) override;
  bool SetSpeakerLoopback(bool enable, bool value) override;
  int GetInputLevel() override;
  int GetTestPlayoutLevel() override;
  bool SetLocalMonitor(bool enable) override;
  const std::vector<AudioCodec>& audio_codecs() override;
  const std::vector<RtpHeaderExtension>& audio_rtp_header_extensions()
      override;
  const std::vector<VideoCodec>& video_codecs() override;
  const std::vector<RtpHeaderExtension>& video_rtp_header_extensions()
      override;
  void SetVoiceLogging(int min_sev, const char* filter) override;
  void SetVideoLogging(int min_sev, const char* filter) override;
  bool StartAecDump(rtc::PlatformFile file) override;
  bool RegisterVoiceProcessor(uint32_t ssrc,
                              VoiceProcessor* processor,
                              MediaProcessorDirection direction) override;
  bool UnregisterVoiceProcessor(uint32_t ssrc,
                                VoiceProcessor* processor,
                                MediaProcessorDirection direction) override;

 private:
  // Voice first: the video engine holds the voice engine's interfaces, so
  // it must go before them.
  std::unique_ptr<WebRtcVoiceEngine> voice_;
  std::unique_ptr<WebRtcVideoEngine2> video_;
};

// The engine over |adm| (a reference is taken; null: the voice engine's
// own choice) with the application's codec factories (may be null; not
// taken, they must outlive the engine).
MediaEngineInterface* CreateMediaEngine(
    webrtc::AudioDeviceModule* adm,
    WebRtcVideoEncoderFactory* encoder_factory,
    WebRtcVideoDecoderFactory* decoder_factory);

}  // namespace cricket
