// A room's join, from join to onJoinResult(0), against the network round
// trips it rests on, made by a bare socket client in the same run and to
// the same test signalling server: the TCP connect, the open handshake,
// and the join request with its reply. The room's own cost is the ratio's
// excess over 1 (aim: at most 1.5).
//
//   room_join_benchmark --benchmark_repetitions=5
// needs NYX_FIXTURES_DIR (tests/fixtures) and /usr/bin/python3.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>

#include "benchmark/benchmark.h"
#include "nyx/nyx_room.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/signalchannal/testing/fixture_process.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/median_reporter.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/pdu/room_pdu_envelope.h"

namespace rtcimp {
namespace {

struct Server {
  rtcbase::testing::FixtureProcess process;
  int port = 0;
};

Server* TheServer() {
  static Server* server = [] {
    Server* s = new Server();
    const char* dir = getenv("NYX_FIXTURES_DIR");
    if (!dir)
      return s;
    const std::string fixtures = dir;
    if (!s->process.Start({"/usr/bin/python3", fixtures + "/signal_server.py",
                           fixtures + "/../../sdk/nyxbase/src/pdu"},
                          "/dev/null"))
      return s;
    std::string line;
    if (!s->process.ReadLine(&line, 10000))
      return s;
    std::smatch m;
    if (std::regex_search(line, m, std::regex("\"port\": ([0-9]+)")))
      s->port = atoi(m[1].str().c_str());
    s->process.Write("{\"cmd\": \"room\", \"on\": true}");
    return s;
  }();
  return server;
}

class JoinListener : public vexo::nyx::IRoom::IListener {
 public:
  void onJoinResult(vexo::nyx::Result result) override { result_ = result; }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}
  int result_ = -1;
};

void BM_RoomJoin(benchmark::State& state) {
  Server* server = TheServer();
  if (!server->port) {
    state.SkipWithError("no test signalling server (NYX_FIXTURES_DIR)");
    return;
  }
  static testing::NullEngineListener engineListener;
  NYXEngineImp* engine = NYXEngineImp::instance();
  NYXEngineImp::setOemPartnerName("bench");
  const std::string address = "127.0.0.1:" + std::to_string(server->port);
  engine->initWithOEM(&engineListener, address, "bench");
  McuConfig config;
  config.roomServerUri = address;
  engine->setMcuConfig(config);
  int n = 0;
  for (auto _ : state) {
    vexo::nyx::IRoom* room =
        vexo::nyx::IRoom::obtain("bench-" + std::to_string(n++), "u1");
    JoinListener listener;
    room->setListener(&listener);
    vexo::nyx::User user;
    user.userId = "u1";
    const auto start = std::chrono::steady_clock::now();
    room->join(user, "", nullptr);
    rtcbase::testing::PumpMainThreadUntil(
        [&] { return listener.result_ != -1; }, 10000);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    if (listener.result_ != 0)
      state.SkipWithError("the join failed");
    room->release();
  }
  engine->uninit();
}
BENCHMARK(BM_RoomJoin)->Unit(benchmark::kMillisecond)->UseManualTime();

bool SendRecord(int fd, const std::string& payload) {
  std::string data;
  data.push_back(static_cast<char>(payload.size() >> 8));
  data.push_back(static_cast<char>(payload.size() & 0xff));
  data += payload;
  return send(fd, data.data(), data.size(), 0) ==
         static_cast<ssize_t>(data.size());
}

// One record's payload, or empty on failure.
std::string ReadRecord(int fd) {
  unsigned char head[2];
  if (recv(fd, head, 2, MSG_WAITALL) != 2)
    return std::string();
  std::string payload((head[0] << 8) | head[1], '\0');
  if (!payload.empty() && recv(fd, &payload[0], payload.size(), MSG_WAITALL) !=
                              static_cast<ssize_t>(payload.size()))
    return std::string();
  return payload;
}

void BM_BareJoinRoundTrips(benchmark::State& state) {
  Server* server = TheServer();
  if (!server->port) {
    state.SkipWithError("no test signalling server (NYX_FIXTURES_DIR)");
    return;
  }
  room_pdu::OpenReq open;
  open.set_id(7001);
  open.set_access_tocken("t");
  open.set_version("bench");
  std::string openRecord =
      std::string("Xvexanyx\x02\x01", 10) +
      room_pdu::SerializeEnvelope(room_pdu::OPEN_REQ, 0, 0, 0,
                                  room_pdu::SerializeBody(open));
  int n = 0;
  for (auto _ : state) {
    room_pdu::InviteRoomReq1 invite;
    invite.set_id(0);
    invite.set_room_id("bare-" + std::to_string(n++));
    invite.set_version("v3.0.2");
    invite.set_user_id("u1");
    invite.set_user_name("u1");
    const std::string inviteRecord = room_pdu::SerializeEnvelope(
        room_pdu::INVITE_ROOM_REQ1, 0, 0, 0, room_pdu::SerializeBody(invite));
    const auto start = std::chrono::steady_clock::now();
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(server->port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok =
        connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ok = ok && SendRecord(fd, openRecord) && !ReadRecord(fd).empty();
    ok = ok && SendRecord(fd, inviteRecord) && !ReadRecord(fd).empty();
    const auto end = std::chrono::steady_clock::now();
    close(fd);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    if (!ok)
      state.SkipWithError("a round trip failed");
  }
}
BENCHMARK(BM_BareJoinRoundTrips)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
}  // namespace rtcimp

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtcimp::testing::MedianKeeper reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ours = reporter.medians.find("BM_RoomJoin");
  const auto reference = reporter.medians.find("BM_BareJoinRoundTrips");
  if (ours != reporter.medians.end() && reference != reporter.medians.end() &&
      reference->second > 0) {
    printf("ratio join / its bare round trips (aim: at most 1.5): %.3f\n",
           ours->second / reference->second);
  }
  return 0;
}
