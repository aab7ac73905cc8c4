/*
 * Keeps the table of channels and the reference counts that decide when a channel is deleted.
 * Creating a channel stores one handle in the table and returns another; lookups and iterators
 * copy handles under the lock and use them after releasing it. Destroying only removes the table's
 * handle, so the channel itself may go later, on whichever thread drops the last copy.
 */
#include "webrtc/voice/channel_manager.h"

namespace webrtc {
namespace voe {

// A null channel gets a holder too, so holder_ is never null and copying or releasing an empty
// handle needs no special case.
ChannelOwner::ChannelOwner(Channel* channel) : holder_(new Holder(channel)) {}

ChannelOwner::ChannelOwner(const ChannelOwner& other) : holder_(other.holder_) {
  holder_->count.fetch_add(1);
}

ChannelOwner::~ChannelOwner() {
  Release();
}

ChannelOwner& ChannelOwner::operator=(const ChannelOwner& other) {
  // The same holder is already counted once for this handle; this also covers self-assignment.
  if (other.holder_ == holder_)
    return *this;
  other.holder_->count.fetch_add(1);
  Release();
  holder_ = other.holder_;
  return *this;
}

void ChannelOwner::Release() {
  // fetch_sub returns the count before the decrement, so exactly one handle sees 1 and deletes.
  if (holder_->count.fetch_sub(1) == 1) {
    delete holder_->channel;
    delete holder_;
  }
}

ChannelManager::Iterator::Iterator(ChannelManager* channel_manager) {
  channel_manager->GetAllChannels(&channels_);
}

Channel* ChannelManager::Iterator::GetChannel() {
  // The pointer is borrowed from the snapshot: it is good only while this iterator or another
  // handle lives.
  return iterator_pos_ < channels_.size() ? channels_[iterator_pos_].channel()
                                          : nullptr;
}

bool ChannelManager::Iterator::IsValid() {
  return iterator_pos_ < channels_.size();
}

void ChannelManager::Iterator::Increment() {
  ++iterator_pos_;
}

ChannelManager::ChannelManager(uint32_t instance_id, const ChannelConfig& config)
    : instance_id_(instance_id), last_channel_id_(-1), config_(config) {}

ChannelManager::~ChannelManager() {
  DestroyAllChannels();
}

ChannelOwner ChannelManager::CreateChannel() {
  return CreateChannelInternal(config_);
}

ChannelOwner ChannelManager::CreateChannel(const ChannelConfig& config) {
  return CreateChannelInternal(config);
}

ChannelOwner ChannelManager::CreateChannelInternal(const ChannelConfig& config) {
  Channel* channel = nullptr;
  // The counter starts at -1 and fetch_add returns the old value, so the first id is -1 + 1 = 0.
  // The atomic step keeps ids unique without the lock; a failed creation still uses one up.
  Channel::CreateChannel(channel, last_channel_id_.fetch_add(1) + 1,
                         instance_id_, config);
  ChannelOwner owner(channel);
  // A failed creation gives an empty handle and never enters the table, which is why the loops
  // over channels_ need no null check.
  if (channel == nullptr)
    return owner;
  rtc::CritScope lock(&lock_);
  channels_.push_back(owner);
  return owner;
}

ChannelOwner ChannelManager::GetChannel(int32_t channel_id) {
  rtc::CritScope lock(&lock_);
  for (const ChannelOwner& owner : channels_) {
    if (owner.channel()->ChannelId() == channel_id)
      return owner;
  }
  return ChannelOwner(nullptr);
}

void ChannelManager::GetAllChannels(std::vector<ChannelOwner>* channels) {
  rtc::CritScope lock(&lock_);
  *channels = channels_;
}

void ChannelManager::DestroyChannel(int32_t channel_id) {
  // Dropped after the lock: the channel may be deleted here, and its
  // destructor must not run under the table's lock.
  ChannelOwner reference(nullptr);
  {
    rtc::CritScope lock(&lock_);
    auto to_delete = channels_.end();
    for (auto it = channels_.begin(); it != channels_.end(); ++it) {
      Channel* channel = it->channel();
      // Runs for the whole table, without stopping at the match, since any channel may hold a
      // handle to the one going away and would keep it alive.
      channel->DisassociateSendChannel(channel_id);
      if (channel->ChannelId() == channel_id)
        to_delete = it;
    }
    if (to_delete != channels_.end()) {
      reference = *to_delete;
      channels_.erase(to_delete);
    }
  }
}

void ChannelManager::DestroyAllChannels() {
  // Declared outside the locked block, so the handles are dropped after the lock is released.
  std::vector<ChannelOwner> references;
  {
    rtc::CritScope lock(&lock_);
    references = channels_;
    channels_.clear();
  }
}

size_t ChannelManager::NumOfChannels() const {
  rtc::CritScope lock(&lock_);
  return channels_.size();
}

}  // namespace voe
}  // namespace webrtc
