// A binding transaction with coturn on 127.0.0.1: our request, retransmitted
// by the request manager over a real UDP socket from the packet socket
// factory, gets our own socket address back as XOR-MAPPED-ADDRESS. The
// exchange is written to a pcap file that tshark dissects as STUN.

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/testing/pcap_writer.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/ice/base/basicpacketsocketfactory.h"
#include "webrtc/ice/base/stun.h"
#include "webrtc/ice/base/stunrequest.h"
#include "webrtc/ice/base/testing/turnserver_launcher.h"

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

class BindingRequest : public StunRequest {
 public:
  explicit BindingRequest(rtc::SocketAddress* mapped, int* errors)
      : mapped_(mapped), errors_(errors) {}
  void Prepare(StunMessage* request) override {
    request->SetType(STUN_BINDING_REQUEST);
    request->AddAttribute(
        new StunByteStringAttribute(STUN_ATTR_SOFTWARE, "corvala test"));
    request->AddFingerprint();
  }
  void OnResponse(StunMessage* response) override {
    const StunAddressAttribute* addr =
        response->GetAddress(STUN_ATTR_XOR_MAPPED_ADDRESS);
    if (addr)
      *mapped_ = addr->GetAddress();
  }
  void OnErrorResponse(StunMessage*) override { ++*errors_; }
  void OnTimeout() override { ++*errors_; }

 private:
  rtc::SocketAddress* mapped_;
  int* errors_;
};

class StunServerIntegrationTest : public ::testing::Test,
                                  public sigslot::has_slots<> {
 protected:
  void SetUp() override {
    if (!testing::TurnServerLauncher::Available())
      GTEST_SKIP() << "turnserver is not installed (scripts/install-deps)";
    ASSERT_TRUE(turn_.Start(testing::TurnServerLauncher::Options()))
        << turn_.Log();
    char dir[] = "/tmp/nyx-stun-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    dir_ = dir;
  }
  void TearDown() override {
    turn_.Stop();
    if (!dir_.empty())
      RunCommand("rm -rf " + dir_);
  }


 public:
  void OnSendPacket(const void* data, size_t size, StunRequest*) {
    pcap_->WriteUdp(socket_->GetLocalAddress(), turn_.udp_address(), data, size,
                    static_cast<int64_t>(rtc::TimeMicros()));
    rtc::PacketOptions options;
    socket_->SendTo(data, size, turn_.udp_address(), options);
  }
  void OnReadPacket(rtc::AsyncPacketSocket*, const char* data, size_t size,
                    const rtc::SocketAddress& from, const rtc::PacketTime&) {
    pcap_->WriteUdp(from, socket_->GetLocalAddress(), data, size,
                    static_cast<int64_t>(rtc::TimeMicros()));
    raw_response_.assign(data, size);
    manager_->MatchResponse(data, size);
  }

 protected:
  testing::TurnServerLauncher turn_;
  std::string dir_;
  rtc::PhysicalSocketServer ss_;
  rtc::AutoThread thread_{&ss_};
  rtc::ScopedCurrentThread current_{&thread_};
  std::unique_ptr<rtc::AsyncPacketSocket> socket_;
  std::unique_ptr<rtc::testing::PcapWriter> pcap_;
  std::unique_ptr<StunRequestManager> manager_;
  std::string raw_response_;
};

TEST_F(StunServerIntegrationTest, BindingReturnsOurAddress) {
  const std::string pcap_path = dir_ + "/binding.pcap";
  pcap_.reset(new rtc::testing::PcapWriter(pcap_path));
  ASSERT_TRUE(pcap_->ok());
  rtc::BasicPacketSocketFactory factory(&thread_);
  socket_.reset(
      factory.CreateUdpSocket(rtc::SocketAddress("127.0.0.1", 0), 0, 0));
  ASSERT_TRUE(socket_);
  socket_->SignalReadPacket.connect(this,
                                    &StunServerIntegrationTest::OnReadPacket);
  manager_.reset(new StunRequestManager(&thread_));
  manager_->SignalSendPacket.connect(this,
                                     &StunServerIntegrationTest::OnSendPacket);

  rtc::SocketAddress mapped;
  int errors = 0;
  manager_->Send(new BindingRequest(&mapped, &errors));
  for (int waited = 0; waited < 10000 && mapped.IsNil() && errors == 0;
       waited += 20) {
    thread_.ProcessMessages(20);
  }
  EXPECT_EQ(0, errors);
  EXPECT_EQ(socket_->GetLocalAddress(), mapped);
  EXPECT_TRUE(manager_->empty());
  // coturn signs its answers with a fingerprint.
  EXPECT_TRUE(StunMessage::ValidateFingerprint(raw_response_.data(),
                                               raw_response_.size()));
  pcap_.reset();

  if (access("/usr/bin/tshark", X_OK) != 0)
    GTEST_SKIP() << "tshark is not installed (scripts/install-deps)";
  const std::string tshark =
      "tshark -r " + pcap_path + " -d udp.port==" +
      std::to_string(turn_.udp_address().port()) + ",stun";
  // Nothing malformed, no expert item of error severity.
  EXPECT_EQ("", RunCommand(tshark +
                           " -Y '_ws.malformed || _ws.expert.severity >= "
                           "error' -T fields -e frame.number 2>/dev/null"));
  const std::string fields = RunCommand(
      tshark +
      " -T fields -E separator=, -e stun.type -e stun.att.ipv4"
      " -e stun.att.port -e stun.att.software 2>/dev/null");
  const std::string port = std::to_string(socket_->GetLocalAddress().port());
  const std::string server_port = std::to_string(turn_.udp_address().port());
  // The request, then the answer: XOR-MAPPED-ADDRESS (decoded from its XOR
  // form) and MAPPED-ADDRESS with our address, RESPONSE-ORIGIN the server's.
  EXPECT_EQ(0u, fields.find("0x0001,,,corvala test\n")) << fields;
  EXPECT_NE(std::string::npos,
            fields.find("\n0x0101,127.0.0.1,127.0.0.1,127.0.0.1," + port + "," +
                        port + "," + server_port + ","))
      << fields;
}

}  // namespace
}  // namespace cricket
