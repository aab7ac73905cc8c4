#pragma once

#include <stdint.h>

#include <atomic>
#include <vector>

#include "webrtc/base/criticalsection.h"
#include "webrtc/voice/channel.h"

namespace webrtc {
namespace voe {

// A counted handle to one channel: the channel lives while any handle holds
// it and is deleted, without any lock held, when the last one goes.
class ChannelOwner {
 public:
  explicit ChannelOwner(Channel* channel);
  ChannelOwner(const ChannelOwner& other);
  ~ChannelOwner();
  ChannelOwner& operator=(const ChannelOwner& other);

  Channel* channel() const { return holder_->channel; }
  bool IsValid() const { return holder_->channel != nullptr; }

 private:
  struct Holder {
    explicit Holder(Channel* c) : channel(c), count(1) {}
    Channel* channel;
    std::atomic<int32_t> count;
  };
  void Release();
  Holder* holder_;
};

// The channel table of one voice engine: ids count up from 0 and are never
// handed out twice; lookups and iteration work on copies of the handles, so
// no lock is held while a channel is used or deleted.
class ChannelManager {
 public:
  class Iterator {
   public:
    explicit Iterator(ChannelManager* channel_manager);
    Channel* GetChannel();
    bool IsValid();
    void Increment();

   private:
    size_t iterator_pos_ = 0;
    std::vector<ChannelOwner> channels_;
  };

  ChannelManager(uint32_t instance_id, const ChannelConfig& config);
  ~ChannelManager();

  ChannelOwner CreateChannel();
  ChannelOwner CreateChannel(const ChannelConfig& config);
  // An empty handle when no channel has |channel_id|.
  ChannelOwner GetChannel(int32_t channel_id);
  void GetAllChannels(std::vector<ChannelOwner>* channels);
  void DestroyChannel(int32_t channel_id);
  void DestroyAllChannels();
  size_t NumOfChannels() const;

 private:
  ChannelOwner CreateChannelInternal(const ChannelConfig& config);

  const uint32_t instance_id_;
  std::atomic<int32_t> last_channel_id_;
  mutable rtc::CriticalSection lock_;
  std::vector<ChannelOwner> channels_;
  const ChannelConfig config_;
};

}  // namespace voe
}  // namespace webrtc
