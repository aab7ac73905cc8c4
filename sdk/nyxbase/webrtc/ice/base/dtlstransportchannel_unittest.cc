/*
 * Drives two DTLS wrappers against each other over a pair of fake ICE channels on one thread, and
 * checks what they let through before and after a handshake. Negotiate configures both ends,
 * writability set on the fake ICE channels then starts the handshake, and Run processes the
 * messages that carry packets across. What reaches an end is kept in its received list, and what
 * it put on the wire in its ICE channel's sent list. Two further tests need no channels and check
 * the static packet classifiers against tables.
 */
#include "webrtc/ice/base/dtlstransportchannel.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/sslfingerprint.h"
#include "webrtc/base/sslidentity.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/testing/virtualsocketserver.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/testing/fake_transport_channel.h"

namespace cricket {
namespace {

using testing::FakeTransportChannel;

const char kSrtpProfile[] = "AES_CM_128_HMAC_SHA1_80";

// The size must be at least 1, because the first byte is overwritten. Rtp(20) gives 0x80, which is
// RTP version 2 in the top two bits, then 19 bytes of 0x11.
std::string Rtp(size_t len, uint8_t first = 0x80) {
  std::string p(len, '\x11');
  p[0] = static_cast<char>(first);
  return p;
}

// One end of the connection. Members are destroyed in reverse order, so dtls goes before the ice
// channel it was built on.
struct Side : public sigslot::has_slots<> {
  std::unique_ptr<FakeTransportChannel> ice;
  std::unique_ptr<DtlsTransportChannelWrapper> dtls;
  std::unique_ptr<rtc::SSLIdentity> identity;
  std::vector<std::pair<std::string, int>> received;

  void OnRead(TransportChannel*,
              const char* data,
              size_t len,
              const rtc::PacketTime&,
              int flags) {
    received.push_back(std::make_pair(std::string(data, len), flags));
  }
};

class DtlsTransportChannelTest : public ::testing::Test {
 protected:
  DtlsTransportChannelTest()
      : vss_(&clock_), thread_(&vss_), current_(&thread_) {
    for (Side* s : {&a_, &b_}) {
      s->ice.reset(new FakeTransportChannel(nullptr, "video", 1));
      s->ice->SetAsync(true);
      s->dtls.reset(new DtlsTransportChannelWrapper(nullptr, s->ice.get()));
      s->dtls->SignalReadPacket.connect(s, &Side::OnRead);
    }
    // Cross-wired: what one end's ICE channel sends arrives at the other's.
    a_.ice->SetDestination(b_.ice.get());
    b_.ice->SetDestination(a_.ice.get());
  }

  static std::unique_ptr<rtc::SSLIdentity>& Identity(int i) {
    // Key generation is slow: two identities serve every case.
    static std::unique_ptr<rtc::SSLIdentity> ids[2];
    // Tried again on the next call if generation failed, so the result may be empty and is
    // asserted on before use.
    if (!ids[i])
      ids[i].reset(rtc::SSLIdentity::Generate(i ? "b" : "a"));
    return ids[i];
  }

  // Identities, ciphers and fingerprints on both sides; |b_fingerprint_of|
  // picks whose certificate b expects (0 = a's, the right one).
  void Negotiate(int b_fingerprint_of = 0) {
    a_.dtls->SetSslRole(rtc::SSL_CLIENT);
    b_.dtls->SetSslRole(rtc::SSL_SERVER);
    for (int i = 0; i < 2; ++i) {
      Side* s = i ? &b_ : &a_;
      // A failed ASSERT in this helper leaves only the helper; the calling test carries on with an
      // unfinished set-up.
      ASSERT_TRUE(Identity(i));
      ASSERT_TRUE(s->dtls->SetSrtpCiphers({kSrtpProfile}));
      ASSERT_TRUE(s->dtls->SetLocalIdentity(Identity(i).get()));
    }
    // fa is what b will expect and fb what a will expect. With the default 0, fa matches the
    // certificate a presents; with 1 it is the digest of b's own certificate, so a's cannot match.
    std::unique_ptr<rtc::SSLFingerprint> fa(
        rtc::SSLFingerprint::Create("sha-256", Identity(b_fingerprint_of).get()));
    std::unique_ptr<rtc::SSLFingerprint> fb(
        rtc::SSLFingerprint::Create("sha-256", Identity(1).get()));
    // Fingerprints come after the local identities, since a fingerprint set without an identity is
    // refused.
    ASSERT_TRUE(a_.dtls->SetRemoteFingerprint(
        "sha-256", fb->digest.data(), fb->digest.size()));
    ASSERT_TRUE(b_.dtls->SetRemoteFingerprint(
        "sha-256", fa->digest.data(), fa->digest.size()));
  }

  // Works in steps of 10 ms and rounds up: Run(25) makes three steps.
  void Run(int ms) {
    for (int t = 0; t < ms; t += 10)
      thread_.ProcessMessages(10);
  }

  // Declaration order matters: the server is built on the clock, the thread on the server and the
  // current-thread scope on the thread. The two sides come last, so they are destroyed while all
  // of these still exist.
  rtc::ScopedFakeClock clock_;
  rtc::VirtualSocketServer vss_;
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  Side a_;
  Side b_;
};

TEST_F(DtlsTransportChannelTest, WithoutIdentityPacketsPassThrough) {
  EXPECT_TRUE(a_.dtls->SetLocalIdentity(nullptr));
  EXPECT_FALSE(a_.dtls->IsDtlsActive());
  a_.ice->SetWritable(true);
  EXPECT_TRUE(a_.dtls->writable());
  rtc::PacketOptions options;
  std::string rtp = Rtp(20);
  EXPECT_EQ(20, a_.dtls->SendPacket(rtp.data(), rtp.size(), options,
                                    PF_SRTP_BYPASS));
  EXPECT_EQ(3, a_.dtls->SendPacket("abc", 3, options, 0));
  Run(10);
  ASSERT_EQ(2u, b_.received.size());
  EXPECT_EQ(rtp, b_.received[0].first);
  // The packet was sent with PF_SRTP_BYPASS but arrives with flags 0; the handshake test sees the
  // flag on arrival because a session is open there.
  EXPECT_EQ(0, b_.received[0].second);
  EXPECT_EQ("abc", b_.received[1].first);
}

TEST_F(DtlsTransportChannelTest, RemoteWithoutFingerprintTurnsDtlsOff) {
  ASSERT_TRUE(Identity(0));
  ASSERT_TRUE(a_.dtls->SetLocalIdentity(Identity(0).get()));
  EXPECT_TRUE(a_.dtls->IsDtlsActive());
  // Packets before the answer are dropped.
  b_.ice->SendPacket("early", 5, rtc::PacketOptions(), 0);
  Run(10);
  EXPECT_TRUE(a_.received.empty());
  rtc::LogCapture capture(rtc::LS_INFO);
  // The null digest of length 0 reports a peer without DTLS. It is accepted and turns DTLS off, so
  // the kind of packet that was dropped above now gets through.
  EXPECT_TRUE(a_.dtls->SetRemoteFingerprint("", nullptr, 0));
  EXPECT_TRUE(capture.Contains("Other side didn't support DTLS."));
  EXPECT_FALSE(a_.dtls->IsDtlsActive());
  b_.ice->SendPacket("plain", 5, rtc::PacketOptions(), 0);
  Run(10);
  ASSERT_EQ(1u, a_.received.size());
  EXPECT_EQ("plain", a_.received[0].first);
}

TEST_F(DtlsTransportChannelTest, HandshakeExportsEqualKeysAndBypassesSrtp) {
  Negotiate();
  // Fully configured but waiting: the handshake needs a writable ICE channel.
  EXPECT_EQ(DtlsTransportChannelWrapper::DTLS_ACCEPTED, a_.dtls->dtls_state());
  rtc::PacketOptions options;
  std::string rtp = Rtp(40);
  // SRTP before the handshake is refused.
  EXPECT_EQ(-1, a_.dtls->SendPacket(rtp.data(), rtp.size(), options,
                                    PF_SRTP_BYPASS));
  b_.ice->SetWritable(true);
  a_.ice->SetWritable(true);
  Run(2000);
  ASSERT_EQ(DtlsTransportChannelWrapper::DTLS_OPEN, a_.dtls->dtls_state());
  ASSERT_EQ(DtlsTransportChannelWrapper::DTLS_OPEN, b_.dtls->dtls_state());
  EXPECT_TRUE(a_.dtls->writable());
  EXPECT_TRUE(b_.dtls->readable());

  std::string ca, cb;
  ASSERT_TRUE(a_.dtls->GetSrtpCipher(&ca));
  ASSERT_TRUE(b_.dtls->GetSrtpCipher(&cb));
  EXPECT_EQ(kSrtpProfile, ca);
  EXPECT_EQ(ca, cb);
  uint8_t ka[60], kb[60];
  // Both ends must derive the same bytes from the same label. For this profile 60 is a 16-byte key
  // and a 14-byte salt for each of two directions: 2 * (16 + 14).
  ASSERT_TRUE(a_.dtls->ExportKeyingMaterial("EXTRACTOR-dtls_srtp", nullptr, 0,
                                            false, ka, sizeof(ka)));
  ASSERT_TRUE(b_.dtls->ExportKeyingMaterial("EXTRACTOR-dtls_srtp", nullptr, 0,
                                            false, kb, sizeof(kb)));
  EXPECT_EQ(0, memcmp(ka, kb, sizeof(ka)));
  rtc::SSLRole role;
  EXPECT_TRUE(a_.dtls->GetSslRole(&role));
  EXPECT_EQ(rtc::SSL_CLIENT, role);
  // Once negotiated, the role is fixed: a different one is refused, the same one is accepted
  // again.
  EXPECT_FALSE(a_.dtls->SetSslRole(rtc::SSL_SERVER));
  EXPECT_TRUE(a_.dtls->SetSslRole(rtc::SSL_CLIENT));
  {
    rtc::LogCapture capture(rtc::LS_WARNING);
    EXPECT_TRUE(a_.dtls->SetSrtpCiphers({"AES_CM_128_HMAC_SHA1_32",
                                         kSrtpProfile}));
    EXPECT_FALSE(capture.Contains("Ignoring new set of SRTP ciphers"));
  }

  // SRTP goes around DTLS unchanged and arrives flagged; data goes inside.
  size_t sent_before = a_.ice->sent().size();
  EXPECT_EQ(40, a_.dtls->SendPacket(rtp.data(), rtp.size(), options,
                                    PF_SRTP_BYPASS));
  EXPECT_EQ(rtp, a_.ice->sent().back());
  // 14 bytes are long enough for RTP, so it is the first byte, 0x40, that gets this refused. It
  // must not reach the wire, hence two more sent packets below and not three.
  EXPECT_EQ(-1, a_.dtls->SendPacket("\x40xxxxxxxxxxxxx", 14, options,
                                    PF_SRTP_BYPASS));
  EXPECT_EQ(5, a_.dtls->SendPacket("hello", 5, options, 0));
  EXPECT_NE("hello", a_.ice->sent().back());  // a DTLS record
  EXPECT_EQ(sent_before + 2, a_.ice->sent().size());
  Run(10);
  ASSERT_EQ(2u, b_.received.size());
  EXPECT_EQ(rtp, b_.received[0].first);
  EXPECT_EQ(PF_SRTP_BYPASS, b_.received[0].second);
  EXPECT_EQ("hello", b_.received[1].first);
  EXPECT_EQ(0, b_.received[1].second);

  rtc::LogCapture capture(rtc::LS_ERROR);
  // Deliver injects the packet at a as if it had come from the network. Its first byte, 0x40, is
  // above the DTLS range, which ends at 63, and below the RTP range, which starts at 0x80.
  a_.ice->Deliver(std::string("\x40") + std::string(20, 'x'), 0);
  EXPECT_TRUE(capture.Contains("Received unexpected non-DTLS packet."));
  EXPECT_EQ(2u, b_.received.size());
}

TEST_F(DtlsTransportChannelTest, EarlyPacketsAreReplayedWhenTheHandshakeStarts) {
  Negotiate();
  // b starts first and its ClientHello... b is the server: a is the client,
  // so start a first; its records reach b before b's channel is writable.
  a_.ice->SetWritable(true);
  Run(20);
  EXPECT_EQ(DtlsTransportChannelWrapper::DTLS_ACCEPTED, b_.dtls->dtls_state());
  b_.ice->SetWritable(true);
  // Checked without a Run in between: becoming writable starts the handshake inside the call.
  EXPECT_EQ(DtlsTransportChannelWrapper::DTLS_STARTED, b_.dtls->dtls_state());
  // The replayed ClientHello was answered at once.
  Run(20);
  // Two runs of 20 ms are enough, so the session opens from the stored records and does not hang
  // on a long wait for a to repeat them.
  EXPECT_EQ(DtlsTransportChannelWrapper::DTLS_OPEN, a_.dtls->dtls_state());
  EXPECT_EQ(DtlsTransportChannelWrapper::DTLS_OPEN, b_.dtls->dtls_state());
}

TEST_F(DtlsTransportChannelTest, EarlyPacketsAreBounded) {
  Negotiate();
  // The first kMaxEarlyPackets fill the store and the five beyond are counted as dropped. They are
  // RTP-shaped, so the bound is not just for handshake records.
  for (size_t i = 0; i < DtlsTransportChannelWrapper::kMaxEarlyPackets + 5;
       ++i)
    b_.ice->Deliver(Rtp(20), 0);
  EXPECT_EQ(5u, b_.dtls->dropped_early_packets());
}

TEST_F(DtlsTransportChannelTest, FingerprintMismatchCloses) {
  Negotiate(1);  // b expects its own certificate from a
  a_.ice->SetWritable(true);
  b_.ice->SetWritable(true);
  Run(2000);
  // Only b was given the wrong digest, so only b is checked. It refuses data although its ICE
  // channel is still writable.
  EXPECT_EQ(DtlsTransportChannelWrapper::DTLS_CLOSED, b_.dtls->dtls_state());
  EXPECT_FALSE(b_.dtls->writable());
  rtc::PacketOptions options;
  EXPECT_EQ(-1, b_.dtls->SendPacket("x", 1, options, 0));
}

TEST_F(DtlsTransportChannelTest, ConfigurationOutOfOrderIsRefused) {
  ASSERT_TRUE(Identity(0) && Identity(1));
  // 32 bytes is the size of a SHA-256 digest, so the refusal below is due to the missing local
  // identity and not to the length.
  uint8_t digest[32] = {0};
  rtc::LogCapture capture(rtc::LS_ERROR);
  EXPECT_FALSE(a_.dtls->SetRemoteFingerprint("sha-256", digest, 32));
  EXPECT_TRUE(capture.Contains("Can't set DTLS remote settings in this state."));
  ASSERT_TRUE(a_.dtls->SetLocalIdentity(Identity(0).get()));
  // The same identity may be set twice, a different one may not, and the protocol version has to
  // be chosen before the identity.
  EXPECT_TRUE(a_.dtls->SetLocalIdentity(Identity(0).get()));
  EXPECT_FALSE(a_.dtls->SetLocalIdentity(Identity(1).get()));
  EXPECT_FALSE(a_.dtls->SetSslMaxProtocolVersion(rtc::SSL_PROTOCOL_TLS_12));
}

// Records that are not of the session (bad lengths, a ClientHello whose
// fragment offsets do not add up, application data and alerts under no
// key of the session, cut headers), as a stranger on the path sends
// them, reach either side of an open session: nothing of them goes out
// to the far end, the session stays open, and SRTP still passes.
TEST_F(DtlsTransportChannelTest, StrangersRecordsLeaveAnOpenSessionAlone) {
  Negotiate();
  a_.ice->SetWritable(true);
  b_.ice->SetWritable(true);
  Run(2000);
  ASSERT_EQ(DtlsTransportChannelWrapper::DTLS_OPEN, a_.dtls->dtls_state());
  ASSERT_EQ(DtlsTransportChannelWrapper::DTLS_OPEN, b_.dtls->dtls_state());
  // A negative length writes the body's real size; another value is written as given, so a record
  // can claim more than it carries. 16000 is stored as 0x3E 0x80 over a 30-byte body.
  auto record = [](uint8_t type, uint16_t epoch, const std::string& body,
                   int length) {
    // Type, version 1.2, epoch, sequence number, length, body.
    std::string r(13, '\0');
    r[0] = static_cast<char>(type);
    r[1] = '\xfe';
    r[2] = '\xfd';
    r[3] = static_cast<char>(epoch >> 8);
    r[4] = static_cast<char>(epoch & 0xFF);
    // Low byte of the 48-bit sequence number, so each record built here is number 7.
    r[10] = '\x07';
    const int len = length < 0 ? static_cast<int>(body.size()) : length;
    r[11] = static_cast<char>(len >> 8);
    r[12] = static_cast<char>(len & 0xFF);
    return r + body;
  };
  // ClientHello, message length 60000, sequence 0, fragment offset 59000,
  // fragment length 5000, 40 bytes of it.
  const std::string hello_fragment =
      std::string("\x01\x00\xea\x60\x00\x00\x00\xe6\x78\x00\x13\x88", 12) +
      std::string(40, '\x5a');
  // The hello fragment claims bytes 59000 to 64000 of a message of 60000. Epoch 0 is unprotected;
  // epoch 1 is the one this session's protected records use.
  const struct {
    const char* kind;
    std::string bytes;
  } cases[] = {
      {"length past the datagram", record(22, 0, std::string(30, 'q'), 16000)},
      {"hello fragment", record(22, 0, hello_fragment, -1)},
      {"application data", record(23, 1, std::string(300, '\x33'), -1)},
      {"alert, epoch 0", record(21, 0, "\x02\x28", -1)},
      {"cut header", record(22, 0, std::string(20, 'r'), -1).substr(0, 9)},
      // Records of the session's epoch shorter than its suite's tag: the
      // TLS library ends the session on them, with an alert to the far end.
      {"alert under the session's epoch", record(21, 1, "\x02\x28", -1)},
      {"one byte of data", record(23, 1, "d", -1)},
      {"a handshake shorter than a tag", record(22, 1, std::string(15, 'h'), -1)},
      {"short record behind a long one",
       record(23, 1, std::string(40, 'l'), -1) + record(23, 1, "ab", -1)},
      // Just long enough to be tried, and refused for its tag.
      {"data of a tag's length", record(23, 1, std::string(16, 't'), -1)},
      {"data of a nonce and a tag", record(23, 1, std::string(24, 't'), -1)},
      {"alert of a later epoch", record(21, 2, "\x02\x28", -1)},
  };
  for (Side* victim : {&a_, &b_}) {
    Side* far = victim == &a_ ? &b_ : &a_;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(victim == &a_ ? "client " : "server ") + c.kind);
      const size_t sent = victim->ice->sent().size();
      const size_t received = victim->received.size();
      for (int i = 0; i < 5; ++i)
        victim->ice->Deliver(c.bytes, 0);
      // Long enough for a delayed answer or a retransmission to show up in sent().
      Run(3000);
      EXPECT_EQ(sent, victim->ice->sent().size());
      EXPECT_EQ(received, victim->received.size());
      EXPECT_EQ(DtlsTransportChannelWrapper::DTLS_OPEN,
                victim->dtls->dtls_state());
      EXPECT_EQ(DtlsTransportChannelWrapper::DTLS_OPEN,
                far->dtls->dtls_state());
      EXPECT_TRUE(victim->dtls->writable());
      // SRTP and data inside the session still pass both ways.
      for (Side* from : {victim, far}) {
        Side* to = from == victim ? far : victim;
        const std::string rtp = Rtp(40);
        const size_t before = to->received.size();
        EXPECT_EQ(40, from->dtls->SendPacket(rtp.data(), rtp.size(),
                                             rtc::PacketOptions(),
                                             PF_SRTP_BYPASS));
        EXPECT_EQ(5, from->dtls->SendPacket("hello", 5, rtc::PacketOptions(),
                                            0));
        Run(10);
        ASSERT_EQ(before + 2, to->received.size());
        EXPECT_EQ(rtp, to->received[before].first);
        EXPECT_EQ("hello", to->received[before + 1].first);
      }
    }
  }
}

TEST(DtlsPacketClassificationTest, ShortestProtectedRecordOfASuite) {
  // Each minimum is what the suite adds to an empty record. GCM has an 8-byte nonce and a 16-byte
  // tag, 24 in all; CCM_8 has 8 and 8; ChaCha20-Poly1305 has its 16-byte tag alone. CBC has a
  // 16-byte IV, then the MAC and at least one padding byte rounded up to whole blocks: 16 + 32 =
  // 48 for the 20 bytes of SHA-1, 16 + 64 = 80 for the 48 of SHA-384.
  const struct {
    const char* cipher;
    size_t min;
  } cases[] = {
      {"TLS_ECDHE_ECDSA_WITH_CHACHA20_POLY1305_SHA256", 16},
      {"TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256", 24},
      {"TLS_ECDHE_ECDSA_WITH_AES_128_CCM_8", 16},
      {"TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA", 48},
      {"TLS_ECDHE_RSA_WITH_AES_256_CBC_SHA384", 80},
      {"", 16},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.min, DtlsTransportChannelWrapper::MinProtectedRecordLen(c.cipher))
        << c.cipher;
  }
}

// The packet tests: DTLS records must tile the packet exactly.
TEST(DtlsPacketClassificationTest, Table) {
  // The three flags are the expected classifier results; valid is read only where dtls is true.
  struct Case {
    std::string bytes;
    bool dtls;
    bool valid;
    bool rtp;
  };
  // Makes a 13-byte header and a zero body whose size goes big-endian into the last two header
  // bytes: rec(0x16, 5) is 18 bytes.
  auto rec = [](uint8_t type, size_t body) {
    std::string r(13 + body, '\0');
    r[0] = static_cast<char>(type);
    r[11] = static_cast<char>(body >> 8);
    r[12] = static_cast<char>(body & 0xFF);
    return r;
  };
  // The cut rows fail in different places: one has 10 bytes left for its second record, too few
  // for a header; the 15-byte one claims a body of 5 and has 2; one ends in a single stray byte.
  // The RTP rows pin the least size at 12 and the first byte to 0x80 through 0xBF.
  const Case cases[] = {
      {std::string(12, '\x16'), false, false, false},  // 13 bytes needed
      {rec(0x16, 0), true, true, false},
      {rec(0x16, 5), true, true, false},
      {rec(0x16, 5) + rec(0x17, 3), true, true, false},
      {rec(0x16, 5) + rec(0x17, 3).substr(0, 10), true, false, false},
      {rec(0x16, 5).substr(0, 15), true, false, false},
      {rec(0x16, 0) + "x", true, false, false},
      {std::string(12, '\x80'), false, false, true},
      {std::string(12, '\xBF'), false, false, true},
      {std::string(11, '\x80'), false, false, false},
      {std::string(20, '\xC0'), false, false, false},
      {std::string(20, '\x40'), false, false, false},
      {rec(0x13, 0), false, true, false},  // below 20
      {rec(0x40, 0), false, true, false},  // above 63
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    EXPECT_EQ(c.dtls, DtlsTransportChannelWrapper::IsDtlsPacket(
                          c.bytes.data(), c.bytes.size()));
    if (c.dtls) {
      EXPECT_EQ(c.valid, DtlsTransportChannelWrapper::IsValidDtlsRecords(
                             c.bytes.data(), c.bytes.size()));
    }
    EXPECT_EQ(c.rtp, DtlsTransportChannelWrapper::IsRtpPacket(c.bytes.data(),
                                                              c.bytes.size()));
  }
}

}  // namespace
}  // namespace cricket
