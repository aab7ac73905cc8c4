#pragma once

// Two voice channels joined by an in-memory link on a simulated clock:
// A sends to B and B to A, RTP and RTCP, with optional loss and duplication
// of RTP, and every datagram written to a pcap (RTP from port 5004/6004,
// RTCP from 5005/6005) for tshark. Step() runs one 10 ms tick: the sending
// channels encode the frame they are given, the queued datagrams are
// delivered, the clock moves 10 ms (the RTP/RTCP modules run when due).

#include <math.h>
#include <stdint.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/base/socketaddress.h"
#include "webrtc/base/testing/pcap_writer.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/voice/channel.h"
#include "webrtc/voice/statistics.h"

namespace webrtc {
namespace testing {

class ChannelPair {
 public:
  struct Datagram {
    bool rtcp;
    std::vector<uint8_t> bytes;
  };

  // The outgoing side of one channel: queues datagrams for the other end.
  class Link : public Transport {
   public:
    Link(ChannelPair* pair, int from) : pair_(pair), from_(from) {}
    int SendPacket(int, const void* data, size_t len) override {
      return pair_->Queue(from_, false, data, len) ? static_cast<int>(len) : -1;
    }
    int SendRTCPPacket(int, const void* data, size_t len) override {
      return pair_->Queue(from_, true, data, len) ? static_cast<int>(len) : -1;
    }

   private:
    ChannelPair* const pair_;
    const int from_;
  };

  explicit ChannelPair(const std::string& pcap_path = "")
      : stepper_(&clocks_) {
    if (!pcap_path.empty())
      pcap_.reset(new rtc::testing::PcapWriter(pcap_path));
    voe::ChannelConfig config;
    config.clock = clocks_.clock();
    for (int i = 0; i < 2; ++i) {
      stats_[i].reset(new voe::Statistics(1));
      links_[i].reset(new Link(this, i));
      channels_[i].reset(new voe::Channel(i, 1, config));
      channels_[i]->SetEngineInformation(*stats_[i], stepper_);
      channels_[i]->Init();
      channels_[i]->RegisterExternalTransport(*links_[i]);
      channels_[i]->SetLocalSSRC(i == 0 ? 0x11111111u : 0x22222222u);
    }
  }

  ~ChannelPair() {
    for (auto& c : channels_)
      c.reset();
  }

  voe::Channel* a() { return channels_[0].get(); }
  voe::Channel* b() { return channels_[1].get(); }
  voe::Channel* channel(int i) { return channels_[i].get(); }
  voe::Statistics& stats(int i) { return *stats_[i]; }
  SimulatedClockPair& clocks() { return clocks_; }
  ManualProcessStepper& stepper() { return stepper_; }

  // Every |n|th RTP datagram from |from| is lost; every |d|th is sent twice.
  void SetLossEvery(int from, int n) { loss_every_[from] = n; }
  void SetDuplicateEvery(int from, int d) { duplicate_every_[from] = d; }
  // RTP datagrams from |from| also go here (seen before loss).
  std::vector<std::vector<uint8_t>>& sent_rtp(int from) { return sent_rtp_[from]; }

  // One 10 ms tick: |frame| (when not null) is sent by every sending
  // channel; then delivery; then the clock moves on.
  void Step(const AudioFrame* frame, int mixing_frequency = 16000) {
    for (auto& c : channels_) {
      if (frame && c->Sending()) {
        c->Demultiplex(*frame);
        c->PrepareEncodeAndSend(mixing_frequency);
        c->EncodeAndSend();
      }
    }
    Deliver();
    stepper_.AdvanceTimeMilliseconds(10);
    Deliver();
  }

  void Deliver() {
    while (!queue_.empty()) {
      Pending p = std::move(queue_.front());
      queue_.pop_front();
      voe::Channel* to = channels_[1 - p.from].get();
      if (p.datagram.rtcp)
        to->ReceivedRTCPPacket(p.datagram.bytes.data(), p.datagram.bytes.size());
      else
        to->ReceivedRTPPacket(p.datagram.bytes.data(), p.datagram.bytes.size());
    }
  }

  // A 10 ms frame of a sine (|hz|, |amplitude|) at |rate|, continuing the
  // phase from the previous call.
  const AudioFrame& ToneFrame(int rate, double hz, double amplitude) {
    tone_.Reset();
    tone_.sample_rate_hz_ = rate;
    tone_.num_channels_ = 1;
    tone_.samples_per_channel_ = rate / 100;
    for (int i = 0; i < rate / 100; ++i, ++tone_phase_)
      tone_.data_[i] = static_cast<int16_t>(
          amplitude * sin(2 * M_PI * hz * tone_phase_ / rate));
    return tone_;
  }

  const AudioFrame& ConstantFrame(int rate, int16_t value) {
    tone_.Reset();
    tone_.sample_rate_hz_ = rate;
    tone_.num_channels_ = 1;
    tone_.samples_per_channel_ = rate / 100;
    for (int i = 0; i < rate / 100; ++i)
      tone_.data_[i] = value;
    return tone_;
  }

 private:
  struct Pending {
    int from;
    Datagram datagram;
  };

  bool Queue(int from, bool rtcp, const void* data, size_t len) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    Datagram d{rtcp, std::vector<uint8_t>(p, p + len)};
    if (pcap_) {
      const int base = from == 0 ? 5004 : 6004;
      const int peer = from == 0 ? 6004 : 5004;
      const int port_offset = rtcp ? 1 : 0;
      pcap_->WriteUdp(rtc::SocketAddress("127.0.0.1", base + port_offset),
                      rtc::SocketAddress("127.0.0.1", peer + port_offset), data,
                      len, clocks_.TimeInMilliseconds() * 1000);
    }
    if (!rtcp) {
      sent_rtp_[from].push_back(d.bytes);
      const int n = ++rtp_count_[from];
      if (loss_every_[from] > 0 && n % loss_every_[from] == 0)
        return true;
      if (duplicate_every_[from] > 0 && n % duplicate_every_[from] == 0)
        queue_.push_back(Pending{from, d});
    }
    queue_.push_back(Pending{from, std::move(d)});
    return true;
  }

  SimulatedClockPair clocks_;
  ManualProcessStepper stepper_;
  std::unique_ptr<voe::Statistics> stats_[2];
  std::unique_ptr<Link> links_[2];
  std::unique_ptr<voe::Channel> channels_[2];
  std::unique_ptr<rtc::testing::PcapWriter> pcap_;
  std::deque<Pending> queue_;
  std::vector<std::vector<uint8_t>> sent_rtp_[2];
  int rtp_count_[2] = {0, 0};
  int loss_every_[2] = {0, 0};
  int duplicate_every_[2] = {0, 0};
  AudioFrame tone_;
  int64_t tone_phase_ = 0;
};

}  // namespace testing
}  // namespace webrtc
