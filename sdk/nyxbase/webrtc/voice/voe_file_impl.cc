#include "webrtc/voice/voe_file_impl.h"

#include "webrtc/voice/include/voe_errors.h"
#include "webrtc/voice/output_mixer.h"
#include "webrtc/voice/transmit_mixer.h"
#include "webrtc/voice/voe_lookup.h"
#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {

VoEFile* VoEFile::GetInterface(VoiceEngine* voice_engine) {
  if (voice_engine == nullptr)
    return nullptr;
  VoiceEngineImpl* engine = static_cast<VoiceEngineImpl*>(voice_engine);
  engine->AddRef();
  return engine;
}

VoEFileImpl::VoEFileImpl(voe::SharedData* shared) : shared_(shared) {}

VoEFileImpl::~VoEFileImpl() = default;

int VoEFileImpl::StartPlayingFileLocally(int channel,
                                         InStream* stream,
                                         FileFormats format,
                                         float volume_scaling,
                                         int start_point_ms,
                                         int stop_point_ms) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->StartPlayingFileLocally(
                               stream, format, start_point_ms, volume_scaling,
                               stop_point_ms, nullptr)
                         : -1;
}

int VoEFileImpl::StartPlayingFileLocally(int channel,
                                         const char* file_name_utf8,
                                         bool loop,
                                         FileFormats format,
                                         float volume_scaling,
                                         int start_point_ms,
                                         int stop_point_ms) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->StartPlayingFileLocally(
                               file_name_utf8, loop, format, start_point_ms,
                               volume_scaling, stop_point_ms, nullptr)
                         : -1;
}

int VoEFileImpl::StopPlayingFileLocally(int channel) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->StopPlayingFileLocally() : -1;
}

int VoEFileImpl::IsPlayingFileLocally(int channel) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->IsPlayingFileLocally() : -1;
}

int VoEFileImpl::StartPlayingFileAsMicrophone(int channel,
                                              InStream* stream,
                                              bool mix_with_microphone,
                                              FileFormats format,
                                              float volume_scaling) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  if (channel == -1) {
    voe::TransmitMixer* mixer = shared_->transmit_mixer();
    if (mixer->StartPlayingFileAsMicrophone(stream, format, 0, volume_scaling,
                                            0, nullptr) != 0)
      return -1;
    mixer->SetMixWithMicStatus(mix_with_microphone);
    return 0;
  }
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  if (owner.channel()->StartPlayingFileAsMicrophone(
          stream, format, 0, volume_scaling, 0, nullptr) != 0)
    return -1;
  owner.channel()->SetMixWithMicStatus(mix_with_microphone);
  return 0;
}

int VoEFileImpl::StartPlayingFileAsMicrophone(int channel,
                                              const char* file_name_utf8,
                                              bool loop,
                                              bool mix_with_microphone,
                                              FileFormats format,
                                              float volume_scaling) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  if (channel == -1) {
    voe::TransmitMixer* mixer = shared_->transmit_mixer();
    if (mixer->StartPlayingFileAsMicrophone(file_name_utf8, loop, format, 0,
                                            volume_scaling, 0, nullptr) != 0)
      return -1;
    mixer->SetMixWithMicStatus(mix_with_microphone);
    return 0;
  }
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  if (!owner.IsValid())
    return -1;
  if (owner.channel()->StartPlayingFileAsMicrophone(
          file_name_utf8, loop, format, 0, volume_scaling, 0, nullptr) != 0)
    return -1;
  owner.channel()->SetMixWithMicStatus(mix_with_microphone);
  return 0;
}

int VoEFileImpl::StopPlayingFileAsMicrophone(int channel) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  if (channel == -1)
    return shared_->transmit_mixer()->StopPlayingFileAsMicrophone();
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->StopPlayingFileAsMicrophone() : -1;
}

int VoEFileImpl::IsPlayingFileAsMicrophone(int channel) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  if (channel == -1)
    return shared_->transmit_mixer()->IsPlayingFileAsMicrophone();
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->IsPlayingFileAsMicrophone() : -1;
}

int VoEFileImpl::StartRecordingPlayout(int channel,
                                       OutStream* stream,
                                       CodecInst* compression) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  if (channel == -1)
    return shared_->output_mixer()->StartRecordingPlayout(stream, compression);
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid()
             ? owner.channel()->StartRecordingPlayout(stream, compression)
             : -1;
}

int VoEFileImpl::StartRecordingPlayout(int channel,
                                       const char* file_name_utf8,
                                       CodecInst* compression,
                                       int /* max_size_bytes */) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  if (channel == -1)
    return shared_->output_mixer()->StartRecordingPlayout(file_name_utf8,
                                                          compression);
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->StartRecordingPlayout(
                               file_name_utf8, compression)
                         : -1;
}

int VoEFileImpl::StopRecordingPlayout(int channel) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  if (channel == -1)
    return shared_->output_mixer()->StopRecordingPlayout();
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->StopRecordingPlayout() : -1;
}

// Device start and stop are serialised with the base's under the API lock.
int VoEFileImpl::StartDeviceRecording() {
  rtc::CritScope cs(shared_->crit_sec());
  AudioDeviceModule* adm = shared_->audio_device();
  if (adm->Recording())
    return 0;
  if (adm->InitRecording() != 0 || adm->StartRecording() != 0)
    return -1;
  return 0;
}

int VoEFileImpl::StopDeviceRecordingIfUnused() {
  rtc::CritScope cs(shared_->crit_sec());
  AudioDeviceModule* adm = shared_->audio_device();
  if (shared_->NumOfSendingChannels() == 0 && adm->Recording()) {
    if (adm->StopRecording() != 0) {
      shared_->SetLastError(VE_STOP_RECORDING_FAILED, kTraceError);
      return -1;
    }
  }
  return 0;
}

int VoEFileImpl::StartRecordingMicrophone(OutStream* stream,
                                          CodecInst* compression) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  if (shared_->transmit_mixer()->StartRecordingMicrophone(stream,
                                                          compression) != 0)
    return -1;
  // The stream form leaves the device as it is: the caller starts capture.
  return 0;
}

int VoEFileImpl::StartRecordingMicrophone(const char* file_name_utf8,
                                          CodecInst* compression,
                                          int /* max_size_bytes */) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  if (shared_->transmit_mixer()->StartRecordingMicrophone(file_name_utf8,
                                                          compression) != 0)
    return -1;
  return StartDeviceRecording();
}

int VoEFileImpl::StopRecordingMicrophone() {
  if (!voe::EngineInitialized(shared_))
    return -1;
  const int device = StopDeviceRecordingIfUnused();
  const int mixer = shared_->transmit_mixer()->StopRecordingMicrophone();
  return device == 0 && mixer == 0 ? 0 : -1;
}

int VoEFileImpl::StartLocalAudioFrameCallback(AudioFrameOutStream* stream) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  if (shared_->transmit_mixer()->StartLocalAudioFrameCallback(stream) != 0)
    return -1;
  return StartDeviceRecording();
}

int VoEFileImpl::StopLocalAudioFrameCallback(AudioFrameOutStream* stream) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  const int device = StopDeviceRecordingIfUnused();
  const int mixer =
      shared_->transmit_mixer()->StopLocalAudioFrameCallback(stream);
  return device == 0 && mixer == 0 ? 0 : -1;
}

int VoEFileImpl::StartRemoteAudioFrameCallback(int channel,
                                               AudioFrameOutStream* stream) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  if (channel == -1)
    return shared_->output_mixer()->StartRemoteAudioFrameCallback(stream);
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid()
             ? owner.channel()->StartRemoteAudioFrameCallback(stream)
             : -1;
}

int VoEFileImpl::StopRemoteAudioFrameCallback(int channel,
                                              AudioFrameOutStream* stream) {
  if (!voe::EngineInitialized(shared_))
    return -1;
  if (channel == -1)
    return shared_->output_mixer()->StopRemoteAudioFrameCallback(stream);
  voe::ChannelOwner owner = voe::LookUpChannel(shared_, channel);
  return owner.IsValid() ? owner.channel()->StopRemoteAudioFrameCallback(stream)
                         : -1;
}

}  // namespace webrtc
