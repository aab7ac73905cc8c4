/*
 * Sets up access to a voice engine through one of two ownership modes, fixed at construction by
 * owned_. In the owning mode an engine is created and its interface pointers are fetched straight
 * away, and the destructor gives all of it back. In the borrowing mode the caller's pointers are
 * stored as they are and the destructor leaves them alone.
 */
#include "talk/media/webrtc/webrtcvoe.h"

namespace cricket {

VoEWrapper::VoEWrapper()
    : owned_(true), engine_(webrtc::VoiceEngine::Create()) {
  TakeInterfaces();
}

VoEWrapper::VoEWrapper(const webrtc::voe::ChannelConfig& config)
    : owned_(true), engine_(webrtc::VoiceEngine::Create(config)) {
  TakeInterfaces();
}

// The owning constructors initialise only owned_ and engine_, so every interface pointer must be
// assigned here; one left out would reach the destructor with an indeterminate value.
void VoEWrapper::TakeInterfaces() {
  processing_ = webrtc::VoEAudioProcessing::GetInterface(engine_);
  base_ = webrtc::VoEBase::GetInterface(engine_);
  codec_ = webrtc::VoECodec::GetInterface(engine_);
  dtmf_ = webrtc::VoEDtmf::GetInterface(engine_);
  file_ = webrtc::VoEFile::GetInterface(engine_);
  hw_ = webrtc::VoEHardware::GetInterface(engine_);
  media_ = webrtc::VoEExternalMedia::GetInterface(engine_);
  neteq_ = webrtc::VoENetEqStats::GetInterface(engine_);
  network_ = webrtc::VoENetwork::GetInterface(engine_);
  rtp_ = webrtc::VoERTP_RTCP::GetInterface(engine_);
  sync_ = webrtc::VoEVideoSync::GetInterface(engine_);
  volume_ = webrtc::VoEVolumeControl::GetInterface(engine_);
}

// With no engine behind it, engine() returns null here, and the caller must keep the interfaces
// alive while the wrapper is used.
VoEWrapper::VoEWrapper(webrtc::VoEAudioProcessing* processing,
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
                       webrtc::VoEVolumeControl* volume)
    : owned_(false),
      engine_(nullptr),
      processing_(processing),
      base_(base),
      codec_(codec),
      dtmf_(dtmf),
      file_(file),
      hw_(hw),
      media_(media),
      neteq_(neteq),
      network_(network),
      rtp_(rtp),
      sync_(sync),
      volume_(volume) {}

namespace {
// Takes the pointer by reference so that the member itself becomes null, not a copy.
template <class T>
void ReleaseInterface(T*& iface) {
  if (iface)
    iface->Release();
  iface = nullptr;
}
}  // namespace

VoEWrapper::~VoEWrapper() {
  if (!owned_)
    return;
  ReleaseInterface(volume_);
  ReleaseInterface(sync_);
  ReleaseInterface(rtp_);
  ReleaseInterface(network_);
  ReleaseInterface(neteq_);
  ReleaseInterface(media_);
  ReleaseInterface(hw_);
  ReleaseInterface(file_);
  ReleaseInterface(dtmf_);
  ReleaseInterface(codec_);
  ReleaseInterface(base_);
  ReleaseInterface(processing_);
  // Comes after the releases because the interfaces were obtained from this engine.
  if (engine_)
    webrtc::VoiceEngine::Delete(engine_);
}

}  // namespace cricket
