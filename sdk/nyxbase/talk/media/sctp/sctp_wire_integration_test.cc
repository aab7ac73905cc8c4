// tshark reads back what the SCTP data channels put on the wire: the
// stack's own packet dumps, turned into a capture by text2pcap, show the
// payload protocol identifiers, the unordered bit, the RE-CONFIG stream
// lists and FORWARD-TSN.

#include <stdio.h>
#include <stdlib.h>
#include <usrsctp.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/base/testing/datamedialink.h"
#include "talk/media/sctp/sctpdataengine.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/test_thread.h"

namespace cricket {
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

size_t Count(const std::string& text, const std::string& needle) {
  size_t count = 0;
  for (size_t pos = text.find(needle); pos != std::string::npos;
       pos = text.find(needle, pos + 1))
    ++count;
  return count;
}

class Sink : public sigslot::has_slots<> {
 public:
  void OnData(const ReceiveDataParams&, const char* data, size_t len) {
    received.push_back(std::string(data, len));
  }
  void OnClosed(uint32_t sid) { closed.push_back(sid); }
  std::vector<std::string> received;
  std::vector<uint32_t> closed;
};

class SctpWireIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/sctpwireXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    dir_ = dir;
  }
  void TearDown() override { RunCommand("rm -rf " + dir_); }

  // The packet dumps among the captured log lines, one per line, in the
  // text2pcap form the stack writes them in.
  std::string Dumps(const rtc::LogCapture& capture) {
    std::string text;
    for (const std::string& message : capture.Messages()) {
      size_t pos = message.find("# SCTP_PACKET");
      if (pos == std::string::npos)
        continue;
      size_t start = message.find_first_of("IO");
      while (start != std::string::npos && start + 1 < message.size() &&
             message[start + 1] != ' ')
        start = message.find_first_of("IO", start + 1);
      if (start == std::string::npos)
        continue;
      text += message.substr(start, pos + 13 - start) + "\n";
    }
    return text;
  }

  // tshark's full decode of the dumps.
  std::string Decode(const std::string& dumps) {
    const std::string text = dir_ + "/dump.txt";
    const std::string pcap = dir_ + "/dump.pcapng";
    FILE* f = fopen(text.c_str(), "w");
    if (!f)
      return std::string();
    fwrite(dumps.data(), 1, dumps.size(), f);
    fclose(f);
    RunCommand("timeout 60 text2pcap -D -n -l 248 -t '%H:%M:%S.' " + text +
               " " + pcap + " 2>&1");
    return RunCommand("timeout 60 tshark -r " + pcap + " -V -Y sctp 2>&1");
  }

  std::string dir_;
};

TEST_F(SctpWireIntegrationTest, DumpsDecodeAsTheChannelsAskedForThem) {
  rtc::TestThread thread;
  SctpDataEngine engine;
  usrsctp_sysctl_set_sctp_rto_min_default(20);
  usrsctp_sysctl_set_sctp_rto_initial_default(20);
  std::unique_ptr<SctpDataMediaChannel> a(
      static_cast<SctpDataMediaChannel*>(engine.CreateChannel(DCT_SCTP)));
  std::unique_ptr<SctpDataMediaChannel> b(
      static_cast<SctpDataMediaChannel*>(engine.CreateChannel(DCT_SCTP)));
  DataMediaLink link(thread.thread(), a.get(), b.get());
  link.set_recording(true);
  Sink sink;
  b->SignalDataReceived.connect(&sink, &Sink::OnData);
  b->SignalStreamClosedRemotely.connect(&sink, &Sink::OnClosed);
  // Every DATA chunk of the message "lost" is dropped.
  link.set_filter([](int, const rtc::Buffer& packet) {
    std::string bytes(reinterpret_cast<const char*>(packet.data()),
                      packet.size());
    return bytes.find("lost") != std::string::npos ? DataMediaLink::kDrop
                                                   : DataMediaLink::kDeliver;
  });

  rtc::LogCapture capture(rtc::LS_VERBOSE);
  a->SetReceive(true);
  b->SetReceive(true);
  ASSERT_TRUE(a->SetSend(true));
  ASSERT_TRUE(b->SetSend(true));
  ASSERT_TRUE(thread.PumpUntil([&] {
    return capture.Count("Association change SCTP_COMM_UP") == 2;
  }));
  for (uint32_t sid : {1u, 2u, 3u}) {
    ASSERT_TRUE(a->AddSendStream(StreamParams::CreateLegacy(sid)));
    ASSERT_TRUE(b->AddSendStream(StreamParams::CreateLegacy(sid)));
  }
  auto send = [&](uint32_t sid, const std::string& text, DataMessageType type,
                  bool ordered, int rtx) {
    SendDataParams params;
    params.ssrc = sid;
    params.type = type;
    params.ordered = ordered;
    params.max_rtx_count = rtx;
    params.max_rtx_ms = -1;
    ASSERT_TRUE(a->SendData(params, rtc::Buffer(text.data(), text.size())));
  };
  send(1, "text", DMT_TEXT, true, -1);
  send(1, "binary", DMT_BINARY, true, -1);
  send(2, "ctl", DMT_CONTROL, true, -1);
  send(2, "lost", DMT_TEXT, false, 0);
  send(2, "unordered", DMT_TEXT, false, 0);
  // The lost message is abandoned at its first retransmission, and a
  // FORWARD-TSN (chunk type 192) goes out.
  auto forward_tsn_sent = [&] {
    for (const auto& packet : link.recorded()) {
      const rtc::Buffer& p = packet.second;
      if (packet.first == 0 && p.size() > 12 && p.data()[12] == 192)
        return true;
    }
    return false;
  };
  ASSERT_TRUE(thread.PumpUntil([&] {
    return sink.received.size() == 4 && forward_tsn_sent();
  }));
  ASSERT_TRUE(a->RemoveSendStream(2));
  ASSERT_TRUE(a->RemoveSendStream(3));
  ASSERT_TRUE(thread.PumpUntil([&] { return sink.closed.size() == 2; }));
  thread.PumpBriefly();

  const std::string decoded = Decode(Dumps(capture));
  ASSERT_FALSE(decoded.empty());
  EXPECT_EQ(0u, Count(decoded, "Malformed")) << decoded;
  // Identifiers: text 51, binary 53, control 50.
  EXPECT_LE(2u, Count(decoded, "Payload protocol identifier: WebRTC String (51)"));
  EXPECT_LE(1u, Count(decoded, "Payload protocol identifier: WebRTC Binary (53)"));
  EXPECT_LE(1u, Count(decoded, "Payload protocol identifier: WebRTC Control (50)"));
  // The unordered bit on the partially reliable messages only.
  EXPECT_LE(2u, Count(decoded, "= U-Bit: Unordered delivery"));
  EXPECT_LE(3u, Count(decoded, "= U-Bit: Ordered delivery"));
  // The lost message was skipped.
  EXPECT_LE(1u, Count(decoded, "FORWARD_TSN chunk"));
  // One reset request named streams 2 (then 3 in the next one).
  EXPECT_LE(1u, Count(decoded, "RE_CONFIG chunk"));
  EXPECT_LE(2u, Count(decoded, "Outgoing SSN reset request parameter"));
  EXPECT_LE(2u, Count(decoded, "Stream Identifier: 2"));
  EXPECT_LE(2u, Count(decoded, "Stream Identifier: 3"));

  link.Forget(a.get());
  link.Forget(b.get());
}

}  // namespace
}  // namespace cricket
