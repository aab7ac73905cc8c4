// Keys from DTLS-SRTP: our channel, as DTLS client of the openssl tool's
// s_server, must send with the client half of the exported material (bytes
// 0-15 with 32-45) and receive with the server half (16-31 with 46-59), as
// the tool's own export of the same session shows; as DTLS server of the
// tool's s_client, the other way round.

#include <ctype.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "talk/media/base/testing/fakemediachannels.h"
#include "talk/session/media/channel.h"
#include "talk/session/media/testing/dtls_keyed_voice_channel.h"
#include "webrtc/base/messagedigest.h"
#include "webrtc/base/opensslidentity.h"
#include "webrtc/base/opensslstreamadapter.h"
#include "webrtc/base/sslfingerprint.h"
#include "webrtc/base/stringencode.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/openssl_tool.h"
#include "webrtc/base/testing/port_reservation.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/testing/udp_datagram_stream.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/ice/client/testing/transport_channel_pair.h"

namespace cricket {
namespace {

const char kLabel[] = "EXTRACTOR-dtls_srtp";
const size_t kKeyingLength = 60;
const int kStartTimeoutMs = 5000;
const int kHandshakeTimeoutMs = 10000;

// The bytes whose hexadecimal text follows "Keying material: " in the
// tool's output.
std::string ToolKeyingMaterial(const std::string& output) {
  const std::string marker = "Keying material: ";
  const size_t pos = output.find(marker);
  if (pos == std::string::npos)
    return std::string();
  size_t end = pos + marker.size();
  while (end < output.size() &&
         isxdigit(static_cast<unsigned char>(output[end])))
    ++end;
  const std::string hex =
      output.substr(pos + marker.size(), end - pos - marker.size());
  std::string bytes(hex.size() / 2, '\0');
  rtc::hex_decode(&bytes[0], bytes.size(), hex);
  return bytes;
}

std::string Rtp(uint16_t seq) {
  std::string p(172, '\0');
  p[0] = static_cast<char>(0x80);
  p[1] = 111;
  p[2] = static_cast<char>(seq >> 8);
  p[3] = static_cast<char>(seq);
  p[8] = 0x12;
  p[11] = 0x34;
  for (size_t i = 12; i < p.size(); ++i)
    p[i] = static_cast<char>(i + seq);
  return p;
}

class ChannelDtlsAgainstOpenSSLToolTest : public ::testing::Test,
                                          public sigslot::has_slots<> {
 protected:
  ChannelDtlsAgainstOpenSSLToolTest()
      : current_(&thread_), session_(&thread_, &thread_) {}

  static void SetUpTestSuite() {
    our_identity_ = rtc::SSLIdentity::Generate("nyx");
    tool_identity_ = static_cast<rtc::OpenSSLIdentity*>(
        rtc::SSLIdentity::Generate("openssl-tool"));
    ASSERT_TRUE(our_identity_ && tool_identity_);
  }
  static void TearDownTestSuite() {
    delete our_identity_;
    delete tool_identity_;
  }

  // Our DTLS end in |role| against the tool's other end, to the end of the
  // handshake.
  void Handshake(rtc::SSLRole role) {
    ASSERT_TRUE(folder_.ok());
    const std::string key = folder_.Write(
        "key.pem", tool_identity_->key_pair().PrivateKeyToPEMString());
    const std::string cert =
        folder_.Write("cert.pem", tool_identity_->certificate().ToPEMString());
    stream_ = new rtc::UdpDatagramStream();
    ASSERT_GT(stream_->local_port(), 0);
    adapter_.reset(new rtc::OpenSSLStreamAdapter(stream_));
    adapter_->SetMode(rtc::SSL_MODE_DTLS);
    adapter_->SetIdentity(our_identity_->GetReference());
    ASSERT_TRUE(adapter_->SetDtlsSrtpCiphers({kCsAesCm128HmacSha1_80}));
    std::unique_ptr<rtc::SSLFingerprint> fp(
        rtc::SSLFingerprint::Create(rtc::DIGEST_SHA_256, tool_identity_));
    ASSERT_TRUE(fp != nullptr);
    ASSERT_TRUE(adapter_->SetPeerCertificateDigest(
        fp->algorithm, fp->digest.data(), fp->digest.size()));

    const std::vector<std::string> keying = {
        "-use_srtp", "SRTP_AES128_CM_SHA1_80", "-keymatexport", kLabel,
        "-keymatexportlen", std::to_string(kKeyingLength), "-key", key,
        "-cert", cert};
    // Held until the tool has bound it, so that no parallel test gets it.
    rtc::PortReservation reservation;
    if (role == rtc::SSL_CLIENT) {
      // s_server picks its own port.
      std::vector<std::string> args = {"s_server",    "-dtls",    "-accept",
                                       "127.0.0.1:0", "-naccept", "1"};
      args.insert(args.end(), keying.begin(), keying.end());
      ASSERT_TRUE(tool_.Start(args, folder_.Path("s_server.log")));
      const int port = tool_.WaitForAcceptedPort(kStartTimeoutMs);
      ASSERT_GT(port, 0) << tool_.Output();
      ASSERT_TRUE(stream_->Connect(static_cast<uint16_t>(port)));
      ASSERT_EQ(0, adapter_->StartSSLWithPeer());
    } else {
      // Our server waits on its socket for the tool bound to |port|.
      const uint16_t port = reservation.port();
      ASSERT_GT(port, 0);
      adapter_->SetServerRole();
      ASSERT_TRUE(stream_->Connect(port));
      ASSERT_EQ(0, adapter_->StartSSLWithPeer());
      std::vector<std::string> args = {
          "s_client", "-dtls", "-connect",
          "127.0.0.1:" + std::to_string(stream_->local_port()), "-bind",
          "127.0.0.1:" + std::to_string(port)};
      args.insert(args.end(), keying.begin(), keying.end());
      ASSERT_TRUE(tool_.Start(args, folder_.Path("s_client.log")));
    }
    const uint32_t deadline = rtc::TimeAfter(kHandshakeTimeoutMs);
    while (adapter_->GetState() == rtc::SS_OPENING &&
           rtc::TimeIsLater(rtc::Time(), deadline)) {
      rtc::UdpDatagramStream::WaitAndSignal({stream_}, 10);
      thread_.ProcessMessages(0);
    }
    ASSERT_EQ(rtc::SS_OPEN, adapter_->GetState()) << tool_.Output();
    ASSERT_TRUE(tool_.WaitForOutput("Keying material: ", kStartTimeoutMs));
    tool_material_ = ToolKeyingMaterial(tool_.Output());
    ASSERT_EQ(kKeyingLength, tool_material_.size()) << tool_.Output();
  }

  void CheckKeySplit(rtc::SSLRole role);

  static bool Opens(const std::string& master_key,
                    std::string wire,
                    std::string* clear) {
    SrtpSession reader;
    EXPECT_TRUE(reader.SetRecv(
        kCsAesCm128HmacSha1_80,
        reinterpret_cast<const uint8_t*>(master_key.data()), 30));
    int len = 0;
    if (!reader.UnprotectRtp(&wire[0], static_cast<int>(wire.size()), &len))
      return false;
    *clear = wire.substr(0, len);
    return true;
  }

  static rtc::SSLIdentity* our_identity_;
  static rtc::OpenSSLIdentity* tool_identity_;

  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  testing::ChannelSession session_;
  rtc::TempFolder folder_;
  rtc::UdpDatagramStream* stream_ = nullptr;  // owned by the adapter
  std::unique_ptr<rtc::OpenSSLStreamAdapter> adapter_;
  rtc::OpenSSLToolProcess tool_;
  std::string tool_material_;
};

rtc::SSLIdentity* ChannelDtlsAgainstOpenSSLToolTest::our_identity_ = nullptr;
rtc::OpenSSLIdentity* ChannelDtlsAgainstOpenSSLToolTest::tool_identity_ =
    nullptr;

// Our channel keyed from the handshake made in |role|: it sends with its own
// half of the material only and opens what the tool's end protects with the
// other half.
void ChannelDtlsAgainstOpenSSLToolTest::CheckKeySplit(rtc::SSLRole role) {
  ASSERT_NO_FATAL_FAILURE(Handshake(role));

  testing::DtlsKeyedVoiceChannel keyed(&thread_, &session_);
  testing::PairedTransportChannel* rtp = keyed.rtp();
  ASSERT_TRUE(rtp != nullptr);
  FakeVoiceMediaChannel* media = keyed.media();
  std::string cipher;
  ASSERT_TRUE(adapter_->GetDtlsSrtpCipher(&cipher));
  // The transport's DTLS is the handshake we just made with the tool.
  rtp->SetDtls(true, role, cipher, "");
  rtp->SetExporter([this](const std::string& label, uint8_t* out, size_t len) {
    return adapter_->ExportKeyingMaterial(label, nullptr, 0, false, out, len);
  });
  ASSERT_TRUE(keyed.Negotiate());

  rtc::LogCapture log(rtc::LS_SENSITIVE);
  rtp->SetWritable(true);
  ASSERT_TRUE(keyed.channel()->secure_dtls());

  const std::string& m = tool_material_;
  const std::string client = m.substr(0, 16) + m.substr(32, 14);
  const std::string server = m.substr(16, 16) + m.substr(46, 14);
  const std::string& ours = role == rtc::SSL_CLIENT ? client : server;
  const std::string& theirs = role == rtc::SSL_CLIENT ? server : client;

  // Sent: opens with our key only.
  ASSERT_TRUE(media->SendRtp(Rtp(1).data(), Rtp(1).size()));
  ASSERT_EQ(1u, rtp->sent().size());
  EXPECT_EQ(PF_SRTP_BYPASS, rtp->sent_flags()[0]);
  std::string clear;
  EXPECT_FALSE(Opens(theirs, rtp->sent()[0], &clear));
  ASSERT_TRUE(Opens(ours, rtp->sent()[0], &clear));
  EXPECT_EQ(Rtp(1), clear);

  // Received: what the tool's side would protect with its key.
  SrtpSession tool_side;
  ASSERT_TRUE(tool_side.SetSend(kCsAesCm128HmacSha1_80,
                                reinterpret_cast<const uint8_t*>(theirs.data()),
                                30));
  std::string wire = Rtp(9) + std::string(10, '\0');
  int len = 0;
  ASSERT_TRUE(tool_side.ProtectRtp(&wire[0], static_cast<int>(Rtp(9).size()),
                                   static_cast<int>(wire.size()), &len));
  rtp->Deliver(wire.substr(0, len));
  ASSERT_EQ(1u, media->rtp_packets().size());
  EXPECT_EQ(Rtp(9), media->rtp_packets()[0]);

  // No key material in the log.
  const std::string text = log.Text();
  const std::string hex = rtc::hex_encode(m.data(), m.size());
  for (size_t i = 0; i + 16 <= hex.size(); i += 16) {
    EXPECT_EQ(std::string::npos, text.find(hex.substr(i, 16)));
  }
}

TEST_F(ChannelDtlsAgainstOpenSSLToolTest, ClientKeysSplitLikeTheTool) {
  CheckKeySplit(rtc::SSL_CLIENT);
}

TEST_F(ChannelDtlsAgainstOpenSSLToolTest, ServerKeysSplitLikeTheTool) {
  CheckKeySplit(rtc::SSL_SERVER);
}

}  // namespace
}  // namespace cricket
