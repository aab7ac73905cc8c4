/*
 * Splits one total sending bitrate among registered encoders, or hands one SSRC's bitrate to the
 * encoder that owns it. Registration records start, minimum and doubled maximum rates in a list
 * and calls no observer. A network change stores the new rate, loss and round-trip time; for a
 * total, Allocate then computes each share from the list and the shares are delivered one by one.
 * The stored rate also feeds registration, which compares its start rates with it and returns the
 * result. The public calls take the lock, and observers run while it is held.
 */
#include "webrtc/modules/bitrate_controller/include/bitrate_distributor.h"

#include <algorithm>
#include <vector>

#include "webrtc/modules/bitrate_controller/include/bitrate_controller.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

namespace {
const uint32_t kDefaultStartBitrateBps = 300000;
}  // namespace

BitrateDistributor::BitrateDistributor()
    : crit_sect_(CriticalSectionWrapper::CreateCriticalSection()),
      enforce_min_bitrate_(true),
      last_bitrate_bps_(kDefaultStartBitrateBps),
      last_fraction_loss_(0),
      last_rtt_(0) {}

BitrateDistributor::~BitrateDistributor() {}

// A known observer is updated in place, so it keeps its position in the list. That position
// matters: it decides who is served first when minimums are not enforced, and which of several
// registrations with the same SSRC is called.
int BitrateDistributor::AddObserver(SendBitrateObserver* observer,
                                    uint32_t ssrc,
                                    uint32_t start_bitrate_bps,
                                    uint32_t min_bitrate_bps,
                                    uint32_t max_bitrate_bps,
                                    int* start_bitrate_out) {
  CriticalSectionScoped lock(crit_sect_.get());
  // Encoders may overshoot their maximum; the share allows for twice it
  // (saturated: a maximum above 2^31 must not wrap to a small one).
  max_bitrate_bps = static_cast<uint32_t>(
      std::min<uint64_t>(uint64_t{max_bitrate_bps} * 2, 0xFFFFFFFFu));
  auto it = std::find_if(registrations_.begin(), registrations_.end(),
                         [observer](const Registration& r) { return r.observer == observer; });
  int64_t new_bwe_candidate_bps = 0;
  if (it != registrations_.end()) {
    it->start_bitrate = start_bitrate_bps;
    it->min_bitrate = min_bitrate_bps;
    it->max_bitrate = max_bitrate_bps;
    it->ssrc = ssrc;
    for (const Registration& r : registrations_)
      new_bwe_candidate_bps += r.start_bitrate;
  } else {
    registrations_.push_back(Registration{observer, ssrc, start_bitrate_bps,
                                          min_bitrate_bps, max_bitrate_bps});
    // Only the very first encoder brings in its start rate here; for later newcomers the candidate
    // stays 0 and the stored rate is returned as it was.
    if (registrations_.size() == 1)
      new_bwe_candidate_bps = start_bitrate_bps;
  }
  // Registration can raise the stored rate but not lower it. With 300000 stored, a first encoder
  // starting at 200000 leaves 300000, while a repeated registration that brings the sum of starts
  // to 700000 replaces it.
  if (new_bwe_candidate_bps >= static_cast<int64_t>(last_bitrate_bps_))
    last_bitrate_bps_ = static_cast<uint32_t>(new_bwe_candidate_bps);
  *start_bitrate_out = start_bitrate_bps == 0 ? static_cast<int>(kDefaultStartBitrateBps)
                                              : static_cast<int>(start_bitrate_bps);
  return static_cast<int>(last_bitrate_bps_);
}

void BitrateDistributor::RemoveObserver(SendBitrateObserver* observer) {
  CriticalSectionScoped lock(crit_sect_.get());
  auto it = std::find_if(registrations_.begin(), registrations_.end(),
                         [observer](const Registration& r) { return r.observer == observer; });
  if (it != registrations_.end())
    registrations_.erase(it);
}

void BitrateDistributor::EnforceMinBitrate(bool enforce_min_bitrate) {
  CriticalSectionScoped lock(crit_sect_.get());
  enforce_min_bitrate_ = enforce_min_bitrate;
}

void BitrateDistributor::GetMinMaxBitrateSumBps(int* min_bitrate_sum_bps,
                                                int* max_bitrate_sum_bps) const {
  CriticalSectionScoped lock(crit_sect_.get());
  int64_t min_sum = 0;
  int64_t max_sum = 0;
  for (const Registration& r : registrations_) {
    min_sum += r.min_bitrate;
    max_sum += r.max_bitrate;
  }
  *min_bitrate_sum_bps = static_cast<int>(min_sum);
  *max_bitrate_sum_bps = static_cast<int>(max_sum);
}

// Compares addresses without dereferencing the pointer, so it also works for an observer that was
// deleted after removing itself.
bool BitrateDistributor::IsRegistered(SendBitrateObserver* observer) const {
  for (const Registration& r : registrations_) {
    if (r.observer == observer)
      return true;
  }
  return false;
}

void BitrateDistributor::OnNetworkChanged(uint32_t bitrate_bps,
                                          uint8_t fraction_loss,
                                          int64_t rtt_ms) {
  CriticalSectionScoped lock(crit_sect_.get());
  last_bitrate_bps_ = bitrate_bps;
  last_fraction_loss_ = fraction_loss;
  last_rtt_ = rtt_ms;
  // The shares are fixed before the first call. The map is keyed by pointer, so observers are
  // called in address order, not in registration order.
  const Allocation allocation = Allocate(last_bitrate_bps_);
  for (const auto& share : allocation) {
    // The lock is re-entrant, so an observer may remove itself or another
    // one from inside its call: the walk is over a copy, and an observer
    // removed meanwhile is not called any more.
    if (!IsRegistered(share.first))
      continue;
    share.first->OnNetworkChanged(share.second, last_fraction_loss_, last_rtt_);
  }
}

void BitrateDistributor::OnSsrcNetworkChanged(uint32_t ssrc,
                                              uint32_t bitrate_bps,
                                              uint8_t fraction_loss,
                                              int64_t rtt_ms) {
  CriticalSectionScoped lock(crit_sect_.get());
  last_bitrate_bps_ = bitrate_bps;
  last_fraction_loss_ = fraction_loss;
  last_rtt_ = rtt_ms;
  for (const Registration& r : registrations_) {
    if (r.ssrc != ssrc)
      continue;
    // A matching registration with a null observer still ends the search; later ones with the same
    // SSRC are not tried.
    if (r.observer != nullptr)
      r.observer->OnNetworkChanged(bitrate_bps, fraction_loss, rtt_ms);
    // Only the first registration with the SSRC; |r| may be gone after the
    // call if the observer removed itself.
    return;
  }
}

BitrateDistributor::Allocation BitrateDistributor::Allocate(uint32_t bitrate) const {
  Allocation allocation;
  if (registrations_.empty())
    return allocation;
  // Summed in 64 bits so that large minimums cannot wrap and make a low rate look sufficient.
  uint64_t sum_min_bitrates = 0;
  for (const Registration& r : registrations_)
    sum_min_bitrates += r.min_bitrate;

  if (bitrate <= sum_min_bitrates) {
    // Low rate: minimums, enforced or handed out in registration order
    // while the rate lasts.
    uint32_t remaining = bitrate;
    for (const Registration& r : registrations_) {
      if (enforce_min_bitrate_) {
        allocation[r.observer] = r.min_bitrate;
      } else {
        // With 150000 to give and two minimums of 100000, the first gets 100000 and the second the
        // remaining 50000. Once nothing remains, later encoders are still listed, with a share of
        // 0.
        const uint32_t share = std::min(remaining, r.min_bitrate);
        allocation[r.observer] = share;
        remaining -= share;
      }
    }
    return allocation;
  }

  // Equal shares above the minimums, smallest maximum first, so that what
  // a capped encoder cannot take goes to the ones after it.
  uint32_t number_of_observers = static_cast<uint32_t>(registrations_.size());
  // The rate exceeds the minimums here and the list is not empty, so neither the subtraction nor
  // the division can go wrong. The remainder of the division is not handed out.
  uint32_t bitrate_per_observer =
      static_cast<uint32_t>((bitrate - sum_min_bitrates) / number_of_observers);
  // Pointers into the list are enough, because the lock is held and nothing changes the list
  // before this returns.
  std::vector<const Registration*> by_max;
  for (const Registration& r : registrations_)
    by_max.push_back(&r);
  std::stable_sort(by_max.begin(), by_max.end(),
                   [](const Registration* a, const Registration* b) {
                     return a->max_bitrate < b->max_bitrate;
                   });
  for (const Registration* r : by_max) {
    // Counts the encoders still to be served after this one, which are the ones to split what it
    // cannot take.
    --number_of_observers;
    const uint32_t allocation_bps = r->min_bitrate + bitrate_per_observer;
    if (r->max_bitrate < allocation_bps) {
      allocation[r->observer] = r->max_bitrate;
      if (number_of_observers > 0) {
        // For 1000000 with no minimums and stored maximums of 400000 and 4000000, each share
        // begins at 500000. The first encoder is capped at 400000, its spare 100000 goes to the
        // one left, and that one gets 600000. When the last encoder is capped, its excess stays
        // unassigned.
        bitrate_per_observer +=
            (allocation_bps - r->max_bitrate) / number_of_observers;
      }
    } else {
      allocation[r->observer] = allocation_bps;
    }
  }
  return allocation;
}

}  // namespace webrtc
