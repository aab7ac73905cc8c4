// DTLS handshake time between two of our stream adapters over UDP on
// 127.0.0.1, against the openssl tool's own: s_client connecting to s_server
// the same way, one s_client process per handshake. The tool's start-up is
// measured on its own ("openssl version") so that it can be told apart.
//
//   BM_OurDtlsHandshake      our client and server, RSA-2048, DTLS-SRTP
//   BM_OpenSSLToolHandshake  s_client -dtls against s_server -dtls: from the
//                            start of s_client to its "DONE" after the
//                            handshake (its closing linger is not counted)
//   BM_OpenSSLToolStartup    the process start of the tool alone

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/base/messagedigest.h"
#include "webrtc/base/opensslidentity.h"
#include "webrtc/base/opensslstreamadapter.h"
#include "webrtc/base/sslfingerprint.h"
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

// Runs the tool with |args| until |needle| appears in its output (or it
// ends); returns whether it appeared. The process is reaped before return.
// Only the time up to the needle is counted.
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
  std::string text;
  char buffer[4096];
  bool found = false;
  ssize_t n;
  while (!found && (n = read(output[0], buffer, sizeof(buffer))) > 0) {
    text.append(buffer, static_cast<size_t>(n));
    found = text.find(needle) != std::string::npos;
  }
  state.PauseTiming();
  while (read(output[0], buffer, sizeof(buffer)) > 0) {
  }
  close(output[0]);
  waitpid(pid, nullptr, 0);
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
  const std::string address =
      "127.0.0.1:" + std::to_string(UdpDatagramStream::FreePort());
  OpenSSLToolProcess server;
  if (!server.Start(
          {"s_server", "-dtls", "-accept", address, "-key", key, "-cert", cert,
           "-use_srtp", "SRTP_AES128_CM_SHA1_80:SRTP_AES128_CM_SHA1_32"},
          folder.Path("s_server.log")) ||
      !server.WaitForOutput("ACCEPT", 5000)) {
    state.SkipWithError("s_server did not start");
    return;
  }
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
BENCHMARK(BM_OpenSSLToolHandshake)->Unit(benchmark::kMillisecond);

void BM_OpenSSLToolStartup(benchmark::State& state) {
  for (auto _ : state) {
    if (!RunTool(state, {"version"}, "OpenSSL")) {
      state.SkipWithError("openssl version failed");
      break;
    }
  }
}
BENCHMARK(BM_OpenSSLToolStartup)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rtc

BENCHMARK_MAIN();
