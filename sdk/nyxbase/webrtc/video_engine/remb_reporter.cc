#include "webrtc/video_engine/remb_reporter.h"

#include <algorithm>

#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/system_wrappers/include/tick_util.h"

namespace webrtc {
namespace {

void AddUnlisted(std::list<ModuleRtpRtcpImpl*>* modules,
                 ModuleRtpRtcpImpl* module) {
  if (std::find(modules->begin(), modules->end(), module) == modules->end())
    modules->push_back(module);
}

}  // namespace

RembReporter::RembReporter()
    : last_remb_time_ms_(TickTime::MillisecondTimestamp()),
      last_send_bitrate_bps_(0),
      bitrate_bps_(0) {}

RembReporter::~RembReporter() {}

void RembReporter::AddReceiveChannel(ModuleRtpRtcpImpl* module) {
  rtc::CritScope lock(&crit_);
  AddUnlisted(&receive_modules_, module);
}

void RembReporter::RemoveReceiveChannel(ModuleRtpRtcpImpl* module) {
  rtc::CritScope lock(&crit_);
  receive_modules_.remove(module);
}

void RembReporter::AddRembSender(ModuleRtpRtcpImpl* module) {
  rtc::CritScope lock(&crit_);
  AddUnlisted(&remb_senders_, module);
}

void RembReporter::RemoveRembSender(ModuleRtpRtcpImpl* module) {
  rtc::CritScope lock(&crit_);
  remb_senders_.remove(module);
}

void RembReporter::OnReceiveBitrateChanged(const std::vector<uint32_t>& ssrcs,
                                           uint32_t bitrate_bps) {
  rtc::CritScope lock(&crit_);
  // A sharp drop must reach the sender at once: pretend the last report
  // went out long enough ago. Computed in 64 bits so that a new estimate far
  // above the last cannot wrap.
  if (last_send_bitrate_bps_ > 0) {
    const int64_t new_remb = static_cast<int64_t>(last_send_bitrate_bps_) -
                             bitrate_bps_ + bitrate_bps;
    if (new_remb <
        static_cast<int64_t>(last_send_bitrate_bps_) * kSendThresholdPercent /
            100) {
      last_remb_time_ms_ =
          TickTime::MillisecondTimestamp() - kMinReportIntervalMs;
    }
  }
  bitrate_bps_ = bitrate_bps;

  const int64_t now = TickTime::MillisecondTimestamp();
  if (now - last_remb_time_ms_ < kMinReportIntervalMs)
    return;
  last_remb_time_ms_ = now;
  if (ssrcs.empty() || receive_modules_.empty())
    return;

  const uint32_t share = bitrate_bps_ / static_cast<uint32_t>(ssrcs.size());
  std::vector<uint32_t> reported;
  const bool changed = bitrate_bps_ != last_send_bitrate_bps_;
  for (ModuleRtpRtcpImpl* module : remb_senders_) {
    const uint32_t remote = module->RemoteSSRC();
    if (!changed || remote == 0)
      continue;
    module->SetREMBData(share, std::vector<uint32_t>(1, remote));
    reported.push_back(remote);
  }
  // A receive module whose stream a sender module already reported stays
  // quiet.
  for (ModuleRtpRtcpImpl* module : receive_modules_) {
    const uint32_t remote = module->RemoteSSRC();
    if (!changed || remote == 0 ||
        std::find(reported.begin(), reported.end(), remote) != reported.end())
      continue;
    module->SetREMBData(share, std::vector<uint32_t>(1, remote));
    reported.push_back(remote);
  }
  last_send_bitrate_bps_ = bitrate_bps_;
}

}  // namespace webrtc
