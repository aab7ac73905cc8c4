// DTLS handshake time between two of our stream adapters over UDP on
// 127.0.0.1, against the openssl tool's own: s_client connecting to s_server
// the same way, one s_client process per handshake. The tool's start-up is
// measured on its own ("openssl version") so that it can be told apart.
//
//   BM_OurDtlsHandshake      our client and server, RSA-2048, DTLS-SRTP
//   BM_OurDtlsHandshakeInMemory
//                            the same over an in-memory datagram link, the
//                            like of the reference below
//   BM_OpenSSLMemoryBioHandshake
//                            the reference: two OpenSSL DTLS endpoints in
//                            this process over memory BIOs, with the same
//                            identities, SRTP profiles and peer check
//   BM_OpenSSLToolHandshake  s_client -dtls against s_server -dtls: from the
//                            start of s_client to its "DONE" after the
//                            handshake (its closing linger is not counted)
//   BM_OpenSSLToolStartup    the process start of the tool alone

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/base/messagedigest.h"
#include "webrtc/base/opensslidentity.h"
#include "webrtc/base/opensslstreamadapter.h"
#include "webrtc/base/sslfingerprint.h"
#include "webrtc/base/testing/benchmark_medians.h"
#include "webrtc/base/testing/datagram_pipe.h"
#include "webrtc/base/testing/openssl_tool.h"
#include "webrtc/base/testing/udp_datagram_stream.h"
#include "webrtc/base/thread.h"

namespace rtc {
namespace {

const int kHandshakeTimeoutMs = 10000;

struct Identities {
  Identities()
      : client(SSLIdentity::Generate("client")),
        server(SSLIdentity::Generate("server")) {}
  std::unique_ptr<SSLIdentity> client;
  std::unique_ptr<SSLIdentity> server;
};

const Identities& SharedIdentities() {
  static const Identities* identities = new Identities();
  return *identities;
}

void Expect(OpenSSLStreamAdapter* adapter, const SSLIdentity& peer) {
  std::unique_ptr<SSLFingerprint> fp(
      SSLFingerprint::Create(DIGEST_SHA_256, &peer));
  adapter->SetPeerCertificateDigest(fp->algorithm, fp->digest.data(),
                                    fp->digest.size());
}

// One handshake between two fresh adapters; false when it did not finish.
bool OurHandshake(const Identities& ids) {
  UdpDatagramStream* client_socket = new UdpDatagramStream();
  UdpDatagramStream* server_socket = new UdpDatagramStream();
  client_socket->Connect(server_socket->local_port());
  server_socket->Connect(client_socket->local_port());
  OpenSSLStreamAdapter client(client_socket);
  OpenSSLStreamAdapter server(server_socket);
  for (OpenSSLStreamAdapter* adapter : {&client, &server}) {
    adapter->SetMode(SSL_MODE_DTLS);
    adapter->SetDtlsSrtpCiphers(
        {"AES_CM_128_HMAC_SHA1_80", "AES_CM_128_HMAC_SHA1_32"});
  }
  server.SetServerRole();
  client.SetIdentity(ids.client->GetReference());
  server.SetIdentity(ids.server->GetReference());
  Expect(&client, *ids.server);
  Expect(&server, *ids.client);
  server.StartSSLWithPeer();
  client.StartSSLWithPeer();

  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(kHandshakeTimeoutMs);
  while ((client.GetState() == SS_OPENING || server.GetState() == SS_OPENING) &&
         std::chrono::steady_clock::now() < deadline) {
    UdpDatagramStream::WaitAndSignal({client_socket, server_socket}, 10);
    Thread::Current()->ProcessMessages(0);
  }
  return client.GetState() == SS_OPEN && server.GetState() == SS_OPEN;
}

// The same handshake over an in-memory datagram link: no sockets, every
// datagram announced through this thread's queue.
bool OurHandshakeInMemory(const Identities& ids) {
  DatagramPipeEnd* client_end = new DatagramPipeEnd();
  DatagramPipeEnd* server_end = new DatagramPipeEnd();
  DatagramPipeEnd::Connect(client_end, server_end);
  OpenSSLStreamAdapter client(client_end);
  OpenSSLStreamAdapter server(server_end);
  for (OpenSSLStreamAdapter* adapter : {&client, &server}) {
    adapter->SetMode(SSL_MODE_DTLS);
    adapter->SetDtlsSrtpCiphers(
        {"AES_CM_128_HMAC_SHA1_80", "AES_CM_128_HMAC_SHA1_32"});
  }
  server.SetServerRole();
  client.SetIdentity(ids.client->GetReference());
  server.SetIdentity(ids.server->GetReference());
  Expect(&client, *ids.server);
  Expect(&server, *ids.client);
  server.StartSSLWithPeer();
  client.StartSSLWithPeer();
  for (int i = 0; i < 10000 && (client.GetState() == SS_OPENING ||
                                server.GetState() == SS_OPENING);
       ++i) {
    Thread::Current()->ProcessMessages(0);
  }
  return client.GetState() == SS_OPEN && server.GetState() == SS_OPEN;
}

void BM_OurDtlsHandshakeInMemory(benchmark::State& state) {
  const Identities& ids = SharedIdentities();
  for (auto _ : state) {
    if (!OurHandshakeInMemory(ids)) {
      state.SkipWithError("handshake failed");
      break;
    }
  }
}
BENCHMARK(BM_OurDtlsHandshakeInMemory)->Unit(benchmark::kMillisecond);

void BM_OurDtlsHandshake(benchmark::State& state) {
  const Identities& ids = SharedIdentities();
  for (auto _ : state) {
    if (!OurHandshake(ids)) {
      state.SkipWithError("handshake failed");
      break;
    }
  }
}
BENCHMARK(BM_OurDtlsHandshake)->Unit(benchmark::kMillisecond);

// An identity read once into OpenSSL's own types.
struct LoadedIdentity {
  explicit LoadedIdentity(const SSLIdentity& identity) {
    const std::string key_pem = static_cast<const OpenSSLIdentity&>(identity)
                                    .key_pair()
                                    .PrivateKeyToPEMString();
    const std::string cert_pem = identity.certificate().ToPEMString();
    BIO* key_bio =
        BIO_new_mem_buf(key_pem.data(), static_cast<int>(key_pem.size()));
    BIO* cert_bio =
        BIO_new_mem_buf(cert_pem.data(), static_cast<int>(cert_pem.size()));
    key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
    cert = PEM_read_bio_X509(cert_bio, nullptr, nullptr, nullptr);
    BIO_free(key_bio);
    BIO_free(cert_bio);
  }
  ~LoadedIdentity() {
    EVP_PKEY_free(key);
    X509_free(cert);
  }
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
};

// The reference endpoints' contexts, one per side.
class MemoryBioContexts {
 public:
  MemoryBioContexts(const LoadedIdentity& client, const LoadedIdentity& server)
      : client_(Make(client)), server_(Make(server)) {}
  ~MemoryBioContexts() {
    SSL_CTX_free(client_);
    SSL_CTX_free(server_);
  }
  SSL_CTX* client() const { return client_; }
  SSL_CTX* server() const { return server_; }
  bool ok() const { return client_ && server_; }

 private:
  static int AcceptAny(int, X509_STORE_CTX*) { return 1; }

  static SSL_CTX* Make(const LoadedIdentity& identity) {
    SSL_CTX* ctx = SSL_CTX_new(DTLS_method());
    const bool ok =
        ctx && identity.key && identity.cert &&
        SSL_CTX_use_certificate(ctx, identity.cert) == 1 &&
        SSL_CTX_use_PrivateKey(ctx, identity.key) == 1 &&
        SSL_CTX_set_tlsext_use_srtp(
            ctx, "SRTP_AES128_CM_SHA1_80:SRTP_AES128_CM_SHA1_32") == 0;
    if (!ok) {
      SSL_CTX_free(ctx);
      return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx, DTLS1_2_VERSION);
    // Self-signed peers, checked by digest after the handshake as ours are.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT,
                       &AcceptAny);
    return ctx;
  }

  SSL_CTX* client_;
  SSL_CTX* server_;
};

// Moves what |from| wrote to |to|'s input.
void Carry(BIO* from, BIO* to) {
  char buffer[4096];
  int n;
  while ((n = BIO_read(from, buffer, sizeof(buffer))) > 0)
    BIO_write(to, buffer, n);
}

bool PeerDigestMatches(SSL* ssl, const SSLIdentity& expected) {
  X509* peer = SSL_get1_peer_certificate(ssl);
  if (!peer)
    return false;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  X509_digest(peer, EVP_sha256(), digest, &len);
  X509_free(peer);
  std::unique_ptr<SSLFingerprint> fp(
      SSLFingerprint::Create(DIGEST_SHA_256, &expected));
  return fp && fp->digest.size() == len &&
         memcmp(fp->digest.data(), digest, len) == 0;
}

bool MemoryBioHandshake(const MemoryBioContexts& contexts,
                        const Identities& ids) {
  SSL* client = SSL_new(contexts.client());
  SSL* server = SSL_new(contexts.server());
  BIO* client_in = BIO_new(BIO_s_mem());
  BIO* client_out = BIO_new(BIO_s_mem());
  BIO* server_in = BIO_new(BIO_s_mem());
  BIO* server_out = BIO_new(BIO_s_mem());
  SSL_set_bio(client, client_in, client_out);
  SSL_set_bio(server, server_in, server_out);
  for (SSL* ssl : {client, server}) {
    // A memory BIO has no path MTU to ask.
    SSL_set_options(ssl, SSL_OP_NO_QUERY_MTU);
    SSL_set_mtu(ssl, 1200);
  }
  SSL_set_connect_state(client);
  SSL_set_accept_state(server);
  bool done = false;
  for (int round = 0; round < 50 && !done; ++round) {
    SSL_do_handshake(client);
    Carry(client_out, server_in);
    SSL_do_handshake(server);
    Carry(server_out, client_in);
    done = SSL_is_init_finished(client) && SSL_is_init_finished(server);
  }
  done = done && PeerDigestMatches(client, *ids.server) &&
         PeerDigestMatches(server, *ids.client) &&
         SSL_get_selected_srtp_profile(client) != nullptr;
  SSL_free(client);
  SSL_free(server);
  return done;
}

void BM_OpenSSLMemoryBioHandshake(benchmark::State& state) {
  const Identities& ids = SharedIdentities();
  const LoadedIdentity client(*ids.client), server(*ids.server);
  MemoryBioContexts contexts(client, server);
  if (!contexts.ok()) {
    state.SkipWithError("cannot load the identities");
    return;
  }
  for (auto _ : state) {
    if (!MemoryBioHandshake(contexts, ids)) {
      state.SkipWithError("handshake failed");
      break;
    }
  }
}
BENCHMARK(BM_OpenSSLMemoryBioHandshake)->Unit(benchmark::kMillisecond);

// The same with contexts made for each handshake, as each of our adapters
// makes its own (identity, SRTP profiles and verification set up anew; the
// keys are read once, as our identities are).
void BM_OpenSSLMemoryBioHandshakeFreshContexts(benchmark::State& state) {
  const Identities& ids = SharedIdentities();
  const LoadedIdentity client(*ids.client), server(*ids.server);
  for (auto _ : state) {
    MemoryBioContexts contexts(client, server);
    if (!contexts.ok() || !MemoryBioHandshake(contexts, ids)) {
      state.SkipWithError("handshake failed");
      break;
    }
  }
}
BENCHMARK(BM_OpenSSLMemoryBioHandshakeFreshContexts)
    ->Unit(benchmark::kMillisecond);

// Runs the tool with |args| until |needle| appears in its output (or it
// ends, or |kHandshakeTimeoutMs| passes); returns whether it appeared. Only
// the time up to the needle is counted. The process is reaped before return:
// s_client lingers half a second after "DONE" for its peer's last datagrams,
// so it is given a second to end and then killed, and a tool that never
// prints the needle (a handshake that does not complete) is killed at the
// deadline instead of holding the run for ever.
bool RunTool(benchmark::State& state,
             const std::vector<std::string>& args,
             const std::string& needle) {
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0)
    return false;
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    dup2(output[1], 1);
    dup2(output[1], 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("openssl"));
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp("openssl", argv.data());
    _exit(127);
  }
  close(output[1]);
  const auto start = std::chrono::steady_clock::now();
  auto left_ms = [&start](int limit_ms) {
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    return std::max(0, limit_ms - static_cast<int>(spent.count()));
  };
  // Reads what is there within |limit_ms| from the start; false at the end
  // of the output or at the limit.
  char buffer[4096];
  auto read_some = [&](int limit_ms, std::string* text) {
    struct pollfd fd = {output[0], POLLIN, 0};
    if (poll(&fd, 1, left_ms(limit_ms)) <= 0)
      return false;
    const ssize_t n = read(output[0], buffer, sizeof(buffer));
    if (n <= 0)
      return false;
    if (text)
      text->append(buffer, static_cast<size_t>(n));
    return true;
  };
  std::string text;
  bool found = false;
  while (!found && read_some(kHandshakeTimeoutMs, &text))
    found = text.find(needle) != std::string::npos;
  state.PauseTiming();
  const int kLingerMs = 1000;
  const int reap_limit_ms =
      (kHandshakeTimeoutMs - left_ms(kHandshakeTimeoutMs)) + kLingerMs;
  while (found && read_some(reap_limit_ms, nullptr)) {
  }
  close(output[0]);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (left_ms(reap_limit_ms) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    const struct timespec step = {0, 2 * 1000 * 1000};
    nanosleep(&step, nullptr);
  }
  state.ResumeTiming();
  return found;
}

void BM_OpenSSLToolHandshake(benchmark::State& state) {
  const Identities& ids = SharedIdentities();
  TempFolder folder;
  const std::string key =
      folder.Write("key.pem", static_cast<const OpenSSLIdentity&>(*ids.server)
                                  .key_pair()
                                  .PrivateKeyToPEMString());
  const std::string cert =
      folder.Write("cert.pem", ids.server->certificate().ToPEMString());
  // s_server picks its own port.
  OpenSSLToolProcess server;
  const int port =
      server.Start(
          {"s_server", "-dtls", "-accept", "127.0.0.1:0", "-key", key, "-cert",
           cert, "-use_srtp", "SRTP_AES128_CM_SHA1_80:SRTP_AES128_CM_SHA1_32"},
          folder.Path("s_server.log"))
          ? server.WaitForAcceptedPort(5000)
          : 0;
  if (port <= 0) {
    state.SkipWithError("s_server did not start");
    return;
  }
  const std::string address = "127.0.0.1:" + std::to_string(port);
  for (auto _ : state) {
    // "DONE" follows the handshake: s_client reads the end of its input.
    if (!RunTool(state,
                 {"s_client", "-dtls", "-connect", address, "-use_srtp",
                  "SRTP_AES128_CM_SHA1_80"},
                 "DONE")) {
      state.SkipWithError("s_client failed");
      break;
    }
  }
}
// The work is in other processes: this one's CPU time says nothing, and
// iterations planned from it would run for many minutes.
BENCHMARK(BM_OpenSSLToolHandshake)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_OpenSSLToolStartup(benchmark::State& state) {
  for (auto _ : state) {
    if (!RunTool(state, {"version"}, "OpenSSL")) {
      state.SkipWithError("openssl version failed");
      break;
    }
  }
}
BENCHMARK(BM_OpenSSLToolStartup)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rtc

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Exact names: one is the start of the other.
  for (const char* reference_name :
       {"BM_OpenSSLMemoryBioHandshake", "BM_OpenSSLMemoryBioHandshakeFresh"}) {
    const rtc::MedianReporter::Figures* reference =
        reporter.Find(reference_name);
    for (const char* name :
         {"BM_OurDtlsHandshakeInMemory", "BM_OurDtlsHandshake"}) {
      const rtc::MedianReporter::Figures* ours = reporter.Find(name);
      if (ours && reference && reference->real_time > 0) {
        printf("%s / %s: %.3f (%.2f ms against %.2f ms)\n", name,
               reference_name, ours->real_time / reference->real_time,
               ours->real_time, reference->real_time);
      }
    }
  }
  return 0;
}
