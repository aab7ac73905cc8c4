#include "webrtc/video_engine/intra_frame_feedback_router.h"

#include "webrtc/system_wrappers/include/critical_section_wrapper.h"
#include "webrtc/video_engine/vie_encoder.h"

namespace webrtc {

class IntraFrameFeedbackRouter::Observer : public RtcpKeyFrameListener {
 public:
  explicit Observer(IntraFrameFeedbackRouter* router) : router_(router) {}
  ~Observer() override {}

  void OnKeyFrameRequest(uint32_t ssrc) override {
    router_->OnReceivedIntraFrameRequest(ssrc);
  }
  void OnSliceLoss(uint32_t ssrc, uint8_t picture_id) override {
    router_->OnReceivedSLI(ssrc, picture_id);
  }
  void OnReferencePictureSelection(uint32_t ssrc, uint64_t picture_id) override {
    router_->OnReceivedRPSI(ssrc, picture_id);
  }
  void OnLocalSsrcChanged(uint32_t old_ssrc, uint32_t new_ssrc) override {
    router_->OnLocalSsrcChanged(old_ssrc, new_ssrc);
  }

 private:
  IntraFrameFeedbackRouter* const router_;
};

IntraFrameFeedbackRouter::IntraFrameFeedbackRouter()
    : dispatch_crit_(CriticalSectionWrapper::CreateCriticalSection()),
      crit_(CriticalSectionWrapper::CreateCriticalSection()),
      observer_(new Observer(this)) {}

IntraFrameFeedbackRouter::~IntraFrameFeedbackRouter() {}

bool IntraFrameFeedbackRouter::AddEncoder(uint32_t ssrc, ViEEncoder* encoder) {
  CriticalSectionScoped lock(crit_.get());
  if (encoders_.find(ssrc) != encoders_.end())
    return false;
  encoders_[ssrc] = encoder;
  return true;
}

void IntraFrameFeedbackRouter::UpdateSsrcs(const std::vector<uint32_t>& ssrcs,
                                           ViEEncoder* encoder) {
  CriticalSectionScoped lock(crit_.get());
  for (auto it = encoders_.begin(); it != encoders_.end();) {
    if (it->second == encoder)
      it = encoders_.erase(it);
    else
      ++it;
  }
  for (uint32_t ssrc : ssrcs)
    encoders_[ssrc] = encoder;
}

void IntraFrameFeedbackRouter::RemoveEncoder(const ViEEncoder* encoder) {
  // Waits for a call into the encoder in progress: the caller deletes it next.
  CriticalSectionScoped dispatch(dispatch_crit_.get());
  CriticalSectionScoped lock(crit_.get());
  for (auto it = encoders_.begin(); it != encoders_.end();) {
    if (it->second == encoder)
      it = encoders_.erase(it);
    else
      ++it;
  }
}

RtcpKeyFrameListener* IntraFrameFeedbackRouter::GetRtcpIntraFrameObserver() {
  return observer_.get();
}

ViEEncoder* IntraFrameFeedbackRouter::Find(uint32_t ssrc) const {
  CriticalSectionScoped lock(crit_.get());
  auto it = encoders_.find(ssrc);
  return it == encoders_.end() ? nullptr : it->second;
}

void IntraFrameFeedbackRouter::OnReceivedIntraFrameRequest(uint32_t ssrc) {
  CriticalSectionScoped dispatch(dispatch_crit_.get());
  ViEEncoder* encoder = Find(ssrc);
  if (encoder)
    encoder->OnReceivedIntraFrameRequest(ssrc);
}

void IntraFrameFeedbackRouter::OnReceivedSLI(uint32_t ssrc, uint8_t picture_id) {
  CriticalSectionScoped dispatch(dispatch_crit_.get());
  ViEEncoder* encoder = Find(ssrc);
  if (encoder)
    encoder->OnReceivedSLI(ssrc, picture_id);
}

void IntraFrameFeedbackRouter::OnReceivedRPSI(uint32_t ssrc,
                                              uint64_t picture_id) {
  CriticalSectionScoped dispatch(dispatch_crit_.get());
  ViEEncoder* encoder = Find(ssrc);
  if (encoder)
    encoder->OnReceivedRPSI(ssrc, picture_id);
}

void IntraFrameFeedbackRouter::OnLocalSsrcChanged(uint32_t old_ssrc,
                                                  uint32_t new_ssrc) {
  CriticalSectionScoped lock(crit_.get());
  auto it = encoders_.find(old_ssrc);
  if (it == encoders_.end() || encoders_.find(new_ssrc) != encoders_.end())
    return;
  ViEEncoder* encoder = it->second;
  encoders_.erase(it);
  encoders_[new_ssrc] = encoder;
  encoder->OnLocalSsrcChanged(old_ssrc, new_ssrc);
}

}  // namespace webrtc
