// A room's join, from join to onJoinResult(0), against the network round
// trips it rests on, made by a bare socket client in the same run and to
// the same test signalling server: the TCP connect, the open handshake,
// and the join request with its reply. The room's own cost is the ratio's
// excess over 1 (aim: at most 1.5).
//
// The stream session a join starts asks the media stack for a DTLS
// identity (an RSA key); the stack keeps one spare and makes the next
// after handing it out, which takes longer than a join's round trips. A
// join of a running program finds the spare waiting, so BM_RoomJoin lets
// the identity thread finish before each join, outside the timed part;
// BM_RoomJoinBackToBack joins again at once and so also waits for the key.
//
//   room_join_benchmark --benchmark_repetitions=5
// needs NYX_FIXTURES_DIR (tests/fixtures) and /usr/bin/python3.

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

#include "benchmark/benchmark.h"
#include "nyx/nyx_room.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/signalchannal/testing/fixture_process.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/median_reporter.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/testing/bare_signal_client.h"

namespace rtcimp {
namespace {

struct Server {
  rtcbase::testing::FixtureProcess process;
  int port = 0;
};

// The server reports every packet on its stdout: read it, or a full pipe
// stops the server.
void Drain(Server* server) {
  std::string line;
  while (server->process.ReadLine(&line, 0)) {
  }
}

// Whether a thread of this process named |name| is running (state R).
bool ThreadRunning(const std::string& name) {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks)
    return false;
  bool running = false;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.')
      continue;
    const std::string dir = std::string("/proc/self/task/") + entry->d_name;
    std::string comm;
    std::getline(std::ifstream(dir + "/comm"), comm);
    if (comm != name)
      continue;
    std::string stat;
    std::getline(std::ifstream(dir + "/stat"), stat);
    // The state follows the parenthesised name.
    const std::string::size_type close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() &&
        stat[close + 2] == 'R')
      running = true;
  }
  closedir(tasks);
  return running;
}

// Waits (at most 10 s) until the media stack's identity thread has been
// idle for 20 ms: the spare identity is made.
void WaitForSpareIdentity() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int idle = 0;
  while (idle < 4 && std::chrono::steady_clock::now() < end) {
    idle = ThreadRunning("DtlsIdentityThr") ? 0 : idle + 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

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

// One join of a new room from join to onJoinResult; its result (-1 when
// none came within 10 s) and the time it took.
int JoinOnce(Server* server, const std::string& roomId, bool settle,
             double* seconds) {
  vexo::nyx::IRoom* room = vexo::nyx::IRoom::obtain(roomId, "u1");
  JoinListener listener;
  room->setListener(&listener);
  vexo::nyx::User user;
  user.userId = "u1";
  if (settle)
    WaitForSpareIdentity();
  const auto start = std::chrono::steady_clock::now();
  room->join(user, "", nullptr);
  rtcbase::testing::PumpMainThreadUntil(
      [&] { return listener.result_ != -1; }, 10000);
  const auto end = std::chrono::steady_clock::now();
  *seconds = std::chrono::duration<double>(end - start).count();
  room->release();
  Drain(server);
  return listener.result_;
}

void RunJoins(benchmark::State& state, bool settle) {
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
  static int n = 0;
  double seconds = 0;
  // The first join of a program also makes the media stack's factory and
  // its first identity: not timed.
  JoinOnce(server, "bench-" + std::to_string(n++), false, &seconds);
  for (auto _ : state) {
    const int result =
        JoinOnce(server, "bench-" + std::to_string(n++), settle, &seconds);
    state.SetIterationTime(seconds);
    if (result != 0)
      state.SkipWithError("the join failed");
  }
  engine->uninit();
}

void BM_RoomJoin(benchmark::State& state) {
  RunJoins(state, true);
}
BENCHMARK(BM_RoomJoin)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_RoomJoinBackToBack(benchmark::State& state) {
  RunJoins(state, false);
}
BENCHMARK(BM_RoomJoinBackToBack)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_BareJoinRoundTrips(benchmark::State& state) {
  Server* server = TheServer();
  if (!server->port) {
    state.SkipWithError("no test signalling server (NYX_FIXTURES_DIR)");
    return;
  }
  const std::string openRecord = testing::BareSignalClient::OpenRecord();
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
    testing::BareSignalClient client;
    const auto start = std::chrono::steady_clock::now();
    bool ok = client.Connect(server->port);
    ok = ok && client.SendRecord(openRecord) && !client.ReadRecord().empty();
    ok = ok && client.SendRecord(inviteRecord) && !client.ReadRecord().empty();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    if (!ok)
      state.SkipWithError("a round trip failed");
    Drain(server);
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
  const auto reference = reporter.medians.find("BM_BareJoinRoundTrips");
  if (reference != reporter.medians.end() && reference->second > 0) {
    for (const char* name : {"BM_RoomJoin", "BM_RoomJoinBackToBack"}) {
      const auto ours = reporter.medians.find(name);
      if (ours == reporter.medians.end())
        continue;
      printf("ratio %s / its bare round trips (aim: at most 1.5): %.3f\n",
             name, ours->second / reference->second);
    }
  }
  return 0;
}
