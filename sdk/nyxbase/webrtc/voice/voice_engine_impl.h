#pragma once

#include <stdint.h>

#include <atomic>
#include <memory>

#include "webrtc/voice/channel_config.h"
#include "webrtc/voice/include/voice_engine.h"
#include "webrtc/voice/shared_data.h"
#include "webrtc/voice/voe_audio_processing_impl.h"
#include "webrtc/voice/voe_base_impl.h"
#include "webrtc/voice/voe_codec_impl.h"
#include "webrtc/voice/voe_dtmf_impl.h"
#include "webrtc/voice/voe_external_media_impl.h"
#include "webrtc/voice/voe_file_impl.h"
#include "webrtc/voice/voe_hardware_impl.h"
#include "webrtc/voice/voe_neteq_stats_impl.h"
#include "webrtc/voice/voe_network_impl.h"
#include "webrtc/voice/voe_rtp_rtcp_impl.h"
#include "webrtc/voice/voe_video_sync_impl.h"
#include "webrtc/voice/voe_volume_control_impl.h"

namespace webrtc {

// One voice engine: the shared state first, so every interface reaches it
// through one pointer, then the handle and the twelve interfaces. One
// reference count covers the handle and all interfaces.
class VoiceEngineImpl : public voe::SharedData,
                        public VoiceEngine,
                        public VoEAudioProcessingImpl,
                        public VoECodecImpl,
                        public VoEDtmfImpl,
                        public VoEExternalMediaImpl,
                        public VoEFileImpl,
                        public VoEHardwareImpl,
                        public VoENetEqStatsImpl,
                        public VoENetworkImpl,
                        public VoERTP_RTCPImpl,
                        public VoEVideoSyncImpl,
                        public VoEVolumeControlImpl,
                        public VoEBaseImpl {
 public:
  // |owned_config| (may be null) is deleted with the engine.
  VoiceEngineImpl(const voe::ChannelConfig& config, voe::ChannelConfig* owned_config);
  ~VoiceEngineImpl() override;

  int AddRef();
  // The one Release of every interface: the count after the drop; at 0 the
  // engine is terminated and deleted.
  int Release() override;

  int RefCountForTesting() const { return ref_count_.load(); }

 private:
  std::atomic<int32_t> ref_count_{0};
  std::unique_ptr<voe::ChannelConfig> own_config_;
};

}  // namespace webrtc
