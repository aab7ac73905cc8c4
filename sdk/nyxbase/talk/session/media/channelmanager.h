#pragma once

// The session layer's one door to the media engine: owns the voice/video
// engine, the data engine, the device manager and the capture manager,
// makes and destroys the sessions' channels, and keeps the user's device
// and audio preferences, applying them again whenever the engine starts.
// Public operations run on the thread that made the manager; everything
// touching an engine or a channel runs on the worker thread by a blocking
// call.

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "talk/media/base/audiooptions.h"
#include "talk/media/base/capturemanager.h"
#include "talk/media/base/codec.h"
#include "talk/media/base/dataengineinterface.h"
#include "talk/media/base/mediaengine.h"
#include "talk/media/base/videooptions.h"
#include "talk/media/devices/devicemanager.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/platform_file.h"
#include "webrtc/base/sigslot.h"

namespace rtc {
class Thread;
}

namespace cricket {

class BaseSession;
class DataChannel;
class VideoChannel;
class VoiceChannel;

class ChannelManager : public rtc::MessageHandler,
                       public sigslot::has_slots<> {
 public:
  // Takes |media_engine| and |device_manager|; makes its own data engine
  // (RTP data first, SCTP second) and capture manager.
  ChannelManager(MediaEngineInterface* media_engine,
                 DeviceManagerInterface* device_manager,
                 rtc::Thread* worker_thread);
  // As above with the given data engine (taken) in place of its own.
  ChannelManager(MediaEngineInterface* media_engine,
                 DataEngineInterface* data_engine,
                 DeviceManagerInterface* device_manager,
                 rtc::Thread* worker_thread);
  ~ChannelManager() override;

  // Where the default audio delay offset (the SDK's engine option 18) is
  // read: at construction and by SetAudioOptions without an offset. The
  // SDK layer above installs its reader; without one the offset is 0.
  typedef int32_t (*DelayOffsetReader)();
  static void SetDefaultAudioDelayOffsetReader(DelayOffsetReader reader);

  rtc::Thread* worker_thread() const { return worker_thread_; }
  bool initialized() const { return initialized_; }
  MediaEngineInterface* media_engine() const { return media_engine_.get(); }
  DeviceManagerInterface* device_manager() const {
    return device_manager_.get();
  }
  CaptureManager* capture_manager() const { return capture_manager_.get(); }
  bool capturing() const { return capturing_; }

  bool Init();
  void Terminate();

  // The manager owns the channels; null on failure.
  VoiceChannel* CreateVoiceChannel(BaseSession* session,
                                   const std::string& content_name,
                                   bool rtcp,
                                   const AudioOptions& options);
  VideoChannel* CreateVideoChannel(BaseSession* session,
                                   const std::string& content_name,
                                   bool rtcp,
                                   const VideoOptions& options,
                                   VoiceChannel* voice_channel);
  DataChannel* CreateDataChannel(BaseSession* session,
                                 const std::string& content_name,
                                 bool rtcp,
                                 DataChannelType data_channel_type);
  void DestroyVoiceChannel(VoiceChannel* voice_channel,
                           VideoChannel* video_channel);
  void DestroyVideoChannel(VideoChannel* video_channel);
  void DestroyDataChannel(DataChannel* data_channel);

  // What offers may carry; each replaces |*out|.
  void GetSupportedAudioCodecs(std::vector<AudioCodec>* out) const;
  void GetSupportedAudioRtpHeaderExtensions(RtpHeaderExtensions* out) const;
  // Without rtx unless it was enabled before Init.
  void GetSupportedVideoCodecs(std::vector<VideoCodec>* out) const;
  void GetSupportedVideoRtpHeaderExtensions(RtpHeaderExtensions* out) const;
  void GetSupportedDataCodecs(std::vector<DataCodec>* out) const;

  bool SetVideoRtxEnabled(bool enable);
  bool GetAudioOptions(std::string* microphone,
                       std::string* speaker,
                       AudioOptions* options);
  bool SetAudioOptions(const std::string& microphone,
                       const std::string& speaker,
                       const AudioOptions& options);
  bool SetAudioOptions(const std::string& microphone,
                       const std::string& speaker,
                       const AudioOptions& options,
                       int32_t delay_offset);
  bool SetCaptureDevice(const std::string& camera_name);
  bool SetDefaultVideoEncoderConfig(const VideoEncoderConfig& config);

  // Levels 0..255; false (and nothing reaches the engine) outside.
  bool GetOutputVolume(int* level);
  bool SetOutputVolume(int level);
  bool GetInputVolume(int* level);
  bool SetInputVolume(int level);
  bool StartMicTest();
  bool StopMicTest();
  bool PlayTestSound(const std::string& file_path, bool loop, int file_format);
  bool StopTestSound();
  bool IsTestSoundPlaying();
  int GetInputLevel();
  // The loudest of the test playout and every voice channel.
  int GetOutputLevel();
  bool StartAecDump(rtc::PlatformFile file);

  bool StartVideoCapture(VideoCapturer* capturer, const VideoFormat& format);
  bool StopVideoCapture(VideoCapturer* capturer, const VideoFormat& format);
  bool RestartVideoCapture(VideoCapturer* capturer,
                           const VideoFormat& previous_format,
                           const VideoFormat& desired_format,
                           CaptureManager::RestartOptions options);
  bool AddVideoRenderer(VideoCapturer* capturer, VideoRenderer* renderer);
  bool RemoveVideoRenderer(VideoCapturer* capturer, VideoRenderer* renderer);
  std::vector<VideoFormat> GetSupportedFormats(VideoCapturer* capturer);

  size_t voice_channel_count() const { return voice_channels_.size(); }
  size_t video_channel_count() const { return video_channels_.size(); }
  size_t data_channel_count() const { return data_channels_.size(); }
  const std::string& video_device_name() const { return video_device_name_; }

  sigslot::signal0<> SignalDevicesChange;
  // On the thread that made the manager.
  sigslot::signal2<VideoCapturer*, CaptureState> SignalVideoCaptureStateChange;

  void OnMessage(rtc::Message* message) override;

 private:
  void Construct(rtc::Thread* worker_thread);
  void OnDevicesChange() { SignalDevicesChange(); }
  void OnVideoCaptureStateChange(VideoCapturer* capturer, CaptureState state);

  VoiceChannel* CreateVoiceChannel_w(BaseSession* session,
                                     const std::string& content_name,
                                     bool rtcp,
                                     const AudioOptions& options);
  VideoChannel* CreateVideoChannel_w(BaseSession* session,
                                     const std::string& content_name,
                                     bool rtcp,
                                     const VideoOptions& options,
                                     VoiceChannel* voice_channel);
  DataChannel* CreateDataChannel_w(BaseSession* session,
                                   const std::string& content_name,
                                   bool rtcp,
                                   DataChannelType data_channel_type);
  void DestroyVoiceChannel_w(VoiceChannel* voice_channel,
                             VideoChannel* video_channel);
  void DestroyVideoChannel_w(VideoChannel* video_channel);
  void DestroyDataChannel_w(DataChannel* data_channel);
  void DestroyAllChannels_w();
  void Terminate_w();
  bool SetAudioOptions_w(const AudioOptions& options,
                         int32_t delay_offset,
                         const Device* in_device,
                         const Device* out_device);

  std::unique_ptr<MediaEngineInterface> media_engine_;
  std::unique_ptr<DataEngineInterface> data_engine_;
  std::unique_ptr<DeviceManagerInterface> device_manager_;
  std::unique_ptr<CaptureManager> capture_manager_;
  bool initialized_ = false;
  rtc::Thread* main_thread_ = nullptr;
  rtc::Thread* worker_thread_ = nullptr;

  std::vector<VoiceChannel*> voice_channels_;
  std::vector<VideoChannel*> video_channels_;
  std::vector<DataChannel*> data_channels_;

  std::string audio_in_device_;
  std::string audio_out_device_;
  AudioOptions audio_options_;
  int32_t audio_delay_offset_ = 0;
  int32_t audio_output_volume_ = -1;
  int32_t audio_input_volume_ = -1;
  std::string camera_device_;
  VideoEncoderConfig default_video_encoder_config_;
  bool enable_rtx_ = false;
  // Written on whatever thread reports capture states.
  std::atomic<bool> capturing_{false};
  // Written on the worker thread.
  std::string video_device_name_;
};

}  // namespace cricket
