#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/common_types.h"
#include "webrtc/modules/audio_coding/neteq/neteq.h"
#include "webrtc/modules/audio_coding/neteq/playout_operation.h"

namespace webrtc {

class SimulatedClock;

namespace test {

// One RTP audio packet of a trace: sent at |send_time_ms|, arriving at
// |arrival_time_ms| (-1: lost).
struct SimPacket {
  RTPHeader header;
  std::vector<uint8_t> payload;
  int64_t send_time_ms = 0;
  int64_t arrival_time_ms = 0;
};

// A seeded model of the network between sender and jitter buffer.
struct NetworkModel {
  uint32_t seed = 1;
  int base_delay_ms = 10;
  // Extra delay per packet, uniform in [0, jitter_ms].
  int jitter_ms = 0;
  // Two-state loss: a packet starts a burst with |loss_probability|; a burst
  // goes on with probability 1 - 1 / |mean_burst_packets|.
  double loss_probability = 0;
  double mean_burst_packets = 1;
  // A reordered packet is held back by |reorder_delay_ms|.
  double reorder_probability = 0;
  int reorder_delay_ms = 0;
  double duplicate_probability = 0;
};

// Arrival times for |packets| (in send order) under |model|; duplicates are
// appended as extra packets. Answers the packets lost.
int ApplyNetworkModel(const NetworkModel& model, std::vector<SimPacket>* packets);

// An RTP packet's header and payload (padding removed); false for RTCP or a
// malformed packet.
bool ParseRtpPacket(const uint8_t* data, size_t length, SimPacket* packet);

// Packets of a pcap file of RTP over UDP (Ethernet or Linux cooked
// capture), arrival times from the capture's clock relative to its first
// packet; only UDP packets to |udp_port| (0: any). Empty on a bad file.
std::vector<SimPacket> ReadPcapTrace(const std::string& path, uint16_t udp_port);

// What a simulation produced.
struct SimResult {
  std::vector<int16_t> output;  // interleaved, every block
  std::vector<PlayoutOperation> operations;
  std::vector<NetEqOutputType> output_types;
  std::vector<int> samples_per_channel;
  std::vector<int> channels;
  int blocks = 0;
  int get_audio_failures = 0;
  int underruns = 0;       // GetAudio failures with kErrSampleUnderrun
  int wrong_size_blocks = 0;  // blocks of other than 10 ms
  int insert_failures = 0;
  // Statistics read once a second and summed.
  std::vector<NetEqNetworkStatistics> stats;
  double mean_buffer_ms = 0;

  int CountOperation(PlayoutOperation op) const;
  // Mean of a Q14 rate over the statistics, as a fraction.
  double MeanRate(uint16_t NetEqNetworkStatistics::*field) const;
  // The mono output (channel 0 of every block).
  std::vector<int16_t> Channel(size_t channel) const;
};

// Feeds a trace into a jitter buffer on a simulated clock: every packet is
// inserted when its arrival time has come, and one block is pulled every
// 10 ms.
class NetEqSimulator {
 public:
  NetEqSimulator(NetEq* neteq, SimulatedClock* clock);

  SimResult Run(const std::vector<SimPacket>& packets, int64_t duration_ms);

 private:
  NetEq* const neteq_;
  SimulatedClock* const clock_;
};

// Packetisers of test streams: |signal| (mono unless noted) cut into
// |frame_ms| frames, RTP timestamps at |rtp_rate_hz| per second, sent every
// frame_ms from |start_ms|.
struct StreamSpec {
  uint8_t payload_type = 0;
  uint32_t ssrc = 0x1234;
  uint16_t first_sequence = 1000;
  uint32_t first_timestamp = 5000;
  int frame_ms = 20;
  int64_t start_ms = 0;
};
std::vector<SimPacket> PacketizePcmu(const std::vector<int16_t>& signal,
                                     const StreamSpec& stream_spec);
// Big-endian 16-bit samples at |rate_hz| (interleaved for |channels| > 1).
std::vector<SimPacket> PacketizePcm16b(const std::vector<int16_t>& signal,
                                       int rate_hz,
                                       size_t channels,
                                       const StreamSpec& stream_spec);
// Opus at 48 kHz; |bitrate| in bits per second; |dtx| lets it send short
// frames in silence.
std::vector<SimPacket> PacketizeOpus(const std::vector<int16_t>& signal,
                                     size_t channels,
                                     int bitrate,
                                     bool fec,
                                     const StreamSpec& stream_spec,
                                     bool dtx = false);
// An RFC 4733 event packet.
SimPacket TelephoneEvent(uint8_t payload_type, uint32_t ssrc, uint16_t seq,
                         uint32_t timestamp, int event, int volume,
                         int duration, bool end, int64_t send_time_ms);

// The same stream as one G.711 decode of every packet (what the jitter
// buffer must play when nothing is lost).
std::vector<int16_t> DecodePcmu(const std::vector<SimPacket>& packets);

// The offset of |needle| in |haystack| where they agree exactly over
// |length| samples, or -1.
long FindExactMatch(const std::vector<int16_t>& haystack,
                    const std::vector<int16_t>& needle,
                    size_t needle_start,
                    size_t length);

}  // namespace test
}  // namespace webrtc
