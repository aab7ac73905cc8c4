// DTLS-SRTP between our adapter and the openssl tool over UDP on 127.0.0.1:
// the handshake, the SRTP profile and the exported keying material must
// agree with an implementation that is not ours.

#include <ctype.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/messagedigest.h"
#include "webrtc/base/opensslidentity.h"
#include "webrtc/base/opensslstreamadapter.h"
#include "webrtc/base/sslfingerprint.h"
#include "webrtc/base/stringencode.h"
#include "webrtc/base/testing/openssl_tool.h"
#include "webrtc/base/testing/port_reservation.h"
#include "webrtc/base/testing/udp_datagram_stream.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"

namespace rtc {
namespace {

const char kLabel[] = "EXTRACTOR-dtls_srtp";
const size_t kKeyingLength = 60;
const int kStartTimeoutMs = 5000;
const int kHandshakeTimeoutMs = 10000;

std::string ToUpper(std::string text) {
  for (char& c : text)
    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

// The hexadecimal text after "Keying material: " in the tool's output.
std::string ToolKeyingMaterial(const std::string& output) {
  const std::string marker = "Keying material: ";
  const size_t pos = output.find(marker);
  if (pos == std::string::npos)
    return std::string();
  const size_t begin = pos + marker.size();
  size_t end = begin;
  while (end < output.size() &&
         isxdigit(static_cast<unsigned char>(output[end])))
    ++end;
  return output.substr(begin, end - begin);
}

class DtlsAgainstOpenSSLToolTest : public ::testing::Test,
                                   public sigslot::has_slots<> {
 protected:
  static void SetUpTestSuite() {
    our_identity_ = SSLIdentity::Generate("nyx");
    tool_identity_ =
        static_cast<OpenSSLIdentity*>(SSLIdentity::Generate("openssl-tool"));
    ASSERT_TRUE(our_identity_ && tool_identity_);
  }
  static void TearDownTestSuite() {
    delete our_identity_;
    delete tool_identity_;
  }

  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    key_file_ = folder_.Write(
        "tool-key.pem", tool_identity_->key_pair().PrivateKeyToPEMString());
    cert_file_ = folder_.Write("tool-cert.pem",
                               tool_identity_->certificate().ToPEMString());
    stream_ = new UdpDatagramStream();
    ASSERT_GT(stream_->local_port(), 0);
    adapter_.reset(new OpenSSLStreamAdapter(stream_));
    adapter_->SignalEvent.connect(this, &DtlsAgainstOpenSSLToolTest::OnEvent);
    adapter_->SetMode(SSL_MODE_DTLS);
    adapter_->SetIdentity(our_identity_->GetReference());
    ASSERT_TRUE(adapter_->SetDtlsSrtpCiphers({"AES_CM_128_HMAC_SHA1_80"}));
  }

  void ExpectToolCertificate(bool spoil) {
    std::unique_ptr<SSLFingerprint> fp(
        SSLFingerprint::Create(DIGEST_SHA_256, tool_identity_));
    ASSERT_TRUE(fp != nullptr);
    if (spoil)
      fp->digest.data()[0] ^= 0x80;
    ASSERT_TRUE(adapter_->SetPeerCertificateDigest(
        fp->algorithm, fp->digest.data(), fp->digest.size()));
  }

  // Our client against s_server, expecting the tool's certificate (or a
  // spoiled digest of it), to the end of the handshake either way. The
  // start's own step may already read the tool's whole first flight (this
  // thread held up between sending its hello and reading, on a loaded
  // machine) and so refuse a spoiled certificate at once: the start then
  // fails with the handshake's error and no close event follows.
  void HandshakeWithSServer(bool spoil) {
    uint16_t port = 0;
    ASSERT_NO_FATAL_FAILURE(StartSServer(&port));
    ExpectToolCertificate(spoil);
    ASSERT_TRUE(stream_->Connect(port));
    const int started = adapter_->StartSSLWithPeer();
    if (spoil && started != 0) {
      refused_at_start_ = true;
      return;
    }
    ASSERT_EQ(0, started);
    RunHandshake();
  }

  // Serves the socket and the retransmission timer on this thread until the
  // handshake ends one way or the other, within a bounded time.
  void RunHandshake() {
    const uint32_t deadline = TimeAfter(kHandshakeTimeoutMs);
    while (adapter_->GetState() == SS_OPENING && !closed_ &&
           TimeIsLater(Time(), deadline)) {
      UdpDatagramStream::WaitAndSignal({stream_}, 10);
      Thread::Current()->ProcessMessages(0);
    }
  }

  void OnEvent(StreamInterface*, int events, int error) {
    if (events & SE_CLOSE) {
      closed_ = true;
      close_error_ = error;
    }
  }

  // s_server for one connection, on a port it picks itself.
  void StartSServer(uint16_t* port) {
    std::vector<std::string> args = {"s_server",    "-dtls",    "-accept",
                                     "127.0.0.1:0", "-naccept", "1"};
    for (const std::string& arg : KeyingArgs())
      args.push_back(arg);
    ASSERT_TRUE(tool_.Start(args, folder_.Path("s_server.log")));
    *port = static_cast<uint16_t>(tool_.WaitForAcceptedPort(kStartTimeoutMs));
    ASSERT_GT(*port, 0) << tool_.Output();
  }

  std::vector<std::string> KeyingArgs() const {
    return {"-use_srtp",
            "SRTP_AES128_CM_SHA1_80",
            "-keymatexport",
            kLabel,
            "-keymatexportlen",
            std::to_string(kKeyingLength),
            "-key",
            key_file_,
            "-cert",
            cert_file_};
  }

  std::string OurKeyingMaterial() {
    std::vector<uint8_t> keys(kKeyingLength);
    EXPECT_TRUE(adapter_->ExportKeyingMaterial(kLabel, nullptr, 0, false,
                                               keys.data(), keys.size()));
    return ToUpper(
        hex_encode(reinterpret_cast<const char*>(keys.data()), keys.size()));
  }

  static SSLIdentity* our_identity_;
  static OpenSSLIdentity* tool_identity_;

  TempFolder folder_;
  std::string key_file_;
  std::string cert_file_;
  UdpDatagramStream* stream_ = nullptr;  // Owned by the adapter.
  std::unique_ptr<OpenSSLStreamAdapter> adapter_;
  OpenSSLToolProcess tool_;
  bool closed_ = false;
  int close_error_ = 0;
  bool refused_at_start_ = false;
};

SSLIdentity* DtlsAgainstOpenSSLToolTest::our_identity_ = nullptr;
OpenSSLIdentity* DtlsAgainstOpenSSLToolTest::tool_identity_ = nullptr;

TEST_F(DtlsAgainstOpenSSLToolTest, OurClientAgainstSServer) {
  ASSERT_NO_FATAL_FAILURE(HandshakeWithSServer(/*spoil=*/false));
  ASSERT_EQ(SS_OPEN, adapter_->GetState()) << tool_.Output();

  std::string profile;
  ASSERT_TRUE(adapter_->GetDtlsSrtpCipher(&profile));
  EXPECT_EQ("AES_CM_128_HMAC_SHA1_80", profile);
  ASSERT_TRUE(tool_.WaitForOutput("Keying material: ", kStartTimeoutMs));
  EXPECT_TRUE(tool_.WaitForOutput(
      "SRTP Extension negotiated, profile=SRTP_AES128_CM_SHA1_80", 1000))
      << tool_.Output();
  const std::string tool_keys = ToolKeyingMaterial(tool_.Output());
  EXPECT_EQ(kKeyingLength * 2, tool_keys.size()) << tool_.Output();
  EXPECT_EQ(tool_keys, OurKeyingMaterial());

  // Application data reaches the tool decrypted.
  const std::string hello = "hello from nyx\n";
  size_t written = 0;
  ASSERT_EQ(SR_SUCCESS,
            adapter_->Write(hello.data(), hello.size(), &written, nullptr));
  EXPECT_TRUE(tool_.WaitForOutput("hello from nyx", kStartTimeoutMs))
      << tool_.Output();
}

TEST_F(DtlsAgainstOpenSSLToolTest, OurClientRefusesAnUnexpectedSServer) {
  ASSERT_NO_FATAL_FAILURE(HandshakeWithSServer(/*spoil=*/true));
  // Refused at the start's own step, or later with a close event.
  EXPECT_TRUE(refused_at_start_ || closed_);
  if (closed_)
    EXPECT_NE(0, close_error_);
  EXPECT_EQ(SS_CLOSED, adapter_->GetState());
  // The tool is told by an alert.
  EXPECT_TRUE(tool_.WaitForOutput("SSL alert number", kStartTimeoutMs))
      << tool_.Output();
}

// Until it is connected our socket takes datagrams from anyone: a fatal
// alert that a stranger sent there meanwhile (on a loaded machine, another
// test's late retransmission to a port it has just given up) is not the
// tool's answer and must not end our handshake.
TEST_F(DtlsAgainstOpenSSLToolTest,
       OurClientIgnoresADatagramThatCameBeforeItsPeer) {
  const int stranger = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(stranger, 0);
  sockaddr_in ours = {};
  ours.sin_family = AF_INET;
  ours.sin_port = htons(stream_->local_port());
  ours.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // DTLS 1.2 record, epoch 0: alert, fatal, handshake_failure.
  const uint8_t alert[] = {21, 0xfe, 0xfd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 40};
  ASSERT_EQ(static_cast<ssize_t>(sizeof(alert)),
            sendto(stranger, alert, sizeof(alert), 0,
                   reinterpret_cast<sockaddr*>(&ours), sizeof(ours)));
  close(stranger);

  ASSERT_NO_FATAL_FAILURE(HandshakeWithSServer(/*spoil=*/false));
  EXPECT_EQ(SS_OPEN, adapter_->GetState()) << tool_.Output();
}

TEST_F(DtlsAgainstOpenSSLToolTest, SClientAgainstOurServer) {
  // Held until the tool has bound it, so that no parallel test gets it.
  PortReservation reservation;
  const uint16_t client_port = reservation.port();
  ASSERT_GT(client_port, 0);
  // Our server demands a client certificate and knows the tool's by digest.
  adapter_->SetServerRole();
  ExpectToolCertificate(false);
  ASSERT_TRUE(stream_->Connect(client_port));
  ASSERT_EQ(0, adapter_->StartSSLWithPeer());

  std::vector<std::string> args = {
      "s_client", "-dtls",
      "-connect", "127.0.0.1:" + std::to_string(stream_->local_port()),
      "-bind",    "127.0.0.1:" + std::to_string(client_port)};
  for (const std::string& arg : KeyingArgs())
    args.push_back(arg);
  ASSERT_TRUE(tool_.Start(args, folder_.Path("s_client.log")));

  RunHandshake();
  ASSERT_EQ(SS_OPEN, adapter_->GetState()) << tool_.Output();
  std::string profile;
  ASSERT_TRUE(adapter_->GetDtlsSrtpCipher(&profile));
  EXPECT_EQ("AES_CM_128_HMAC_SHA1_80", profile);
  ASSERT_TRUE(tool_.WaitForOutput("Keying material: ", kStartTimeoutMs))
      << tool_.Output();
  EXPECT_TRUE(tool_.Output().find("Protocol  : DTLSv1.2") != std::string::npos)
      << tool_.Output();
  EXPECT_EQ(ToolKeyingMaterial(tool_.Output()), OurKeyingMaterial());
}

}  // namespace
}  // namespace rtc
