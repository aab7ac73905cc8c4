#pragma once

// The voice engine as the media engine holds it: the engine and its twelve
// interfaces, and the engine's process-wide trace settings. Tests hand in
// interfaces of a double instead of a real engine.

#include "webrtc/system_wrappers/include/trace.h"
#include "webrtc/voice/include/voe_audio_processing.h"
#include "webrtc/voice/include/voe_base.h"
#include "webrtc/voice/include/voe_codec.h"
#include "webrtc/voice/include/voe_dtmf.h"
#include "webrtc/voice/include/voe_external_media.h"
#include "webrtc/voice/include/voe_file.h"
#include "webrtc/voice/include/voe_hardware.h"
#include "webrtc/voice/include/voe_neteq_stats.h"
#include "webrtc/voice/include/voe_network.h"
#include "webrtc/voice/include/voe_rtp_rtcp.h"
#include "webrtc/voice/include/voe_video_sync.h"
#include "webrtc/voice/include/voe_volume_control.h"
#include "webrtc/voice/include/voice_engine.h"

namespace cricket {

class VoEWrapper {
 public:
  // A real engine with every interface taken from it.
  VoEWrapper();
  // The same over a given clock and process thread (tests on simulated
  // time).
  explicit VoEWrapper(const webrtc::voe::ChannelConfig& config);
  // Borrowed interfaces (a test double); none of them is released.
  VoEWrapper(webrtc::VoEAudioProcessing* processing,
             webrtc::VoEBase* base,
             webrtc::VoECodec* codec,
             webrtc::VoEDtmf* dtmf,
             webrtc::VoEFile* file,
             webrtc::VoEHardware* hw,
             webrtc::VoEExternalMedia* media,
             webrtc::VoENetEqStats* neteq,
             webrtc::VoENetwork* network,
             webrtc::VoERTP_RTCP* rtp,
             webrtc::VoEVideoSync* sync,
             webrtc::VoEVolumeControl* volume);
  // Interfaces released in the reverse order of the list, then the engine.
  ~VoEWrapper();

  webrtc::VoiceEngine* engine() const { return engine_; }
  webrtc::VoEAudioProcessing* processing() const { return processing_; }
  webrtc::VoEBase* base() const { return base_; }
  webrtc::VoECodec* codec() const { return codec_; }
  webrtc::VoEDtmf* dtmf() const { return dtmf_; }
  webrtc::VoEFile* file() const { return file_; }
  webrtc::VoEHardware* hw() const { return hw_; }
  webrtc::VoEExternalMedia* media() const { return media_; }
  webrtc::VoENetEqStats* neteq() const { return neteq_; }
  webrtc::VoENetwork* network() const { return network_; }
  webrtc::VoERTP_RTCP* rtp() const { return rtp_; }
  webrtc::VoEVideoSync* sync() const { return sync_; }
  webrtc::VoEVolumeControl* volume() const { return volume_; }
  // The engine's last error, -1 without a base interface.
  int error() const { return base_ ? base_->LastError() : -1; }

 private:
  void TakeInterfaces();

  bool owned_;
  webrtc::VoiceEngine* engine_;
  webrtc::VoEAudioProcessing* processing_;
  webrtc::VoEBase* base_;
  webrtc::VoECodec* codec_;
  webrtc::VoEDtmf* dtmf_;
  webrtc::VoEFile* file_;
  webrtc::VoEHardware* hw_;
  webrtc::VoEExternalMedia* media_;
  webrtc::VoENetEqStats* neteq_;
  webrtc::VoENetwork* network_;
  webrtc::VoERTP_RTCP* rtp_;
  webrtc::VoEVideoSync* sync_;
  webrtc::VoEVolumeControl* volume_;
};

// The voice engine's trace settings; a double overrides them.
class VoETraceWrapper {
 public:
  virtual ~VoETraceWrapper() {}
  virtual int SetTraceFilter(unsigned int filter) {
    return webrtc::VoiceEngine::SetTraceFilter(filter);
  }
  virtual int SetTraceFile(const char* file_name) {
    return webrtc::VoiceEngine::SetTraceFile(file_name);
  }
  virtual int SetTraceCallback(webrtc::TraceCallback* callback) {
    return webrtc::VoiceEngine::SetTraceCallback(callback);
  }
};

}  // namespace cricket
