#include "webrtc/video_engine/wrapping_bitrate_estimator.h"

#include "webrtc/base/logging.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_abs_send_time.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_single_stream.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

WrappingBitrateEstimator::WrappingBitrateEstimator(RemoteRateObserver* observer,
                                                   Clock* clock,
                                                   uint32_t min_bitrate_bps)
    : observer_(observer),
      clock_(clock),
      crit_sect_(CriticalSectionWrapper::CreateCriticalSection()),
      min_bitrate_bps_(min_bitrate_bps),
      rbe_(new RemoteBitrateEstimatorSingleStream(observer_, clock_,
                                                  min_bitrate_bps_)),
      using_absolute_send_time_(false),
      packets_since_absolute_send_time_(0) {}

WrappingBitrateEstimator::~WrappingBitrateEstimator() {}

void WrappingBitrateEstimator::OnRttUpdate(int64_t rtt_ms) {
  CriticalSectionScoped cs(crit_sect_.get());
  rbe_->OnRttUpdate(rtt_ms);
}

void WrappingBitrateEstimator::IncomingPacketFeedbackVector(
    const std::vector<PacketFeedback>&) {}

void WrappingBitrateEstimator::IncomingPacket(int64_t arrival_time_ms,
                                              size_t payload_size,
                                              const RTPHeader& header,
                                              bool was_paced) {
  CriticalSectionScoped cs(crit_sect_.get());
  PickEstimatorFromHeader(header);
  rbe_->IncomingPacket(arrival_time_ms, payload_size, header, was_paced);
}

void WrappingBitrateEstimator::RemoveStream(uint32_t ssrc) {
  CriticalSectionScoped cs(crit_sect_.get());
  rbe_->RemoveStream(ssrc);
}

bool WrappingBitrateEstimator::LatestEstimate(std::vector<uint32_t>* ssrcs,
                                              uint32_t* bitrate_bps) const {
  CriticalSectionScoped cs(crit_sect_.get());
  return rbe_->LatestEstimate(ssrcs, bitrate_bps);
}

bool WrappingBitrateEstimator::GetStats(ReceiveBandwidthStats* output) const {
  CriticalSectionScoped cs(crit_sect_.get());
  return rbe_->GetStats(output);
}

void WrappingBitrateEstimator::SetMinMaxBitrate(uint32_t min_bitrate_bps,
                                                uint32_t max_bitrate_bps) {
  CriticalSectionScoped cs(crit_sect_.get());
  rbe_->SetMinMaxBitrate(min_bitrate_bps, max_bitrate_bps);
}

int64_t WrappingBitrateEstimator::TimeUntilNextProcess() {
  CriticalSectionScoped cs(crit_sect_.get());
  return rbe_->TimeUntilNextProcess();
}

int32_t WrappingBitrateEstimator::Process() {
  CriticalSectionScoped cs(crit_sect_.get());
  return rbe_->Process();
}

void WrappingBitrateEstimator::OnProcessThreadAttached(ProcessThread*) {}

bool WrappingBitrateEstimator::UsingAbsoluteSendTime() const {
  CriticalSectionScoped cs(crit_sect_.get());
  return using_absolute_send_time_;
}

void WrappingBitrateEstimator::PickEstimatorFromHeader(
    const RTPHeader& header) {
  if (header.extension.hasAbsoluteSendTime) {
    if (!using_absolute_send_time_) {
      LOG(LS_INFO)
          << "WrappingBitrateEstimator: Switching to absolute send time RBE.";
      using_absolute_send_time_ = true;
      PickEstimator();
    }
    packets_since_absolute_send_time_ = 0;
  } else if (using_absolute_send_time_) {
    ++packets_since_absolute_send_time_;
    if (packets_since_absolute_send_time_ >= kTimeOffsetSwitchThreshold) {
      LOG(LS_INFO) << "WrappingBitrateEstimator: Switching to transmission "
                   << "time offset RBE.";
      using_absolute_send_time_ = false;
      PickEstimator();
    }
  }
}

void WrappingBitrateEstimator::PickEstimator() {
  if (using_absolute_send_time_) {
    rbe_.reset(new RemoteBitrateEstimatorAbsSendTime(observer_, clock_,
                                                     min_bitrate_bps_));
  } else {
    rbe_.reset(new RemoteBitrateEstimatorSingleStream(observer_, clock_,
                                                      min_bitrate_bps_));
  }
}

}  // namespace webrtc
