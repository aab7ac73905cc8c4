#pragma once

// Joins two data media channels by an in-memory link: what one channel
// sends reaches the other's OnPacketReceived through a message on the
// link's thread. A filter may drop packets or hold one back until the next
// of its direction has passed (reordering); every packet is kept, in the
// order sent, when recording is on.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "talk/media/base/mediachannel.h"
#include "webrtc/base/buffer.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/messagequeue.h"
#include "webrtc/base/thread.h"

namespace cricket {

class DataMediaLink : public rtc::MessageHandler {
 public:
  enum Action { kDeliver, kDrop, kHold };
  // |from| is 0 for packets of the first channel, 1 for the second's.
  using Filter = std::function<Action(int from, const rtc::Buffer& packet)>;

  DataMediaLink(rtc::Thread* thread, MediaChannel* a, MediaChannel* b)
      : thread_(thread), ends_{{this, 0}, {this, 1}}, channels_{a, b} {
    a->SetInterface(&ends_[0]);
    b->SetInterface(&ends_[1]);
  }
  ~DataMediaLink() override {
    Forget(channels_[0]);
    Forget(channels_[1]);
  }

  // Stops delivering to and taking from |channel| (before deleting it).
  void Forget(MediaChannel* channel) {
    if (!channel)
      return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (MediaChannel*& c : channels_) {
        if (c == channel)
          c = nullptr;
      }
    }
    // Outside the link's lock: a send holds the channel's lock, then ours.
    channel->SetInterface(nullptr);
  }

  void set_filter(const Filter& filter) {
    std::lock_guard<std::mutex> lock(mutex_);
    filter_ = filter;
  }
  void set_recording(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    recording_ = on;
  }
  // (direction, packet) in the order the channels sent them.
  std::vector<std::pair<int, rtc::Buffer>> recorded() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return recorded_;
  }
  size_t sent(int from) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_[from];
  }

  void OnMessage(rtc::Message* msg) override {
    std::unique_ptr<rtc::MessageData> data(msg->pdata);
    Packet* packet = &static_cast<rtc::TypedMessageData<Packet>*>(data.get())
                          ->data();
    MediaChannel* to;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      to = channels_[1 - packet->from];
    }
    // Delivery runs on the link's thread, the thread the channels live on.
    if (to)
      to->OnPacketReceived(&packet->data, rtc::PacketTime());
  }

 private:
  struct Packet {
    int from;
    rtc::Buffer data;
  };

  class End : public MediaChannel::NetworkInterface {
   public:
    End(DataMediaLink* link, int from) : link_(link), from_(from) {}
    bool SendPacket(rtc::Buffer* packet, int) override {
      link_->Carry(from_, *packet);
      return true;
    }
    bool SendRtcp(rtc::Buffer* packet, int) override {
      link_->Carry(from_, *packet);
      return true;
    }
    int SetOption(SocketType, rtc::Socket::Option, int) override { return 0; }

   private:
    DataMediaLink* link_;
    int from_;
  };

  void Carry(int from, const rtc::Buffer& data) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++sent_[from];
    if (recording_)
      recorded_.emplace_back(from, data);
    Action action = filter_ ? filter_(from, data) : kDeliver;
    if (action == kDrop)
      return;
    if (action == kHold && !held_[from]) {
      held_[from].reset(new Packet{from, data});
      return;
    }
    Post(Packet{from, data});
    if (held_[from]) {
      Post(*held_[from]);
      held_[from].reset();
    }
  }
  // The message owns its packet, so packets still queued when the link
  // goes are freed with their messages.
  void Post(const Packet& packet) {
    thread_->Post(this, 0, new rtc::TypedMessageData<Packet>(packet));
  }

  rtc::Thread* const thread_;
  End ends_[2];
  mutable std::mutex mutex_;
  MediaChannel* channels_[2];
  Filter filter_;
  bool recording_ = false;
  std::vector<std::pair<int, rtc::Buffer>> recorded_;
  size_t sent_[2] = {0, 0};
  std::unique_ptr<Packet> held_[2];
};

}  // namespace cricket
