/*
 * Builds the engine, counts its references and passes trace settings on to Trace. Create hands out
 * the first reference, AddRef adds more, and the Release that reaches 0 ends the engine. Delete is
 * just a Release that also clears the caller's handle.
 */
#include "webrtc/voice/voice_engine_impl.h"

#include "webrtc/base/checks.h"
#include "webrtc/system_wrappers/include/trace.h"
#include "webrtc/voice/voice_engine_test_library.h"

namespace webrtc {

VoiceEngineImpl::VoiceEngineImpl(const voe::ChannelConfig& config,
                                 voe::ChannelConfig* owned_config)
    : voe::SharedData(config),
      VoEAudioProcessingImpl(this),
      VoECodecImpl(this),
      VoEDtmfImpl(this),
      VoEExternalMediaImpl(this),
      VoEFileImpl(this),
      VoEHardwareImpl(this),
      VoENetEqStatsImpl(this),
      VoENetworkImpl(this),
      VoERTP_RTCPImpl(this),
      VoEVideoSyncImpl(this),
      VoEVolumeControlImpl(this),
      VoEBaseImpl(this),
      own_config_(owned_config) {}

VoiceEngineImpl::~VoiceEngineImpl() {
  own_config_.reset();
}

int VoiceEngineImpl::AddRef() {
  return ref_count_.fetch_add(1) + 1;
}

int VoiceEngineImpl::Release() {
  // fetch_sub answers the old count, so exactly one caller computes 0 and does the teardown.
  const int new_ref = ref_count_.fetch_sub(1) - 1;
  RTC_DCHECK(new_ref >= 0);
  if (new_ref == 0) {
    // Terminate runs while the object is still whole, before any destructor. After the delete only
    // the local |new_ref| may be used.
    Terminate();
    delete this;
  }
  return new_ref;
}

VoiceEngine* VoiceEngine::Create() {
  return Create(voe::ChannelConfig());
}

VoiceEngine* VoiceEngine::Create(const voe::ChannelConfig& config) {
  // A replacement is returned as it came: |config| is not applied and no reference is added.
  if (VoiceEngine* replacement = voe::LoadReplacementVoiceEngine())
    return replacement;
  // The engine gets its own copy, so the caller's |config| may go away after Create.
  voe::ChannelConfig* owned = new voe::ChannelConfig(config);
  VoiceEngineImpl* engine = new VoiceEngineImpl(*owned, owned);
  engine->AddRef();
  return engine;
}

bool VoiceEngine::Delete(VoiceEngine*& voice_engine) {
  if (voice_engine == nullptr)
    return false;
  static_cast<VoiceEngineImpl*>(voice_engine)->Release();
  voice_engine = nullptr;
  return true;
}

int VoiceEngine::SetTraceFilter(unsigned int filter) {
  Trace::set_level_filter(filter);
  return 0;
}

int VoiceEngine::SetTraceFile(const char* file_name_utf8, bool add_file_counter) {
  return Trace::SetTraceFile(file_name_utf8, add_file_counter);
}

int VoiceEngine::SetTraceCallback(TraceCallback* callback) {
  return Trace::SetTraceCallback(callback);
}

}  // namespace webrtc
