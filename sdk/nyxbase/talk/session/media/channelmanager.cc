/*
 * Puts a media engine, a data engine and a capture manager behind one object that callers use from
 * their own thread while the work runs on a worker thread. Calls that need the worker hand over a
 * lambda with Invoke and wait for its result; methods ending in _w are the part that runs there.
 * New channels are kept in three lists, one per kind, until they are destroyed. Audio and encoder
 * settings made before Init are only stored, and Init applies them; later ones must be accepted by
 * the engine before they are stored. Capture state travels the other way, posted as a message to
 * the constructing thread.
 */
#include "talk/session/media/channelmanager.h"

#include <algorithm>

#include "talk/media/base/constants.h"
#include "talk/media/base/hybriddataengine.h"
#include "talk/media/base/rtpdataengine.h"
#include "talk/media/sctp/sctpdataengine.h"
#include "talk/session/media/channel.h"
#include "talk/session/media/datachannel.h"
#include "talk/session/media/srtpsession.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/stringutils.h"
#include "webrtc/base/messagequeue.h"
#include "webrtc/base/thread.h"

namespace cricket {

namespace {

enum { MSG_VIDEOCAPTURESTATE = 1 };

const int kMaxVolume = 255;

// Carries one capture state change to the main thread. The capturer is a plain pointer and is not
// deleted with the struct.
struct CaptureStateParams : public rtc::MessageData {
  CaptureStateParams(VideoCapturer* c, CaptureState s)
      : capturer(c), state(s) {}
  VideoCapturer* capturer;
  CaptureState state;
};

// Stands in when no reader is installed, so the pointer below has something to call from the
// start.
int32_t NoDelayOffset() {
  return 0;
}

// Shared by all managers in the process, not held per object.
ChannelManager::DelayOffsetReader g_delay_offset_reader = &NoDelayOffset;

// Called when a manager is constructed and on each SetAudioOptions call that gives no delay.
// Installing a new reader therefore leaves the offset of an existing manager alone until such a
// call.
int32_t DefaultDelayOffset() {
  return g_delay_offset_reader ? g_delay_offset_reader() : 0;
}

// The cast checks both ends of the range at once. A negative level wraps to a huge unsigned value,
// so -1 becomes 4294967295 and is refused, while 0 and 255 pass and 256 does not.
bool IsVolume(int level) {
  return static_cast<unsigned int>(level) <= kMaxVolume;
}

// Compares pointers only and never dereferences item. The result tells the caller whether the item
// was still listed, which decides whether it may be deleted; a second destroy of the same channel
// finds nothing.
template <class T>
bool RemoveFromList(std::vector<T*>* list, T* item) {
  auto it = std::find(list->begin(), list->end(), item);
  if (it == list->end())
    return false;
  list->erase(it);
  return true;
}

}  // namespace

// Passing null puts the zero-offset reader back.
void ChannelManager::SetDefaultAudioDelayOffsetReader(
    DelayOffsetReader reader) {
  g_delay_offset_reader = reader ? reader : &NoDelayOffset;
}

// Builds its own data engine, which combines RTP and SCTP data channels. The manager owns the
// media engine and device manager passed in and releases them in its destructor.
ChannelManager::ChannelManager(MediaEngineInterface* media_engine,
                               DeviceManagerInterface* device_manager,
                               rtc::Thread* worker_thread)
    : media_engine_(media_engine),
      data_engine_(new HybridDataEngine(new RtpDataEngine(),
                                        new SctpDataEngine())),
      device_manager_(device_manager) {
  Construct(worker_thread);
}

// Takes the data engine from the caller and owns it like the other two.
ChannelManager::ChannelManager(MediaEngineInterface* media_engine,
                               DataEngineInterface* data_engine,
                               DeviceManagerInterface* device_manager,
                               rtc::Thread* worker_thread)
    : media_engine_(media_engine),
      data_engine_(data_engine),
      device_manager_(device_manager) {
  Construct(worker_thread);
}

// Shared by both constructors. The members it dereferences must already be set, so it runs from
// the constructor bodies and not from the initializer lists.
void ChannelManager::Construct(rtc::Thread* worker_thread) {
  capture_manager_.reset(new CaptureManager());
  // The constructing thread becomes the one that receives capture state messages, so it needs a
  // message queue that is being processed.
  main_thread_ = rtc::Thread::Current();
  worker_thread_ = worker_thread;
  audio_options_ = media_engine_->GetAudioOptions();
  audio_delay_offset_ = DefaultDelayOffset();
  // Connected before Init so that a device change signalled during it is not missed.
  device_manager_->SignalDevicesChange.connect(
      this, &ChannelManager::OnDevicesChange);
  device_manager_->Init();
  capture_manager_->SignalCapturerStateChange.connect(
      this, &ChannelManager::OnVideoCaptureStateChange);
}

// Teardown runs from users to providers: channels first, then the engines they were built on, and
// last the messages that point back to this object.
ChannelManager::~ChannelManager() {
  if (initialized_) {
    Terminate();
    // Every channel, and with it every SRTP session, is gone by now.
    SrtpSession::ShutdownLibrary();
  }
  if (worker_thread_) {
    // The engine and capture manager are used on the worker, so they are also released there.
    // Invoke waits, so both are gone before the next member is reset.
    worker_thread_->Invoke<void>([this]() {
      // Channels made without Init would otherwise outlive their engines.
      DestroyAllChannels_w();
      media_engine_.reset();
      capture_manager_.reset();
    });
  } else {
    // Without a worker no channel can have been created, because creation goes through it. Only
    // the objects themselves are left to release.
    media_engine_.reset();
    capture_manager_.reset();
  }
  // The data engine can go only now, after the data channels created from it were destroyed on the
  // worker.
  device_manager_.reset();
  data_engine_.reset();
  // Messages still queued for this object must not reach it.
  if (main_thread_) {
    // Passing a list makes Clear hand the removed messages back instead of freeing their data, so
    // the loop below must delete it. OnMessage would otherwise have done so.
    rtc::MessageList removed;
    main_thread_->Clear(this, rtc::MQID_ANY, &removed);
    for (rtc::Message& message : removed)
      delete message.pdata;
  }
}

// Starts the media engine, then replays the settings stored so far. Returns false if already
// initialized, if there is no worker or if the engine fails to start; a setting that cannot be
// applied is only logged.
bool ChannelManager::Init() {
  if (initialized_ || !worker_thread_)
    return false;
  // Skipped when the caller is the worker itself, since one thread then fills both roles.
  if (!worker_thread_->IsCurrent()) {
    // The worker must never wait on another thread: the signalling thread
    // waits on it.
    worker_thread_->Invoke<bool>(
        [this]() { return worker_thread_->SetAllowBlockingCalls(false); });
  }
  // The flag must be set before the settings are replayed below: the setters check it, and while
  // it is false they only store values without passing them to the engine.
  initialized_ = worker_thread_->Invoke<bool>(
      [this]() { return media_engine_->Init(worker_thread_); });
  if (!initialized_)
    return false;
  // The SRTP library's start tests its ciphers (some 20 ms): made here, it
  // does not hold up the first call's key install on the worker, on the
  // way to its first packet. The destructor shuts the library down.
  if (!SrtpSession::InitLibrary())
    LOG(LS_WARNING) << "SRTP library not started; the first session retries.";

  // Kept aside because the fallback below clears the names and the setters then store what was
  // really used.
  const std::string preferred_microphone = audio_in_device_;
  const std::string preferred_speaker = audio_out_device_;
  const std::string preferred_camera = camera_device_;
  Device device;
  if (!device_manager_->GetAudioInputDevice(audio_in_device_, &device)) {
    LOG(LS_WARNING) << "The preferred microphone '" << audio_in_device_
                    << "' is unavailable. Fall back to the default.";
    // An empty name asks for the default device in the SetAudioOptions call below.
    audio_in_device_.clear();
  }
  if (!device_manager_->GetAudioOutputDevice(audio_out_device_, &device)) {
    LOG(LS_WARNING) << "The preferred speaker '" << audio_out_device_
                    << "' is unavailable. Fall back to the default.";
    audio_out_device_.clear();
  }
  if (!device_manager_->GetVideoCaptureDevice(camera_device_, &device)) {
    // An empty name means no camera was preferred, so a machine without one causes no warning.
    if (!camera_device_.empty()) {
      LOG(LS_WARNING) << "The preferred camera '" << camera_device_
                      << "' is unavailable. Fall back to the default.";
    }
    camera_device_.clear();
  }

  if (!SetAudioOptions(audio_in_device_, audio_out_device_, audio_options_,
                       audio_delay_offset_)) {
    LOG(LS_WARNING) << "Failed to SetAudioOptions with"
                    << " microphone: " << audio_in_device_
                    << " speaker: " << audio_out_device_
                    << " options: " << audio_options_.ToString()
                    << " delay: " << audio_delay_offset_;
  }
  // -1 marks a volume that was never set. It cannot come from a caller, because SetOutputVolume
  // refuses negative levels.
  if (audio_output_volume_ != -1 && !SetOutputVolume(audio_output_volume_)) {
    LOG(LS_WARNING) << "Failed to SetOutputVolume to "
                    << audio_output_volume_;
  }
  if (audio_input_volume_ != -1 && !SetInputVolume(audio_input_volume_)) {
    LOG(LS_WARNING) << "Failed to SetInputVolume to " << audio_input_volume_;
  }
  if (!SetCaptureDevice(camera_device_) && !camera_device_.empty()) {
    LOG(LS_WARNING) << "Failed to SetCaptureDevice with camera: "
                    << camera_device_;
  }

  // Puts the wishes back after the fallback. If microphone "A" is unplugged, the name is cleared,
  // the default is opened and "" is stored; this line restores "A", so the preference is not lost.
  audio_in_device_ = preferred_microphone;
  audio_out_device_ = preferred_speaker;
  camera_device_ = preferred_camera;

  // If the engine reports a recording device with both a name and an id, that name takes the place
  // of the one just restored.
  Device recording = worker_thread_->Invoke<Device>(
      [this]() { return media_engine_->GetRecordingDevice(); });
  if (!recording.name.empty() && !recording.id.empty())
    audio_in_device_ = recording.name;

  // A codec id of 0 is taken to mean that no encoder configuration was stored.
  if (default_video_encoder_config_.max_codec.id != 0)
    SetDefaultVideoEncoderConfig(default_video_encoder_config_);
  return initialized_;
}

// Does nothing unless initialized, so a repeated call is harmless. The flag drops only after the
// worker has finished.
void ChannelManager::Terminate() {
  if (!initialized_)
    return;
  worker_thread_->Invoke<void>([this]() { Terminate_w(); });
  initialized_ = false;
}

void ChannelManager::Terminate_w() {
  // Data channels go too: RTP data channels hold SRTP sessions, and the
  // SRTP library is shut down after Terminate.
  DestroyAllChannels_w();
  video_device_name_.clear();
  media_engine_->Terminate();
}

// Each destroy call removes the last entry from its list, which is what ends the loops. Video goes
// before voice because a video channel may have been created with a voice channel's media channel;
// with no video left, there is nothing to detach and null is passed.
void ChannelManager::DestroyAllChannels_w() {
  while (!video_channels_.empty())
    DestroyVideoChannel_w(video_channels_.back());
  while (!voice_channels_.empty())
    DestroyVoiceChannel_w(voice_channels_.back(), nullptr);
  while (!data_channels_.empty())
    DestroyDataChannel_w(data_channels_.back());
}

VoiceChannel* ChannelManager::CreateVoiceChannel(
    BaseSession* session,
    const std::string& content_name,
    bool rtcp,
    const AudioOptions& options) {
  // Capturing the arguments by reference is sound because Invoke returns only after the lambda has
  // run. The other Invoke calls rely on this too.
  return worker_thread_->Invoke<VoiceChannel*>([&]() {
    return CreateVoiceChannel_w(session, content_name, rtcp, options);
  });
}

// Returns null if the engine gives no media channel or if the channel's Init fails.
VoiceChannel* ChannelManager::CreateVoiceChannel_w(
    BaseSession* session,
    const std::string& content_name,
    bool rtcp,
    const AudioOptions& options) {
  VoiceMediaChannel* media_channel = media_engine_->CreateChannel(options);
  if (!media_channel)
    return nullptr;
  // SRTP is on unless the options turn it off explicitly; an unset value counts as true.
  VoiceChannel* channel = new VoiceChannel(
      worker_thread_, media_engine_.get(), media_channel, session,
      content_name, rtcp, options.use_srtp.GetWithDefaultIfUnset(true));
  if (!channel->Init()) {
    delete channel;
    return nullptr;
  }
  // Listed only after Init succeeded, so the lists hold no half-built channel.
  voice_channels_.push_back(channel);
  return channel;
}

VideoChannel* ChannelManager::CreateVideoChannel(
    BaseSession* session,
    const std::string& content_name,
    bool rtcp,
    const VideoOptions& options,
    VoiceChannel* voice_channel) {
  return worker_thread_->Invoke<VideoChannel*>([&]() {
    return CreateVideoChannel_w(session, content_name, rtcp, options,
                                voice_channel);
  });
}

// With a voice channel given, its media channel is passed to the engine so that the two are
// linked. DestroyVoiceChannel must then be told of the video channel to undo the link.
VideoChannel* ChannelManager::CreateVideoChannel_w(
    BaseSession* session,
    const std::string& content_name,
    bool rtcp,
    const VideoOptions& options,
    VoiceChannel* voice_channel) {
  VideoMediaChannel* media_channel = media_engine_->CreateVideoChannel(
      options, voice_channel ? voice_channel->media_channel() : nullptr);
  if (!media_channel)
    return nullptr;
  VideoChannel* channel = new VideoChannel(
      worker_thread_, media_engine_.get(), media_channel, session,
      content_name, rtcp, options.use_srtp.GetWithDefaultIfUnset(true));
  if (!channel->Init()) {
    delete channel;
    return nullptr;
  }
  video_channels_.push_back(channel);
  return channel;
}

DataChannel* ChannelManager::CreateDataChannel(
    BaseSession* session,
    const std::string& content_name,
    bool rtcp,
    DataChannelType data_channel_type) {
  return worker_thread_->Invoke<DataChannel*>([&]() {
    return CreateDataChannel_w(session, content_name, rtcp,
                               data_channel_type);
  });
}

// Works like the other two, but the media channel comes from the data engine, which picks the kind
// by data_channel_type.
DataChannel* ChannelManager::CreateDataChannel_w(
    BaseSession* session,
    const std::string& content_name,
    bool rtcp,
    DataChannelType data_channel_type) {
  DataMediaChannel* media_channel =
      data_engine_->CreateChannel(data_channel_type);
  if (!media_channel) {
    LOG(LS_WARNING) << "Failed to create data channel of type "
                    << data_channel_type;
    return nullptr;
  }
  DataChannel* channel = new DataChannel(worker_thread_, media_channel,
                                         session, content_name, rtcp);
  if (!channel->Init()) {
    LOG(LS_WARNING) << "Failed to init data channel.";
    delete channel;
    return nullptr;
  }
  data_channels_.push_back(channel);
  return channel;
}

// The caller passes the video channel linked to this voice channel, or null if there is none.
void ChannelManager::DestroyVoiceChannel(VoiceChannel* voice_channel,
                                         VideoChannel* video_channel) {
  if (!voice_channel)
    return;
  worker_thread_->Invoke<void>([&]() {
    DestroyVoiceChannel_w(voice_channel, video_channel);
  });
}

void ChannelManager::DestroyVoiceChannel_w(VoiceChannel* voice_channel,
                                           VideoChannel* video_channel) {
  // Checked before anything else, so an unlisted voice channel changes nothing, not even the link
  // of the video channel.
  if (std::find(voice_channels_.begin(), voice_channels_.end(),
                voice_channel) == voice_channels_.end()) {
    return;
  }
  // Must come before the delete, or the video side would keep a reference to a voice channel that
  // no longer exists.
  if (video_channel)
    video_channel->media_channel()->DetachVoiceChannel();
  RemoveFromList(&voice_channels_, voice_channel);
  delete voice_channel;
}

void ChannelManager::DestroyVideoChannel(VideoChannel* video_channel) {
  if (!video_channel)
    return;
  worker_thread_->Invoke<void>(
      [&]() { DestroyVideoChannel_w(video_channel); });
}

// Deletes only what was still listed, so destroying the same channel twice has no effect.
void ChannelManager::DestroyVideoChannel_w(VideoChannel* video_channel) {
  if (RemoveFromList(&video_channels_, video_channel))
    delete video_channel;
}

void ChannelManager::DestroyDataChannel(DataChannel* data_channel) {
  if (!data_channel)
    return;
  worker_thread_->Invoke<void>([&]() { DestroyDataChannel_w(data_channel); });
}

void ChannelManager::DestroyDataChannel_w(DataChannel* data_channel) {
  if (RemoveFromList(&data_channels_, data_channel))
    delete data_channel;
}

void ChannelManager::GetSupportedAudioCodecs(
    std::vector<AudioCodec>* out) const {
  *out = media_engine_->audio_codecs();
}

void ChannelManager::GetSupportedAudioRtpHeaderExtensions(
    RtpHeaderExtensions* out) const {
  *out = media_engine_->audio_rtp_header_extensions();
}

// Copies the engine's codecs in their order but leaves out RTX unless it was enabled. If the
// engine offers VP8 and rtx, the caller gets only VP8 by default settings of false.
void ChannelManager::GetSupportedVideoCodecs(
    std::vector<VideoCodec>* out) const {
  out->clear();
  for (const VideoCodec& codec : media_engine_->video_codecs()) {
    if (!enable_rtx_ && rtc::EqualsIgnoreCase(kRtxCodecName, codec.name))
      continue;
    out->push_back(codec);
  }
}

void ChannelManager::GetSupportedVideoRtpHeaderExtensions(
    RtpHeaderExtensions* out) const {
  *out = media_engine_->video_rtp_header_extensions();
}

void ChannelManager::GetSupportedDataCodecs(
    std::vector<DataCodec>* out) const {
  *out = data_engine_->data_codecs();
}

// Refused after Init even if the value would not change, so the codec list stays the same while
// the manager is running.
bool ChannelManager::SetVideoRtxEnabled(bool enable) {
  if (initialized_) {
    LOG(LS_WARNING) << "Cannot toggle rtx after initialization!";
    return false;
  }
  enable_rtx_ = enable;
  return true;
}

// Reports the stored settings without asking the engine. A null argument is skipped.
bool ChannelManager::GetAudioOptions(std::string* microphone,
                                     std::string* speaker,
                                     AudioOptions* options) {
  if (microphone)
    *microphone = audio_in_device_;
  if (speaker)
    *speaker = audio_out_device_;
  if (options)
    *options = audio_options_;
  return true;
}

// Asks the installed reader for the delay afresh instead of reusing the stored one.
bool ChannelManager::SetAudioOptions(const std::string& microphone,
                                     const std::string& speaker,
                                     const AudioOptions& options) {
  return SetAudioOptions(microphone, speaker, options, DefaultDelayOffset());
}

// Checks the devices on the calling thread, applies the settings on the worker if initialized, and
// stores them only on success. Before Init, storing them is enough, as Init replays them.
bool ChannelManager::SetAudioOptions(const std::string& microphone,
                                     const std::string& speaker,
                                     const AudioOptions& options,
                                     int32_t delay_offset) {
  Device in_device;
  Device out_device;
  if (!device_manager_->GetAudioInputDevice(microphone, &in_device)) {
    LOG(LS_WARNING) << "Failed to GetAudioInputDevice: " << microphone;
    return false;
  }
  if (!device_manager_->GetAudioOutputDevice(speaker, &out_device)) {
    LOG(LS_WARNING) << "Failed to GetAudioOutputDevice: " << speaker;
    // A missing speaker, unlike a missing microphone, does not end the call: an empty Device is
    // passed on, while the requested name is still stored.
    out_device = Device();
  }
  bool ret = true;
  if (initialized_) {
    ret = worker_thread_->Invoke<bool>([&]() {
      return SetAudioOptions_w(options, delay_offset, &in_device, &out_device);
    });
  }
  if (ret) {
    audio_options_ = options;
    audio_in_device_ = microphone;
    audio_out_device_ = speaker;
    audio_delay_offset_ = delay_offset;
  }
  return ret;
}

// Stops at the first step the engine refuses, so the sound devices are not touched if the options
// or the delay were rejected.
bool ChannelManager::SetAudioOptions_w(const AudioOptions& options,
                                       int32_t delay_offset,
                                       const Device* in_device,
                                       const Device* out_device) {
  return media_engine_->SetAudioOptions(options) &&
         media_engine_->SetAudioDelayOffset(delay_offset) &&
         media_engine_->SetSoundDevices(in_device, out_device);
}

// Returns true only if the requested camera was found.
bool ChannelManager::SetCaptureDevice(const std::string& camera_name) {
  Device device;
  bool ret = true;
  if (!device_manager_->GetVideoCaptureDevice(camera_name, &device)) {
    if (!camera_name.empty()) {
      LOG(LS_WARNING) << "Device manager can't find camera: " << camera_name;
    }
    ret = false;
  }
  if (ret && initialized_) {
    // This name is changed on the worker, here and in Terminate_w.
    worker_thread_->Invoke<void>(
        [this, &device]() { video_device_name_ = device.name; });
  }
  if (ret) {
    // Stores the name of the device found, so an empty request ends up as the actual camera name.
    camera_device_ = device.name;
  } else if (camera_device_.empty()) {
    // Even on failure a default camera is recorded if none was known, but the result stays false.
    // A camera stored earlier is kept.
    Device default_device;
    if (!device_manager_->GetVideoCaptureDevice("", &default_device)) {
      LOG(LS_WARNING) << "Device manager can't find default camera: "
                      << default_device.name;
    }
    camera_device_ = default_device.name;
  }
  return ret;
}

bool ChannelManager::SetDefaultVideoEncoderConfig(
    const VideoEncoderConfig& config) {
  // Before Init the configuration is stored unchecked; the engine first judges it when Init
  // replays it.
  if (initialized_) {
    bool ret = worker_thread_->Invoke<bool>([&]() {
      return media_engine_->SetDefaultVideoEncoderConfig(config);
    });
    if (!ret)
      return false;
  }
  default_video_encoder_config_ = config;
  return true;
}

bool ChannelManager::GetOutputVolume(int* level) {
  // Without Init the call fails and level is left untouched.
  if (!initialized_)
    return false;
  return worker_thread_->Invoke<bool>(
      [&]() { return media_engine_->GetOutputVolume(level); });
}

bool ChannelManager::SetOutputVolume(int level) {
  // A level the engine cannot hold is refused before it gets there.
  if (!IsVolume(level))
    return false;
  // The engine is asked first, so a level it rejects never replaces the stored one. Before Init
  // the level is just kept for later.
  if (initialized_ && !worker_thread_->Invoke<bool>([&]() {
        return media_engine_->SetOutputVolume(level);
      })) {
    return false;
  }
  audio_output_volume_ = level;
  return true;
}

bool ChannelManager::GetInputVolume(int* level) {
  if (!initialized_)
    return false;
  return worker_thread_->Invoke<bool>(
      [&]() { return media_engine_->GetInputVolume(level); });
}

bool ChannelManager::SetInputVolume(int level) {
  if (!IsVolume(level))
    return false;
  if (initialized_ && !worker_thread_->Invoke<bool>([&]() {
        return media_engine_->SetInputVolume(level);
      })) {
    return false;
  }
  audio_input_volume_ = level;
  return true;
}

bool ChannelManager::StartMicTest() {
  // The && keeps the call from reaching the worker before Init; it then simply returns false. The
  // test sound and capture calls below follow the same pattern.
  return initialized_ && worker_thread_->Invoke<bool>([this]() {
           return media_engine_->StartRecordPlayTest();
         });
}

bool ChannelManager::StopMicTest() {
  return initialized_ && worker_thread_->Invoke<bool>([this]() {
           return media_engine_->StopRecordPlayTest();
         });
}

bool ChannelManager::PlayTestSound(const std::string& file_path,
                                   bool loop,
                                   int file_format) {
  return initialized_ && worker_thread_->Invoke<bool>([&]() {
           return media_engine_->PlayVoiceFile(file_path, loop, file_format);
         });
}

bool ChannelManager::StopTestSound() {
  return initialized_ && worker_thread_->Invoke<bool>(
                             [this]() { return media_engine_->StopVoiceFile(); });
}

bool ChannelManager::IsTestSoundPlaying() {
  return initialized_ && worker_thread_->Invoke<bool>([this]() {
           return media_engine_->IsPlayingVoiceFile();
         });
}

int ChannelManager::GetInputLevel() {
  if (!initialized_)
    return 0;
  return worker_thread_->Invoke<int>(
      [this]() { return media_engine_->GetInputLevel(); });
}

// Gives the loudest of the test playout and all voice channels, not their sum: levels 0, 3 and 7
// yield 7. Walking the list is sound here because it is changed on the worker too.
int ChannelManager::GetOutputLevel() {
  if (!initialized_)
    return 0;
  return worker_thread_->Invoke<int>([this]() {
    int level = media_engine_->GetTestPlayoutLevel();
    for (VoiceChannel* channel : voice_channels_)
      level = std::max(level, channel->GetOutputLevel_w());
    return level;
  });
}

bool ChannelManager::StartAecDump(rtc::PlatformFile file) {
  return worker_thread_->Invoke<bool>(
      [&]() { return media_engine_->StartAecDump(file); });
}

bool ChannelManager::StartVideoCapture(VideoCapturer* capturer,
                                       const VideoFormat& format) {
  return initialized_ && worker_thread_->Invoke<bool>([&]() {
           return capture_manager_->StartVideoCapture(capturer, format);
         });
}

bool ChannelManager::StopVideoCapture(VideoCapturer* capturer,
                                      const VideoFormat& format) {
  return initialized_ && worker_thread_->Invoke<bool>([&]() {
           return capture_manager_->StopVideoCapture(capturer, format);
         });
}

bool ChannelManager::RestartVideoCapture(
    VideoCapturer* capturer,
    const VideoFormat& previous_format,
    const VideoFormat& desired_format,
    CaptureManager::RestartOptions options) {
  return initialized_ && worker_thread_->Invoke<bool>([&]() {
           return capture_manager_->RestartVideoCapture(
               capturer, previous_format, desired_format, options);
         });
}

bool ChannelManager::AddVideoRenderer(VideoCapturer* capturer,
                                      VideoRenderer* renderer) {
  return initialized_ && worker_thread_->Invoke<bool>([&]() {
           return capture_manager_->AddVideoRenderer(capturer, renderer);
         });
}

bool ChannelManager::RemoveVideoRenderer(VideoCapturer* capturer,
                                         VideoRenderer* renderer) {
  return initialized_ && worker_thread_->Invoke<bool>([&]() {
           return capture_manager_->RemoveVideoRenderer(capturer, renderer);
         });
}

// Returns a copy, so the caller does not hold a pointer into the capturer. A null list becomes an
// empty one.
std::vector<VideoFormat> ChannelManager::GetSupportedFormats(
    VideoCapturer* capturer) {
  return worker_thread_->Invoke<std::vector<VideoFormat>>([capturer]() {
    const std::vector<VideoFormat>* formats = capturer->GetSupportedFormats();
    return formats ? *formats : std::vector<VideoFormat>();
  });
}

// Does not signal listeners directly but posts the change, so that they are called on the main
// thread.
void ChannelManager::OnVideoCaptureStateChange(VideoCapturer* capturer,
                                               CaptureState state) {
  capturing_ = state == CS_RUNNING;
  // The message carries the new params object; OnMessage deletes it, or the destructor does if it
  // is still queued.
  main_thread_->Post(this, MSG_VIDEOCAPTURESTATE,
                     new CaptureStateParams(capturer, state));
}

void ChannelManager::OnMessage(rtc::Message* message) {
  if (message->message_id != MSG_VIDEOCAPTURESTATE)
    return;
  CaptureStateParams* params =
      static_cast<CaptureStateParams*>(message->pdata);
  // Listeners run before the delete because the values are read from params.
  SignalVideoCaptureStateChange(params->capturer, params->state);
  delete params;
}

}  // namespace cricket
