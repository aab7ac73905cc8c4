// A binding transaction with coturn on 127.0.0.1: our request, retransmitted
// by the request manager over a real UDP socket from the packet socket
// factory, gets our own socket address back as XOR-MAPPED-ADDRESS. The
// exchange is written to a pcap file that tshark dissects as STUN.

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <openssl/pem.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "nyx_os/testing/outside_tool.h"
#include "webrtc/base/asyncpacketsocket.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/ssladapter.h"
#include "webrtc/base/testing/pcap_writer.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/testing/tlstestserver.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/ice/base/basicpacketsocketfactory.h"
#include "webrtc/ice/base/stun.h"
#include "webrtc/ice/base/stunrequest.h"
#include "webrtc/ice/base/testing/turnserver_launcher.h"

namespace cricket {
namespace {

// Passes the line to the shell and returns what it writes to standard output. Standard error is
// not collected, so the tshark calls below send it to /dev/null themselves. The result is an empty
// string when the command prints nothing or popen gives no pipe.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p)
    return out;
  char buf[512];
  size_t n;
  // fread gives 0 at the end of the output, so the call blocks until the command has closed its
  // side of the pipe.
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
    out.append(buf, n);
  pclose(p);
  return out;
}

// Reports into variables of the test: the address goes to mapped, and an error response or a
// timeout adds one to errors. Both pointers are borrowed, so the variables must live as long as
// the manager can still call back.
class BindingRequest : public StunRequest {
 public:
  explicit BindingRequest(rtc::SocketAddress* mapped, int* errors)
      : mapped_(mapped), errors_(errors) {}
  void Prepare(StunMessage* request) override {
    request->SetType(STUN_BINDING_REQUEST);
    request->AddAttribute(
        new StunByteStringAttribute(STUN_ATTR_SOFTWARE, "corvala test"));
    // The fingerprint is a CRC over the bytes before it and has to be the last attribute, so
    // SOFTWARE goes in first.
    request->AddFingerprint();
  }
  void OnResponse(StunMessage* response) override {
    const StunAddressAttribute* addr =
        response->GetAddress(STUN_ATTR_XOR_MAPPED_ADDRESS);
    // Without the attribute mapped stays nil and no error is counted, so the waiting test runs to
    // its time limit.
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
    NYX_REQUIRE_TOOL(testing::TurnServerLauncher::Available(), "coturn");
    // mkdtemp overwrites the six X characters in place, so the template must be a writable array
    // and not a pointer to a literal.
    char dir[] = "/tmp/nyx-stun-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    dir_ = dir;
  }
  void TearDown() override {
    turn_.Stop();
    // gtest runs TearDown even after a fatal failure in SetUp, so dir_ may still be empty here.
    if (!dir_.empty())
      RunCommand("rm -rf " + dir_);
  }


 public:
  void OnSendPacket(const void* data, size_t size, StunRequest*) {
    // Recorded before the send, so the request stands ahead of its answer in the file; the check
    // on tshark's first row relies on that. Retransmissions come through here too and add records
    // of their own.
    pcap_->WriteUdp(socket_->GetLocalAddress(), turn_.udp_address(), data, size,
                    static_cast<int64_t>(rtc::TimeMicros()));
    rtc::PacketOptions options;
    socket_->SendTo(data, size, turn_.udp_address(), options);
  }
  void OnReadPacket(rtc::AsyncPacketSocket*, const char* data, size_t size,
                    const rtc::SocketAddress& from, const rtc::PacketTime&) {
    pcap_->WriteUdp(from, socket_->GetLocalAddress(), data, size,
                    static_cast<int64_t>(rtc::TimeMicros()));
    // ValidateFingerprint works on wire bytes, not on a parsed message, so the packet is kept as
    // it came. A later packet replaces it.
    raw_response_.assign(data, size);
    manager_->MatchResponse(data, size);
  }
  // Used with a connected socket, so Send takes no address. The TLS test never creates pcap_, so
  // this slot and OnTcpPacket must not touch it.
  void OnTcpSend(const void* data, size_t size, StunRequest*) {
    rtc::PacketOptions options;
    socket_->Send(data, size, options);
  }
  void OnTcpPacket(rtc::AsyncPacketSocket*, const char* data, size_t size,
                   const rtc::SocketAddress&, const rtc::PacketTime&) {
    manager_->MatchResponse(data, size);
  }

 protected:
  testing::TurnServerLauncher turn_;
  std::string dir_;
  // Members are built top down and destroyed bottom up: ss_ must exist before thread_, which is
  // given its address, and outlive it. manager_ stands below socket_ and so goes first, while the
  // socket its send slots use is still there.
  rtc::PhysicalSocketServer ss_;
  rtc::AutoThread thread_{&ss_};
  rtc::ScopedCurrentThread current_{&thread_};
  std::unique_ptr<rtc::AsyncPacketSocket> socket_;
  std::unique_ptr<rtc::testing::PcapWriter> pcap_;
  std::unique_ptr<StunRequestManager> manager_;
  std::string raw_response_;
};

TEST_F(StunServerIntegrationTest, BindingReturnsOurAddress) {
  ASSERT_TRUE(turn_.Start(testing::TurnServerLauncher::Options()))
      << turn_.Log();
  const std::string pcap_path = dir_ + "/binding.pcap";
  pcap_.reset(new rtc::testing::PcapWriter(pcap_path));
  ASSERT_TRUE(pcap_->ok());
  rtc::BasicPacketSocketFactory factory(&thread_);
  // Port 0 lets the system pick a free port, so the expected address is read back with
  // GetLocalAddress.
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
  // Runs the thread in slices of 20 ms, at most 10000 / 20 = 500 of them, and stops early once an
  // address or an error has arrived.
  for (int waited = 0; waited < 10000 && mapped.IsNil() && errors == 0;
       waited += 20) {
    thread_.ProcessMessages(20);
  }
  EXPECT_EQ(0, errors);
  EXPECT_EQ(socket_->GetLocalAddress(), mapped);
  // An answered request leaves the manager, so nothing is left to retransmit.
  EXPECT_TRUE(manager_->empty());
  // coturn signs its answers with a fingerprint.
  EXPECT_TRUE(StunMessage::ValidateFingerprint(raw_response_.data(),
                                               raw_response_.size()));
  // Destroys the writer before tshark opens its file. OnSendPacket and OnReadPacket dereference
  // pcap_, so the thread must not process packets after this.
  pcap_.reset();

  // Placed after the transaction's own checks, so those have run whether or not tshark is
  // installed.
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("/usr/bin/tshark"), "tshark");
  // The server's port comes from the launcher, so -d tells tshark to dissect that port as STUN.
  const std::string tshark =
      "tshark -r " + pcap_path + " -d udp.port==" +
      std::to_string(turn_.udp_address().port()) + ",stun";
  // Nothing malformed, no expert item of error severity.
  EXPECT_EQ("", RunCommand(tshark +
                           " -Y '_ws.malformed || _ws.expert.severity >= "
                           "error' -T fields -e frame.number 2>/dev/null"));
  // One row per packet. A field that occurs several times in a packet is joined with commas, the
  // same character as the separator, so three addresses and three ports give six columns after the
  // type.
  const std::string fields = RunCommand(
      tshark +
      " -T fields -E separator=, -e stun.type -e stun.att.ipv4"
      " -e stun.att.port -e stun.att.software 2>/dev/null");
  const std::string port = std::to_string(socket_->GetLocalAddress().port());
  const std::string server_port = std::to_string(turn_.udp_address().port());
  // The request, then the answer: XOR-MAPPED-ADDRESS (decoded from its XOR
  // form) and MAPPED-ADDRESS with our address, RESPONSE-ORIGIN the server's.
  EXPECT_EQ(0u, fields.find("0x0001,,,corvala test\n")) << fields;
  // The leading newline ties the match to the start of a later row. The pattern stops before the
  // SOFTWARE column, whose text is the server's own.
  EXPECT_NE(std::string::npos,
            fields.find("\n0x0101,127.0.0.1,127.0.0.1,127.0.0.1," + port + "," +
                        port + "," + server_port + ","))
      << fields;
}

// The launcher's TLS listener, reached with the factory's TLS and STUN
// framing stack: the binding answer comes back framed by its own header.
TEST_F(StunServerIntegrationTest, BindingOverTlsWithStunFraming) {
  ASSERT_TRUE(rtc::InitializeSSL());
  rtc::testing::TestCertificateAuthority ca("Corvala TURN Test CA");
  // The certificate is issued for localhost, the name the client connects to below, so that the
  // name check of the handshake can succeed.
  rtc::testing::TestCredentials creds = ca.Issue("localhost", {"localhost"});
  const std::string key_file = dir_ + "/turn.key";
  const std::string cert_file = dir_ + "/turn.crt";
  FILE* key_out = fopen(key_file.c_str(), "w");
  FILE* cert_out = fopen(cert_file.c_str(), "w");
  ASSERT_TRUE(key_out && cert_out);
  // The null cipher writes the key unencrypted, so the server can load it without a passphrase.
  ASSERT_EQ(1, PEM_write_PrivateKey(key_out, creds.key.get(), nullptr, nullptr,
                                    0, nullptr, nullptr));
  ASSERT_EQ(1, PEM_write_X509(cert_out, creds.cert.get()));
  // Closing flushes the buffered PEM text, which must be on disk before the server starts and
  // reads both files.
  fclose(key_out);
  fclose(cert_out);
  ASSERT_TRUE(ca.WriteCertificatePem(dir_ + "/ca.pem"));
  // A static setting and not one of the socket, so it has to be in place before the client is
  // created.
  rtc::SSLAdapter::SetTrustedRootCertificateFile(dir_ + "/ca.pem");

  testing::TurnServerLauncher::Options options;
  options.tls_cert_file = cert_file;
  options.tls_key_file = key_file;
  ASSERT_TRUE(turn_.Start(options)) << turn_.Log();
  ASSERT_FALSE(turn_.tls_address().IsNil());

  rtc::BasicPacketSocketFactory factory(&thread_);
  std::unique_ptr<rtc::AsyncPacketSocket> client(factory.CreateClientTcpSocket(
      rtc::SocketAddress("127.0.0.1", 0),
      rtc::SocketAddress("localhost", turn_.tls_address().port()),
      rtc::ProxyInfo(), "corvala-test",
      rtc::PacketSocketFactory::OPT_TLS | rtc::PacketSocketFactory::OPT_STUN));
  ASSERT_TRUE(client);
  socket_ = std::move(client);
  socket_->SignalReadPacket.connect(this,
                                    &StunServerIntegrationTest::OnTcpPacket);
  manager_.reset(new StunRequestManager(&thread_));
  manager_->SignalSendPacket.connect(this,
                                     &StunServerIntegrationTest::OnTcpSend);
  bool connected = false;
  // The slot writes through flag, so flag is set before the signal is connected.
  struct ConnectWatch : public sigslot::has_slots<> {
    void On(rtc::AsyncPacketSocket*) { *flag = true; }
    bool* flag;
  } watch;
  watch.flag = &connected;
  socket_->SignalConnect.connect(&watch, &ConnectWatch::On);
  // The manager's first packet goes straight to Send on this socket, so the connection must be up
  // before the request is handed over.
  ASSERT_TRUE(rtc::testing::WaitFor(&thread_, [&] { return connected; },
                                    10000))
      << turn_.Log();

  rtc::SocketAddress mapped;
  int errors = 0;
  manager_->Send(new BindingRequest(&mapped, &errors));
  ASSERT_TRUE(rtc::testing::WaitFor(
      &thread_, [&] { return !mapped.IsNil() || errors > 0; }, 10000));
  EXPECT_EQ(0, errors);
  // Over TCP the server sees the connection's address.
  EXPECT_EQ(socket_->GetLocalAddress().port(), mapped.port());
  rtc::SSLAdapter::SetTrustedRootCertificateFile("");
}

}  // namespace
}  // namespace cricket
