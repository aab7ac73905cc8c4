#pragma once

// One voice engine on a scripted device module, for the tests of the
// engine's interfaces. Init() initialises it through the base interface
// with a real processor of the system's library; NewChannel() makes a
// channel. The test's last error is cleared after each, so a table reads
// only the code of the operation under test.

#include "nyx_apm/audio_processor.h"
#include "webrtc/voice/include/voe_base.h"
#include "webrtc/voice/include/voe_errors.h"
#include "webrtc/voice/include/voice_engine.h"
#include "webrtc/voice/testing/scripted_device_module.h"
#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {
namespace testing {

class VoiceEngineFixture {
 public:
  VoiceEngineFixture()
      : engine_(VoiceEngine::Create()),
        impl_(static_cast<VoiceEngineImpl*>(engine_)),
        base_(VoEBase::GetInterface(engine_)) {}
  ~VoiceEngineFixture() {
    base_->Release();
    VoiceEngine::Delete(engine_);
  }

  int Init() {
    const int result = base_->Init(
        &adm_, nyx_apm::AudioProcessor::Create(nyx_apm::Settings()).release());
    impl_->SetLastError(0);
    adm_.ClearCalls();
    return result;
  }
  // The new channel's id, or -1.
  int NewChannel() {
    const int id = base_->CreateChannel();
    impl_->SetLastError(0);
    return id;
  }
  voe::Channel* channel(int id) {
    return impl_->channel_manager().GetChannel(id).channel();
  }

  VoiceEngine* engine() { return engine_; }
  VoiceEngineImpl* impl() { return impl_; }
  VoEBase* base() { return base_; }
  ScriptedDeviceModule& adm() { return adm_; }
  nyx_apm::AudioProcessor* processing() {
    return impl_->voe::SharedData::audio_processing();
  }
  int LastError() { return impl_->statistics().LastError(); }
  void ClearError() { impl_->SetLastError(0); }

 private:
  ScriptedDeviceModule adm_;
  VoiceEngine* engine_;
  VoiceEngineImpl* const impl_;
  VoEBase* const base_;
};

}  // namespace testing
}  // namespace webrtc
