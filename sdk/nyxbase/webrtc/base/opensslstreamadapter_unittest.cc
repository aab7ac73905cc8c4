#include "webrtc/base/opensslstreamadapter.h"

#include <stdio.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/messagedigest.h"
#include "webrtc/base/sslfingerprint.h"
#include "webrtc/base/testing/datagram_pipe.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/test_certificates.h"
#include "webrtc/base/thread.h"

namespace {
// Microseconds the wall clock of this process runs ahead of the system's.
std::atomic<int64_t> g_wall_clock_shift_us{0};
}  // namespace

// OpenSSL times DTLS retransmissions by the wall clock (gettimeofday) and has
// no hook for another clock. This test program replaces gettimeofday with one
// that the tests shift in step with the fake clock, so that advancing the
// fake clock expires the library's retransmission timers as well. Unshifted
// it is the system's clock. (Exported, so that the library's calls bind to
// it despite the hidden default visibility.)
extern "C" __attribute__((visibility("default"))) int gettimeofday(
    struct timeval* __restrict tv,
    void* __restrict tz) noexcept {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t us = static_cast<int64_t>(now.tv_sec) * 1000000 +
                     now.tv_nsec / 1000 + g_wall_clock_shift_us.load();
  tv->tv_sec = static_cast<time_t>(us / 1000000);
  tv->tv_usec = static_cast<suseconds_t>(us % 1000000);
  if (tz)
    memset(tz, 0, sizeof(struct timezone));
  return 0;
}

namespace rtc {
namespace {

const char kExporterLabel[] = "EXTRACTOR-dtls_srtp";
const size_t kExportedLength = 60;  // Two SRTP keys and salts.
const char kCm80[] = "AES_CM_128_HMAC_SHA1_80";
const char kCm32[] = "AES_CM_128_HMAC_SHA1_32";

// AEAD suites exist from (D)TLS 1.2 on: a handshake that ends in one ran
// 1.2.
bool IsTls12Suite(const std::string& cipher) {
  return cipher.find("_GCM_") != std::string::npos ||
         cipher.find("_CHACHA20_POLY1305_") != std::string::npos;
}

// The fake clock with the wall clock above in step.
class SteppedClocks {
 public:
  SteppedClocks() : fake_(1000) {}
  ~SteppedClocks() { g_wall_clock_shift_us.store(0); }
  void AdvanceMs(uint32_t ms) {
    fake_.AdvanceMs(ms);
    g_wall_clock_shift_us.fetch_add(static_cast<int64_t>(ms) * 1000);
  }
  uint32_t advanced_ms() const {
    return static_cast<uint32_t>(g_wall_clock_shift_us.load() / 1000);
  }

 private:
  ScopedFakeClock fake_;
};

// What one adapter told its reader.
struct SideEvents {
  int events = 0;
  int close_error = 0;
};

// Two adapters over an in-memory link, both driven by the current thread,
// with identities generated once for all tests.
class SSLStreamAdapterTestBase : public ::testing::Test,
                                 public sigslot::has_slots<> {
 protected:
  static void SetUpTestSuite() {
    client_identity_ = SSLIdentity::Generate("client");
    server_identity_ = SSLIdentity::Generate("server");
    rsa_identity_ = SSLIdentity::Generate("rsa", KT_RSA);
    ASSERT_TRUE(client_identity_ && server_identity_ && rsa_identity_);
  }
  static void TearDownTestSuite() {
    delete client_identity_;
    delete server_identity_;
    delete rsa_identity_;
    client_identity_ = server_identity_ = rsa_identity_ = nullptr;
  }

  void CreateAdapters(bool datagram_mode, StreamState initial_state = SS_OPEN) {
    client_end_ = new DatagramPipeEnd(datagram_mode, initial_state);
    server_end_ = new DatagramPipeEnd(datagram_mode, initial_state);
    DatagramPipeEnd::Connect(client_end_, server_end_);
    client_.reset(new OpenSSLStreamAdapter(client_end_));
    server_.reset(new OpenSSLStreamAdapter(server_end_));
    client_->SignalEvent.connect(this,
                                 &SSLStreamAdapterTestBase::OnClientEvent);
    server_->SignalEvent.connect(this,
                                 &SSLStreamAdapterTestBase::OnServerEvent);
  }

  // DTLS-SRTP as the DTLS channel sets it up: identities, each side
  // expecting the other's SHA-256 fingerprint, both SRTP profiles offered.
  void ConfigureDtlsSrtp(bool client_expects_digest = true,
                         bool server_expects_digest = true) {
    ConfigureDtlsSrtpWith(client_identity_, server_identity_,
                          client_expects_digest, server_expects_digest);
  }
  void ConfigureDtlsSrtpWith(const SSLIdentity* client_identity,
                             const SSLIdentity* server_identity,
                             bool client_expects_digest = true,
                             bool server_expects_digest = true) {
    client_->SetMode(SSL_MODE_DTLS);
    server_->SetMode(SSL_MODE_DTLS);
    server_->SetServerRole();
    client_->SetIdentity(client_identity->GetReference());
    server_->SetIdentity(server_identity->GetReference());
    if (client_expects_digest)
      ExpectPeer(client_.get(), server_identity);
    if (server_expects_digest)
      ExpectPeer(server_.get(), client_identity);
    ASSERT_TRUE(client_->SetDtlsSrtpCiphers({kCm80, kCm32}));
    ASSERT_TRUE(server_->SetDtlsSrtpCiphers({kCm80, kCm32}));
  }

  static void ExpectPeer(OpenSSLStreamAdapter* adapter,
                         const SSLIdentity* peer) {
    std::unique_ptr<SSLFingerprint> fp(
        SSLFingerprint::Create(DIGEST_SHA_256, peer));
    ASSERT_TRUE(fp != nullptr);
    ASSERT_TRUE(adapter->SetPeerCertificateDigest(
        fp->algorithm, fp->digest.data(), fp->digest.size()));
  }

  void StartBoth() {
    ASSERT_EQ(0, server_->StartSSLWithPeer());
    ASSERT_EQ(0, client_->StartSSLWithPeer());
  }

  bool BothConnected() const {
    return client_->GetState() == SS_OPEN && server_->GetState() == SS_OPEN;
  }
  bool BothClosed() const {
    return (client_events_.events & SE_CLOSE) &&
           (server_events_.events & SE_CLOSE);
  }

  // Runs the posted events and lets the clocks jump to each retransmission
  // timer until |done| or nothing is left to happen.
  template <class Done>
  void Pump(Done done, int max_rounds = 200) {
    Thread* thread = Thread::Current();
    for (int round = 0; round < max_rounds; ++round) {
      thread->ProcessMessages(0);
      if (done())
        return;
      const int delay = thread->GetDelay();
      if (delay == MessageQueue::kForever)
        return;
      if (delay > 0)
        clocks_.AdvanceMs(static_cast<uint32_t>(delay));
    }
  }

  void Handshake() {
    StartBoth();
    Pump([this] {
      return BothConnected() || client_events_.close_error ||
             server_events_.close_error;
    });
  }

  // Writes |text| on |from| and reads it whole on |to|.
  void ExpectDataFlows(OpenSSLStreamAdapter* from,
                       OpenSSLStreamAdapter* to,
                       const std::string& text) {
    size_t written = 0;
    int error = 0;
    ASSERT_EQ(SR_SUCCESS,
              from->Write(text.data(), text.size(), &written, &error));
    ASSERT_EQ(text.size(), written);
    Thread::Current()->ProcessMessages(0);
    std::string received;
    char buffer[4096];
    size_t read = 0;
    while (received.size() < text.size() &&
           to->Read(buffer, sizeof(buffer), &read, &error) == SR_SUCCESS) {
      received.append(buffer, read);
    }
    EXPECT_EQ(text, received);
  }

  // Whether a retransmission timer of |adapter| is queued (it is taken
  // out to tell).
  static bool HasTimer(OpenSSLStreamAdapter* adapter) {
    MessageList removed;
    Thread::Current()->Clear(adapter, OpenSSLStreamAdapter::MSG_TIMEOUT,
                             &removed);
    const bool found = !removed.empty();
    DeleteMessagePayloads(&removed);
    return found;
  }

  static std::vector<uint8_t> Export(OpenSSLStreamAdapter* adapter) {
    std::vector<uint8_t> keys(kExportedLength);
    EXPECT_TRUE(adapter->ExportKeyingMaterial(kExporterLabel, nullptr, 0, false,
                                              keys.data(), keys.size()));
    return keys;
  }

  void OnClientEvent(StreamInterface*, int events, int error) {
    Record(&client_events_, events, error);
  }
  void OnServerEvent(StreamInterface*, int events, int error) {
    Record(&server_events_, events, error);
  }
  static void Record(SideEvents* side, int events, int error) {
    side->events |= events;
    if (events & SE_CLOSE)
      side->close_error = error ? error : -1;
  }

  // Both ECDSA, as made by default; |rsa_identity_| for peers that
  // still present RSA.
  static SSLIdentity* client_identity_;
  static SSLIdentity* server_identity_;
  static SSLIdentity* rsa_identity_;

  SteppedClocks clocks_;
  DatagramPipeEnd* client_end_ = nullptr;  // Owned by the adapters.
  DatagramPipeEnd* server_end_ = nullptr;
  std::unique_ptr<OpenSSLStreamAdapter> client_;
  std::unique_ptr<OpenSSLStreamAdapter> server_;
  SideEvents client_events_;
  SideEvents server_events_;
};

SSLIdentity* SSLStreamAdapterTestBase::client_identity_ = nullptr;
SSLIdentity* SSLStreamAdapterTestBase::server_identity_ = nullptr;
SSLIdentity* SSLStreamAdapterTestBase::rsa_identity_ = nullptr;

// ---------------------------------------------------------------------------
// DTLS-SRTP over a link that loses and reorders datagrams.

struct LossCase {
  const char* name;
  DatagramPipeEnd::FateFunction client_fate;
  DatagramPipeEnd::FateFunction server_fate;
  bool needs_retransmission;
};

// Test names and failures show the case's name, not its bytes.
void PrintTo(const LossCase& c, std::ostream* os) {
  *os << c.name;
}

DatagramPipeEnd::FateFunction DropAt(std::vector<size_t> indexes) {
  return [indexes](size_t i) {
    for (size_t index : indexes) {
      if (i == index)
        return DatagramPipeEnd::DROP;
    }
    return DatagramPipeEnd::DELIVER;
  };
}

DatagramPipeEnd::FateFunction HoldAt(size_t index) {
  return [index](size_t i) {
    return i == index ? DatagramPipeEnd::HOLD : DatagramPipeEnd::DELIVER;
  };
}

const LossCase kLossCases[] = {
    {"NoLoss", nullptr, nullptr, false},
    {"ClientHelloLost", DropAt({0}), nullptr, true},
    {"ServerFlightLost", nullptr, DropAt({0}), true},
    {"ServerFlightReordered", nullptr, HoldAt(0), false},
    {"ClientKeyExchangeLost", DropAt({1}), nullptr, true},
    {"EveryOtherDatagramLost", DropAt({0, 2, 4, 6}), DropAt({1, 3, 5}), true},
    {"ReorderedBothWays", HoldAt(1), HoldAt(1), false},
};

class DtlsSrtpHandshakeTest : public SSLStreamAdapterTestBase,
                              public ::testing::WithParamInterface<LossCase> {};

TEST_P(DtlsSrtpHandshakeTest, BothSidesAgreeOnProfileAndKeys) {
  const LossCase& c = GetParam();
  LogCapture capture(LS_INFO);
  CreateAdapters(true);
  ConfigureDtlsSrtp();
  client_end_->set_fate(c.client_fate);
  server_end_->set_fate(c.server_fate);

  Handshake();
  ASSERT_TRUE(BothConnected()) << capture.Text();
  EXPECT_EQ(SE_OPEN | SE_READ | SE_WRITE, client_events_.events);
  EXPECT_EQ(SE_OPEN | SE_READ | SE_WRITE, server_events_.events);
  if (c.needs_retransmission) {
    EXPECT_GT(client_end_->dropped() + server_end_->dropped(), 0u);
    EXPECT_TRUE(capture.Contains("DTLS timeout expired"));
    EXPECT_GE(clocks_.advanced_ms(), 200u);
  }

  // The first profile offered is taken.
  std::string client_profile, server_profile;
  ASSERT_TRUE(client_->GetDtlsSrtpCipher(&client_profile));
  ASSERT_TRUE(server_->GetDtlsSrtpCipher(&server_profile));
  EXPECT_EQ(kCm80, client_profile);
  EXPECT_EQ(kCm80, server_profile);

  const std::vector<uint8_t> client_keys = Export(client_.get());
  EXPECT_EQ(client_keys, Export(server_.get()));
  EXPECT_NE(std::vector<uint8_t>(kExportedLength, 0), client_keys);

  std::string client_cipher, server_cipher;
  ASSERT_TRUE(client_->GetSslCipher(&client_cipher));
  ASSERT_TRUE(server_->GetSslCipher(&server_cipher));
  EXPECT_EQ(client_cipher, server_cipher);
  EXPECT_TRUE(IsTls12Suite(client_cipher)) << client_cipher;

  // Each side holds the other's certificate.
  SSLCertificate* peer = nullptr;
  ASSERT_TRUE(client_->GetPeerCertificate(&peer));
  EXPECT_EQ(server_identity_->certificate().ToPEMString(), peer->ToPEMString());
  delete peer;
  ASSERT_TRUE(server_->GetPeerCertificate(&peer));
  EXPECT_EQ(client_identity_->certificate().ToPEMString(), peer->ToPEMString());
  delete peer;

  client_end_->set_fate(nullptr);
  server_end_->set_fate(nullptr);
  ExpectDataFlows(client_.get(), server_.get(), "hello from the client");
  ExpectDataFlows(server_.get(), client_.get(), "hello from the server");
}

INSTANTIATE_TEST_SUITE_P(LossyLink,
                         DtlsSrtpHandshakeTest,
                         ::testing::ValuesIn(kLossCases),
                         [](const ::testing::TestParamInfo<LossCase>& info) {
                           return std::string(info.param.name);
                         });

class DtlsTest : public SSLStreamAdapterTestBase {
 protected:
  // A side that has finished reads what comes, as the DTLS channel does.
  void ReadWhatComes() {
    char buffer[2048];
    size_t read = 0;
    int error = 0;
    for (OpenSSLStreamAdapter* side : {client_.get(), server_.get()}) {
      while (side->GetState() == SS_OPEN &&
             side->Read(buffer, sizeof(buffer), &read, &error) == SR_SUCCESS) {
      }
    }
  }
};

// A link that loses a fifth of the datagrams each way, 40 seeded runs with
// RSA identities (as the DTLS channel has them): every handshake finishes
// with at most 4 s spent waiting for retransmissions, so that with a bad
// link's round trips it mostly stays inside a media connection's 5 s. (A
// schedule of 1 s, then twice the last wait, needs 7 s as soon as one
// flight is lost three times, and up to 31 s in these runs.)
TEST_F(DtlsTest, HandshakeOverAFifthLostWaitsLittleForRetransmissions) {
  const int kRuns = 40;
  uint32_t worst = 0, total = 0;
  for (int seed = 1; seed <= kRuns; ++seed) {
    SCOPED_TRACE(seed);
    const uint32_t start = clocks_.advanced_ms();
    CreateAdapters(true);
    ConfigureDtlsSrtpWith(rsa_identity_, rsa_identity_);
    auto lossy = [](uint32_t seed) {
      return [seed](size_t index) {
        // A small hash of the seed and the index, uniform enough.
        uint32_t x = seed * 2654435761u + static_cast<uint32_t>(index) * 40503u;
        x ^= x >> 15;
        x *= 2246822519u;
        x ^= x >> 13;
        return x % 5 == 0 ? DatagramPipeEnd::DROP : DatagramPipeEnd::DELIVER;
      };
    };
    client_end_->set_fate(lossy(seed));
    server_end_->set_fate(lossy(seed + 1000));
    // A side that has finished reads what comes, as the DTLS channel does:
    // the peer's flight again tells it that its last flight was lost.
    StartBoth();
    Pump([this] {
      ReadWhatComes();
      return BothConnected() || client_events_.close_error ||
             server_events_.close_error;
    });
    ASSERT_TRUE(BothConnected())
        << "after " << clocks_.advanced_ms() - start << " ms";
    const uint32_t waited = clocks_.advanced_ms() - start;
    worst = std::max(worst, waited);
    total += waited;
    EXPECT_LE(waited, 4000u)
        << client_end_->dropped() << " of the client's "
        << client_end_->writes() << " and " << server_end_->dropped()
        << " of the server's " << server_end_->writes() << " lost";
    client_.reset();
    server_.reset();
    client_events_ = SideEvents();
    server_events_ = SideEvents();
  }
  printf("waited for retransmissions: at most %u ms, %u ms on average\n",
         worst, total / kRuns);
}

// A flight sent again goes out in no more datagrams than the first time
// (the library itself sends it again one message to a datagram, and over a
// lossy link every extra datagram is one more chance to lose the flight).
// In each case one side's flight is lost at first and that side sends it
// again: on its timer while the peer stays silent, or, for the server's
// last flight, answering the client's last flight sent again on the
// client's timer once the server's own unasked copies are over.
TEST_F(DtlsTest, AFlightSentAgainIsPackedAsTheFirstTime) {
  enum Flight { kServerHello, kClientKeyExchange, kServerFinished };
  struct Case {
    const char* name;
    Flight flight;
  } cases[] = {
      {"the server's first flight, while the client is silent", kServerHello},
      {"the client's key exchange, while the server is silent",
       kClientKeyExchange},
      {"the server's last flight, answering the client's sent again",
       kServerFinished},
  };
  // Until then the server's last flight and its copies are lost.
  const uint32_t kServerSilentMs = 2500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client_events_ = SideEvents();
    server_events_ = SideEvents();
    CreateAdapters(true);
    ConfigureDtlsSrtpWith(rsa_identity_, rsa_identity_);
    const uint32_t start = clocks_.advanced_ms();
    // The time of each write, from the start.
    std::vector<uint32_t> client_times, server_times;
    size_t first_flight_end = 0;  // the server's writes before its last
    DatagramPipeEnd* client_end = client_end_;
    client_end_->set_fate([&](size_t index) {
      const uint32_t now = clocks_.advanced_ms() - start;
      client_times.push_back(now);
      // Only the client hello comes through while the server's flight is
      // watched; the client's key exchange is lost at first.
      if (c.flight == kServerHello && index > 0)
        return DatagramPipeEnd::DROP;
      if (c.flight == kClientKeyExchange && now == 0 && index > 0)
        return DatagramPipeEnd::DROP;
      return DatagramPipeEnd::DELIVER;
    });
    server_end_->set_fate([&](size_t index) {
      const uint32_t now = clocks_.advanced_ms() - start;
      server_times.push_back(now);
      if (c.flight == kClientKeyExchange && now > 0)
        return DatagramPipeEnd::DROP;
      // The last flight: what the server writes once the client's key
      // exchange has come.
      if (c.flight == kServerFinished && now < kServerSilentMs &&
          client_end->writes() > 1) {
        if (!first_flight_end)
          first_flight_end = index;
        return DatagramPipeEnd::DROP;
      }
      return DatagramPipeEnd::DELIVER;
    });
    StartBoth();
    Thread* thread = Thread::Current();
    for (int round = 0; round < 12 && !BothConnected(); ++round) {
      if (round > 0) {
        const int delay = thread->GetDelay();
        ASSERT_NE(MessageQueue::kForever, delay);
        clocks_.AdvanceMs(static_cast<uint32_t>(std::max(delay, 0)));
      }
      // A side that has finished reads what comes, as the DTLS channel
      // does; what that sends is still this round's.
      for (int step = 0; step < 4; ++step) {
        thread->ProcessMessages(0);
        ReadWhatComes();
      }
    }
    const std::vector<uint32_t>& times =
        c.flight == kClientKeyExchange ? client_times : server_times;
    const auto at = [&times](uint32_t t) {
      return static_cast<size_t>(std::count(times.begin(), times.end(), t));
    };
    size_t first = at(0);
    if (c.flight == kClientKeyExchange)
      first -= 1;  // the client hello
    // The time it was sent again: the first write after the start, or,
    // for the last flight, the first one the link delivers.
    const uint32_t from = c.flight == kServerFinished ? kServerSilentMs : 1;
    const auto again = std::lower_bound(times.begin(), times.end(), from);
    ASSERT_NE(times.end(), again) << "nothing was sent again";
    if (c.flight == kServerHello) {
      ASSERT_FALSE(BothConnected());
    }
    if (c.flight == kServerFinished) {
      ASSERT_GT(first_flight_end, 0u);
      first -= first_flight_end;  // the server's first flight
      EXPECT_TRUE(BothConnected());
    }
    ASSERT_GT(first, 0u);
    EXPECT_EQ(first, at(*again)) << "sent again at " << *again << " ms";
    // The fates see this case's counts: the adapters go with them.
    client_.reset();
    server_.reset();
  }
}

// The server's last flight is answered by nothing, so the server sends it
// again unasked after 250 ms, 500 ms more and 1 s more: a lost last flight
// costs the client about 250 ms even when its own timer has backed off to
// a second; to a client that has it the copies are duplicates it drops;
// after the third nothing more goes out, and a closed adapter sends none.
TEST_F(DtlsTest, TheLastFlightGoesOutAgainUnasked) {
  struct Case {
    const char* name;
    bool client_backs_off;  // its key exchange lost twice, its timer at 1 s
    bool last_flight_lost;  // the first time
    uint32_t most_after_server_ms;  // the client connected this soon after
  } cases[] = {
      {"lost once while the client's timer waits a second", true, true, 260},
      {"never lost", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client_events_ = SideEvents();
    server_events_ = SideEvents();
    CreateAdapters(true);
    ConfigureDtlsSrtpWith(rsa_identity_, rsa_identity_);
    const uint32_t start = clocks_.advanced_ms();
    bool key_exchange_through = false;
    uint32_t lost_at = 0;
    bool lost = false;
    std::vector<uint32_t> server_times;
    client_end_->set_fate([&](size_t index) {
      const uint32_t now = clocks_.advanced_ms() - start;
      if (index > 0 && c.client_backs_off && now < 700)
        return DatagramPipeEnd::DROP;
      if (index > 0)
        key_exchange_through = true;
      return DatagramPipeEnd::DELIVER;
    });
    server_end_->set_fate([&](size_t) {
      const uint32_t now = clocks_.advanced_ms() - start;
      server_times.push_back(now);
      if (c.last_flight_lost && key_exchange_through &&
          (!lost || now == lost_at)) {
        lost = true;
        lost_at = now;
        return DatagramPipeEnd::DROP;
      }
      return DatagramPipeEnd::DELIVER;
    });
    bool server_opened = false, client_opened = false;
    uint32_t server_open = 0, client_open = 0;
    StartBoth();
    Thread* thread = Thread::Current();
    for (int round = 0; round < 20; ++round) {
      if (round > 0) {
        const int delay = thread->GetDelay();
        if (delay == MessageQueue::kForever)
          break;
        clocks_.AdvanceMs(static_cast<uint32_t>(std::max(delay, 0)));
      }
      for (int step = 0; step < 4; ++step) {
        thread->ProcessMessages(0);
        ReadWhatComes();
        const uint32_t now = clocks_.advanced_ms() - start;
        if (!server_opened && server_->GetState() == SS_OPEN) {
          server_opened = true;
          server_open = now;
        }
        if (!client_opened && client_->GetState() == SS_OPEN) {
          client_opened = true;
          client_open = now;
        }
      }
    }
    ASSERT_TRUE(BothConnected());
    EXPECT_EQ(0, client_events_.close_error);
    EXPECT_EQ(0, server_events_.close_error);
    EXPECT_LE(client_open - server_open, c.most_after_server_ms)
        << "server at " << server_open << " ms, client at " << client_open;
    // Three copies after the server finished, and nothing after them.
    const auto copies =
        std::count_if(server_times.begin(), server_times.end(),
                      [&](uint32_t t) { return t > server_open; });
    EXPECT_EQ(3, copies);
    EXPECT_LE(server_times.back() - server_open, 1750u + 10u);
    ExpectDataFlows(client_.get(), server_.get(), "after the copies");
    ExpectDataFlows(server_.get(), client_.get(), "both ways");
    client_.reset();
    server_.reset();
  }
  // A server closed right after the handshake sends no copies.
  client_events_ = SideEvents();
  server_events_ = SideEvents();
  CreateAdapters(true);
  ConfigureDtlsSrtpWith(rsa_identity_, rsa_identity_);
  Handshake();
  ASSERT_TRUE(BothConnected());
  server_->Close();
  const size_t written = server_end_->writes();
  MessageList removed;
  Thread::Current()->Clear(server_.get(), OpenSSLStreamAdapter::MSG_LAST_FLIGHT,
                           &removed);
  EXPECT_TRUE(removed.empty());
  DeleteMessagePayloads(&removed);
  clocks_.AdvanceMs(2000);
  Thread::Current()->ProcessMessages(0);
  EXPECT_EQ(written, server_end_->writes());
}

TEST_F(DtlsTest, WrongOrMissingPeerDigestFailsTheHandshake) {
  struct Case {
    const char* name;
    bool spoil_client_expectation;  // Else the server's.
    bool drop_digest;               // Else one byte off.
  } cases[] = {
      {"client expects another server digest", true, false},
      {"server expects another client digest", false, false},
      {"client expects no digest", true, true},
      {"server expects no digest", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture capture(LS_INFO);
    client_events_ = server_events_ = SideEvents();
    CreateAdapters(true);
    const bool client_ok = !(c.spoil_client_expectation && c.drop_digest);
    const bool server_ok = c.spoil_client_expectation || !c.drop_digest;
    ConfigureDtlsSrtp(client_ok, server_ok);
    if (!c.drop_digest) {
      // One bit off in the fingerprint the spoiled side expects.
      OpenSSLStreamAdapter* spoiled =
          c.spoil_client_expectation ? client_.get() : server_.get();
      const SSLIdentity* peer =
          c.spoil_client_expectation ? server_identity_ : client_identity_;
      std::unique_ptr<SSLFingerprint> fp(
          SSLFingerprint::Create(DIGEST_SHA_256, peer));
      fp->digest.data()[5] ^= 0x01;
      ASSERT_TRUE(spoiled->SetPeerCertificateDigest(
          fp->algorithm, fp->digest.data(), fp->digest.size()));
    }

    StartBoth();
    Pump([this] { return BothClosed(); });
    EXPECT_FALSE(client_->GetState() == SS_OPEN);
    EXPECT_FALSE(server_->GetState() == SS_OPEN);
    // The side that refused reports the failure; so does its peer, told by
    // the alert.
    EXPECT_TRUE(BothClosed()) << capture.Text();
    EXPECT_NE(0, client_events_.close_error);
    EXPECT_NE(0, server_events_.close_error);
    EXPECT_EQ(0, client_events_.events & SE_OPEN);
    EXPECT_EQ(0, server_events_.events & SE_OPEN);
    if (!c.drop_digest) {
      EXPECT_TRUE(
          capture.Contains("Rejected peer certificate due to mismatched "
                           "digest."));
    }
    EXPECT_TRUE(capture.Contains("OpenSSLStreamAdapter::Error(ContinueSSL, "));
    SSLCertificate* cert = nullptr;
    EXPECT_FALSE(client_->GetPeerCertificate(&cert));
    EXPECT_FALSE(server_->GetPeerCertificate(&cert));
  }
}

// A side that was told to take any peer accepts one whose fingerprint it
// was never given, and still knows the certificate afterwards; a digest it
// was given is still checked.
// The server's key decides the suite's authentication; either key type
// meets either on the other side.
TEST_F(DtlsTest, EcdsaAndRsaIdentitiesMeet) {
  struct Case {
    const char* name;
    const SSLIdentity* client;
    const SSLIdentity* server;
    const char* authentication;  // in the standard suite name
  } cases[] = {
      {"ecdsa-ecdsa", client_identity_, server_identity_, "_ECDHE_ECDSA_"},
      {"ecdsa client, rsa server", client_identity_, rsa_identity_,
       "_ECDHE_RSA_"},
      {"rsa client, ecdsa server", rsa_identity_, server_identity_,
       "_ECDHE_ECDSA_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client_events_ = SideEvents();
    server_events_ = SideEvents();
    LogCapture capture(LS_INFO);
    CreateAdapters(true);
    ConfigureDtlsSrtpWith(c.client, c.server);
    Handshake();
    ASSERT_TRUE(BothConnected()) << capture.Text();

    std::string cipher;
    ASSERT_TRUE(client_->GetSslCipher(&cipher));
    EXPECT_NE(std::string::npos, cipher.find(c.authentication)) << cipher;
    std::string profile;
    ASSERT_TRUE(server_->GetDtlsSrtpCipher(&profile));
    EXPECT_EQ(kCm80, profile);
    const std::vector<uint8_t> keys = Export(client_.get());
    EXPECT_EQ(keys, Export(server_.get()));
    EXPECT_NE(std::vector<uint8_t>(kExportedLength, 0), keys);

    SSLCertificate* peer = nullptr;
    ASSERT_TRUE(client_->GetPeerCertificate(&peer));
    EXPECT_EQ(c.server->certificate().ToPEMString(), peer->ToPEMString());
    delete peer;
    ExpectDataFlows(client_.get(), server_.get(), "hello");
  }
}

TEST_F(DtlsTest, IgnoringErrorsAcceptsAPeerWithoutAKnownDigest) {
  for (bool spoil_digest : {false, true}) {
    SCOPED_TRACE(spoil_digest ? "digest given and wrong" : "no digest given");
    client_events_ = server_events_ = SideEvents();
    CreateAdapters(true);
    ConfigureDtlsSrtp(/*client_expects_digest=*/spoil_digest,
                      /*server_expects_digest=*/true);
    if (spoil_digest) {
      std::unique_ptr<SSLFingerprint> fp(
          SSLFingerprint::Create(DIGEST_SHA_256, server_identity_));
      fp->digest.data()[3] ^= 0x01;
      ASSERT_TRUE(client_->SetPeerCertificateDigest(
          fp->algorithm, fp->digest.data(), fp->digest.size()));
    }
    client_->SetIgnoreCertificateErrors(true);
    StartBoth();
    Pump([this] { return BothConnected() || BothClosed(); });
    EXPECT_EQ(!spoil_digest, BothConnected());
    SSLCertificate* cert = nullptr;
    EXPECT_EQ(!spoil_digest, client_->GetPeerCertificate(&cert));
    if (cert) {
      EXPECT_EQ(server_identity_->certificate().ToPEMString(),
                cert->ToPEMString());
      delete cert;
    }
  }
}

TEST_F(DtlsTest, HandshakeGivesUpWhenEveryDatagramIsLost) {
  LogCapture capture(LS_INFO);
  CreateAdapters(true);
  ConfigureDtlsSrtp();
  client_end_->set_fate([](size_t) { return DatagramPipeEnd::DROP; });
  StartBoth();
  Pump([this] { return client_events_.close_error != 0; }, 100);
  // The library's retransmissions ran out; the failure is reported instead
  // of the handshake hanging on.
  EXPECT_NE(0, client_events_.close_error) << capture.Text();
  EXPECT_EQ(SS_CLOSED, client_->GetState());
  EXPECT_GE(capture.Count("DTLS timeout expired"), 6u);
  EXPECT_GT(client_end_->writes(), 6u);
  // Nothing is left running for the failed adapter.
  EXPECT_FALSE(HasTimer(client_.get()));
}

TEST_F(DtlsTest, EveryVersionSettingNegotiatesDtls12) {
  for (SSLProtocolVersion version :
       {SSL_PROTOCOL_TLS_10, SSL_PROTOCOL_TLS_11, SSL_PROTOCOL_TLS_12}) {
    SCOPED_TRACE(version);
    client_events_ = server_events_ = SideEvents();
    CreateAdapters(true);
    ConfigureDtlsSrtp();
    client_->SetMaxProtocolVersion(version);
    server_->SetMaxProtocolVersion(version);
    Handshake();
    ASSERT_TRUE(BothConnected());
    std::string cipher;
    ASSERT_TRUE(client_->GetSslCipher(&cipher));
    EXPECT_TRUE(IsTls12Suite(cipher)) << cipher;
  }
}

TEST_F(DtlsTest, ProfilesWithoutOverlapGiveNoSrtp) {
  CreateAdapters(true);
  ConfigureDtlsSrtp();
  ASSERT_TRUE(client_->SetDtlsSrtpCiphers({kCm32}));
  ASSERT_TRUE(server_->SetDtlsSrtpCiphers({kCm80}));
  Handshake();
  ASSERT_TRUE(BothConnected());
  std::string profile;
  EXPECT_FALSE(client_->GetDtlsSrtpCipher(&profile));
  EXPECT_FALSE(server_->GetDtlsSrtpCipher(&profile));
}

TEST_F(DtlsTest, ShortReadDropsTheRecord) {
  CreateAdapters(true);
  ConfigureDtlsSrtp();
  Handshake();
  ASSERT_TRUE(BothConnected());

  const std::string record(100, 'r');
  size_t written = 0;
  ASSERT_EQ(SR_SUCCESS,
            client_->Write(record.data(), record.size(), &written, nullptr));
  Thread::Current()->ProcessMessages(0);
  char buffer[10];
  size_t read = 0;
  int error = 0;
  EXPECT_EQ(SR_ERROR, server_->Read(buffer, sizeof(buffer), &read, &error));
  EXPECT_EQ(SSE_MSG_TRUNC, error);
  // The rest of the record is gone; the adapter carries on.
  EXPECT_EQ(SR_BLOCK, server_->Read(buffer, sizeof(buffer), &read, &error));
  EXPECT_EQ(SS_OPEN, server_->GetState());
  ExpectDataFlows(client_.get(), server_.get(), "next");
}

TEST_F(DtlsTest, HandshakeWaitsForTheStreamToOpen) {
  CreateAdapters(true, SS_OPENING);
  ConfigureDtlsSrtp();
  StartBoth();
  EXPECT_EQ(SS_OPENING, client_->GetState());
  Pump([] { return false; }, 3);
  EXPECT_EQ(0u, client_end_->writes());  // Nothing sent before the open.

  server_end_->Open();
  client_end_->Open();
  Pump([this] { return BothConnected(); });
  EXPECT_TRUE(BothConnected());
}

TEST_F(DtlsTest, StartingTwiceIsRefused) {
  CreateAdapters(true);
  ConfigureDtlsSrtp();
  StartBoth();
  EXPECT_EQ(-1, client_->StartSSLWithPeer());
  EXPECT_EQ(-1, server_->StartSSLWithServer("again"));
  Pump([this] { return BothConnected(); });
  EXPECT_TRUE(BothConnected());
}

// ---------------------------------------------------------------------------
// Settings and pass-through, without a handshake.

class SSLStreamAdapterSettingsTest : public SSLStreamAdapterTestBase {
 protected:
  void SetUp() override { CreateAdapters(true); }
};

TEST_F(SSLStreamAdapterSettingsTest, SetPeerCertificateDigestChecksTheLength) {
  const unsigned char digest[64] = {0};
  struct Case {
    const char* algorithm;
    size_t length;
    bool ok;
  } cases[] = {
      {DIGEST_SHA_256, 32, true},
      {DIGEST_SHA_256, 20, false},
      {DIGEST_SHA_1, 20, true},
      {DIGEST_SHA_512, 64, true},
      {DIGEST_MD5, 16, true},
      {"sha-2", 32, false},
      {"", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.algorithm);
    EXPECT_EQ(c.ok,
              client_->SetPeerCertificateDigest(c.algorithm, digest, c.length));
  }
  LogCapture capture(LS_WARNING);
  EXPECT_FALSE(client_->SetPeerCertificateDigest("sha-2", digest, 32));
  EXPECT_TRUE(capture.Contains("Unknown digest algorithm: sha-2"));
}

TEST_F(SSLStreamAdapterSettingsTest, SetDtlsSrtpCiphers) {
  struct Case {
    const char* name;
    std::vector<std::string> ciphers;
    bool ok;
    const char* stored;
  } cases[] = {
      {"both, in the order given",
       {kCm80, kCm32},
       true,
       "SRTP_AES128_CM_SHA1_80:SRTP_AES128_CM_SHA1_32"},
      {"reversed",
       {kCm32, kCm80},
       true,
       "SRTP_AES128_CM_SHA1_32:SRTP_AES128_CM_SHA1_80"},
      {"one", {kCm32}, true, "SRTP_AES128_CM_SHA1_32"},
      {"the library's own name is not ours",
       {"SRTP_AES128_CM_SHA1_80"},
       false,
       ""},
      {"an unknown name stores nothing", {kCm80, "AES_CM_256"}, false, ""},
      {"empty list", {}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenSSLStreamAdapter adapter(new DatagramPipeEnd());
    EXPECT_EQ(c.ok, adapter.SetDtlsSrtpCiphers(c.ciphers));
    EXPECT_EQ(c.stored, adapter.srtp_ciphers());
  }
  LogCapture capture(LS_ERROR);
  EXPECT_FALSE(client_->SetDtlsSrtpCiphers({"AES_CM_256"}));
  EXPECT_TRUE(capture.Contains("Could not find cipher: AES_CM_256"));

  // Only before SSL starts.
  client_->SetMode(SSL_MODE_DTLS);
  client_->SetIdentity(client_identity_->GetReference());
  ASSERT_EQ(0, client_->StartSSLWithPeer());
  EXPECT_FALSE(client_->SetDtlsSrtpCiphers({kCm80}));
}

TEST_F(SSLStreamAdapterSettingsTest, PassesThroughUntilStarted) {
  // The wrapped stream is open, yet the adapter reports closed before SSL.
  EXPECT_EQ(SS_OPEN, client_end_->GetState());
  EXPECT_EQ(SS_CLOSED, client_->GetState());

  size_t written = 0;
  ASSERT_EQ(SR_SUCCESS, client_->Write("plain", 5, &written, nullptr));
  Thread::Current()->ProcessMessages(0);
  EXPECT_TRUE(server_events_.events & SE_READ);
  char buffer[16];
  size_t read = 0;
  ASSERT_EQ(SR_SUCCESS, server_->Read(buffer, sizeof(buffer), &read, nullptr));
  EXPECT_EQ("plain", std::string(buffer, read));

  // Nothing to report before a handshake.
  std::string text;
  uint8_t keys[8];
  EXPECT_FALSE(client_->GetSslCipher(&text));
  EXPECT_FALSE(client_->GetDtlsSrtpCipher(&text));
  EXPECT_FALSE(client_->ExportKeyingMaterial(kExporterLabel, nullptr, 0, false,
                                             keys, sizeof(keys)));
}

TEST_F(SSLStreamAdapterSettingsTest, CloseEndsInClosed) {
  client_->SetMode(SSL_MODE_DTLS);
  client_->SetIdentity(client_identity_->GetReference());
  ASSERT_EQ(0, client_->StartSSLWithPeer());
  EXPECT_EQ(SS_OPENING, client_->GetState());
  client_->Close();
  EXPECT_EQ(SS_CLOSED, client_->GetState());
  EXPECT_EQ(SS_CLOSED, client_end_->GetState());
  char buffer[4];
  EXPECT_EQ(SR_EOS, client_->Read(buffer, sizeof(buffer), nullptr, nullptr));
  // No retransmission timer outlives the connection.
  EXPECT_FALSE(HasTimer(client_.get()));
}

// ---------------------------------------------------------------------------
// TLS: the server's chain and name are verified against trusted roots.

class TlsTest : public SSLStreamAdapterTestBase {
 protected:
  static void SetUpTestSuite() {
    SSLStreamAdapterTestBase::SetUpTestSuite();
    ca_key_ = OpenSSLKeyPair::Generate();
    ASSERT_TRUE(ca_key_ != nullptr);
    TestCertificateOptions ca_spec;
    ca_spec.common_name = "Nyx Test Root";
    ca_spec.is_ca = true;
    ca_cert_ =
        MakeTestCertificate(ca_key_->pkey(), ca_spec, nullptr, ca_key_->pkey());
    ASSERT_TRUE(ca_cert_ != nullptr);
    std::unique_ptr<OpenSSLKeyPair> server_key(OpenSSLKeyPair::Generate());
    ASSERT_TRUE(server_key != nullptr);
    TestCertificateOptions server_spec;
    server_spec.common_name = "media.nyx.test";
    server_spec.dns_names = {"*.nyx.test"};
    tls_server_identity_ =
        MakeTestIdentity(*server_key, server_spec, ca_cert_, ca_key_->pkey());
    ASSERT_TRUE(tls_server_identity_ != nullptr);
  }
  static void TearDownTestSuite() {
    delete tls_server_identity_;
    X509_free(ca_cert_);
    delete ca_key_;
    SSLStreamAdapterTestBase::TearDownTestSuite();
  }

  static OpenSSLKeyPair* ca_key_;
  static X509* ca_cert_;
  static SSLIdentity* tls_server_identity_;
};

OpenSSLKeyPair* TlsTest::ca_key_ = nullptr;
X509* TlsTest::ca_cert_ = nullptr;
SSLIdentity* TlsTest::tls_server_identity_ = nullptr;

TEST_F(TlsTest, VerifiesChainAndName) {
  struct Case {
    const char* name;
    bool trust_ca;
    const char* server_name;  // Null: StartSSLWithPeer.
    bool ignore_errors;
    bool client_auth;  // The server demands a client certificate.
    bool connects;
    const char* logged;
  } cases[] = {
      {"trusted chain, matching name", true, "media.nyx.test", false, false,
       true, nullptr},
      {"trusted chain, another host of the domain", true, "Rooms.NYX.test",
       false, false, true, nullptr},
      {"trusted chain, no name to check", true, nullptr, false, false, true,
       nullptr},
      {"trusted chain, wrong name", true, "media.other.test", false, false,
       false, "TLS post connection check failed"},
      {"untrusted chain", false, "media.nyx.test", false, false, false,
       "OpenSSLStreamAdapter::Error(ContinueSSL, "},
      {"untrusted chain, errors ignored", false, "media.nyx.test", true, false,
       true, "Ignoring cert error while verifying cert chain"},
      {"wrong name, errors ignored", true, "media.other.test", true, false,
       true, "TLS certificate check FAILED.  Allowing connection anyway."},
      {"client certificate demanded but missing", true, "media.nyx.test", false,
       true, false, "OpenSSLStreamAdapter::Error(ContinueSSL, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture capture(LS_INFO);
    client_events_ = server_events_ = SideEvents();
    CreateAdapters(false);
    server_->SetServerRole();
    server_->SetIdentity(tls_server_identity_->GetReference());
    server_->set_client_auth_enabled(c.client_auth);
    if (c.trust_ca) {
      OpenSSLCertificate ca(ca_cert_);
      ASSERT_TRUE(client_->AddTrustedRootCertificate(ca));
    }
    client_->SetIgnoreCertificateErrors(c.ignore_errors);

    ASSERT_EQ(0, server_->StartSSLWithPeer());
    ASSERT_EQ(0, c.server_name ? client_->StartSSLWithServer(c.server_name)
                               : client_->StartSSLWithPeer());
    Pump([this] { return BothConnected() || BothClosed(); });

    EXPECT_EQ(c.connects, BothConnected()) << capture.Text();
    if (c.logged) {
      EXPECT_TRUE(capture.Contains(c.logged)) << capture.Text();
    }
    if (!c.connects) {
      EXPECT_NE(0, client_events_.close_error);
      continue;
    }
    std::string cipher;
    ASSERT_TRUE(client_->GetSslCipher(&cipher));
    EXPECT_TRUE(IsTls12Suite(cipher)) << cipher;
    SSLCertificate* peer = nullptr;
    ASSERT_TRUE(client_->GetPeerCertificate(&peer));
    EXPECT_EQ(tls_server_identity_->certificate().ToPEMString(),
              peer->ToPEMString());
    delete peer;
    ExpectDataFlows(client_.get(), server_.get(), std::string(5000, 'x'));
    ExpectDataFlows(server_.get(), client_.get(), "reply");
  }
}

TEST_F(TlsTest, PeerDigestStillDecidesInTlsMode) {
  // A self-signed server known by its digest needs no trusted root.
  CreateAdapters(false);
  server_->SetServerRole();
  server_->SetIdentity(server_identity_->GetReference());
  server_->set_client_auth_enabled(false);
  ExpectPeer(client_.get(), server_identity_);
  Handshake();
  EXPECT_TRUE(BothConnected());
}

}  // namespace
}  // namespace rtc
