#pragma once

// What the video channels of one call share for congestion control and
// transport: the pacer on its own process thread, the packet router, the
// send-side bitrate controller and allocator, the receive-side estimator,
// REMB reports, round-trip times and the intra-frame feedback router. It
// creates and deletes the channels and encoder pipelines of the streams and
// keeps them by channel id.

#include <stdint.h>

#include <map>
#include <memory>

#include "webrtc/base/constructormagic.h"
#include "webrtc/modules/bitrate_controller/include/bitrate_controller.h"

namespace webrtc {

class BitrateDistributor;
class Clock;
class CriticalSectionWrapper;
class IntraFrameFeedbackRouter;
class PacedPacketRouter;
class PacedSender;
class ProcessThread;
class RemoteBitrateEstimator;
class RembReporter;
class RttStatistics;
class Transport;
class ViEChannel;
class ViEEncoder;
class WrappingBitrateEstimator;

class ChannelGroup : public SendBitrateObserver {
 public:
  // The remote estimators' floor; nothing in the system changes it.
  static constexpr uint32_t kRemoteBitrateEstimatorMinBitrateBps = 30000;
  static constexpr int kInitialPacerBitrateKbps = 300;

  // |clock| null: the real-time clock. |pacer_thread| null: the group
  // creates and starts its own; a given one (a test's stepper) is used as
  // it is and not owned.
  explicit ChannelGroup(ProcessThread* process_thread, Clock* clock = nullptr,
                        ProcessThread* pacer_thread = nullptr);
  ~ChannelGroup() override;

  bool CreateSendChannel(int channel_id, int engine_id, Transport* transport,
                         int number_of_cores, bool disable_default_encoder);
  bool CreateReceiveChannel(int channel_id, int engine_id, int base_channel_id,
                            Transport* transport, int number_of_cores,
                            bool disable_default_encoder);
  void DeleteChannel(int channel_id);
  ViEChannel* GetChannel(int channel_id) const;
  ViEEncoder* GetEncoder(int channel_id) const;
  void SetChannelRembStatus(bool sender, bool receiver, ViEChannel* channel);

  SendBitrateController* GetBitrateController() const;
  RemoteBitrateEstimator* GetRemoteBitrateEstimator() const;
  WrappingBitrateEstimator* GetWrappingBitrateEstimator() const;
  RttStatistics* GetRttStatistics() const;
  IntraFrameFeedbackRouter* GetIntraFrameFeedbackRouter() const;
  PacedSender* pacer() const { return pacer_.get(); }
  int64_t GetPacerQueuingDelayMs() const;
  void SetPacerBitrate(int target_bitrate_bps, int min_bitrate_bps,
                       int max_bitrate_bps);

  // From the bitrate controller: the call-wide estimate, and the estimate
  // of one SSRC (0 again for the call-wide one).
  void OnNetworkChanged(uint32_t target_bitrate_bps, uint8_t fraction_loss,
                        int64_t rtt_ms) override;
  void OnSsrcNetworkChanged(uint32_t ssrc, uint32_t target_bitrate_bps,
                            uint8_t fraction_loss, int64_t rtt_ms) override;

  // The pacer's maximum for a target: 2.5 times it in single precision,
  // truncated, in kbit/s, clamped to the int range.
  static int PacerMaxKbps(uint32_t target_bitrate_bps);

 private:
  typedef std::map<int, ViEChannel*> ChannelMap;
  typedef std::map<int, ViEEncoder*> EncoderMap;

  bool CreateChannel(int channel_id, int engine_id, Transport* transport,
                     int number_of_cores, ViEEncoder* vie_encoder, bool sender,
                     bool disable_default_encoder);
  ViEChannel* PopChannel(int channel_id);
  bool OtherChannelUsingEncoder(int channel_id) const;

  Clock* const clock_;
  const std::unique_ptr<RembReporter> remb_;
  const std::unique_ptr<BitrateDistributor> bitrate_allocator_;
  const std::unique_ptr<RttStatistics> call_stats_;
  std::unique_ptr<WrappingBitrateEstimator> remote_bitrate_estimator_;
  const std::unique_ptr<IntraFrameFeedbackRouter> encoder_state_feedback_;
  const std::unique_ptr<PacedPacketRouter> packet_router_;
  const std::unique_ptr<PacedSender> pacer_;
  ChannelMap channel_map_;
  EncoderMap vie_encoder_map_;
  EncoderMap send_encoders_;
  const std::unique_ptr<CriticalSectionWrapper> encoder_map_crit_;

  ProcessThread* const process_thread_;
  std::unique_ptr<ProcessThread> own_pacer_thread_;
  ProcessThread* const pacer_thread_;
  std::unique_ptr<SendBitrateController> bitrate_controller_;

  RTC_DISALLOW_COPY_AND_ASSIGN(ChannelGroup);
};

}  // namespace webrtc
