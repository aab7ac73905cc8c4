#pragma once

// The media engine interface the channel manager holds, and the composite
// engine that forwards every operation to a voice and a video engine.

#include <stdint.h>

#include <string>
#include <vector>

#include "talk/media/base/audiooptions.h"
#include "talk/media/base/codec.h"
#include "talk/media/base/device.h"
#include "talk/media/base/mediachannel.h"
#include "talk/media/base/rtpheaderextension.h"
#include "talk/media/base/videooptions.h"
#include "talk/media/base/voiceprocessor.h"
#include "webrtc/base/platform_file.h"

namespace rtc {
class Thread;
}  // namespace rtc

namespace webrtc {
class AudioFrameOutStream;
}  // namespace webrtc

namespace cricket {

// The default encoder settings of a codec.
struct VideoEncoderConfig {
  VideoEncoderConfig() : cpu_profile(0) {}
  explicit VideoEncoderConfig(const VideoCodec& c) : max_codec(c), cpu_profile(0) {}
  VideoCodec max_codec;
  int cpu_profile;
};

class MediaEngineInterface {
 public:
  enum {
    AUDIO_SEND = 1 << 0,
    AUDIO_RECV = 1 << 1,
    VIDEO_SEND = 1 << 2,
    VIDEO_RECV = 1 << 3,
  };

  virtual ~MediaEngineInterface() {}

  virtual bool Init(rtc::Thread* worker_thread) = 0;
  virtual void Terminate() = 0;
  virtual int GetCapabilities() = 0;
  virtual VoiceMediaChannel* CreateChannel(const AudioOptions& options) = 0;
  virtual VideoMediaChannel* CreateVideoChannel(
      const VideoOptions& options,
      VoiceMediaChannel* voice_media_channel) = 0;
  virtual AudioOptions GetAudioOptions() const = 0;
  virtual Device GetRecordingDevice() = 0;
  virtual bool SetAudioOptions(const AudioOptions& options) = 0;
  virtual bool SetAudioDelayOffset(int offset) = 0;
  virtual bool SetDefaultVideoEncoderConfig(
      const VideoEncoderConfig& config) = 0;
  virtual bool SetSoundDevices(const Device* in_device,
                               const Device* out_device) = 0;
  virtual bool GetOutputVolume(int* level) = 0;
  virtual bool SetOutputVolume(int level) = 0;
  virtual bool GetInputVolume(int* level) = 0;
  virtual bool SetInputVolume(int level) = 0;
  virtual bool StartRecordPlayTest() = 0;
  virtual bool StopRecordPlayTest() = 0;
  virtual bool PlayVoiceFile(const std::string& file_path,
                             bool loop,
                             int file_format) = 0;
  virtual bool StopVoiceFile() = 0;
  virtual bool IsPlayingVoiceFile() = 0;
  // Channel -1 taps the mixed playout.
  virtual int StartRemoteAudioFrameCallback(
      int channel,
      webrtc::AudioFrameOutStream* callback) = 0;
  virtual int StopRemoteAudioFrameCallback(
      int channel,
      webrtc::AudioFrameOutStream* callback) = 0;
  virtual int StartLocalAudioFrameCallback(
      webrtc::AudioFrameOutStream* callback) = 0;
  virtual int StopLocalAudioFrameCallback(
      webrtc::AudioFrameOutStream* callback) = 0;
  virtual bool SetSpeakerLoopback(bool enable, bool value) = 0;
  virtual int GetInputLevel() = 0;
  virtual int GetTestPlayoutLevel() = 0;
  virtual bool SetLocalMonitor(bool enable) = 0;
  virtual const std::vector<AudioCodec>& audio_codecs() = 0;
  virtual const std::vector<RtpHeaderExtension>&
  audio_rtp_header_extensions() = 0;
  virtual const std::vector<VideoCodec>& video_codecs() = 0;
  virtual const std::vector<RtpHeaderExtension>&
  video_rtp_header_extensions() = 0;
  virtual void SetVoiceLogging(int min_sev, const char* filter) = 0;
  virtual void SetVideoLogging(int min_sev, const char* filter) = 0;
  virtual bool StartAecDump(rtc::PlatformFile file) = 0;
  virtual bool RegisterVoiceProcessor(uint32_t ssrc,
                                      VoiceProcessor* video_processor,
                                      MediaProcessorDirection direction) = 0;
  virtual bool UnregisterVoiceProcessor(uint32_t ssrc,
                                        VoiceProcessor* video_processor,
                                        MediaProcessorDirection direction) = 0;
};

// Holds the voice and the video engine by value; every operation goes to
// one of them. Destroyed video first, then voice.
template <class VOICE, class VIDEO>
class CompositeMediaEngine : public MediaEngineInterface {
 public:
  CompositeMediaEngine() : video_(&voice_) {}
  ~CompositeMediaEngine() override {}

  // Voice first; video only when voice came up.
  bool Init(rtc::Thread* worker_thread) override {
    if (!voice_.Init(worker_thread))
      return false;
    video_.Init();
    return true;
  }
  void Terminate() override { voice_.Terminate(); }
  int GetCapabilities() override {
    return voice_.GetCapabilities() | video_.GetCapabilities();
  }
  VoiceMediaChannel* CreateChannel(const AudioOptions& options) override {
    return voice_.CreateChannel(options);
  }
  VideoMediaChannel* CreateVideoChannel(const VideoOptions& options,
                                        VoiceMediaChannel* channel) override {
    return video_.CreateChannel(options, channel);
  }
  AudioOptions GetAudioOptions() const override {
    return voice_.GetOptions();
  }
  Device GetRecordingDevice() override { return voice_.GetRecordingDevice(); }
  bool SetAudioOptions(const AudioOptions& options) override {
    return voice_.SetOptions(options);
  }
  bool SetAudioDelayOffset(int offset) override {
    return voice_.SetDelayOffset(offset);
  }
  bool SetDefaultVideoEncoderConfig(
      const VideoEncoderConfig& config) override {
    return video_.SetDefaultEncoderConfig(config);
  }
  bool SetSoundDevices(const Device* in_device,
                       const Device* out_device) override {
    return voice_.SetDevices(in_device, out_device);
  }
  bool GetOutputVolume(int* level) override {
    return voice_.GetOutputVolume(level);
  }
  bool SetOutputVolume(int level) override {
    return voice_.SetOutputVolume(level);
  }
  bool GetInputVolume(int* level) override {
    return voice_.GetInputVolume(level);
  }
  bool SetInputVolume(int level) override {
    return voice_.SetInputVolume(level);
  }
  bool StartRecordPlayTest() override { return voice_.StartRecordPlayTest(); }
  bool StopRecordPlayTest() override { return voice_.StopRecordPlayTest(); }
  bool PlayVoiceFile(const std::string& file_path,
                     bool loop,
                     int file_format) override {
    return voice_.PlayVoiceFile(file_path, loop, file_format);
  }
  bool StopVoiceFile() override { return voice_.StopVoiceFile(); }
  bool IsPlayingVoiceFile() override { return voice_.IsPlayingVoiceFile(); }
  int StartRemoteAudioFrameCallback(
      int channel,
      webrtc::AudioFrameOutStream* callback) override {
    return voice_.StartRemoteAudioFrameCallback(channel, callback);
  }
  int StopRemoteAudioFrameCallback(
      int channel,
      webrtc::AudioFrameOutStream* callback) override {
    return voice_.StopRemoteAudioFrameCallback(channel, callback);
  }
  int StartLocalAudioFrameCallback(
      webrtc::AudioFrameOutStream* callback) override {
    return voice_.StartLocalAudioFrameCallback(callback);
  }
  int StopLocalAudioFrameCallback(
      webrtc::AudioFrameOutStream* callback) override {
    return voice_.StopLocalAudioFrameCallback(callback);
  }
  bool SetSpeakerLoopback(bool enable, bool value) override {
    return voice_.SetSpeakerLoopback(enable, value);
  }
  int GetInputLevel() override { return voice_.GetInputLevel(); }
  int GetTestPlayoutLevel() override { return voice_.GetTestPlayoutLevel(); }
  bool SetLocalMonitor(bool enable) override {
    return voice_.SetLocalMonitor(enable);
  }
  const std::vector<AudioCodec>& audio_codecs() override {
    return voice_.codecs();
  }
  const std::vector<RtpHeaderExtension>& audio_rtp_header_extensions()
      override {
    return voice_.rtp_header_extensions();
  }
  const std::vector<VideoCodec>& video_codecs() override {
    return video_.codecs();
  }
  const std::vector<RtpHeaderExtension>& video_rtp_header_extensions()
      override {
    return video_.rtp_header_extensions();
  }
  void SetVoiceLogging(int min_sev, const char* filter) override {
    voice_.SetLogging(min_sev, filter);
  }
  void SetVideoLogging(int min_sev, const char* filter) override {
    video_.SetLogging(min_sev, filter);
  }
  bool StartAecDump(rtc::PlatformFile file) override {
    return voice_.StartAecDump(file);
  }
  bool RegisterVoiceProcessor(uint32_t ssrc,
                              VoiceProcessor* processor,
                              MediaProcessorDirection direction) override {
    return voice_.RegisterProcessor(ssrc, processor, direction);
  }
  bool UnregisterVoiceProcessor(uint32_t ssrc,
                                VoiceProcessor* processor,
                                MediaProcessorDirection direction) override {
    return voice_.UnregisterProcessor(ssrc, processor, direction);
  }

 protected:
  // Declared voice first: constructed first, destroyed last.
  VOICE voice_;
  VIDEO video_;
};

}  // namespace cricket
