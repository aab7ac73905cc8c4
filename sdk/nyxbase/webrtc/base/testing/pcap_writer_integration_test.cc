/*
 * Writes a small capture with PcapWriter into a fresh temporary folder, then has tshark dissect it
 * and compares the printed fields with exact text. The writer lives in an inner scope, so it is
 * destroyed before tshark opens the path. RunCommand returns only a command's standard output and
 * drops its exit status, so a tool that fails shows up as differing text.
 */
#include "webrtc/base/testing/pcap_writer.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"

namespace rtc {
namespace testing {
namespace {

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p)
    return out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
    out.append(buf, n);
  pclose(p);
  return out;
}

// tshark checks both checksums and the lengths of what the writer framed.
TEST(PcapWriterIntegrationTest, TsharkDissectsUdpOverIpv4AndIpv6) {
  // A writable array, because mkdtemp replaces the X's in place.
  char dir[] = "/tmp/pcapwriterXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string path = std::string(dir) + "/udp.pcap";
  {
    PcapWriter writer(path);
    ASSERT_TRUE(writer.ok());
    const char odd[] = "odd-length payload";  // 18 bytes + NUL = 19
    EXPECT_TRUE(writer.WriteUdp(SocketAddress("127.0.0.1", 40000),
                                SocketAddress("127.0.0.1", 3478), odd,
                                sizeof(odd), 1500000));
    EXPECT_TRUE(writer.WriteUdp(SocketAddress("::1", 40001),
                                SocketAddress("::1", 3479), "even", 4, 1600000));
    // Mixed address families are refused and must not count: packets() stays at 2.
    EXPECT_FALSE(writer.WriteUdp(SocketAddress("127.0.0.1", 1),
                                 SocketAddress("::1", 2), "x", 1));
    EXPECT_EQ(2, writer.packets());
  }
  const std::string fields = RunCommand(
      "tshark -r " + path +
      " -o ip.check_checksum:TRUE -o udp.check_checksum:TRUE -T fields"
      " -E separator=, -e frame.time_epoch -e udp.srcport -e udp.dstport"
      " -e udp.length -e udp.checksum.status -e _ws.malformed 2>/dev/null");
  // The UDP length includes the 8-byte header: 8 + 19 = 27 and 8 + 4 = 12. Times go in as
  // microseconds, so 1500000 prints as 1.5 seconds.
  EXPECT_EQ(
      "1.500000000,40000,3478,27,1,\n"
      "1.600000000,40001,3479,12,1,\n",
      fields);
  // IPv6 has no header checksum: its row stays empty.
  EXPECT_EQ("1\n\n", RunCommand("tshark -r " + path +
                       " -o ip.check_checksum:TRUE -T fields -e "
                       "ip.checksum.status 2>/dev/null"));
  RunCommand("rm -rf " + std::string(dir));
}

}  // namespace
}  // namespace testing
}  // namespace rtc
