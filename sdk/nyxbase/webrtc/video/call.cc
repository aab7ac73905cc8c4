/*
 * Implements a call: it creates and destroys the media streams, routes incoming packets to them
 * and passes bitrate and network changes on. RTP finds its stream through maps keyed by SSRC,
 * while RTCP is offered to the video streams in turn. One reader-writer lock guards the receiving
 * side and another the sending side; where the network state matters too, its lock is taken before
 * either of them. Streams are returned as raw pointers and must be handed back to the matching
 * Destroy method before the call is deleted. Calls made without given threads share one pair of
 * process threads.
 */
#include "webrtc/video/call.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/trace_event.h"
#include "webrtc/modules/pacing/paced_sender.h"
#include "webrtc/modules/remote_bitrate_estimator/include/remote_bitrate_estimator.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/utility/include/process_thread.h"
#include "webrtc/system_wrappers/include/cpu_info.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"
#include "webrtc/system_wrappers/include/rw_lock_wrapper.h"
#include "webrtc/system_wrappers/include/trace.h"
#include "webrtc/video/audio_receive_stream_impl.h"
#include "webrtc/video/transport_adapter.h"
#include "webrtc/video/video_receive_stream_impl.h"
#include "webrtc/video/video_send_stream_impl.h"
#include "webrtc/video_engine/overuse_frame_detector.h"
#include "webrtc/video_engine/vie_channel_group.h"

namespace webrtc {

namespace {

// The fixed part of an RTP header. It ends with the SSRC in bytes 8 to 11, so this length is
// enough to read that field.
const size_t kMinRtpPacketLength = 12;

// Hands the send streams' overuse reports to the media engine's load
// observer, one report at a time.
class CpuOveruseObserverProxy : public CpuOveruseObserver {
 public:
  explicit CpuOveruseObserverProxy(LoadObserver* overuse_callback)
      : crit_(CriticalSectionWrapper::CreateCriticalSection()),
        overuse_callback_(overuse_callback) {}

  void OveruseDetected() override {
    CriticalSectionScoped lock(crit_.get());
    overuse_callback_->OnLoadUpdate(LoadObserver::kOveruse);
  }

  void NormalUsage() override {
    CriticalSectionScoped lock(crit_.get());
    overuse_callback_->OnLoadUpdate(LoadObserver::kUnderuse);
  }

 private:
  const std::unique_ptr<CriticalSectionWrapper> crit_;
  // Not owned; it has to outlive the call and its send streams.
  LoadObserver* const overuse_callback_;
};

// The process threads that the calls of this process share: one for the
// calls' modules, one for their pacers. Every module there is still called
// when it says it is due; what sharing saves is the wake-ups: a call's
// modules and pacer each want a pass every 5 ms, and with a thread pair per
// call a meeting of eight calls woke sixteen threads some 3,700 times a
// second, where the shared threads call every module that is due in the
// same millisecond in one pass. Started with the first call, stopped when
// the last one goes.
class SharedProcessThreads {
 public:
  // The static keeps just a weak pointer, so the calls decide how long the threads live. The mutex
  // spans the check and the creation; otherwise two first calls at the same moment could each
  // start a pair.
  static std::shared_ptr<SharedProcessThreads> Get() {
    static std::mutex mutex;
    // Allocated and not freed, so no destructor runs on it while the process exits.
    static std::weak_ptr<SharedProcessThreads>* current =
        new std::weak_ptr<SharedProcessThreads>();
    std::lock_guard<std::mutex> lock(mutex);
    // Null before the first call and again after the last holder has gone; in both cases a new
    // pair is started.
    std::shared_ptr<SharedProcessThreads> threads = current->lock();
    if (!threads) {
      threads.reset(new SharedProcessThreads());
      *current = threads;
    }
    return threads;
  }

  // Both threads are stopped here, before the members that own them are destroyed.
  ~SharedProcessThreads() {
    pacers_->Stop();
    modules_->Stop();
  }

  ProcessThread* modules() const { return modules_.get(); }
  ProcessThread* pacers() const { return pacers_.get(); }

 private:
  SharedProcessThreads()
      : modules_(ProcessThread::Create()), pacers_(ProcessThread::Create()) {
    modules_->Start();
    pacers_->Start();
  }

  const std::unique_ptr<ProcessThread> modules_;
  const std::unique_ptr<ProcessThread> pacers_;
};

}  // namespace

namespace internal {

// The concrete call, which is also its own packet receiver. It owns the streams it creates through
// raw pointers, and DestroyAudioReceiveStream, DestroyVideoSendStream and
// DestroyVideoReceiveStream delete them.
class Call : public webrtc::Call, public PacketReceiver {
 public:
  // |shared| null: the given threads (null: one of the call's own).
  Call(const Call::Config& config, Clock* clock,
       ProcessThread* module_process_thread, ProcessThread* pacer_thread,
       std::shared_ptr<SharedProcessThreads> shared = nullptr);
  ~Call() override;

  PacketReceiver* Receiver() override { return this; }

  // Sending audio needs no stream object here: creating one yields null, and the destroy method
  // below has nothing to do.
  webrtc::AudioSendStream* CreateAudioSendStream() override { return nullptr; }
  void DestroyAudioSendStream(webrtc::AudioSendStream*) override {}

  webrtc::AudioReceiveStream* CreateAudioReceiveStream(
      const webrtc::AudioReceiveStream::Config& config) override;
  void DestroyAudioReceiveStream(
      webrtc::AudioReceiveStream* receive_stream) override;

  webrtc::VideoSendStream* CreateVideoSendStream(
      const webrtc::VideoSendStream::Config& config,
      const VideoEncoderConfig& encoder_config) override;
  void DestroyVideoSendStream(webrtc::VideoSendStream* send_stream) override;

  webrtc::VideoReceiveStream* CreateVideoReceiveStream(
      const webrtc::VideoReceiveStream::Config& config) override;
  void DestroyVideoReceiveStream(
      webrtc::VideoReceiveStream* receive_stream) override;

  Stats GetStats() const override;

  DeliveryStatus DeliverPacket(DeliveryMediaType media_type,
                               const uint8_t* packet, size_t length) override;

  void SetBitrateConfig(uint32_t ssrc,
                        const webrtc::Call::BitrateConfig& bitrate_config)
      override;
  void SetBitrateConfig(
      const webrtc::Call::BitrateConfig& bitrate_config) override;
  void SetPacerBitrate(int target_bitrate_bps, int min_bitrate_bps,
                       int max_bitrate_bps) override;
  void SignalNetworkState(NetworkState state) override;

 private:
  DeliveryStatus DeliverRtcp(DeliveryMediaType media_type,
                             const uint8_t* packet, size_t length);
  DeliveryStatus DeliverRtp(DeliveryMediaType media_type,
                            const uint8_t* packet, size_t length);
  // Pairs the audio and the video of |sync_group|. The caller holds |receive_crit_| for writing,
  // because this reads the stream maps and may change |sync_stream_mapping_|.
  void ConfigureSync(const std::string& sync_group);
  // Counts up before returning, so the first stream gets 1 and the id 0 stays with the base
  // channel. Atomic, because the callers take an id before they hold a lock.
  int NextChannelId() { return ++next_channel_id_; }

  const int num_cpu_cores_;
  Clock* const clock_;
  // Kept until the channel group has taken its modules off them.
  const std::shared_ptr<SharedProcessThreads> shared_threads_;
  // Null when the creator gave a thread. It is declared before |module_process_thread_| and
  // |channel_group_| because their initializers use it.
  std::unique_ptr<ProcessThread> own_module_process_thread_;
  // The thread in use, whether given or owned; it is the one handed to the channel group and the
  // send streams.
  ProcessThread* const module_process_thread_;
  std::unique_ptr<ChannelGroup> channel_group_;
  const int base_channel_id_;
  std::atomic<int> next_channel_id_;

  const Call::Config config_;
  webrtc::Call::BitrateConfig bitrate_config_;

  // Guards |network_enabled_|. It is held while a video stream is added, so a change of state
  // cannot slip in between the insertion and the check of the flag.
  const std::unique_ptr<CriticalSectionWrapper> network_enabled_crit_;
  bool network_enabled_;

  TransportAdapter transport_adapter_;

  // Guards the four receive containers below. Delivery takes it for reading and keeps it while a
  // stream handles the packet; adding and removing streams takes it for writing.
  const std::unique_ptr<RWLockWrapper> receive_crit_;
  std::map<uint32_t, internal::AudioReceiveStream*> audio_receive_ssrcs_;
  // A stream with RTX is entered twice, under its media SSRC and under one RTX SSRC.
  std::map<uint32_t, internal::VideoReceiveStream*> video_receive_ssrcs_;
  // Holds a video stream once, however many SSRCs lead to it, for the loops that must visit it a
  // single time.
  std::set<internal::VideoReceiveStream*> video_receive_streams_;
  // The audio stream chosen for a sync group. The choice stays until that stream is destroyed.
  std::map<std::string, internal::AudioReceiveStream*> sync_stream_mapping_;

  // Guards the two send containers below.
  const std::unique_ptr<RWLockWrapper> send_crit_;
  // One entry for each SSRC of a stream, so a stream with three SSRCs appears three times.
  std::map<uint32_t, internal::VideoSendStream*> video_send_ssrcs_;
  std::set<internal::VideoSendStream*> video_send_streams_;

  // Null when the configuration has no overuse callback; the send streams are then given null.
  std::unique_ptr<CpuOveruseObserverProxy> overuse_observer_proxy_;
  // RTP state of destroyed send streams by SSRC. It is handed to the constructor of later send
  // streams, so one that reuses an SSRC can carry on from it.
  internal::VideoSendStream::RtpStateMap suspended_video_send_ssrcs_;

  RTC_DISALLOW_COPY_AND_ASSIGN(Call);
};

}  // namespace internal

// The call keeps |shared| as a member, which keeps the two raw thread pointers valid for its
// lifetime.
Call* Call::Create(const Call::Config& config) {
  std::shared_ptr<SharedProcessThreads> shared = SharedProcessThreads::Get();
  return new internal::Call(config, nullptr, shared->modules(),
                            shared->pacers(), shared);
}

// For callers that bring their own threads. The call neither stops nor deletes a given thread, so
// it has to outlive the call.
Call* Call::Create(const Call::Config& config, Clock* clock,
                   ProcessThread* module_process_thread,
                   ProcessThread* pacer_thread) {
  return new internal::Call(config, clock, module_process_thread,
                            pacer_thread);
}

namespace internal {

Call::Call(const Call::Config& config, Clock* clock,
           ProcessThread* module_process_thread, ProcessThread* pacer_thread,
           std::shared_ptr<SharedProcessThreads> shared)
    : num_cpu_cores_(CpuInfo::DetectNumberOfCores()),
      clock_(clock),
      shared_threads_(std::move(shared)),
      own_module_process_thread_(module_process_thread
                                     ? nullptr
                                     : ProcessThread::Create()),
      module_process_thread_(module_process_thread
                                 ? module_process_thread
                                 : own_module_process_thread_.get()),
      channel_group_(
          new ChannelGroup(module_process_thread_, clock, pacer_thread)),
      base_channel_id_(0),
      next_channel_id_(base_channel_id_),
      config_(config),
      bitrate_config_(config.bitrate_config),
      network_enabled_crit_(CriticalSectionWrapper::CreateCriticalSection()),
      network_enabled_(true),
      transport_adapter_(nullptr),
      receive_crit_(RWLockWrapper::CreateRWLock()),
      send_crit_(RWLockWrapper::CreateRWLock()) {
  // Paired with ReturnTrace in the destructor, so the trace exists at least as long as a call
  // does.
  Trace::CreateTrace();
  if (own_module_process_thread_)
    own_module_process_thread_->Start();

  // The base channel has to exist before streams are made, since video receive streams are built
  // with its id. A failure here ends the process.
  RTC_CHECK(channel_group_->CreateSendChannel(
      base_channel_id_, 0, &transport_adapter_, num_cpu_cores_, true));

  if (config.overuse_callback) {
    overuse_observer_proxy_.reset(
        new CpuOveruseObserverProxy(config.overuse_callback));
  }

  SendBitrateController* controller = channel_group_->GetBitrateController();
  // A start bitrate of zero or less means that none was given, so the controller keeps its own;
  // the limits are set either way.
  if (config.bitrate_config.start_bitrate_bps > 0)
    controller->SetStartBitrate(0, config.bitrate_config.start_bitrate_bps);
  controller->SetMinMaxBitrate(0, config.bitrate_config.min_bitrate_bps,
                               config.bitrate_config.max_bitrate_bps);
}

Call::~Call() {
  // The streams refer to the channel group and the process thread, so one that is still registered
  // here ends the process instead of being left with dangling pointers.
  RTC_CHECK_EQ(0u, video_send_ssrcs_.size());
  RTC_CHECK_EQ(0u, video_send_streams_.size());
  RTC_CHECK_EQ(0u, audio_receive_ssrcs_.size());
  RTC_CHECK_EQ(0u, video_receive_ssrcs_.size());
  RTC_CHECK_EQ(0u, video_receive_streams_.size());

  channel_group_->DeleteChannel(base_channel_id_);
  // Only the call's own thread is stopped; a given or shared one may still be serving others.
  if (own_module_process_thread_)
    own_module_process_thread_->Stop();
  Trace::ReturnTrace();
  // Released explicitly while the thread objects still exist, since the group was built with
  // pointers to them.
  channel_group_.reset();
}

webrtc::AudioReceiveStream* Call::CreateAudioReceiveStream(
    const webrtc::AudioReceiveStream::Config& config) {
  TRACE_EVENT0("webrtc", "Call::CreateAudioReceiveStream");
  LOG(LS_INFO) << "CreateAudioReceiveStream: " << config.ToString();
  internal::AudioReceiveStream* receive_stream =
      new internal::AudioReceiveStream(
          channel_group_->GetRemoteBitrateEstimator(), config);
  {
    WriteLockScoped write_lock(*receive_crit_);
    // A second stream with the same SSRC replaces the entry and gets the packets from then on. The
    // first one is not deleted; its owner still has to destroy it.
    audio_receive_ssrcs_[config.rtp.remote_ssrc] = receive_stream;
    // Follows the insertion, because the search for the group's audio stream goes through this
    // map.
    ConfigureSync(config.sync_group);
  }
  return receive_stream;
}

void Call::DestroyAudioReceiveStream(
    webrtc::AudioReceiveStream* receive_stream) {
  TRACE_EVENT0("webrtc", "Call::DestroyAudioReceiveStream");
  RTC_DCHECK(receive_stream != nullptr);
  // Valid because the pointer comes from CreateAudioReceiveStream, which makes objects of this
  // type.
  internal::AudioReceiveStream* audio_receive_stream =
      static_cast<internal::AudioReceiveStream*>(receive_stream);
  {
    WriteLockScoped write_lock(*receive_crit_);
    auto ssrc_it =
        audio_receive_ssrcs_.find(audio_receive_stream->config().rtp.remote_ssrc);
    // A later stream of the same SSRC took the entry over: leave it.
    if (ssrc_it != audio_receive_ssrcs_.end() &&
        ssrc_it->second == audio_receive_stream) {
      audio_receive_ssrcs_.erase(ssrc_it);
    }
    // Refers into the stream's own configuration, which stays valid because the stream is deleted
    // after this block.
    const std::string& sync_group = audio_receive_stream->config().sync_group;
    auto it = sync_stream_mapping_.find(sync_group);
    if (it != sync_stream_mapping_.end() &&
        it->second == audio_receive_stream) {
      // The old choice has to go first, or ConfigureSync would find it and pair the video with a
      // stream about to be deleted. With the entry gone it picks another audio stream of the group
      // or, when none is left, sets the video's sync channel to -1.
      sync_stream_mapping_.erase(it);
      ConfigureSync(sync_group);
    }
  }
  // Delivery keeps the read lock while a stream handles a packet, so once the write lock was
  // obtained no DeliverRtp is still running in this stream and no new one can find it.
  delete audio_receive_stream;
}

webrtc::VideoSendStream* Call::CreateVideoSendStream(
    const webrtc::VideoSendStream::Config& config,
    const VideoEncoderConfig& encoder_config) {
  TRACE_EVENT0("webrtc", "Call::CreateVideoSendStream");
  LOG(LS_INFO) << "CreateVideoSendStream: " << config.ToString();
  // Built before the locks are taken, so packet delivery is not held up meanwhile.
  internal::VideoSendStream* send_stream = new internal::VideoSendStream(
      config_.send_transport, overuse_observer_proxy_.get(), num_cpu_cores_,
      module_process_thread_, channel_group_.get(), NextChannelId(), config,
      encoder_config, suspended_video_send_ssrcs_, clock_);

  // The network lock comes first, in the same order as in SignalNetworkState; the opposite order
  // could deadlock with it.
  CriticalSectionScoped lock(network_enabled_crit_.get());
  WriteLockScoped write_lock(*send_crit_);
  for (uint32_t ssrc : config.rtp.ssrcs)
    video_send_ssrcs_[ssrc] = send_stream;
  video_send_streams_.insert(send_stream);
  // The new stream missed an earlier "down" signal, so it is told now.
  if (!network_enabled_)
    send_stream->SignalNetworkState(kNetworkDown);
  return send_stream;
}

void Call::DestroyVideoSendStream(webrtc::VideoSendStream* send_stream) {
  TRACE_EVENT0("webrtc", "Call::DestroyVideoSendStream");
  RTC_DCHECK(send_stream != nullptr);
  // Stopped while it is still registered, before its state is read and the object deleted.
  send_stream->Stop();

  internal::VideoSendStream* send_stream_impl = nullptr;
  {
    WriteLockScoped write_lock(*send_crit_);
    auto it = video_send_ssrcs_.begin();
    while (it != video_send_ssrcs_.end()) {
      // Compares the stream and not an SSRC, since the stream can stand under several of them; the
      // walk goes on after a match to remove them all.
      if (it->second == static_cast<internal::VideoSendStream*>(send_stream)) {
        send_stream_impl = it->second;
        // The iterator moves on before the erase takes effect, as erasing invalidates just the
        // erased position.
        video_send_ssrcs_.erase(it++);
      } else {
        ++it;
      }
    }
    video_send_streams_.erase(send_stream_impl);
  }
  // Still null when no entry led to this stream, for example when it was destroyed before or
  // belongs to another call.
  RTC_CHECK(send_stream_impl != nullptr);

  // Read after the stream is out of the maps and before it is deleted, the last moment at which
  // its state can be saved.
  internal::VideoSendStream::RtpStateMap rtp_state =
      send_stream_impl->GetRtpStates();
  for (const auto& kv : rtp_state)
    suspended_video_send_ssrcs_[kv.first] = kv.second;
  delete send_stream_impl;
}

webrtc::VideoReceiveStream* Call::CreateVideoReceiveStream(
    const webrtc::VideoReceiveStream::Config& config) {
  TRACE_EVENT0("webrtc", "Call::CreateVideoReceiveStream");
  LOG(LS_INFO) << "CreateVideoReceiveStream: " << config.ToString();
  internal::VideoReceiveStream* receive_stream =
      new internal::VideoReceiveStream(num_cpu_cores_, base_channel_id_,
                                       channel_group_.get(), NextChannelId(),
                                       config, config_.send_transport,
                                       config_.voice_engine, clock_);

  // Same lock order as in CreateVideoSendStream: network state first, then the stream lock.
  CriticalSectionScoped lock(network_enabled_crit_.get());
  WriteLockScoped write_lock(*receive_crit_);
  video_receive_ssrcs_[config.rtp.remote_ssrc] = receive_stream;
  // Only the first (lowest payload type) RTX stream is routed here.
  if (!config.rtp.rtx.empty())
    video_receive_ssrcs_[config.rtp.rtx.begin()->second.ssrc] = receive_stream;
  video_receive_streams_.insert(receive_stream);
  // Needs the new stream in |video_receive_streams_|, which it searches for members of the group.
  ConfigureSync(config.sync_group);
  if (!network_enabled_)
    receive_stream->SignalNetworkState(kNetworkDown);
  return receive_stream;
}

void Call::DestroyVideoReceiveStream(
    webrtc::VideoReceiveStream* receive_stream) {
  TRACE_EVENT0("webrtc", "Call::DestroyVideoReceiveStream");
  RTC_DCHECK(receive_stream != nullptr);
  // Taken from the map entries, so it stays null for a stream this call does not know, and the
  // check below then ends the process.
  internal::VideoReceiveStream* receive_stream_impl = nullptr;
  {
    WriteLockScoped write_lock(*receive_crit_);
    auto it = video_receive_ssrcs_.begin();
    while (it != video_receive_ssrcs_.end()) {
      if (it->second ==
          static_cast<internal::VideoReceiveStream*>(receive_stream)) {
        receive_stream_impl = it->second;
        video_receive_ssrcs_.erase(it++);
      } else {
        ++it;
      }
    }
    video_receive_streams_.erase(receive_stream_impl);
    RTC_CHECK(receive_stream_impl != nullptr);
    // Runs after the removal, so another video stream of the same group can take over the audio.
    // The configuration is still readable because the stream is deleted later.
    ConfigureSync(receive_stream_impl->config().sync_group);
  }
  delete receive_stream_impl;
}

Call::Stats Call::GetStats() const {
  Stats stats;
  // Starts at zero, which is what gets reported if the controller does not fill it in.
  uint32_t send_bandwidth = 0;
  channel_group_->GetBitrateController()->AvailableBandwidth(&send_bandwidth);
  std::vector<uint32_t> ssrcs;
  uint32_t recv_bandwidth = 0;
  channel_group_->GetRemoteBitrateEstimator()->LatestEstimate(&ssrcs,
                                                              &recv_bandwidth);
  stats.send_bandwidth_bps = static_cast<int>(send_bandwidth);
  stats.recv_bandwidth_bps = static_cast<int>(recv_bandwidth);
  stats.pacer_delay_ms = channel_group_->GetPacerQueuingDelayMs();
  {
    ReadLockScoped read_lock(*send_crit_);
    // Values of zero or less are skipped and the last positive one wins, in ascending SSRC order:
    // 40, 0 and 60 ms report 60. With no positive value the field keeps its default.
    for (const auto& kv : video_send_ssrcs_) {
      int64_t rtt_ms = kv.second->GetRtt();
      if (rtt_ms > 0)
        stats.rtt_ms = rtt_ms;
    }
  }
  return stats;
}

// Sets the limits for one SSRC. It does not touch |bitrate_config_|, so the comparison in the
// other overload knows nothing of it.
void Call::SetBitrateConfig(
    uint32_t ssrc, const webrtc::Call::BitrateConfig& bitrate_config) {
  TRACE_EVENT0("webrtc", "Call::SetBitrateConfig");
  SendBitrateController* controller = channel_group_->GetBitrateController();
  if (bitrate_config.start_bitrate_bps > 0)
    controller->SetStartBitrate(ssrc, bitrate_config.start_bitrate_bps);
  controller->SetMinMaxBitrate(ssrc, bitrate_config.min_bitrate_bps,
                               bitrate_config.max_bitrate_bps);
}

void Call::SetBitrateConfig(
    const webrtc::Call::BitrateConfig& bitrate_config) {
  TRACE_EVENT0("webrtc", "Call::SetBitrateConfig");
  // Nothing is sent to the controller when nothing changed. A start bitrate of zero or less counts
  // as unchanged: with 30000, 300000 and 2000000 stored as minimum, start and maximum, a request
  // for 30000, -1 and 2000000 returns here.
  if (bitrate_config_.min_bitrate_bps == bitrate_config.min_bitrate_bps &&
      (bitrate_config.start_bitrate_bps <= 0 ||
       bitrate_config_.start_bitrate_bps ==
           bitrate_config.start_bitrate_bps) &&
      bitrate_config_.max_bitrate_bps == bitrate_config.max_bitrate_bps) {
    return;
  }
  // Stores the start value even when it is not positive, so a later positive one differs from it
  // and is applied.
  bitrate_config_ = bitrate_config;
  SendBitrateController* controller = channel_group_->GetBitrateController();
  if (bitrate_config.start_bitrate_bps > 0)
    controller->SetStartBitrate(0, bitrate_config.start_bitrate_bps);
  controller->SetMinMaxBitrate(0, bitrate_config.min_bitrate_bps,
                               bitrate_config.max_bitrate_bps);
}

void Call::SetPacerBitrate(int target_bitrate_bps, int min_bitrate_bps,
                           int max_bitrate_bps) {
  channel_group_->SetPacerBitrate(target_bitrate_bps, min_bitrate_bps,
                                  max_bitrate_bps);
}

// Holds the network lock for the whole walk, so a stream created meanwhile is either in the map
// already or sees the new flag when it is added.
void Call::SignalNetworkState(NetworkState state) {
  CriticalSectionScoped lock(network_enabled_crit_.get());
  network_enabled_ = state == kNetworkUp;
  {
    ReadLockScoped write_lock(*send_crit_);
    // Goes through the SSRC map, so a stream with two SSRCs is told twice; the signal must
    // therefore be harmless when repeated.
    for (auto& kv : video_send_ssrcs_)
      kv.second->SignalNetworkState(state);
  }
  {
    ReadLockScoped write_lock(*receive_crit_);
    for (auto& kv : video_receive_ssrcs_)
      kv.second->SignalNetworkState(state);
  }
}

// Works in two steps: it settles which audio stream leads the group, then gives that stream's
// voice channel to one video stream of the group. It is run again whenever a member comes or a
// chosen one goes, and sets the group's video streams anew.
void Call::ConfigureSync(const std::string& sync_group) {
  if (config_.voice_engine == nullptr || sync_group.empty())
    return;

  internal::AudioReceiveStream* sync_audio_stream = nullptr;
  auto it = sync_stream_mapping_.find(sync_group);
  // An earlier choice is kept, so an audio stream that joins later does not break up a running
  // pair.
  if (it != sync_stream_mapping_.end()) {
    sync_audio_stream = it->second;
  } else {
    // The map is sorted, so the audio stream with the lowest SSRC wins. Finding a second one just
    // logs and ends the search.
    for (const auto& kv : audio_receive_ssrcs_) {
      if (kv.second->config().sync_group == sync_group) {
        if (sync_audio_stream != nullptr) {
          LOG(LS_WARNING) << "Attempting to sync more than one audio stream "
                             "within the same sync group. This is not "
                             "supported in the current implementation.";
          break;
        }
        sync_audio_stream = kv.second;
      }
    }
  }
  if (sync_audio_stream)
    sync_stream_mapping_[sync_group] = sync_audio_stream;

  size_t num_synced_streams = 0;
  // The set is ordered by pointer value, so with several video streams in a group the one that
  // gets the audio need not be the one created first.
  for (internal::VideoReceiveStream* video_stream : video_receive_streams_) {
    if (video_stream->config().sync_group != sync_group)
      continue;
    ++num_synced_streams;
    if (num_synced_streams > 1) {
      LOG(LS_WARNING) << "Attempting to sync more than one audio/video pair "
                         "within the same sync group. This is not supported "
                         "in the current implementation.";
    }
    // With audio on voice channel 7 and two video streams in the group, the first gets 7 and the
    // second -1. Without audio both get -1, which also clears a channel set earlier.
    if (num_synced_streams == 1 && sync_audio_stream) {
      video_stream->SetSyncChannel(config_.voice_engine,
                                   sync_audio_stream->config().voe_channel_id);
    } else {
      video_stream->SetSyncChannel(config_.voice_engine, -1);
    }
  }
}

// Does not look up an SSRC: the packet is offered to all video streams, receiving and sending, and
// one taker is enough for success. For media type kAudio there is nobody to offer it to, so the
// result is an error.
PacketReceiver::DeliveryStatus Call::DeliverRtcp(DeliveryMediaType media_type,
                                                 const uint8_t* packet,
                                                 size_t length) {
  bool rtcp_delivered = false;
  if (media_type == DeliveryMediaType::kAny ||
      media_type == DeliveryMediaType::kVideo) {
    {
      ReadLockScoped read_lock(*receive_crit_);
      // Uses the set and not the SSRC map, so a stream with RTX does not get the packet twice.
      for (internal::VideoReceiveStream* stream : video_receive_streams_) {
        if (stream->DeliverRtcp(packet, length))
          rtcp_delivered = true;
      }
    }
    {
      ReadLockScoped read_lock(*send_crit_);
      for (internal::VideoSendStream* stream : video_send_streams_) {
        if (stream->DeliverRtcp(packet, length))
          rtcp_delivered = true;
      }
    }
  }
  return rtcp_delivered ? kDeliveryOk : kDeliveryPacketError;
}

PacketReceiver::DeliveryStatus Call::DeliverRtp(DeliveryMediaType media_type,
                                                const uint8_t* packet,
                                                size_t length) {
  // Outside input: too short to hold an SSRC is an error, never a crash.
  if (length < kMinRtpPacketLength)
    return kDeliveryPacketError;
  // The SSRC is in network byte order: the bytes 00 00 04 D2 give 1234. The casts come before the
  // shifts because a byte of 0x80 or more, promoted to a signed int, would be shifted into the
  // sign bit.
  uint32_t ssrc = (static_cast<uint32_t>(packet[8]) << 24) |
                  (static_cast<uint32_t>(packet[9]) << 16) |
                  (static_cast<uint32_t>(packet[10]) << 8) |
                  static_cast<uint32_t>(packet[11]);

  // Held until the stream has handled the packet, which keeps the Destroy methods from deleting it
  // in the meantime.
  ReadLockScoped read_lock(*receive_crit_);
  // For kAny audio is asked first, so an SSRC known to both sides goes to the audio stream.
  if (media_type == DeliveryMediaType::kAny ||
      media_type == DeliveryMediaType::kAudio) {
    auto it = audio_receive_ssrcs_.find(ssrc);
    if (it != audio_receive_ssrcs_.end()) {
      return it->second->DeliverRtp(packet, length) ? kDeliveryOk
                                                    : kDeliveryPacketError;
    }
  }
  if (media_type == DeliveryMediaType::kAny ||
      media_type == DeliveryMediaType::kVideo) {
    auto it = video_receive_ssrcs_.find(ssrc);
    if (it != video_receive_ssrcs_.end()) {
      return it->second->DeliverRtp(packet, length) ? kDeliveryOk
                                                    : kDeliveryPacketError;
    }
  }
  // Also reached when the SSRC belongs to a stream of the other media type than the one given.
  return kDeliveryUnknownSsrc;
}

PacketReceiver::DeliveryStatus Call::DeliverPacket(DeliveryMediaType media_type,
                                                   const uint8_t* packet,
                                                   size_t length) {
  if (packet == nullptr)
    return kDeliveryPacketError;
  // RTCP has to be sorted out first: its packets have no SSRC at bytes 8 to 11 in the RTP sense,
  // so the lookup in DeliverRtp would not fit them.
  if (RtpHeaderParser::IsRtcp(packet, length))
    return DeliverRtcp(media_type, packet, length);
  return DeliverRtp(media_type, packet, length);
}

}  // namespace internal
}  // namespace webrtc
