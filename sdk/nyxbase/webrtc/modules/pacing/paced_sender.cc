/*
 * Holds the identities of waiting packets and releases them through the callback as two byte
 * budgets allow. InsertPacket fills the queue; Process, due when TimeUntilNextProcess says,
 * credits both budgets for the elapsed time, sends from the top of the heap while the media budget
 * is above 0, and asks for padding once the queue is empty. Probing and the first frame burst may
 * send without budget. Whatever goes out is charged to both budgets. Process gives up the lock
 * around the callbacks, so inserts and queries can run during a send.
 */
#include "webrtc/modules/pacing/paced_sender.h"

#include <algorithm>

#include "webrtc/base/logging.h"
#include "webrtc/modules/pacing/bitrate_prober.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace webrtc {

namespace {
// An overdraft is paid back over at most this long at the target rate.
const int kMaxBudgetOverdraftMs = 500;
}  // namespace

// std::min takes references, so before C++17 kMaxIntervalTimeMs needs this definition outside the
// class.
const int64_t PacedSender::kMinPacketLimitMs;
const int64_t PacedSender::kMaxIntervalTimeMs;

void SendBudget::IncreaseBudget(int64_t delta_time_ms) {
  // kbit/s times ms gives bits: 750 * 5 / 8 = 468 bytes. The product is 64 bits wide so that high
  // rates do not overflow int.
  const int64_t bytes = static_cast<int64_t>(target_rate_kbps_) * delta_time_ms / 8;
  // A debt is reduced by the credit, -263 + 937 = 674, while a remainder is replaced by it, so 936
  // becomes 937 and not 1873.
  if (bytes_remaining_ < 0) {
    bytes_remaining_ = static_cast<int>(bytes_remaining_ + bytes);
  } else {
    bytes_remaining_ = static_cast<int>(bytes);
  }
}

void SendBudget::UseBudget(size_t bytes) {
  // At 750 kbit/s the floor is -46875 bytes; debt beyond it is forgotten.
  const int64_t floor = static_cast<int64_t>(target_rate_kbps_) * -kMaxBudgetOverdraftMs / 8;
  bytes_remaining_ = static_cast<int>(
      std::max<int64_t>(static_cast<int64_t>(bytes_remaining_) -
                            static_cast<int64_t>(bytes),
                        floor));
}

bool SendBudget::AtOverdraftLimit() const {
  const int64_t floor = static_cast<int64_t>(target_rate_kbps_) * -kMaxBudgetOverdraftMs / 8;
  return bytes_remaining_ <= floor;
}

size_t SendBudget::bytes_remaining() const {
  // A negative balance cast straight to size_t would become a huge budget.
  return static_cast<size_t>(std::max(0, bytes_remaining_));
}

bool PacedPacketQueue::Comparator::operator()(const PacedPacket* first,
                                              const PacedPacket* second) const {
  // Highest priority is 0: a larger number goes later.
  if (first->priority != second->priority)
    return first->priority > second->priority;
  // Retransmissions go before new media of the same priority.
  if (second->retransmission && !first->retransmission)
    return true;
  // Without this mirrored test the pair would fall through to the capture time, and each packet
  // could compare as later than the other, which breaks the heap's ordering.
  if (first->retransmission && !second->retransmission)
    return false;
  // Older frames first.
  if (first->capture_time_ms != second->capture_time_ms)
    return first->capture_time_ms > second->capture_time_ms;
  // The heap does not keep equal elements in order; the counter makes packets of one frame leave
  // as inserted.
  return first->enqueue_order > second->enqueue_order;
}

PacedPacketQueue::PacedPacketQueue() : bytes_(0) {}

bool PacedPacketQueue::Push(const PacedPacket& packet) {
  std::set<uint16_t>& seqs = dupe_map_[packet.ssrc];
  if (!seqs.insert(packet.sequence_number).second)
    return false;
  packet_list_.push_front(packet);
  std::list<PacedPacket>::iterator it = packet_list_.begin();
  // The record keeps its own iterator so that FinalizePop can erase it from anywhere in the list
  // without a search.
  it->this_it = it;
  prio_queue_.push(&(*it));
  bytes_ += packet.bytes;
  return true;
}

const PacedPacket& PacedPacketQueue::BeginPop() {
  // This refers to the list record, not the heap slot, so it stays valid after the pop and until
  // FinalizePop.
  const PacedPacket& packet = *prio_queue_.top();
  prio_queue_.pop();
  return packet;
}

void PacedPacketQueue::CancelPop(const PacedPacket& packet) {
  // The enqueue order is unchanged, so the packet regains its old place among its equals.
  prio_queue_.push(&(*packet.this_it));
}

void PacedPacketQueue::FinalizePop(const PacedPacket& packet) {
  auto dupe = dupe_map_.find(packet.ssrc);
  if (dupe != dupe_map_.end()) {
    dupe->second.erase(packet.sequence_number);
    if (dupe->second.empty())
      dupe_map_.erase(dupe);
  }
  bytes_ -= packet.bytes;
  // This must come last: the argument is the record itself and is gone afterwards.
  packet_list_.erase(packet.this_it);
}

int64_t PacedPacketQueue::OldestEnqueueTime() const {
  if (packet_list_.empty())
    return 0;
  // A packet between BeginPop and FinalizePop still counts here.
  return packet_list_.back().enqueue_time_ms;
}

PacedSender::PacedSender(Clock* clock,
                         PacedSenderCallback* callback,
                         int bitrate_kbps,
                         int max_bitrate_kbps,
                         int min_bitrate_kbps)
    : clock_(clock),
      callback_(callback),
      critsect_(CriticalSectionWrapper::CreateCriticalSection()),
      enabled_(true),
      paused_(false),
      media_budget_(new SendBudget(max_bitrate_kbps)),
      padding_budget_(new SendBudget(min_bitrate_kbps)),
      prober_(new BitrateProber()),
      bitrate_bps_(1000 * bitrate_kbps),
      time_last_update_us_(clock->TimeInMicroseconds()),
      packets_(new PacedPacketQueue()),
      packet_counter_(0),
      first_frame_burst_(false) {
  // This first credit lets packets leave before a full interval has passed.
  UpdateBytesPerInterval(kMinPacketLimitMs);
}

PacedSender::~PacedSender() {}

void PacedSender::Pause() {
  CriticalSectionScoped cs(critsect_.get());
  paused_ = true;
}

void PacedSender::Resume() {
  CriticalSectionScoped cs(critsect_.get());
  paused_ = false;
}

void PacedSender::SetEnabled(bool enabled) {
  CriticalSectionScoped cs(critsect_.get());
  enabled_ = enabled;
}

void PacedSender::SetFirstFrameBurst(bool enabled) {
  CriticalSectionScoped cs(critsect_.get());
  first_frame_burst_ = enabled;
}

void PacedSender::UpdateBitrate(int bitrate_kbps,
                                int max_bitrate_kbps,
                                int min_bitrate_kbps) {
  CriticalSectionScoped cs(critsect_.get());
  // The media budget follows the maximum rate; the plain bitrate only feeds the prober. Balances
  // stay as they are, and the new rates apply from the next credit.
  media_budget_->set_target_rate_kbps(max_bitrate_kbps);
  padding_budget_->set_target_rate_kbps(min_bitrate_kbps);
  bitrate_bps_ = 1000 * bitrate_kbps;
}

bool PacedSender::InsertPacket(int priority,
                               uint32_t ssrc,
                               uint16_t sequence_number,
                               int64_t capture_time_ms,
                               size_t bytes,
                               bool retransmission) {
  CriticalSectionScoped cs(critsect_.get());
  if (!enabled_)
    return true;  // The caller sends it itself.
  if (!prober_->IsProbing())
    prober_->SetEnabled(true);
  prober_->MaybeInitializeProbe(bitrate_bps_);

  const int64_t now_ms = clock_->TimeInMilliseconds();
  if (capture_time_ms < 0)
    capture_time_ms = now_ms;
  // emplace keeps an existing entry, so later frames do not replace the first capture time of an
  // SSRC.
  if (first_frame_burst_ && !retransmission)
    first_capture_ms_.emplace(ssrc, capture_time_ms);

  PacedPacket packet;
  packet.priority = priority;
  packet.ssrc = ssrc;
  packet.sequence_number = sequence_number;
  packet.capture_time_ms = capture_time_ms;
  packet.enqueue_time_ms = now_ms;
  packet.bytes = bytes;
  packet.retransmission = retransmission;
  // The counter advances even for a duplicate that is dropped.
  packet.enqueue_order = packet_counter_++;
  // A duplicate also returns false, so the caller does not send it itself.
  packets_->Push(packet);
  return false;
}

int64_t PacedSender::ExpectedQueueTimeMs() const {
  CriticalSectionScoped cs(critsect_.get());
  const int target = media_budget_->target_rate_kbps();
  if (target > 0) {
    // Bits divided by kbit/s gives ms: 3000 bytes at 600 kbit/s take 40 ms.
    return static_cast<int64_t>(packets_->SizeInBytes() * 8 /
                                static_cast<uint64_t>(target));
  }
  LOG(LS_WARNING) << this << ": " << "webrtc::PacedSender::ExpectedQueueTimeMs"
                  << ": " << "zero divide";
  return 0;
}

size_t PacedSender::QueueSizePackets() const {
  CriticalSectionScoped cs(critsect_.get());
  return packets_->SizeInPackets();
}

int64_t PacedSender::QueueInMs() const {
  CriticalSectionScoped cs(critsect_.get());
  const int64_t oldest = packets_->OldestEnqueueTime();
  // 0 means an empty queue here, not a time.
  if (oldest == 0)
    return 0;
  return clock_->TimeInMilliseconds() - oldest;
}

bool PacedSender::IsProbingTrialEnabled() const {
  return field_trial::FindFullName("WebRTC-BitrateProbing") == "Enabled";
}

int PacedSender::MediaBudgetBalance() const {
  CriticalSectionScoped cs(critsect_.get());
  return media_budget_->balance();
}

int PacedSender::PaddingBudgetBalance() const {
  CriticalSectionScoped cs(critsect_.get());
  return padding_budget_->balance();
}

int64_t PacedSender::TimeUntilNextProcess() {
  CriticalSectionScoped cs(critsect_.get());
  if (prober_->IsProbing()) {
    const int ret = prober_->TimeUntilNextProbe(clock_->TimeInMilliseconds());
    // A negative answer means no probe time, and the normal interval applies.
    if (ret >= 0)
      return ret;
  }
  // Adding 500 rounds to the nearest ms: 2400 us count as 2, which leaves 3 ms to wait.
  const int64_t elapsed_time_ms =
      (clock_->TimeInMicroseconds() - time_last_update_us_ + 500) / 1000;
  return std::max<int64_t>(kMinPacketLimitMs - elapsed_time_ms, 0);
}

int32_t PacedSender::Process() {
  const int64_t now_us = clock_->TimeInMicroseconds();
  CriticalSectionScoped cs(critsect_.get());
  const int64_t elapsed_time_ms = (now_us - time_last_update_us_ + 500) / 1000;
  // Updated even when disabled or paused, so that idle time is not credited on resuming.
  time_last_update_us_ = now_us;
  if (!enabled_ || paused_)
    return 0;
  // The cap keeps a late run from releasing a large burst: after 200 ms at 750 kbit/s only 2812
  // bytes are credited.
  if (elapsed_time_ms > 0)
    UpdateBytesPerInterval(std::min(kMaxIntervalTimeMs, elapsed_time_ms));

  while (!packets_->Empty()) {
    // Any balance above 0 lets a whole packet go: 1200 bytes sent on 937 leave -263, which later
    // credits pay back.
    if (media_budget_->bytes_remaining() == 0 && !prober_->IsProbing() &&
        !FirstFrameMayBurst())
      return 0;
    // The packet leaves the heap but stays in the list and the duplicate
    // map while the lock is released for the callback, so that a second
    // insert of it during the send is still recognised.
    const PacedPacket& packet = packets_->BeginPop();
    if (SendPacket(packet)) {
      packets_->FinalizePop(packet);
      if (prober_->IsProbing())
        return 0;  // One packet per run while probing.
    } else {
      // The run ends here because the loop would otherwise pick the same refused packet again at
      // once.
      packets_->CancelPop(packet);
      return 0;
    }
  }

  size_t padding_needed;
  // With the trial on, padding of the recommended size keeps the probe going without media.
  if (prober_->IsProbing() && IsProbingTrialEnabled())
    padding_needed = prober_->RecommendedPacketSize();
  else
    padding_needed = padding_budget_->bytes_remaining();
  if (padding_needed > 0)
    SendPadding(padding_needed);
  return 0;
}

bool PacedSender::SendPacket(const PacedPacket& packet) {
  // Copy the identity: the record must not be read without the lock.
  const uint32_t ssrc = packet.ssrc;
  const uint16_t sequence_number = packet.sequence_number;
  const int64_t capture_time_ms = packet.capture_time_ms;
  const bool retransmission = packet.retransmission;
  critsect_->Leave();
  const bool success = callback_->TimeToSendPacket(ssrc, sequence_number,
                                                   capture_time_ms, retransmission);
  // The scoped lock in Process expects to own the lock when it ends, so it is taken back on both
  // outcomes.
  critsect_->Enter();
  if (success) {
    prober_->PacketSent(clock_->TimeInMilliseconds(), packet.bytes);
    // Audio and retransmissions use the budgets like any other packet.
    media_budget_->UseBudget(packet.bytes);
    // Media uses up the padding budget too, so padding only fills what media leaves of the minimum
    // rate: 125 bytes of credit less 11 of media gives 114.
    padding_budget_->UseBudget(packet.bytes);
  }
  return success;
}

void PacedSender::SendPadding(size_t padding_needed) {
  critsect_->Leave();
  const size_t bytes_sent = callback_->TimeToSendPadding(padding_needed);
  critsect_->Enter();
  // The charge is what was really sent, which may be less than requested.
  if (bytes_sent > 0) {
    prober_->PacketSent(clock_->TimeInMilliseconds(), bytes_sent);
    media_budget_->UseBudget(bytes_sent);
    padding_budget_->UseBudget(bytes_sent);
  }
}

bool PacedSender::FirstFrameMayBurst() const {
  // At 750 kbit/s, starting from 937 bytes, the 40th packet of 1200 bytes reaches the limit and
  // ends the burst.
  if (!first_frame_burst_ || media_budget_->AtOverdraftLimit())
    return false;
  // Top needs a queue that is not empty, which the loop in Process has checked.
  const PacedPacket& next = packets_->Top();
  if (next.retransmission)
    return false;
  const auto first = first_capture_ms_.find(next.ssrc);
  // A stream has no entry if its packets were all queued with the burst off or were
  // retransmissions; it then waits for budget.
  return first != first_capture_ms_.end() &&
         first->second == next.capture_time_ms;
}

void PacedSender::UpdateBytesPerInterval(int64_t delta_time_ms) {
  media_budget_->IncreaseBudget(delta_time_ms);
  padding_budget_->IncreaseBudget(delta_time_ms);
}

}  // namespace webrtc
