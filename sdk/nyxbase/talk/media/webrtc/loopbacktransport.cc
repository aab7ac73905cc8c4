/*
 * Queues a copy of each packet a channel sends and hands it back to the network interface as
 * received once the delay has passed. Both send calls go through Enqueue, which appends to one
 * queue under the lock and posts one delayed message. OnMessage pops one packet per delivery
 * message on the transport's own thread, so RTP and RTCP share one sending order.
 */
#include "talk/media/webrtc/loopbacktransport.h"

#include "webrtc/base/timeutils.h"
#include "webrtc/voice/include/voe_network.h"

namespace cricket {

namespace {
const uint32_t kMsgDeliver = 0;
const uint32_t kMsgWake = 1;
}  // namespace

LoopBackTransport::LoopBackTransport(webrtc::VoENetwork* network)
    : network_(network), thread_(new rtc::Thread()) {
  thread_->SetName("LoopBackTransport", this);
  thread_->Start();
}

LoopBackTransport::~LoopBackTransport() {
  // Pending messages point at this object, so they are dropped and the thread is stopped before
  // the queue goes away.
  thread_->Clear(this);
  thread_->Stop();
  thread_.reset();
  rtc::CritScope cs(&crit_);
  queue_.clear();
}

int LoopBackTransport::Enqueue(int kind,
                               int channel,
                               const void* data,
                               size_t len) {
  if (!data && len)
    return -1;
  {
    rtc::CritScope cs(&crit_);
    Packet packet;
    packet.kind = kind;
    packet.channel = channel;
    packet.due_ms = rtc::Time() + kLoopBackDelayMs;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Copied, because the caller's buffer need not outlive the call.
    packet.payload.assign(bytes, bytes + len);
    queue_.push_back(std::move(packet));
  }
  thread_->PostDelayed(kLoopBackDelayMs, this, kMsgDeliver);
  return static_cast<int>(len);
}

int LoopBackTransport::SendPacket(int channel, const void* data, size_t len) {
  return Enqueue(kRtp, channel, data, len);
}

int LoopBackTransport::SendRTCPPacket(int channel,
                                      const void* data,
                                      size_t len) {
  return Enqueue(kRtcp, channel, data, len);
}

void LoopBackTransport::Wake() {
  thread_->Post(this, kMsgWake);
}

size_t LoopBackTransport::queued() {
  rtc::CritScope cs(&crit_);
  return queue_.size();
}

size_t LoopBackTransport::overdue() {
  const uint32_t now = rtc::Time();
  rtc::CritScope cs(&crit_);
  size_t count = 0;
  for (const Packet& packet : queue_) {
    // The signed difference keeps the comparison right when the 32-bit millisecond clock wraps.
    if (rtc::TimeDiff(now, packet.due_ms) >= 0)
      ++count;
  }
  return count;
}

void LoopBackTransport::OnMessage(rtc::Message* msg) {
  if (msg->message_id != kMsgDeliver)
    return;
  Packet packet;
  {
    rtc::CritScope cs(&crit_);
    if (queue_.empty())
      return;
    packet = std::move(queue_.front());
    queue_.pop_front();
  }
  // Delivered after the lock is released, so senders on other threads do not wait while the engine
  // takes the packet.
  if (packet.kind == kRtp) {
    rtc::PacketTime unknown;
    network_->ReceivedRTPPacket(packet.channel, packet.payload.data(),
                                packet.payload.size(), unknown);
  } else {
    network_->ReceivedRTCPPacket(packet.channel, packet.payload.data(),
                                 packet.payload.size());
  }
}

}  // namespace cricket
