// tshark's data channel dissector reads the OPEN message as we write it.

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "gtest/gtest.h"
#include "talk/app/webrtc/sctputils.h"

namespace webrtc {
namespace {

// Returns all that the command printed, or an empty string if it could not be started. The exit
// status is dropped, so callers must judge by the text.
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

TEST(SctpUtilsIntegrationTest, OpenMessageDecodesInTheDataChannelDissector) {
  char dir[] = "/tmp/dcepXXXXXX";
  // mkdtemp writes the chosen name over the X's, which is why dir is a writable array and not a
  // pointer to a literal.
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string text = std::string(dir) + "/open.txt";
  const std::string pcap = std::string(dir) + "/open.pcap";

  DataChannelConfig config;
  config.protocol = "x";
  rtc::Buffer open;
  ASSERT_TRUE(EncodeOpen("chat", config, &open));
  // 12 fixed bytes, 4 for "chat" and 1 for "x".
  ASSERT_EQ(17u, open.size());
  // One text2pcap record: offset, then the bytes in hex.
  std::string hex = "0000";
  // Room for a space, two hex digits and the terminating zero.
  char byte[4];
  for (size_t i = 0; i < open.size(); ++i) {
    snprintf(byte, sizeof(byte), " %02x", open.data()[i]);
    hex += byte;
  }
  FILE* f = fopen(text.c_str(), "w");
  ASSERT_NE(nullptr, f);
  fprintf(f, "%s\n", hex.c_str());
  // Closing flushes the line to disk before text2pcap opens the file.
  fclose(f);
  // Wrapped in an SCTP DATA chunk with payload protocol identifier 50.
  RunCommand("timeout 60 text2pcap -S 5000,5000,50 " + text + " " + pcap +
             " 2>&1");
  const std::string decoded =
      RunCommand("timeout 60 tshark -r " + pcap + " -V 2>&1");
  // The dissection is already held in memory, so the directory can go before the checks, whatever
  // their outcome.
  RunCommand(std::string("rm -rf ") + dir);
  EXPECT_NE(std::string::npos, decoded.find("WebRTC Datachannel Protocol"))
      << decoded;
  EXPECT_NE(std::string::npos,
            decoded.find("Message type: DATA_CHANNEL_OPEN_REQUEST (3)"))
      << decoded;
  EXPECT_NE(std::string::npos,
            decoded.find("Channel type: DATA_CHANNEL_RELIABLE (0)"))
      << decoded;
  EXPECT_NE(std::string::npos, decoded.find("Label length: 4")) << decoded;
  EXPECT_NE(std::string::npos, decoded.find("Protocol length: 1")) << decoded;
  EXPECT_NE(std::string::npos, decoded.find("Label: chat")) << decoded;
  EXPECT_NE(std::string::npos, decoded.find("Protocol: x")) << decoded;
  // tshark marks a packet it cannot parse as malformed, so the word must be absent, unlike the
  // texts above.
  EXPECT_EQ(std::string::npos, decoded.find("Malformed")) << decoded;
}

}  // namespace
}  // namespace webrtc
