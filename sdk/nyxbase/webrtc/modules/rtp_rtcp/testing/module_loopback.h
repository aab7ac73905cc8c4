#pragma once

// Two RTP/RTCP endpoints joined by an in-memory link on a simulated clock:
// each direction has its own delay, loss and reordering, and every datagram
// handed to the link (lost or not) can be written to one pcap file, RTP and
// RTCP on their own ports, so tshark can read the whole exchange.
//
//   SimulatedClock clock(1000000);
//   ModuleLoopback::LinkConfig link;
//   link.delay_ms = 20;
//   link.loss_percent = 5;
//   link.duplicate_percent = 2;
//   ModuleLoopback loop(&clock, link, link, "/tmp/x/call.pcap");
//   config_a.outgoing_transport = loop.transport(ModuleLoopback::kA);
//   ... create modules a and b with their configurations ...
//   loop.Attach(ModuleLoopback::kA, a.get(), &rtp_sink_a);
//   loop.Attach(ModuleLoopback::kB, b.get(), &rtp_sink_b);
//   loop.RunFor(1000);  // 1 ms steps: delivery, then due Process calls
//
// Delivery: an RTCP datagram goes to its endpoint module's
// IncomingRtcpPacket; an RTP datagram to the endpoint's RtpSink (may be
// null: dropped). Extra periodic objects (pacers, receive statistics) join
// the 1 ms loop with AddProcessModule. Everything runs on the caller's
// thread; the link's transports may also be called from other threads.
// Losses and reordering come from a seeded generator, so a run repeats
// exactly.

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/base/criticalsection.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/testing/pcap_writer.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/utility/include/process_module.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace testing {

class ModuleLoopback {
 public:
  enum Endpoint { kA = 0, kB = 1 };

  // Receives the RTP datagrams that reach an endpoint.
  class RtpSink {
   public:
    virtual void OnRtpPacket(const uint8_t* packet, size_t length) = 0;
    // An endpoint that takes RTCP itself (a voice engine's network
    // interface) answers true; otherwise RTCP goes to the attached module.
    virtual bool OnRtcpPacket(const uint8_t* /* packet */, size_t /* length */) {
      return false;
    }

   protected:
    virtual ~RtpSink() {}
  };

  struct LinkConfig {
    int64_t delay_ms = 0;
    // Of the RTP datagrams; RTCP is lost only with |rtcp_loss_percent|.
    int loss_percent = 0;
    int rtcp_loss_percent = 0;
    // These datagrams are held back |reorder_delay_ms| more, so later ones
    // overtake them.
    int reorder_percent = 0;
    int64_t reorder_delay_ms = 5;
    // These RTP datagrams arrive twice, the copy |duplicate_delay_ms| after
    // the original (0 keeps the generator's sequence of earlier runs).
    int duplicate_percent = 0;
    int64_t duplicate_delay_ms = 1;
    uint32_t seed = 1;
  };

  struct LinkStats {
    int rtp_sent = 0;
    int rtp_lost = 0;
    int rtcp_sent = 0;
    int rtcp_lost = 0;
    int reordered = 0;
    int duplicated = 0;
  };

  // The ports the pcap shows: A sends RTP from 5004 and RTCP from 5005, B
  // from 6004 and 6005, each to the other's pair.
  static constexpr int kRtpPortA = 5004;
  static constexpr int kRtpPortB = 6004;

  ModuleLoopback(Clock* clock, const LinkConfig& a_to_b,
                 const LinkConfig& b_to_a, const std::string& pcap_path = "")
      : clock_(clock) {
    if (!pcap_path.empty())
      pcap_.reset(new rtc::testing::PcapWriter(pcap_path));
    links_[kA].reset(new Link(this, kA, a_to_b));
    links_[kB].reset(new Link(this, kB, b_to_a));
  }

  // The outgoing transport of |from|: what it sends reaches the other end.
  Transport* transport(Endpoint from) { return links_[from].get(); }

  // |module| takes the RTCP arriving at |at| and is processed when due;
  // |sink| (may be null) takes the RTP. Either may be null.
  void Attach(Endpoint at, ModuleRtpRtcpImpl* module, RtpSink* sink) {
    rtc::CritScope lock(&crit_);
    modules_[at] = module;
    sinks_[at] = sink;
  }

  void AddProcessModule(ProcessModule* module) {
    rtc::CritScope lock(&crit_);
    extra_modules_.push_back(module);
  }

  // Advances the simulated clock |ms| milliseconds, one at a time: each
  // step delivers the datagrams that are due (both directions, in order of
  // arrival time) and then runs every module whose process time came.
  void RunFor(int64_t ms) {
    for (int64_t i = 0; i < ms; ++i) {
      DeliverDue();
      ProcessDue();
      static_cast<SimulatedClock*>(clock_)->AdvanceTimeMilliseconds(1);
    }
    DeliverDue();
  }

  // Delivers what is due now without moving the clock.
  void DeliverDue() {
    for (;;) {
      Datagram d;
      Endpoint to;
      if (!PopDue(&d, &to))
        return;
      ModuleRtpRtcpImpl* module;
      RtpSink* sink;
      {
        rtc::CritScope lock(&crit_);
        module = modules_[to];
        sink = sinks_[to];
      }
      if (d.rtcp) {
        if (sink && sink->OnRtcpPacket(d.data.data(), d.data.size()))
          continue;
        if (module)
          module->IncomingRtcpPacket(d.data.data(), d.data.size());
      } else if (sink) {
        sink->OnRtpPacket(d.data.data(), d.data.size());
      }
    }
  }

  LinkStats stats(Endpoint from) const {
    rtc::CritScope lock(&crit_);
    return links_[from]->stats;
  }

  int pcap_packets() const {
    rtc::CritScope lock(&crit_);
    return pcap_ ? pcap_->packets() : 0;
  }

  // Closes the pcap file so readers see all of it.
  void ClosePcap() {
    rtc::CritScope lock(&crit_);
    pcap_.reset();
  }

 private:
  struct Datagram {
    int64_t deliver_ms;
    uint64_t order;
    bool rtcp;
    std::vector<uint8_t> data;
  };

  class Link : public Transport {
   public:
    Link(ModuleLoopback* owner, Endpoint from, const LinkConfig& config)
        : owner_(owner), from_(from), config_(config), state_(config.seed) {}

    int SendPacket(int, const void* data, size_t len) override {
      return owner_->Send(this, false, data, len);
    }
    int SendRTCPPacket(int, const void* data, size_t len) override {
      return owner_->Send(this, true, data, len);
    }

    // 0..99 from a 32-bit linear congruential generator.
    int NextPercent() {
      state_ = state_ * 1664525u + 1013904223u;
      return static_cast<int>((state_ >> 16) % 100);
    }

    ModuleLoopback* const owner_;
    const Endpoint from_;
    const LinkConfig config_;
    uint32_t state_;
    LinkStats stats;
    std::deque<Datagram> queue;
  };

  int Send(Link* link, bool rtcp, const void* data, size_t len) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const int64_t now_ms = clock_->TimeInMilliseconds();
    rtc::CritScope lock(&crit_);
    if (pcap_) {
      const bool from_a = link->from_ == kA;
      const int from_port = (from_a ? kRtpPortA : kRtpPortB) + (rtcp ? 1 : 0);
      const int to_port = (from_a ? kRtpPortB : kRtpPortA) + (rtcp ? 1 : 0);
      pcap_->WriteUdp(rtc::SocketAddress("127.0.0.1", from_port),
                      rtc::SocketAddress("127.0.0.1", to_port), bytes, len,
                      clock_->TimeInMicroseconds());
    }
    const int loss = rtcp ? link->config_.rtcp_loss_percent
                          : link->config_.loss_percent;
    (rtcp ? link->stats.rtcp_sent : link->stats.rtp_sent)++;
    if (link->NextPercent() < loss) {
      (rtcp ? link->stats.rtcp_lost : link->stats.rtp_lost)++;
      return static_cast<int>(len);
    }
    int64_t deliver_ms = now_ms + link->config_.delay_ms;
    if (link->NextPercent() < link->config_.reorder_percent) {
      deliver_ms += link->config_.reorder_delay_ms;
      link->stats.reordered++;
    }
    Enqueue(link, deliver_ms, rtcp, bytes, len);
    if (!rtcp && link->config_.duplicate_percent > 0 &&
        link->NextPercent() < link->config_.duplicate_percent) {
      Enqueue(link, deliver_ms + link->config_.duplicate_delay_ms, rtcp, bytes,
              len);
      link->stats.duplicated++;
    }
    return static_cast<int>(len);
  }

  void Enqueue(Link* link, int64_t deliver_ms, bool rtcp, const uint8_t* bytes,
               size_t len) {
    Datagram d{deliver_ms, next_order_++, rtcp,
               std::vector<uint8_t>(bytes, bytes + len)};
    // Keep each queue sorted by delivery time, then by sending order.
    auto it = link->queue.end();
    while (it != link->queue.begin() && (it - 1)->deliver_ms > deliver_ms)
      --it;
    link->queue.insert(it, std::move(d));
  }

  bool PopDue(Datagram* out, Endpoint* to) {
    rtc::CritScope lock(&crit_);
    const int64_t now_ms = clock_->TimeInMilliseconds();
    Link* best = nullptr;
    for (auto& link : links_) {
      if (link->queue.empty() || link->queue.front().deliver_ms > now_ms)
        continue;
      if (!best || link->queue.front().order < best->queue.front().order)
        best = link.get();
    }
    if (!best)
      return false;
    *out = std::move(best->queue.front());
    best->queue.pop_front();
    *to = best->from_ == kA ? kB : kA;
    return true;
  }

  void ProcessDue() {
    std::vector<ProcessModule*> due;
    {
      rtc::CritScope lock(&crit_);
      for (ModuleRtpRtcpImpl* m : modules_) {
        if (m)
          due.push_back(m);
      }
      due.insert(due.end(), extra_modules_.begin(), extra_modules_.end());
    }
    for (ProcessModule* m : due) {
      if (m->NextProcessDelayMs() <= 0)
        m->Process();
    }
  }

  Clock* const clock_;
  mutable rtc::CriticalSection crit_;
  std::unique_ptr<rtc::testing::PcapWriter> pcap_;
  std::unique_ptr<Link> links_[2];
  ModuleRtpRtcpImpl* modules_[2] = {nullptr, nullptr};
  RtpSink* sinks_[2] = {nullptr, nullptr};
  std::vector<ProcessModule*> extra_modules_;
  uint64_t next_order_ = 0;
};

}  // namespace testing
}  // namespace webrtc
