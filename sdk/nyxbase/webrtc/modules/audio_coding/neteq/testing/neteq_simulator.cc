#include "webrtc/modules/audio_coding/neteq/testing/neteq_simulator.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <random>

#include "webrtc/modules/audio_coding/codecs/g711/g711_interface.h"
#include "webrtc/modules/audio_coding/codecs/opus/opus_interface.h"
#include "webrtc/modules/audio_coding/neteq/neteq_impl.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace test {

int SimResult::CountOperation(PlayoutOperation op) const {
  return static_cast<int>(std::count(operations.begin(), operations.end(), op));
}

double SimResult::MeanRate(uint16_t NetEqNetworkStatistics::*field) const {
  if (stats.empty())
    return 0;
  double sum = 0;
  for (const NetEqNetworkStatistics& s : stats)
    sum += s.*field;
  return sum / stats.size() / 16384.0;
}

std::vector<int16_t> SimResult::Channel(size_t channel) const {
  std::vector<int16_t> out;
  size_t pos = 0;
  for (size_t b = 0; b < samples_per_channel.size(); ++b) {
    const size_t ch = static_cast<size_t>(std::max(channels[b], 1));
    for (int i = 0; i < samples_per_channel[b]; ++i)
      out.push_back(channel < ch ? output[pos + i * ch + channel] : 0);
    pos += samples_per_channel[b] * ch;
  }
  return out;
}

int ApplyNetworkModel(const NetworkModel& model, std::vector<SimPacket>* packets) {
  std::mt19937 rng(model.seed);
  std::uniform_real_distribution<double> uni(0.0, 1.0);
  std::uniform_int_distribution<int> jitter(0, std::max(model.jitter_ms, 0));
  bool in_burst = false;
  int lost = 0;
  std::vector<SimPacket> duplicates;
  for (SimPacket& p : *packets) {
    if (in_burst) {
      in_burst = uni(rng) < 1.0 - 1.0 / std::max(model.mean_burst_packets, 1.0);
    } else {
      in_burst = uni(rng) < model.loss_probability;
    }
    int64_t delay = model.base_delay_ms + jitter(rng);
    if (uni(rng) < model.reorder_probability)
      delay += model.reorder_delay_ms;
    if (in_burst) {
      p.arrival_time_ms = -1;
      ++lost;
      continue;
    }
    p.arrival_time_ms = p.send_time_ms + delay;
    if (uni(rng) < model.duplicate_probability) {
      SimPacket d = p;
      d.arrival_time_ms += jitter(rng) + 1;
      duplicates.push_back(d);
    }
  }
  packets->insert(packets->end(), duplicates.begin(), duplicates.end());
  return lost;
}

namespace {

uint32_t Read32(const uint8_t* p, bool swap) {
  uint32_t v;
  memcpy(&v, p, 4);
  return swap ? __builtin_bswap32(v) : v;
}

}  // namespace

bool ParseRtpPacket(const uint8_t* rtp, size_t rtp_len, SimPacket* out) {
  if (rtp_len < 12 || (rtp[0] >> 6) != 2)
    return false;
  const size_t csrcs = rtp[0] & 0x0F;
  size_t header_len = 12 + 4 * csrcs;
  if (rtp_len < header_len)
    return false;
  if (rtp[0] & 0x10) {
    if (rtp_len < header_len + 4)
      return false;
    const size_t ext_words = (rtp[header_len + 2] << 8) | rtp[header_len + 3];
    header_len += 4 + 4 * ext_words;
    if (rtp_len < header_len)
      return false;
  }
  size_t payload_len = rtp_len - header_len;
  if ((rtp[0] & 0x20) && payload_len > 0) {
    const size_t pad = rtp[rtp_len - 1];
    if (pad > payload_len)
      return false;
    payload_len -= pad;
  }
  const uint8_t pt = rtp[1] & 0x7F;
  if (pt >= 72 && pt <= 76)
    return false;  // RTCP on the same port
  out->header = RTPHeader();
  out->header.markerBit = (rtp[1] & 0x80) != 0;
  out->header.payloadType = pt;
  out->header.sequenceNumber = static_cast<uint16_t>((rtp[2] << 8) | rtp[3]);
  out->header.timestamp = Read32(rtp + 4, true);
  out->header.ssrc = Read32(rtp + 8, true);
  out->header.headerLength = static_cast<int>(header_len);
  out->payload.assign(rtp + header_len, rtp + header_len + payload_len);
  return true;
}

std::vector<SimPacket> ReadPcapTrace(const std::string& path, uint16_t udp_port) {
  std::vector<SimPacket> out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f)
    return out;
  std::vector<uint8_t> data;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
    data.insert(data.end(), buf, buf + n);
  fclose(f);
  if (data.size() < 24)
    return out;
  const uint32_t magic = Read32(data.data(), false);
  bool swap;
  bool nanos = false;
  if (magic == 0xa1b2c3d4u || magic == 0xa1b23c4du) {
    swap = false;
    nanos = magic == 0xa1b23c4du;
  } else if (magic == 0xd4c3b2a1u || magic == 0x4d3cb2a1u) {
    swap = true;
    nanos = magic == 0x4d3cb2a1u;
  } else {
    return out;
  }
  const uint32_t linktype = Read32(&data[20], swap);
  size_t link_len;
  if (linktype == 1)
    link_len = 14;  // Ethernet
  else if (linktype == 113)
    link_len = 16;  // Linux cooked
  else if (linktype == 0)
    link_len = 4;   // BSD loopback
  else if (linktype == 101 || linktype == 228)
    link_len = 0;   // raw IP
  else
    return out;
  size_t pos = 24;
  int64_t first_us = -1;
  while (pos + 16 <= data.size()) {
    const int64_t sec = Read32(&data[pos], swap);
    const int64_t frac = Read32(&data[pos + 4], swap);
    const uint32_t incl = Read32(&data[pos + 8], swap);
    pos += 16;
    if (incl > data.size() - pos)
      break;
    const uint8_t* pkt = &data[pos];
    pos += incl;
    const int64_t us = sec * 1000000 + (nanos ? frac / 1000 : frac);
    if (incl < link_len + 20)
      continue;
    const uint8_t* ip = pkt + link_len;
    const size_t ip_len = incl - link_len;
    if ((ip[0] >> 4) != 4 || ip[9] != 17)
      continue;
    const size_t ihl = (ip[0] & 0x0F) * 4u;
    if (ihl < 20 || ip_len < ihl + 8)
      continue;
    const uint8_t* udp = ip + ihl;
    const uint16_t dport = static_cast<uint16_t>((udp[2] << 8) | udp[3]);
    if (udp_port != 0 && dport != udp_port)
      continue;
    SimPacket p;
    if (!ParseRtpPacket(udp + 8, ip_len - ihl - 8, &p))
      continue;
    if (first_us < 0)
      first_us = us;
    p.send_time_ms = (us - first_us) / 1000;
    p.arrival_time_ms = p.send_time_ms;
    out.push_back(p);
  }
  return out;
}

NetEqSimulator::NetEqSimulator(NetEq* neteq, SimulatedClock* clock)
    : neteq_(neteq), clock_(clock) {}

SimResult NetEqSimulator::Run(const std::vector<SimPacket>& packets,
                              int64_t duration_ms) {
  SimResult result;
  std::vector<const SimPacket*> arrivals;
  for (const SimPacket& p : packets)
    if (p.arrival_time_ms >= 0)
      arrivals.push_back(&p);
  std::stable_sort(arrivals.begin(), arrivals.end(),
                   [](const SimPacket* a, const SimPacket* b) {
                     return a->arrival_time_ms < b->arrival_time_ms;
                   });
  NetEqImpl* impl = dynamic_cast<NetEqImpl*>(neteq_);
  const int64_t start_ms = clock_->TimeInMilliseconds();
  size_t next = 0;
  std::vector<int16_t> block(2 * 2880);
  double buffer_sum = 0;
  for (int64_t t = 0; t < duration_ms; t += 10) {
    while (next < arrivals.size() && arrivals[next]->arrival_time_ms <= t) {
      const SimPacket* p = arrivals[next++];
      // The receive clock in RTP units of 8 kHz: only its differences count.
      const uint32_t receive_ts = static_cast<uint32_t>(p->arrival_time_ms * 8);
      if (neteq_->InsertPacket(p->header, p->payload.data(), p->payload.size(),
                               receive_ts) != 0)
        ++result.insert_failures;
    }
    int spc = 0, channels = 0;
    NetEqOutputType type = kOutputNormal;
    const int ret =
        neteq_->GetAudio(block.size(), block.data(), &spc, &channels, &type);
    if (ret != 0) {
      ++result.get_audio_failures;
      if (neteq_->LastError() == NetEq::kErrSampleUnderrun)
        ++result.underruns;
    }
    const int expected = impl ? impl->sample_rate_hz() / 100 : spc;
    if (spc != expected)
      ++result.wrong_size_blocks;
    result.output.insert(result.output.end(), block.begin(),
                         block.begin() + spc * std::max(channels, 1));
    result.samples_per_channel.push_back(spc);
    result.channels.push_back(channels);
    result.output_types.push_back(type);
    result.operations.push_back(impl ? impl->last_operation() : kOpNormal);
    ++result.blocks;
    if ((t + 10) % 1000 == 0) {
      NetEqNetworkStatistics s;
      neteq_->NetworkStatistics(&s);
      result.stats.push_back(s);
      buffer_sum += s.current_buffer_size_ms;
    }
    clock_->AdvanceTimeMilliseconds(10);
  }
  (void)start_ms;
  if (!result.stats.empty())
    result.mean_buffer_ms = buffer_sum / result.stats.size();
  return result;
}

namespace {

std::vector<SimPacket> Packetize(
    const std::vector<int16_t>& signal,
    size_t samples_per_frame,
    uint32_t timestamps_per_frame,
    const StreamSpec& stream_spec,
    const std::function<std::vector<uint8_t>(const int16_t*)>& encode) {
  std::vector<SimPacket> out;
  uint16_t seq = stream_spec.first_sequence;
  uint32_t ts = stream_spec.first_timestamp;
  int64_t t = stream_spec.start_ms;
  for (size_t pos = 0; pos + samples_per_frame <= signal.size();
       pos += samples_per_frame) {
    SimPacket p;
    p.header.payloadType = stream_spec.payload_type;
    p.header.ssrc = stream_spec.ssrc;
    p.header.sequenceNumber = seq++;
    p.header.timestamp = ts;
    p.payload = encode(&signal[pos]);
    p.send_time_ms = t;
    p.arrival_time_ms = t;
    ts += timestamps_per_frame;
    t += stream_spec.frame_ms;
    if (!p.payload.empty())
      out.push_back(p);
  }
  return out;
}

}  // namespace

std::vector<SimPacket> PacketizePcmu(const std::vector<int16_t>& signal,
                                     const StreamSpec& stream_spec) {
  const size_t n = 8 * stream_spec.frame_ms;
  return Packetize(signal, n, static_cast<uint32_t>(n), stream_spec,
                   [n](const int16_t* s) {
                     std::vector<uint8_t> e(n);
                     WebRtcG711_EncodeU(s, static_cast<int16_t>(n), e.data());
                     return e;
                   });
}

std::vector<SimPacket> PacketizePcm16b(const std::vector<int16_t>& signal,
                                       int rate_hz,
                                       size_t channels,
                                       const StreamSpec& stream_spec) {
  const size_t per_channel = static_cast<size_t>(rate_hz / 1000 * stream_spec.frame_ms);
  const size_t n = per_channel * channels;
  return Packetize(signal, n, static_cast<uint32_t>(per_channel), stream_spec,
                   [n](const int16_t* s) {
                     std::vector<uint8_t> e(2 * n);
                     for (size_t i = 0; i < n; ++i) {
                       e[2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(s[i]) >> 8);
                       e[2 * i + 1] = static_cast<uint8_t>(s[i] & 0xFF);
                     }
                     return e;
                   });
}

std::vector<SimPacket> PacketizeOpus(const std::vector<int16_t>& signal,
                                     size_t channels,
                                     int bitrate,
                                     bool fec,
                                     const StreamSpec& stream_spec,
                                     bool dtx) {
  OpusEncInst* enc = nullptr;
  if (WebRtcOpus_EncoderCreate(&enc, static_cast<int32_t>(channels), 0) != 0)
    return {};
  WebRtcOpus_SetBitRate(enc, bitrate);
  if (fec) {
    WebRtcOpus_EnableFec(enc);
    WebRtcOpus_SetPacketLossRate(enc, 20);
  }
  if (dtx)
    WebRtcOpus_EnableDtx(enc);
  const size_t per_channel = static_cast<size_t>(48 * stream_spec.frame_ms);
  std::vector<SimPacket> out = Packetize(
      signal, per_channel * channels, static_cast<uint32_t>(per_channel), stream_spec,
      [enc, per_channel](const int16_t* s) {
        std::vector<uint8_t> e(1500);
        const int len = WebRtcOpus_Encode(enc, s,
                                          static_cast<int16_t>(per_channel),
                                          static_cast<int16_t>(e.size()),
                                          e.data());
        e.resize(len > 0 ? len : 0);
        return e;
      });
  WebRtcOpus_EncoderFree(enc);
  return out;
}

SimPacket TelephoneEvent(uint8_t payload_type, uint32_t ssrc, uint16_t seq,
                         uint32_t timestamp, int event, int volume,
                         int duration, bool end, int64_t send_time_ms) {
  SimPacket p;
  p.header.payloadType = payload_type;
  p.header.ssrc = ssrc;
  p.header.sequenceNumber = seq;
  p.header.timestamp = timestamp;
  p.payload = {static_cast<uint8_t>(event),
               static_cast<uint8_t>((end ? 0x80 : 0) | (volume & 0x3F)),
               static_cast<uint8_t>(duration >> 8),
               static_cast<uint8_t>(duration & 0xFF)};
  p.send_time_ms = send_time_ms;
  p.arrival_time_ms = send_time_ms;
  return p;
}

std::vector<int16_t> DecodePcmu(const std::vector<SimPacket>& packets) {
  std::vector<int16_t> out;
  for (const SimPacket& p : packets) {
    std::vector<int16_t> d(p.payload.size());
    int16_t type;
    WebRtcG711_DecodeU(p.payload.data(), static_cast<int16_t>(p.payload.size()),
                       d.data(), &type);
    out.insert(out.end(), d.begin(), d.end());
  }
  return out;
}

long FindExactMatch(const std::vector<int16_t>& haystack,
                    const std::vector<int16_t>& needle,
                    size_t needle_start,
                    size_t length) {
  if (needle_start + length > needle.size() || length == 0)
    return -1;
  const int16_t* n = &needle[needle_start];
  for (size_t off = 0; off + length <= haystack.size(); ++off) {
    if (memcmp(&haystack[off], n, length * sizeof(int16_t)) == 0)
      return static_cast<long>(off);
  }
  return -1;
}

}  // namespace test
}  // namespace webrtc
