/*
 * Runs the voice engine's life cycle and moves audio between the sound device and the channels.
 * Init puts a device and a processor into the shared state, channels can be created only after it,
 * and Terminate takes everything down again. Captured blocks pass through the transmit mixer to
 * the channels, or straight to a channel when no processing is wanted; playout pulls a mix from
 * the output mixer through the single audio_frame_. Channels share one device: the first to start
 * turns it on, and it is turned off once nothing needs it. Channel control holds the shared
 * crit_sec, while callback_lock_ guards the observer.
 */
#include "webrtc/voice/voe_base_impl.h"

#include <string.h>

#include "nyx_apm/audio_processor.h"
#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/modules/utility/include/process_thread.h"
#include "webrtc/voice/channel_manager.h"
#include "webrtc/voice/include/voe_errors.h"
#include "webrtc/voice/output_mixer.h"
#include "webrtc/voice/shared_data.h"
#include "webrtc/voice/transmit_mixer.h"
#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {

namespace {

// The engine's microphone level runs 0..255; the device's 0..its maximum.
constexpr uint32_t kMaxVolumeLevel = 255;

}  // namespace

// Hands out the engine itself under its VoEBase face, not a new object. Each successful call adds
// a reference that the caller gives back with Release. The cast is unchecked, so the pointer has
// to be a real VoiceEngineImpl; null gives null and takes no reference.
VoEBase* VoEBase::GetInterface(VoiceEngine* voice_engine) {
  if (voice_engine == nullptr)
    return nullptr;
  VoiceEngineImpl* engine = static_cast<VoiceEngineImpl*>(voice_engine);
  engine->AddRef();
  return engine;
}

// The shared state is held by pointer and has to outlive this object, because the destructor still
// works on it.
VoEBaseImpl::VoEBaseImpl(voe::SharedData* shared) : shared_(shared) {
  // Silence until the first mix fills the frame.
  memset(audio_frame_.data_, 0, sizeof(audio_frame_.data_));
}

// Covers an engine deleted without Terminate. After an earlier Terminate the device and processor
// pointers are null, so those steps are skipped. No lock is taken here, so no other thread may
// still be using the object.
VoEBaseImpl::~VoEBaseImpl() {
  TerminateInternal();
}

// Holds one observer at a time: a second registration fails with -1, even for the same object,
// until the first is removed. The observer is kept by address, so it has to live until
// DeRegisterVoiceEngineObserver returns.
int VoEBaseImpl::RegisterVoiceEngineObserver(VoiceEngineObserver& observer) {
  rtc::CritScope cs(&callback_lock_);
  if (voice_engine_observer_) {
    shared_->SetLastError(VE_INVALID_OPERATION, kTraceError,
                          "RegisterVoiceEngineObserver() observer already enabled");
    return -1;
  }
  // Reaches the channels that exist now; those created later receive voice_engine_observer_ in
  // InitializeChannel.
  for (voe::ChannelManager::Iterator it(&shared_->channel_manager()); it.IsValid();
       it.Increment()) {
    it.GetChannel()->RegisterVoiceEngineObserver(observer);
  }
  if (shared_->transmit_mixer())
    shared_->transmit_mixer()->RegisterVoiceEngineObserver(observer);
  voice_engine_observer_ = &observer;
  return 0;
}

// Removing an observer that is not there records VE_INVALID_OPERATION but still returns 0, unlike
// the double registration above. The device reports below call the observer with callback_lock_
// held, so once this returns no other thread is still inside such a call.
int VoEBaseImpl::DeRegisterVoiceEngineObserver() {
  rtc::CritScope cs(&callback_lock_);
  if (!voice_engine_observer_) {
    shared_->SetLastError(VE_INVALID_OPERATION, kTraceError,
                          "DeRegisterVoiceEngineObserver() observer already disabled");
    return 0;
  }
  voice_engine_observer_ = nullptr;
  for (voe::ChannelManager::Iterator it(&shared_->channel_manager()); it.IsValid();
       it.Increment()) {
    it.GetChannel()->DeRegisterVoiceEngineObserver();
  }
  // The transmit mixer would otherwise keep reporting typing noise and
  // saturation to an observer its owner may have destroyed.
  if (shared_->transmit_mixer())
    shared_->transmit_mixer()->DeRegisterVoiceEngineObserver();
  return 0;
}

// Brings up the process thread, the device and the processor in that order, and marks the engine
// initialised only at the very end. After a failure channel calls are therefore still refused with
// VE_NOT_INITIALIZED. A call on an engine that is already running returns 0 and ignores both
// arguments. A null argument makes the engine create its own device or processor.
int VoEBaseImpl::Init(AudioDeviceModule* external_adm,
                      nyx_apm::AudioProcessor* audioproc) {
  rtc::CritScope cs(shared_->crit_sec());
  // The signal-processing library of the packaged processing library sets
  // itself up when its first instance is made; nothing to do here.
  if (shared_->statistics().Initialized())
    return 0;

  if (shared_->process_thread())
    shared_->process_thread()->Start();

  if (external_adm == nullptr) {
    AudioDeviceModule* adm = AudioDeviceModuleImpl::Create(
        voe::SharedData::DeviceModuleId(shared_->instance_id()),
        shared_->audio_device_layer());
    if (adm == nullptr) {
      shared_->SetLastError(VE_MODULE_CREATION_FAILED, kTraceError,
                            "Init() failed to create the ADM");
      return -1;
    }
    shared_->set_audio_device(adm);
  } else {
    shared_->set_audio_device(external_adm);
    LOG(LS_INFO) << "webrtc::VoEBaseImpl::Init: "
                 << "An external ADM implementation will be used in VoiceEngine";
  }
  // Read back from the shared state so that a created and a supplied device take the same path
  // from here on.
  AudioDeviceModule* adm = shared_->audio_device();

  // TerminateInternal undoes this registration before it lets go of the device, so the thread is
  // not left with a pointer to a device that is gone.
  if (shared_->process_thread())
    shared_->process_thread()->RegisterModule(adm);

  // Every step but the device's Init records its failure and goes on: a
  // missing speaker or microphone must not keep calls from starting.
  if (adm->RegisterEventObserver(this) != 0) {
    shared_->SetLastError(VE_AUDIO_DEVICE_ERROR, kTraceWarning,
                          "Init() failed to register event observer for the ADM");
  }
  if (adm->RegisterAudioCallback(this) != 0) {
    shared_->SetLastError(VE_AUDIO_DEVICE_ERROR, kTraceWarning,
                          "Init() failed to register audio callback for the ADM");
  }
  if (adm->Init() != 0) {
    shared_->SetLastError(VE_AUDIO_DEVICE_ERROR, kTraceError,
                          "Init() failed to initialize the ADM");
    return -1;
  }
  if (adm->SetPlayoutDevice(AudioDeviceModule::kDefaultDevice) != 0) {
    shared_->SetLastError(VE_AUDIO_DEVICE_ERROR, kTraceInfo,
                          "Init() failed to set the default output device");
  }
  if (adm->InitSpeaker() != 0) {
    shared_->SetLastError(VE_SPEAKER_INIT_FAILED, kTraceInfo,
                          "Init() failed to initialize the speaker");
  }
  if (adm->SetRecordingDevice(AudioDeviceModule::kDefaultDevice) != 0) {
    shared_->SetLastError(VE_AUDIO_DEVICE_SETTING_FAILED, kTraceInfo,
                          "Init() failed to set the default input device");
  }
  if (adm->InitMicrophone() != 0) {
    shared_->SetLastError(VE_MICROPHONE_INIT_FAILED, kTraceInfo,
                          "Init() failed to initialize the microphone");
  }
  // Starts as false, meaning mono, and is used twice: first for the playout answer, then for the
  // recording one.
  bool available = false;
  if (adm->StereoPlayoutIsAvailable(&available) != 0) {
    shared_->SetLastError(VE_AUDIO_DEVICE_SETTING_FAILED, kTraceWarning,
                          "Init() failed to query stereo playout mode");
  }
  if (adm->SetStereoPlayout(available) != 0) {
    shared_->SetLastError(VE_AUDIO_DEVICE_SETTING_FAILED, kTraceWarning,
                          "Init() failed to set mono/stereo playout mode");
  }
  // On failure |available| keeps the playout answer.
  adm->StereoRecordingIsAvailable(&available);
  if (adm->SetStereoRecording(available) != 0) {
    shared_->SetLastError(VE_AUDIO_DEVICE_SETTING_FAILED, kTraceWarning,
                          "Init() failed to set mono/stereo recording mode");
  }

  if (audioproc == nullptr) {
    // The classic analog gain control: it steers the microphone level on
    // the engine's 0..255 scale and reports saturated capture, which the
    // newer controller of the library does not.
    nyx_apm::Settings settings;
    settings.experimental_agc = false;
    // release() detaches the new processor from its smart pointer, so that it goes into the shared
    // state as a plain pointer just like one supplied by the caller.
    audioproc = nyx_apm::AudioProcessor::Create(settings).release();
    if (audioproc == nullptr) {
      LOG(LS_ERROR) << "Failed to create AudioProcessing.";
      shared_->SetLastError(VE_MODULE_CREATION_FAILED);
      return -1;
    }
  }
  // Stored before it is configured, so a setting that fails below returns with the processor
  // already in the shared state; TerminateInternal clears it from there.
  shared_->set_audio_processing(audioproc);

  // Stays the last error if a setting below fails.
  shared_->SetLastError(VE_AUDIO_PROCESSING_ERROR);
  if (audioproc->EnableHighPassFilter(true) != 0) {
    LOG(LS_ERROR) << "webrtc::VoEBaseImpl::Init: Failed to enable high pass filter.";
    return -1;
  }
  if (audioproc->EnableDriftCompensation(false) != 0) {
    LOG(LS_ERROR) << "webrtc::VoEBaseImpl::Init: Failed to disable drift compensation.";
    return -1;
  }
  // Sets only the strength. Suppression itself is not switched on here.
  if (audioproc->SetNoiseSuppressionLevel(nyx_apm::kNsModerate) != 0) {
    LOG(LS_ERROR) << "webrtc::VoEBaseImpl::Init: Failed to set noise suppression level: "
                  << nyx_apm::kNsModerate;
    return -1;
  }
  // Has to match the 0..255 scale that ProcessRecordedData converts the microphone level to. With
  // other limits the gain control would steer on a different scale from the levels it is given.
  if (audioproc->SetAnalogLevelLimits(0, static_cast<int>(kMaxVolumeLevel)) != 0) {
    LOG(LS_ERROR) << "webrtc::VoEBaseImpl::Init: "
                  << "Failed to set analog level limits with minimum: " << 0
                  << " and maximum: " << kMaxVolumeLevel;
    return -1;
  }
  if (audioproc->SetGainControlMode(nyx_apm::kAgcAdaptiveAnalog) != 0) {
    LOG(LS_ERROR) << "webrtc::VoEBaseImpl::Init: Failed to set mode: "
                  << nyx_apm::kAgcAdaptiveAnalog;
    return -1;
  }
  if (audioproc->EnableGainControl(true) != 0) {
    LOG(LS_ERROR) << "webrtc::VoEBaseImpl::Init: Failed to set agc state: " << 1;
    return -1;
  }
  // Removes the error set in advance above. That one had already replaced whatever the device
  // steps recorded, so after a successful Init the last error is 0 unless the device refuses
  // SetAGC below.
  shared_->SetLastError(0);

  // Asks the processor for its actual state instead of relying on the two calls above. The
  // device's own gain control goes on only if the processor runs adaptive analog gain, the mode
  // that works through the microphone level.
  const bool agc_enabled = audioproc->GainControlMode() == nyx_apm::kAgcAdaptiveAnalog &&
                           audioproc->GainControlEnabled();
  if (adm->SetAGC(agc_enabled) != 0) {
    LOG(LS_ERROR) << "webrtc::VoEBaseImpl::Init: Failed to set agc to enabled: "
                  << (agc_enabled ? 1 : 0);
    // Recorded but not fatal: the processor's gain control stays on even if the device refuses its
    // own.
    shared_->SetLastError(VE_AUDIO_DEVICE_ERROR);
  }

  // From here on CreateChannel and the channel lookups let calls through.
  shared_->statistics().SetInitialized();
  return 0;
}

// Null until Init has stored a processor and again after Terminate, so callers have to check.
nyx_apm::AudioProcessor* VoEBaseImpl::audio_processing() {
  return shared_->audio_processing();
}

// Takes the lock around TerminateInternal, which the destructor calls without it.
int VoEBaseImpl::Terminate() {
  rtc::CritScope cs(shared_->crit_sec());
  return TerminateInternal();
}

int VoEBaseImpl::CreateChannel() {
  rtc::CritScope cs(shared_->crit_sec());
  if (!shared_->statistics().Initialized()) {
    shared_->SetLastError(VE_NOT_INITIALIZED, kTraceError);
    return -1;
  }
  // The owner lives to the end of the function, which keeps the channel valid while
  // InitializeChannel works on it.
  voe::ChannelOwner owner = shared_->channel_manager().CreateChannel();
  return InitializeChannel(&owner);
}

int VoEBaseImpl::CreateChannel(const voe::ChannelConfig& config) {
  rtc::CritScope cs(shared_->crit_sec());
  if (!shared_->statistics().Initialized()) {
    shared_->SetLastError(VE_NOT_INITIALIZED, kTraceError);
    return -1;
  }
  voe::ChannelOwner owner = shared_->channel_manager().CreateChannel(config);
  return InitializeChannel(&owner);
}

// Second half of both CreateChannel overloads, run with crit_sec held. It connects the new channel
// to the engine's mixers, thread, device and observer, then initialises it. The result is the
// channel's id, or -1 after the half-built channel has been removed from the manager again.
int VoEBaseImpl::InitializeChannel(voe::ChannelOwner* channel_owner) {
  voe::Channel* channel = channel_owner->channel();
  if (channel == nullptr) {
    shared_->SetLastError(VE_CHANNEL_CREATION_FAILED, kTraceError,
                          "CreateChannel() failed to allocate memory for channel");
    return -1;
  }
  // Checked before the call below dereferences these pointers.
  bool failed = shared_->output_mixer() == nullptr || shared_->transmit_mixer() == nullptr ||
                shared_->audio_device() == nullptr;
  if (!failed) {
    // Held while the observer is read and passed on, so that a registration running at the same
    // time cannot slip between the two. The order is crit_sec first, then callback_lock_; code
    // that needs both has to keep it to avoid a deadlock.
    rtc::CritScope cs(&callback_lock_);
    failed = channel->SetEngineInformation(
                 shared_->statistics(), *shared_->output_mixer(),
                 *shared_->transmit_mixer(), *shared_->process_thread(),
                 *shared_->audio_device(), voice_engine_observer_, &callback_lock_) != 0;
  }
  // Init is skipped when the engine information could not be set, because the left side already
  // decides the condition.
  if (failed || channel->Init() != 0) {
    shared_->SetLastError(VE_CHANNEL_CREATION_FAILED, kTraceError,
                          "CreateChannel() failed to initialize channel");
    // The manager has known the channel since its creation, so it has to be taken out by id. The
    // caller's owner keeps the pointer usable for reading that id.
    shared_->channel_manager().DestroyChannel(channel->ChannelId());
    return -1;
  }
  return channel->ChannelId();
}

// Removes the channel first and only then asks whether the device is still needed, so the deleted
// channel no longer counts as sending or playing. If two channels send and one is deleted, one
// remains and recording goes on; deleting that one as well stops it. A result of -1 from the
// device steps does not bring the channel back.
int VoEBaseImpl::DeleteChannel(int channel) {
  rtc::CritScope cs(shared_->crit_sec());
  if (!shared_->statistics().Initialized()) {
    shared_->SetLastError(VE_NOT_INITIALIZED, kTraceError);
    return -1;
  }
  {
    // Only proves that the channel exists. The inner block ends the owner's life before
    // DestroyChannel, so this function no longer holds the channel when it is destroyed.
    voe::ChannelOwner owner = shared_->channel_manager().GetChannel(channel);
    if (owner.channel() == nullptr) {
      shared_->SetLastError(VE_CHANNEL_NOT_FOUND, kTraceError,
                            "DeleteChannel() failed to locate channel");
      return -1;
    }
  }
  shared_->channel_manager().DestroyChannel(channel);
  if (StopSendInternal() != 0)
    return -1;
  if (StopPlayoutInternal() != 0)
    return -1;
  return 0;
}

// Shared opening of the channel calls: returns -1 from the calling function if the engine is not
// initialised or the id is unknown. It relies on a parameter named channel and leaves owner and
// channel_ptr declared in the function's own scope, so the owner holds the channel until the
// function returns. The argument has to be a string literal, since it is joined to the message at
// compile time. Callers take crit_sec first.
#define VOE_LOOKUP_CHANNEL(what)                                         \
  if (!shared_->statistics().Initialized()) {                            \
    shared_->SetLastError(VE_NOT_INITIALIZED, kTraceError);                   \
    return -1;                                                           \
  }                                                                      \
  voe::ChannelOwner owner = shared_->channel_manager().GetChannel(channel); \
  voe::Channel* channel_ptr = owner.channel();                           \
  if (channel_ptr == nullptr) {                                          \
    shared_->SetLastError(VE_CHANNEL_NOT_FOUND, kTraceError,             \
                          what "() failed to locate channel");           \
    return -1;                                                           \
  }

// Concerns the channel alone. The sound device is started by StartPlayout, not by receiving.
int VoEBaseImpl::StartReceive(int channel) {
  rtc::CritScope cs(shared_->crit_sec());
  VOE_LOOKUP_CHANNEL("StartReceive")
  return channel_ptr->StartReceiving();
}

int VoEBaseImpl::StopReceive(int channel) {
  rtc::CritScope cs(shared_->crit_sec());
  VOE_LOOKUP_CHANNEL("StopReceive")
  return channel_ptr->StopReceiving();
}

// Starts the device before the channel, so a device that will not start leaves the channel
// stopped. A channel that is already playing returns 0 without touching the device.
int VoEBaseImpl::StartPlayout(int channel) {
  rtc::CritScope cs(shared_->crit_sec());
  VOE_LOOKUP_CHANNEL("StartPlayout")
  if (channel_ptr->Playing())
    return 0;
  if (StartPlayoutInternal() != 0) {
    shared_->SetLastError(VE_AUDIO_DEVICE_ERROR, kTraceError,
                          "StartPlayout() failed to start playout");
    return -1;
  }
  return channel_ptr->StartPlayout();
}

// The channel has to stop first, because StopPlayoutInternal decides by the number of channels
// still playing. A failure of the channel is only logged; the return value tells how the device
// fared.
int VoEBaseImpl::StopPlayout(int channel) {
  rtc::CritScope cs(shared_->crit_sec());
  VOE_LOOKUP_CHANNEL("StopPlayout")
  if (channel_ptr->StopPlayout() != 0) {
    LOG(LS_WARNING) << "webrtc::VoEBaseImpl::StopPlayout: "
                    << "StopPlayout() failed to stop playout for channel " << channel;
  }
  return StopPlayoutInternal();
}

// Same order as StartPlayout, with recording in place of playout: a failing microphone gives -1
// and the channel does not start sending.
int VoEBaseImpl::StartSend(int channel) {
  rtc::CritScope cs(shared_->crit_sec());
  VOE_LOOKUP_CHANNEL("StartSend")
  if (channel_ptr->Sending())
    return 0;
  if (StartSendInternal() != 0) {
    shared_->SetLastError(VE_AUDIO_DEVICE_ERROR, kTraceError,
                          "StartSend() failed to start recording");
    return -1;
  }
  return channel_ptr->StartSend();
}

// Stops the channel before the count of sending channels is taken. The result is that of
// StopSendInternal, so it is 0 when other channels keep the microphone running.
int VoEBaseImpl::StopSend(int channel) {
  rtc::CritScope cs(shared_->crit_sec());
  VOE_LOOKUP_CHANNEL("StopSend")
  if (channel_ptr->StopSend() != 0) {
    LOG(LS_WARNING) << "webrtc::VoEBaseImpl::StopSend: "
                    << "StopSend() failed to stop sending for channel " << channel;
  }
  return StopSendInternal();
}

// Both ids have to exist, and each failed lookup gives VE_CHANNEL_NOT_FOUND; the message tells
// which one was missing. The second channel is passed on as an owner rather than as a bare
// pointer.
int VoEBaseImpl::AssociateSendChannel(int channel, int accociate_send_channel) {
  rtc::CritScope cs(shared_->crit_sec());
  VOE_LOOKUP_CHANNEL("AssociateSendChannel")
  voe::ChannelOwner send_owner =
      shared_->channel_manager().GetChannel(accociate_send_channel);
  if (send_owner.channel() == nullptr) {
    shared_->SetLastError(VE_CHANNEL_NOT_FOUND, kTraceError,
                          "AssociateSendChannel() failed to locate accociate_send_channel");
    return -1;
  }
  channel_ptr->AssociateSendChannel(send_owner);
  return 0;
}

#undef VOE_LOOKUP_CHANNEL

// The array bound in the parameter is not enforced by the language, so the caller has to supply
// enough room.
int VoEBaseImpl::GetVersion(char version[1024]) {
  if (version == nullptr) {
    shared_->SetLastError(VE_INVALID_ARGUMENT, kTraceError);
    return -1;
  }
  static const char kVersion[] = "VoiceEngine 4.1.0\n";
  // sizeof counts the closing zero, so 19 bytes are copied: 18 characters including the newline,
  // plus the terminator.
  memcpy(version, kVersion, sizeof(kVersion));
  return 0;
}

int VoEBaseImpl::LastError() {
  return shared_->statistics().LastError();
}

// Makes sure the device is playing, and does nothing if it already is for another channel.
// InitPlayout has to succeed before StartPlayout is tried. Failures are only logged here;
// StartPlayout(channel) turns them into a last error.
int32_t VoEBaseImpl::StartPlayoutInternal() {
  AudioDeviceModule* adm = shared_->audio_device();
  if (adm->Playing())
    return 0;
  if (adm->InitPlayout() != 0) {
    LOG(LS_ERROR) << "webrtc::VoEBaseImpl::StartPlayout: Failed to initialize playout";
    return -1;
  }
  if (adm->StartPlayout() != 0) {
    LOG(LS_ERROR) << "webrtc::VoEBaseImpl::StartPlayout: Failed to start playout";
    return -1;
  }
  return 0;
}

// Stops the device only when no channel plays any more. With channels still playing it returns 0,
// which callers read as success. It sets its own last error, unlike the start helper.
int32_t VoEBaseImpl::StopPlayoutInternal() {
  if (shared_->NumOfPlayingChannels() > 0)
    return 0;
  if (shared_->audio_device()->StopPlayout() != 0) {
    shared_->SetLastError(VE_STOP_PLAYOUT_FAILED, kTraceError,
                          "StopPlayout() failed to stop playout");
    return -1;
  }
  return 0;
}

// Recording twin of StartPlayoutInternal: an already recording device is left alone, and
// initialisation comes before the start.
int32_t VoEBaseImpl::StartSendInternal() {
  AudioDeviceModule* adm = shared_->audio_device();
  if (adm->Recording())
    return 0;
  if (adm->InitRecording() != 0) {
    LOG(LS_ERROR) << "webrtc::VoEBaseImpl::StartSend: Failed to initialize recording";
    return -1;
  }
  if (adm->StartRecording() != 0) {
    LOG(LS_ERROR) << "webrtc::VoEBaseImpl::StartSend: Failed to start recording";
    return -1;
  }
  return 0;
}

// Keeps the microphone open while a channel still sends or while the transmit mixer is recording
// it, so ending the last call does not cut such a recording short.
int32_t VoEBaseImpl::StopSendInternal() {
  if (shared_->NumOfSendingChannels() > 0 ||
      (shared_->transmit_mixer() && shared_->transmit_mixer()->IsRecordingMic())) {
    return 0;
  }
  if (shared_->audio_device()->StopRecording() != 0) {
    shared_->SetLastError(VE_STOP_RECORDING_FAILED, kTraceError,
                          "StopSend() failed to stop recording");
    return -1;
  }
  // Reached only after the device has really stopped, so the mixer is not told to stop while other
  // channels or a microphone recording still depend on it.
  if (shared_->transmit_mixer())
    shared_->transmit_mixer()->StopSend();
  return 0;
}

// Takes the engine down in an order that keeps late callbacks harmless. A failing device step is
// recorded and the rest still runs, so the result is 0 whatever happened. It can run more than
// once, as the device and processor steps are skipped when their pointers are null.
int32_t VoEBaseImpl::TerminateInternal() {
  // Channels go first, so device callbacks still arriving find none.
  shared_->channel_manager().DestroyAllChannels();
  if (shared_->process_thread()) {
    // Comes before the thread stops and before the device pointer is cleared below, while the
    // pointer still names the registered module.
    if (shared_->audio_device())
      shared_->process_thread()->DeRegisterModule(shared_->audio_device());
    shared_->process_thread()->Stop();
  }
  if (AudioDeviceModule* adm = shared_->audio_device()) {
    if (adm->StopPlayout() != 0) {
      shared_->SetLastError(VE_AUDIO_DEVICE_SETTING_FAILED, kTraceWarning,
                            "TerminateInternal() failed to stop playout");
    }
    if (adm->StopRecording() != 0) {
      shared_->SetLastError(VE_AUDIO_DEVICE_SETTING_FAILED, kTraceWarning,
                            "TerminateInternal() failed to stop recording");
    }
    // Both callbacks point at this object. They are removed before the device terminates so that
    // it has no address left to call.
    if (adm->RegisterEventObserver(nullptr) != 0) {
      shared_->SetLastError(VE_AUDIO_DEVICE_ERROR, kTraceWarning,
                            "TerminateInternal() failed to de-register event observer");
    }
    if (adm->RegisterAudioCallback(nullptr) != 0) {
      shared_->SetLastError(VE_AUDIO_DEVICE_ERROR, kTraceWarning,
                            "TerminateInternal() failed to de-register audio callback");
    }
    if (adm->Terminate() != 0) {
      shared_->SetLastError(VE_AUDIO_DEVICE_ERROR, kTraceError,
                            "TerminateInternal() failed to terminate the ADM");
    }
    shared_->set_audio_device(nullptr);
  }
  // The processor goes after the device has stopped delivering and requesting audio.
  if (shared_->audio_processing())
    shared_->set_audio_processing(nullptr);
  // Makes the channel calls refuse work again and lets a later Init run in full instead of
  // returning early.
  shared_->statistics().SetUnInitialized();
  return 0;
}

// Device callback for a captured block. The null list with count 0 selects the path for the
// engine's sending channels as a whole. new_mic_level comes back as 0 when the level should stay
// as it is, otherwise as a level on the device's own scale.
int32_t VoEBaseImpl::OnRecordedData(const void* audio_samples,
                                    uint32_t n_samples,
                                    uint8_t /* n_bytes_per_sample */,
                                    uint8_t n_channels,
                                    uint32_t samples_per_sec,
                                    uint32_t total_delay_ms,
                                    int32_t clock_drift,
                                    uint32_t current_mic_level,
                                    bool key_pressed,
                                    uint32_t& new_mic_level) {
  new_mic_level = static_cast<uint32_t>(ProcessRecordedData(
      nullptr, 0, audio_samples, samples_per_sec, n_channels, n_samples,
      total_delay_ms, clock_drift, current_mic_level, key_pressed));
  return 0;
}

// Device callback that fills the speaker buffer. It passes true so that the mix also goes to the
// audio processor, whereas PullPlayoutData passes false.
int32_t VoEBaseImpl::OnPlayoutDataNeeded(uint32_t n_samples,
                                         uint8_t /* n_bytes_per_sample */,
                                         uint8_t n_channels,
                                         uint32_t samples_per_sec,
                                         void* audio_samples,
                                         uint32_t& n_samples_out,
                                         int64_t* elapsed_time_ms,
                                         int64_t* ntp_time_ms) {
  GetPlayoutData(static_cast<int>(samples_per_sec), n_channels, static_cast<int>(n_samples),
                 true, audio_samples, elapsed_time_ms, ntp_time_ms);
  // Taken from the frame that GetPlayoutData has just filled, so it is the count per channel
  // actually mixed and not the count requested.
  n_samples_out = static_cast<uint32_t>(audio_frame_.samples_per_channel_);
  return 0;
}

// Entry for audio captured outside the engine's device. With processing the block takes the same
// path as device audio, limited to the listed channels, and the result is a new microphone level
// or 0. Without processing each channel gets the raw samples and the result is 0.
int VoEBaseImpl::OnCapturedDataForChannels(const int* voe_channels,
                                           int number_of_voe_channels,
                                           const int16_t* audio_data,
                                           int sample_rate,
                                           int number_of_channels,
                                           int number_of_frames,
                                           int audio_delay_milliseconds,
                                           int current_volume,
                                           bool key_pressed,
                                           bool need_audio_processing) {
  // An empty list must stop here: ProcessRecordedData takes a count of 0 as the request to use its
  // path without a list, which would send the block to channels nobody named.
  if (number_of_voe_channels == 0)
    return 0;
  if (need_audio_processing) {
    return ProcessRecordedData(voe_channels, number_of_voe_channels, audio_data,
                               static_cast<uint32_t>(sample_rate),
                               static_cast<size_t>(number_of_channels),
                               static_cast<size_t>(number_of_frames),
                               static_cast<uint32_t>(audio_delay_milliseconds), 0,
                               static_cast<uint32_t>(current_volume), key_pressed);
  }
  for (int i = 0; i < number_of_voe_channels; ++i) {
    // The 16 is the sample width in bits, matching the int16_t data.
    PushChannelCaptureData(voe_channels[i], audio_data, 16, sample_rate, number_of_channels,
                           number_of_frames);
  }
  return 0;
}

void VoEBaseImpl::OnChannelData(int voe_channel,
                                const void* audio_data,
                                int bits_per_sample,
                                int sample_rate,
                                int number_of_channels,
                                int number_of_frames) {
  PushChannelCaptureData(voe_channel, audio_data, bits_per_sample, sample_rate,
                         number_of_channels, number_of_frames);
}

// Feeds one channel directly, past the transmit mixer and its processing. An unknown channel or
// one that is not sending drops the block silently. The samples are read as 16-bit whatever width
// was passed.
void VoEBaseImpl::PushChannelCaptureData(int voe_channel,
                                         const void* audio_data,
                                         int /* bits_per_sample */,
                                         int sample_rate,
                                         int number_of_channels,
                                         int number_of_frames) {
  voe::ChannelOwner owner = shared_->channel_manager().GetChannel(voe_channel);
  voe::Channel* channel = owner.channel();
  if (channel == nullptr || !channel->Sending())
    return;
  // The order matters: the block is first handed to the channel, then prepared, then encoded and
  // sent. Demultiplex takes frames before channels, the reverse of this function's own parameters.
  channel->Demultiplex(static_cast<const int16_t*>(audio_data), sample_rate,
                       static_cast<size_t>(number_of_frames), number_of_channels);
  channel->PrepareEncodeAndSend(sample_rate);
  channel->EncodeAndSend();
}

// Playout for a caller other than the device callback; the mix is not fed to the audio processor.
void VoEBaseImpl::PullPlayoutData(int /* bits_per_sample */,
                                  int sample_rate,
                                  int number_of_channels,
                                  int number_of_frames,
                                  void* audio_data,
                                  int64_t* elapsed_time_ms,
                                  int64_t* ntp_time_ms) {
  GetPlayoutData(sample_rate, number_of_channels, number_of_frames, false, audio_data,
                 elapsed_time_ms, ntp_time_ms);
}

// Passes data that is already encoded to the channels through the mixer, so no capture processing
// or encoding happens here. The payload type is narrowed to 8 bits. Without a mixer the data is
// dropped, and the result is still 0.
int VoEBaseImpl::DeliverEncodedData(const uint8_t* payload,
                                    size_t length,
                                    int payload_type,
                                    int sample_rate,
                                    int channels,
                                    int samples_per_channel) {
  if (shared_->transmit_mixer()) {
    shared_->transmit_mixer()->SendEncodedDataToChannels(
        payload, length, static_cast<uint8_t>(payload_type), sample_rate, channels,
        samples_per_channel);
  }
  return 0;
}

// Runs one captured block through the transmit mixer and works out the microphone level. The level
// is scaled to 0..255 for the processor and back for the device. With a device maximum of 200, a
// level of 100 becomes (25500 + 100) / 200 = 128. If the gain control then asks for 140, the
// result is (28000 + 127) / 255 = 110; if it stays at 128, the result is 0, meaning no change.
int VoEBaseImpl::ProcessRecordedData(const int* voe_channels,
                                     int number_of_voe_channels,
                                     const void* audio_data,
                                     uint32_t sample_rate,
                                     size_t number_of_channels,
                                     size_t number_of_frames,
                                     uint32_t audio_delay_milliseconds,
                                     int32_t clock_drift,
                                     uint32_t volume,
                                     bool key_pressed) {
  voe::TransmitMixer* transmit_mixer = shared_->transmit_mixer();
  AudioDeviceModule* adm = shared_->audio_device();
  if (transmit_mixer == nullptr || adm == nullptr)
    return 0;

  // The device's level brought to the engine's 0..255 scale.
  uint16_t voe_mic_level = 0;
  // Stays 0 when the volume is given as 0. The scaling back at the end then also yields 0, so the
  // caller is not asked to move a level it did not report.
  uint32_t max_volume = 0;
  if (volume != 0) {
    if (adm->MaxMicrophoneVolume(&max_volume) == 0 && max_volume != 0) {
      // Adding half the divisor rounds to the nearest step instead of always down.
      voe_mic_level = static_cast<uint16_t>((volume * kMaxVolumeLevel + max_volume / 2) /
                                            max_volume);
    }
    // A device that reports more than its maximum: take its level as the
    // top of its scale.
    if (voe_mic_level > kMaxVolumeLevel) {
      voe_mic_level = kMaxVolumeLevel;
      // Also used for the way back, so both conversions share one scale. A level of 300 on a
      // device with maximum 200 counts as 255 of 255, and an engine level of 255 turns back into
      // 300.
      max_volume = volume;
    }
  }

  // Has to come first, since the mixing and sending below work on the block stored here. The delay
  // is narrowed to 16 bits.
  transmit_mixer->PrepareDemux(audio_data, number_of_frames, number_of_channels, sample_rate,
                               static_cast<uint16_t>(audio_delay_milliseconds), clock_drift,
                               voe_mic_level, key_pressed);
  if (number_of_voe_channels == 0) {
    transmit_mixer->DemuxAndMix();
    transmit_mixer->EncodeAndSend();
  } else {
    transmit_mixer->DemuxAndMix(voe_channels, number_of_voe_channels);
    transmit_mixer->EncodeAndSend(voe_channels, number_of_voe_channels);
  }

  // Read after the block has been processed, because that is when the gain control may have chosen
  // another level.
  const uint32_t new_voe_mic_level = transmit_mixer->CaptureLevel();
  if (new_voe_mic_level != voe_mic_level)
    return static_cast<int>((new_voe_mic_level * max_volume + 127) / kMaxVolumeLevel);
  return 0;
}

// Produces one playout block in three steps that build on each other: mix the playing channels,
// process the mix, then convert it to the requested rate and channel count in audio_frame_. The
// output buffer and both time pointers may be null and are then skipped.
void VoEBaseImpl::GetPlayoutData(int sample_rate,
                                 int number_of_channels,
                                 int number_of_frames,
                                 bool feed_data_to_apm,
                                 void* audio_data,
                                 int64_t* elapsed_time_ms,
                                 int64_t* ntp_time_ms) {
  voe::OutputMixer* output_mixer = shared_->output_mixer();
  if (output_mixer == nullptr)
    return;
  output_mixer->MixActiveChannels();
  output_mixer->DoOperationsOnCombinedSignal(feed_data_to_apm);
  output_mixer->GetMixedAudio(sample_rate, number_of_channels, &audio_frame_);
  // Never more than the frame holds, whatever the device asked for.
  size_t samples = static_cast<size_t>(number_of_channels) *
                   static_cast<size_t>(number_of_frames);
  const size_t held = static_cast<size_t>(audio_frame_.num_channels_) *
                      audio_frame_.samples_per_channel_;
  // A request for 480 frames in stereo is 960 samples. If the frame holds 441 per channel, only
  // 882 are copied and the rest of the buffer is left as it was.
  if (samples > held)
    samples = held;
  if (audio_data)
    memcpy(audio_data, audio_frame_.data_, samples * sizeof(int16_t));
  if (elapsed_time_ms)
    *elapsed_time_ms = audio_frame_.elapsed_time_ms_;
  if (ntp_time_ms)
    *ntp_time_ms = audio_frame_.ntp_time_ms_;
}

// Device errors belong to no single channel, so -1 is passed in that place. The observer runs on
// the reporting thread with callback_lock_ held, and should return quickly. An error of another
// kind is still reported, with code 0.
void VoEBaseImpl::OnErrorIsReported(const ErrorCode error) {
  rtc::CritScope cs(&callback_lock_);
  int err_code = 0;
  if (error == AudioDeviceObserver::kRecordingError) {
    err_code = VE_RUNTIME_REC_ERROR;
    LOG(LS_ERROR) << "webrtc::VoEBaseImpl::OnErrorIsReported: VE_RUNTIME_REC_ERROR";
  } else if (error == AudioDeviceObserver::kPlayoutError) {
    err_code = VE_RUNTIME_PLAY_ERROR;
    LOG(LS_ERROR) << "webrtc::VoEBaseImpl::OnErrorIsReported: VE_RUNTIME_PLAY_ERROR";
  }
  if (voice_engine_observer_)
    voice_engine_observer_->OnError(-1, err_code);
}

// Warnings go through the same OnError call as errors, so an observer can tell them apart only by
// the code.
void VoEBaseImpl::OnWarningIsReported(const WarningCode warning) {
  rtc::CritScope cs(&callback_lock_);
  int warning_code = 0;
  if (warning == AudioDeviceObserver::kRecordingWarning) {
    warning_code = VE_RUNTIME_REC_WARNING;
    LOG(LS_WARNING) << "webrtc::VoEBaseImpl::OnWarningIsReported: VE_RUNTIME_REC_WARNING";
  } else if (warning == AudioDeviceObserver::kPlayoutWarning) {
    warning_code = VE_RUNTIME_PLAY_WARNING;
    LOG(LS_WARNING) << "webrtc::VoEBaseImpl::OnWarningIsReported: VE_RUNTIME_PLAY_WARNING";
  }
  if (voice_engine_observer_)
    voice_engine_observer_->OnError(-1, warning_code);
}

}  // namespace webrtc
