#pragma once

// Recording fakes of what received RTCP reaches: the key-frame and
// bandwidth listeners, an RTT observer, a packet counter listener and the
// owning module of an RTCP receiver. Thread-safe.

#include <stdint.h>

#include <map>
#include <mutex>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtcp_defines.h"
#include "webrtc/modules/rtp_rtcp/source/tmmbr_set.h"

namespace webrtc {
namespace testing {

class RecordingKeyFrameListener : public RtcpKeyFrameListener {
 public:
  void OnKeyFrameRequest(uint32_t ssrc) override {
    std::lock_guard<std::mutex> lock(mutex_);
    key_frame_requests.push_back(ssrc);
  }
  void OnSliceLoss(uint32_t ssrc, uint8_t picture_id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    slice_losses.push_back({ssrc, picture_id});
  }
  void OnReferencePictureSelection(uint32_t ssrc,
                                   uint64_t picture_id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    rpsi.push_back({ssrc, picture_id});
  }
  void OnLocalSsrcChanged(uint32_t old_ssrc, uint32_t new_ssrc) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ssrc_changes.push_back({old_ssrc, new_ssrc});
  }

  std::vector<uint32_t> key_frame_requests;
  std::vector<std::pair<uint32_t, uint8_t>> slice_losses;
  std::vector<std::pair<uint32_t, uint64_t>> rpsi;
  std::vector<std::pair<uint32_t, uint32_t>> ssrc_changes;

 private:
  std::mutex mutex_;
};

class RecordingBandwidthListener : public RtcpBandwidthListener {
 public:
  struct Reports {
    std::vector<RtcpReportBlock> blocks;
    int64_t rtt_ms;
    int64_t now_ms;
  };

  void OnEstimatedBitrate(uint32_t bitrate_bps) override {
    std::lock_guard<std::mutex> lock(mutex_);
    tmmbr_bitrates.push_back(bitrate_bps);
  }
  void OnEstimatedBitrateForSsrc(uint32_t ssrc, uint32_t bitrate_bps) override {
    std::lock_guard<std::mutex> lock(mutex_);
    remb.push_back({ssrc, bitrate_bps});
  }
  void OnReceiverReports(const std::vector<RtcpReportBlock>& blocks,
                         int64_t rtt_ms, int64_t now_ms) override {
    std::lock_guard<std::mutex> lock(mutex_);
    reports.push_back({blocks, rtt_ms, now_ms});
  }

  std::vector<uint32_t> tmmbr_bitrates;
  std::vector<std::pair<uint32_t, uint32_t>> remb;
  std::vector<Reports> reports;

 private:
  std::mutex mutex_;
};

class RecordingRttObserver : public RttObserver {
 public:
  void OnRttUpdate(int64_t rtt_ms) override {
    std::lock_guard<std::mutex> lock(mutex_);
    rtts.push_back(rtt_ms);
  }
  int64_t LastProcessedRtt() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return rtts.empty() ? 0 : rtts.back();
  }
  std::vector<int64_t> rtts;

 private:
  mutable std::mutex mutex_;
};

class RecordingPacketCountListener : public RtcpPacketCountListener {
 public:
  void CountersUpdated(uint32_t ssrc,
                       const RtcpPacketCounters& counters) override {
    std::lock_guard<std::mutex> lock(mutex_);
    last_ssrc = ssrc;
    last = counters;
    ++calls;
  }
  uint32_t last_ssrc = 0;
  RtcpPacketCounters last;
  int calls = 0;

 private:
  std::mutex mutex_;
};

// The RTCP receiver's owner: answers send-time questions from tables the
// test fills, and records what it is asked to do.
class FakeRtcpReceiverModule : public RtcpReceiverModule {
 public:
  void OnRequestSendReport() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++sr_requests;
  }
  void OnReceivedNACK(const std::vector<uint16_t>& nack_list) override {
    std::lock_guard<std::mutex> lock(mutex_);
    nacks.push_back(nack_list);
  }
  int32_t SetTMMBN(const TmmbrSet* bounding_set) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++tmmbn_calls;
    tmmbn_length = bounding_set ? bounding_set->lengthOfSet() : 0;
    if (bounding_set && tmmbn_length > 0)
      tmmbn_first_kbps = bounding_set->Bitrate(0);
    return 0;
  }
  int64_t SendTimeOfSendReport(uint32_t send_report) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sr_send_times.find(send_report);
    return it == sr_send_times.end() ? 0 : it->second;
  }
  bool SendTimeOfXrRrReport(uint32_t mid_ntp,
                            int64_t* time_ms) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = xr_send_times.find(mid_ntp);
    if (it == xr_send_times.end())
      return false;
    *time_ms = it->second;
    return true;
  }

  std::map<uint32_t, int64_t> sr_send_times;
  std::map<uint32_t, int64_t> xr_send_times;
  int sr_requests = 0;
  std::vector<std::vector<uint16_t>> nacks;
  int tmmbn_calls = 0;
  uint32_t tmmbn_length = 0;
  uint32_t tmmbn_first_kbps = 0;

 private:
  mutable std::mutex mutex_;
};

}  // namespace testing
}  // namespace webrtc
