#include "webrtc/voice/shared_data.h"

#include <atomic>

#include "nyx_apm/audio_processor.h"
#include "webrtc/modules/utility/include/process_thread.h"
#include "webrtc/voice/output_mixer.h"
#include "webrtc/voice/transmit_mixer.h"

namespace webrtc {
namespace voe {

namespace {

// Engines of one process are numbered from 1.
uint32_t NextInstanceId() {
  static std::atomic<uint32_t> counter{0};
  return counter.fetch_add(1) + 1;
}

}  // namespace

SharedData::SharedData(const ChannelConfig& config)
    : instance_id_(NextInstanceId()),
      channel_manager_(instance_id_, config),
      engine_statistics_(instance_id_),
      own_process_thread_(config.process_thread ? nullptr : ProcessThread::Create()),
      process_thread_(config.process_thread ? config.process_thread
                                            : own_process_thread_.get()) {
  Trace::CreateTrace();
  if (OutputMixer::Create(output_mixer_, instance_id_) == 0)
    output_mixer_->SetEngineInformation(engine_statistics_);
  if (TransmitMixer::Create(transmit_mixer_, instance_id_) == 0) {
    transmit_mixer_->SetEngineInformation(process_thread_, engine_statistics_,
                                          channel_manager_);
  }
}

SharedData::~SharedData() {
  OutputMixer::Destroy(output_mixer_);
  TransmitMixer::Destroy(transmit_mixer_);
  if (audio_device_)
    audio_device_->Release();
  audio_device_ = nullptr;
  process_thread_->Stop();
  Trace::ReturnTrace();
  own_process_thread_.reset();
  audio_processing_.reset();
}

void SharedData::set_audio_device(AudioDeviceModule* audio_device) {
  // The new reference first, so setting the same module again never lets
  // its count touch zero.
  if (audio_device)
    audio_device->AddRef();
  if (audio_device_)
    audio_device_->Release();
  audio_device_ = audio_device;
}

void SharedData::set_audio_processing(nyx_apm::AudioProcessor* audio_processing) {
  // The mixers drop the old instance before it is deleted.
  if (transmit_mixer_)
    transmit_mixer_->SetAudioProcessingModule(nullptr);
  if (output_mixer_)
    output_mixer_->SetAudioProcessingModule(nullptr);
  audio_processing_.reset(audio_processing);
  if (transmit_mixer_)
    transmit_mixer_->SetAudioProcessingModule(audio_processing);
  if (output_mixer_)
    output_mixer_->SetAudioProcessingModule(audio_processing);
}

int SharedData::NumOfSendingChannels() {
  int count = 0;
  for (ChannelManager::Iterator it(&channel_manager_); it.IsValid(); it.Increment()) {
    if (it.GetChannel()->Sending())
      ++count;
  }
  return count;
}

int SharedData::NumOfPlayingChannels() {
  int count = 0;
  for (ChannelManager::Iterator it(&channel_manager_); it.IsValid(); it.Increment()) {
    if (it.GetChannel()->Playing())
      ++count;
  }
  return count;
}

void SharedData::SetLastError(int32_t error) const {
  engine_statistics_.SetLastError(error);
}

void SharedData::SetLastError(int32_t error, TraceLevel level) const {
  engine_statistics_.SetLastError(error, level);
}

void SharedData::SetLastError(int32_t error, TraceLevel level, const char* msg) const {
  engine_statistics_.SetLastError(error, level, msg);
}

}  // namespace voe
}  // namespace webrtc
