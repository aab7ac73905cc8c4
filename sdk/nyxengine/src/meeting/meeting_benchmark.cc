// A peer-to-peer meeting's start, from join to the first frame of the
// other's camera rendered, against the network round trips that start
// needs, timed by bare clients in the same run on the same loopback:
//
//   BM_MeetingJoinToFirstFrame  this process joins a p2pfree room of the
//                               test signalling server in which a peer
//                               (this program again, with a virtual camera)
//                               waits and publishes its camera once it
//                               hears the join (the test server does not
//                               tell a newcomer of earlier publications);
//                               the joiner subscribes to the camera as
//                               soon as it is announced and stops at the
//                               first frame rendered. Its counters give
//                               the stages' means in ms from the join:
//                               joined_ms (the join's result), camera_ms
//                               (the camera announced), frame_ms
//   BM_BareMeetingRoundTrips    the sum of the same exchange's round trips:
//                               TCP connect, open, join (a bare client of
//                               the same server), the offer and the answer
//                               (one packet relayed from a member to
//                               another and back), one ICE check (a UDP
//                               datagram and its echo between two sockets)
//                               and the DTLS handshake (two OpenSSL DTLS
//                               endpoints in this process over memory BIOs,
//                               RSA-2048 identities made beforehand, as
//                               the media stack keeps a spare one)
//
// The peer's start and publication are outside the timed part; so is the
// first join of the program, which makes the media stack's factory.
//
//   meeting_benchmark --benchmark_repetitions=5
// needs NYX_FIXTURES_DIR (tests/fixtures), /usr/bin/python3. With
// NYX_BENCHMARK_LOG=<prefix> every process of the run (the joiner and each
// peer) writes its SDK log, with millisecond times, to <prefix>.joiner.<pid>
// or <prefix>.peer.<pid>: where a start spent its time.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "benchmark/benchmark.h"
#include "nyx/nyx_engine_option.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_usermanager.h"
#include "nyx/nyx_video.h"
#include "nyx/nyx_video_frame.h"
#include "nyx/nyx_video_render.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/median_reporter.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/testing/bare_signal_client.h"
#include "src/room/testing/room_test_server.h"
#include "src/room/testing/two_process_room.h"

namespace rtcimp {
namespace {

constexpr char kPeerRole[] = "meeting-bench-peer";
constexpr int kLimitMs = 20000;

class Joiner : public vexo::nyx::IRoom::IListener,
               public vexo::nyx::IMUserManager::IListener,
               public vexo::nyx::IMVideo::IListener {
 public:
  void onUserJoinNotify(const vexo::nyx::User&) override { others_++; }
  void onUserLeaveNotify(int, const vexo::nyx::User&) override {}
  void onUserLeaveNotify(const vexo::nyx::User&) override {}
  void onUserUpdateNotify(const vexo::nyx::User&) override {}
  void onUserStatusNotify(vexo::nyx::UserStatus, const std::string&) override {}
  void onUserDataNotify(const std::string&, const std::string&) override {}
  void onJoinResult(vexo::nyx::Result result) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      joinedAt_ = std::chrono::steady_clock::now();
    }
    result_ = result;
  }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}
  void onCameraStatusNotify(vexo::nyx::DeviceStatus,
                            const std::string&) override {}
  void onCameraDataNotify(int, const std::string&, const std::string&) override {
  }
  void onPublishCameraNotify(const vexo::nyx::Camera& camera) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (camera_.empty()) {
      camera_ = camera.id;
      announcedAt_ = std::chrono::steady_clock::now();
    }
  }
  void onUnpublishCameraNotify(const vexo::nyx::Camera&) override {}
  void onSubscribeResult(int, const std::string&) override {}
  void onUnsubscribeResult(int, const std::string&) override {}
  void onPublishLocalResult(int, const std::string&) override {}
  void onUnpublishLocalResult(int, const std::string&) override {}
  std::string camera() {
    std::lock_guard<std::mutex> lock(mutex_);
    return camera_;
  }
  // When the join's result and the other's camera came.
  void Times(std::chrono::steady_clock::time_point* joined,
             std::chrono::steady_clock::time_point* announced) {
    std::lock_guard<std::mutex> lock(mutex_);
    *joined = joinedAt_;
    *announced = announcedAt_;
  }
  std::atomic<int> result_{-1};
  std::atomic<int> others_{0};

 private:
  std::mutex mutex_;
  std::string camera_;
  std::chrono::steady_clock::time_point joinedAt_;
  std::chrono::steady_clock::time_point announcedAt_;
};

// The peer: joins the room named by NYX_MEETING_ROOM and prints "joined
// <result>"; once the other joins it publishes its camera (a camera
// published before a participant joined is not announced to it) and
// prints "published <result>"; it leaves on "leave" (or when its stdin
// closes).
int Peer(testing::ChildSide& side) {
  testing::NullEngineListener engineListener;
  NYXEngineImp* engine =
      testing::StartRoomEngine(&engineListener, side.port(), "bench-peer");
  vexo::nyx::IRoom* room =
      engine ? vexo::nyx::IRoom::obtain(side.Get("NYX_MEETING_ROOM"), "peer")
             : nullptr;
  if (!room) {
    side.Say("published -1");
    return 1;
  }
  vexo::nyx::User user;
  user.userId = "peer";
  user.userName = "peer";
  Joiner joined;
  room->setListener(&joined);
  vexo::nyx::IMVideo* video = vexo::nyx::IMVideo::getVideo(room);
  video->setListener(&joined);
  vexo::nyx::IMUserManager::getUserManager(room)->setListener(&joined);
  room->join(user, "", nullptr);
  side.PumpUntil([&] { return joined.result_ != -1; }, kLimitMs);
  side.Say("joined " + std::to_string(joined.result_));
  if (joined.result_ != 0)
    return 1;
  side.PumpUntil([&] { return joined.others_ > 0; }, kLimitMs);
  side.Say("published " + std::to_string(video->publishLocalCamera()));
  std::string command;
  while (side.NextCommand(&command, kLimitMs * 3) && command != "leave") {
  }
  room->leave(0);
  room->release();
  engine->release();
  return 0;
}

// The first frame rendered, and when.
class FirstFrame : public vexo::nyx::IVideoRender {
 public:
  ~FirstFrame() override { NotifyDestroy(); }
  void SetSize(int, int) override {}
  void RenderFrame(const vexo::nyx::IVideoFrame* frame) override {
    if (frame && !seen_.exchange(true)) {
      std::lock_guard<std::mutex> lock(mutex_);
      at_ = std::chrono::steady_clock::now();
    }
  }
  bool seen() const { return seen_; }
  std::chrono::steady_clock::time_point at() {
    std::lock_guard<std::mutex> lock(mutex_);
    return at_;
  }

 private:
  std::atomic<bool> seen_{false};
  std::mutex mutex_;
  std::chrono::steady_clock::time_point at_;
};

testing::TwoProcessRoom* TheServer() {
  static testing::TwoProcessRoom* room = [] {
    testing::TwoProcessRoom* r = new testing::TwoProcessRoom();
    r->StartServer("{\"cmd\": \"room\", \"on\": true, \"mode\": \"p2pfree\"}");
    return r;
  }();
  return room;
}

// One meeting start in room |roomId|; false when a step did not come
// within its bound.
// Where a meeting's start spends its time, in ms from the join.
struct Stages {
  double joined = 0;     // the join's result
  double announced = 0;  // the other's camera announced
  double frame = 0;      // its first frame rendered
};

bool MeetOnce(testing::TwoProcessRoom* server,
              const std::string& roomId,
              Stages* stages) {
  testing::RoomChild peer;
  if (!server->StartChild(kPeerRole, &peer,
                          {{"NYX_VIRTUAL_AV", "pattern=7,tone=440"},
                           {"NYX_MEETING_ROOM", roomId}},
                          "/dev/null"))
    return false;
  std::string line;
  if (!peer.Expect("joined ", &line, kLimitMs) || line != "joined 0") {
    peer.Stop();
    return false;
  }
  vexo::nyx::IRoom* room = vexo::nyx::IRoom::obtain(roomId, "u1");
  Joiner joiner;
  FirstFrame render;
  room->setListener(&joiner);
  vexo::nyx::IMVideo* video = vexo::nyx::IMVideo::getVideo(room);
  video->setListener(&joiner);
  vexo::nyx::User user;
  user.userId = "u1";
  user.userName = "u1";
  const auto start = std::chrono::steady_clock::now();
  room->join(user, "", nullptr);
  bool subscribed = false;
  const bool ok = rtcbase::testing::PumpMainThreadUntil(
      [&] {
        if (!subscribed && joiner.result_ == 0 && !joiner.camera().empty()) {
          subscribed = true;
          video->attachRender(joiner.camera(), &render);
          video->subscribe(joiner.camera());
        }
        return render.seen();
      },
      kLimitMs);
  if (!ok)
    fprintf(stderr, "no frame: join %d, camera \"%s\"\n", joiner.result_.load(),
            joiner.camera().c_str());
  if (!peer.Expect("published ", &line, 1000) || line != "published 0")
    fprintf(stderr, "the peer: %s\n", line.c_str());
  if (ok) {
    std::chrono::steady_clock::time_point joined, announced;
    joiner.Times(&joined, &announced);
    const auto ms = [&](std::chrono::steady_clock::time_point t) {
      return std::chrono::duration<double, std::milli>(t - start).count();
    };
    stages->joined = ms(joined);
    stages->announced = ms(announced);
    stages->frame = ms(render.at());
  }
  video->detachRender(&render);
  room->leave(0);
  room->release();
  peer.Write("leave");
  peer.Expect("never", nullptr, 3000);  // its end, or the bound
  peer.Stop();
  return ok;
}

void BM_MeetingJoinToFirstFrame(benchmark::State& state) {
  testing::TwoProcessRoom* server = TheServer();
  if (!server->port()) {
    state.SkipWithError("no test signalling server (NYX_FIXTURES_DIR)");
    return;
  }
  static testing::NullEngineListener engineListener;
  NYXEngineImp* engine =
      testing::StartRoomEngine(&engineListener, server->port(), "bench");
  if (!engine) {
    state.SkipWithError("the engine did not start");
    return;
  }
  static int n = 0;
  Stages stages;
  // Not timed: the first meeting of the program makes the media stack.
  MeetOnce(server, "mb-" + std::to_string(n++), &stages);
  Stages sum;
  for (auto _ : state) {
    if (!MeetOnce(server, "mb-" + std::to_string(n++), &stages)) {
      state.SkipWithError("no remote frame");
      break;
    }
    state.SetIterationTime(stages.frame / 1000);
    sum.joined += stages.joined;
    sum.announced += stages.announced;
    sum.frame += stages.frame;
  }
  // The stages' means, in ms from the join.
  state.counters["joined_ms"] =
      benchmark::Counter(sum.joined, benchmark::Counter::kAvgIterations);
  state.counters["camera_ms"] =
      benchmark::Counter(sum.announced, benchmark::Counter::kAvgIterations);
  state.counters["frame_ms"] =
      benchmark::Counter(sum.frame, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MeetingJoinToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// An RSA-2048 self-signed identity.
struct Identity {
  Identity() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 2048);
    EVP_PKEY_keygen(ctx, &key);
    EVP_PKEY_CTX_free(ctx);
    cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600 * 24);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("bench"),
                               -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
  }
  ~Identity() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
};

SSL_CTX* DtlsContext(const Identity& identity) {
  SSL_CTX* ctx = SSL_CTX_new(DTLS_method());
  SSL_CTX_use_certificate(ctx, identity.cert);
  SSL_CTX_use_PrivateKey(ctx, identity.key);
  SSL_CTX_set_tlsext_use_srtp(ctx, "SRTP_AES128_CM_SHA1_80");
  // Each side checks the other's certificate against its fingerprint in
  // the media stack; here any is taken, as the cost is the handshake's.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT,
                     [](int, X509_STORE_CTX*) { return 1; });
  return ctx;
}

void Carry(BIO* from, BIO* to) {
  char buffer[4096];
  int n;
  while ((n = BIO_read(from, buffer, sizeof(buffer))) > 0)
    BIO_write(to, buffer, n);
}

// A DTLS handshake between two endpoints over memory BIOs.
bool DtlsHandshake(SSL_CTX* clientCtx, SSL_CTX* serverCtx) {
  SSL* client = SSL_new(clientCtx);
  SSL* server = SSL_new(serverCtx);
  BIO* clientIn = BIO_new(BIO_s_mem());
  BIO* clientOut = BIO_new(BIO_s_mem());
  BIO* serverIn = BIO_new(BIO_s_mem());
  BIO* serverOut = BIO_new(BIO_s_mem());
  BIO_set_mem_eof_return(clientIn, -1);
  BIO_set_mem_eof_return(serverIn, -1);
  SSL_set_bio(client, clientIn, clientOut);
  SSL_set_bio(server, serverIn, serverOut);
  SSL_set_connect_state(client);
  SSL_set_accept_state(server);
  bool clientDone = false, serverDone = false;
  for (int round = 0; round < 20 && !(clientDone && serverDone); ++round) {
    if (!clientDone)
      clientDone = SSL_do_handshake(client) == 1;
    Carry(clientOut, serverIn);
    if (!serverDone)
      serverDone = SSL_do_handshake(server) == 1;
    Carry(serverOut, clientIn);
  }
  SSL_free(client);
  SSL_free(server);
  return clientDone && serverDone;
}

// A UDP datagram from one loopback socket to another and its echo.
bool UdpPing(int a, int b, const sockaddr_in& toB, const sockaddr_in& toA) {
  char packet[100] = {1};
  if (sendto(a, packet, sizeof(packet), 0,
             reinterpret_cast<const sockaddr*>(&toB), sizeof(toB)) < 0 ||
      recv(b, packet, sizeof(packet), 0) <= 0 ||
      sendto(b, packet, sizeof(packet), 0,
             reinterpret_cast<const sockaddr*>(&toA), sizeof(toA)) < 0)
    return false;
  return recv(a, packet, sizeof(packet), 0) > 0;
}

int BoundUdpSocket(sockaddr_in* address) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  timeval limit = {5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  *address = sockaddr_in();
  address->sin_family = AF_INET;
  address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(*address);
  bind(fd, reinterpret_cast<sockaddr*>(address), sizeof(*address));
  getsockname(fd, reinterpret_cast<sockaddr*>(address), &length);
  return fd;
}

std::string InviteRecord(const std::string& roomId, const std::string& user) {
  room_pdu::InviteRoomReq1 invite;
  invite.set_id(0);
  invite.set_room_id(roomId);
  invite.set_version("v3.0.2");
  invite.set_user_id(user);
  invite.set_user_name(user);
  return room_pdu::SerializeEnvelope(room_pdu::INVITE_ROOM_REQ1, 0, 0, 0,
                                     room_pdu::SerializeBody(invite));
}

bool Join(testing::BareSignalClient* client,
          int port,
          const std::string& roomId,
          const std::string& user) {
  room_pdu::Packet reply;
  return client->Connect(port) && client->Open() &&
         client->SendRecord(InviteRecord(roomId, user)) &&
         client->ReadPacketOf(room_pdu::INVITE_ROOM_REP1, &reply);
}

void BM_BareMeetingRoundTrips(benchmark::State& state) {
  testing::TwoProcessRoom* server = TheServer();
  if (!server->port()) {
    state.SkipWithError("no test signalling server (NYX_FIXTURES_DIR)");
    return;
  }
  const Identity clientId, serverId;
  SSL_CTX* clientCtx = DtlsContext(clientId);
  SSL_CTX* serverCtx = DtlsContext(serverId);
  sockaddr_in toA, toB;
  const int a = BoundUdpSocket(&toA);
  const int b = BoundUdpSocket(&toB);
  int n = 0;
  for (auto _ : state) {
    const std::string roomId = "bare-" + std::to_string(n++);
    // The other member, already in the room: not timed.
    testing::BareSignalClient other;
    bool ok = Join(&other, server->port(), roomId, "peer");
    testing::BareSignalClient joiner;
    room_pdu::Packet packet;
    const auto start = std::chrono::steady_clock::now();
    ok = ok && Join(&joiner, server->port(), roomId, "u1");
    // The offer to the other and the answer back, through the server.
    ok = ok &&
         joiner.SendPacket(room_pdu::PRIVATE_DATA, "offer", other.node()) &&
         other.ReadPacketOf(room_pdu::PRIVATE_DATA, &packet) &&
         other.SendPacket(room_pdu::PRIVATE_DATA, "answer", joiner.node()) &&
         joiner.ReadPacketOf(room_pdu::PRIVATE_DATA, &packet);
    ok = ok && UdpPing(a, b, toB, toA);
    ok = ok && DtlsHandshake(clientCtx, serverCtx);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    if (!ok) {
      state.SkipWithError("a round trip failed");
      break;
    }
  }
  close(a);
  close(b);
  SSL_CTX_free(clientCtx);
  SSL_CTX_free(serverCtx);
}
BENCHMARK(BM_BareMeetingRoundTrips)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
}  // namespace rtcimp

int main(int argc, char** argv) {
  // A peer started for its role runs only that.
  const char* role = getenv(rtcimp::testing::kChildRoleVariable);
  if (const char* log = getenv("NYX_BENCHMARK_LOG")) {
    rtcbase::RtLogMessage::setLogFile(
        "info", std::string(log) + (role ? ".peer." : ".joiner.") +
                    std::to_string(getpid()));
  }
  if (role && std::string(role) == rtcimp::kPeerRole) {
    rtcimp::testing::ChildSide side;
    const int result = rtcimp::Peer(side);
    fflush(stdout);
    _exit(result);
  }
  // The joiner's own devices: a virtual speaker for the peer's audio, no
  // sound card. Set before any thread starts.
  setenv("NYX_VIRTUAL_AV", "pattern=1,tone=0", 0);
  signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  rtcimp::testing::MedianKeeper reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto reference = reporter.medians.find("BM_BareMeetingRoundTrips");
  const auto ours = reporter.medians.find("BM_MeetingJoinToFirstFrame");
  if (reference != reporter.medians.end() && ours != reporter.medians.end() &&
      reference->second > 0) {
    printf("ratio BM_MeetingJoinToFirstFrame / its bare round trips "
           "(aim: at most 3): %.3f\n",
           ours->second / reference->second);
  }
  return 0;
}
