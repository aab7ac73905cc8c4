#pragma once

// Writes datagrams a test sent or received into a classic pcap file
// (Ethernet link type), each wrapped in made-up Ethernet, IPv4 or IPv6 and
// UDP headers with correct lengths and checksums, so that `tshark -r` can
// dissect the payload as the protocol on that port. Header-only: tests of
// any module include it.

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "webrtc/base/ipaddress.h"
#include "webrtc/base/socketaddress.h"

namespace rtc {
namespace testing {

class PcapWriter {
 public:
  explicit PcapWriter(const std::string& path)
      : file_(fopen(path.c_str(), "wb")) {
    if (!file_)
      return;
    uint8_t header[24];
    Put32le(header + 0, 0xa1b2c3d4);  // microsecond time stamps
    Put16le(header + 4, 2);
    Put16le(header + 6, 4);
    Put32le(header + 8, 0);   // GMT offset
    Put32le(header + 12, 0);  // accuracy
    Put32le(header + 16, 65535);
    Put32le(header + 20, 1);  // LINKTYPE_ETHERNET
    fwrite(header, 1, sizeof(header), file_);
  }
  ~PcapWriter() {
    if (file_)
      fclose(file_);
  }
  PcapWriter(const PcapWriter&) = delete;
  PcapWriter& operator=(const PcapWriter&) = delete;

  bool ok() const { return file_ != nullptr; }
  int packets() const { return packets_; }

  // One UDP datagram; both addresses must be of one family (2 or 23).
  // |time_us| is the capture time stamp (a fake clock's reading will do).
  bool WriteUdp(const SocketAddress& from, const SocketAddress& to,
                const void* data, size_t size, int64_t time_us = 0) {
    const IPAddress& src = from.ipaddr();
    const IPAddress& dst = to.ipaddr();
    if (!file_ || src.family() != dst.family() || size > 65000)
      return false;
    const bool v6 = src.family() != 2;
    std::vector<uint8_t> frame(14);
    // Locally administered MAC addresses; the EtherType tells the IP version.
    const uint8_t macs[12] = {2, 0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 1};
    memcpy(frame.data(), macs, sizeof(macs));
    Put16be(&frame[12], v6 ? 0x86dd : 0x0800);

    const size_t udp_len = 8 + size;
    std::vector<uint8_t> pseudo;  // for the UDP checksum
    if (v6) {
      uint8_t ip[40] = {0};
      ip[0] = 0x60;
      Put16be(ip + 4, static_cast<uint16_t>(udp_len));
      ip[6] = 17;
      ip[7] = 64;
      in6_addr s = src.ipv6_address(), d = dst.ipv6_address();
      memcpy(ip + 8, &s, 16);
      memcpy(ip + 24, &d, 16);
      frame.insert(frame.end(), ip, ip + 40);
      pseudo.assign(ip + 8, ip + 40);
      uint8_t tail[8] = {0, 0, static_cast<uint8_t>(udp_len >> 8),
                         static_cast<uint8_t>(udp_len), 0, 0, 0, 17};
      pseudo.insert(pseudo.end(), tail, tail + 8);
    } else {
      uint8_t ip[20] = {0};
      ip[0] = 0x45;
      Put16be(ip + 2, static_cast<uint16_t>(20 + udp_len));
      Put16be(ip + 4, static_cast<uint16_t>(packets_));
      ip[8] = 64;
      ip[9] = 17;
      Put32be(ip + 12, src.v4AddressAsHostOrderInteger());
      Put32be(ip + 16, dst.v4AddressAsHostOrderInteger());
      Put16be(ip + 10, Checksum(ip, 20, 0));
      frame.insert(frame.end(), ip, ip + 20);
      pseudo.assign(ip + 12, ip + 20);
      uint8_t tail[4] = {0, 17, static_cast<uint8_t>(udp_len >> 8),
                         static_cast<uint8_t>(udp_len)};
      pseudo.insert(pseudo.end(), tail, tail + 4);
    }
    uint8_t udp[8];
    Put16be(udp + 0, from.port());
    Put16be(udp + 2, to.port());
    Put16be(udp + 4, static_cast<uint16_t>(udp_len));
    Put16be(udp + 6, 0);
    std::vector<uint8_t> sum_input = pseudo;
    sum_input.insert(sum_input.end(), udp, udp + 8);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    sum_input.insert(sum_input.end(), bytes, bytes + size);
    uint16_t sum = Checksum(sum_input.data(), sum_input.size(), 0);
    Put16be(udp + 6, sum == 0 ? 0xffff : sum);
    frame.insert(frame.end(), udp, udp + 8);
    frame.insert(frame.end(), bytes, bytes + size);

    uint8_t record[16];
    Put32le(record + 0, static_cast<uint32_t>(time_us / 1000000));
    Put32le(record + 4, static_cast<uint32_t>(time_us % 1000000));
    Put32le(record + 8, static_cast<uint32_t>(frame.size()));
    Put32le(record + 12, static_cast<uint32_t>(frame.size()));
    fwrite(record, 1, sizeof(record), file_);
    fwrite(frame.data(), 1, frame.size(), file_);
    fflush(file_);
    ++packets_;
    return true;
  }

 private:
  static void Put16le(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
  }
  static void Put32le(uint8_t* p, uint32_t v) {
    Put16le(p, static_cast<uint16_t>(v));
    Put16le(p + 2, static_cast<uint16_t>(v >> 16));
  }
  static void Put16be(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
  }
  static void Put32be(uint8_t* p, uint32_t v) {
    Put16be(p, static_cast<uint16_t>(v >> 16));
    Put16be(p + 2, static_cast<uint16_t>(v));
  }
  // The Internet checksum (ones' complement of the ones' complement sum).
  static uint16_t Checksum(const uint8_t* p, size_t n, uint32_t sum) {
    for (size_t i = 0; i + 1 < n; i += 2)
      sum += static_cast<uint32_t>(p[i] << 8 | p[i + 1]);
    if (n & 1)
      sum += static_cast<uint32_t>(p[n - 1] << 8);
    while (sum >> 16)
      sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
  }

  FILE* file_;
  int packets_ = 0;
};

}  // namespace testing
}  // namespace rtc
