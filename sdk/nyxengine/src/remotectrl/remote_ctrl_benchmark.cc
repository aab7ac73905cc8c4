// Commands from the controller against the protobuf work they cannot
// avoid: 10,000 mouse commands through the controlled side's handler into
// the recording injector, against parsing the same bodies alone.

#include <stdio.h>

#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxengine/testing/median_reporter.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/remotectrl/testing/remote_ctrl_world.h"

namespace rtcimp {
namespace {

constexpr int kCommands = 10000;

std::vector<std::string> Bodies(const std::string& token) {
  std::vector<std::string> bodies;
  for (int i = 0; i < kCommands; ++i) {
    room_pdu::CmdCtrlMsg command;
    command.set_otype(1);
    command.set_token(token);
    command.set_requestid(i);
    room_pdu::MouseMsg* mouse = command.mutable_mousev();
    mouse->set_mouset(0x0200);
    mouse->set_x_pos((i * 7) % 1920);
    mouse->set_y_pos((i * 13) % 1080);
    bodies.push_back(room_pdu::SerializeBody(command));
  }
  return bodies;
}

testing::RemoteCtrlWorld& World() {
  static testing::RemoteCtrlWorld* world = new testing::RemoteCtrlWorld();
  return *world;
}

void BM_MouseCommandsInjected(benchmark::State& state) {
  testing::RemoteCtrlWorld& world = World();
  const std::vector<std::string> bodies = Bodies(world.Control());
  CRemoteEndImp* end = world.remote->controlledSide();
  for (auto _ : state) {
    for (const std::string& body : bodies)
      end->DispatchData(room_pdu::CMD_CTRL_MSG, 0, 21, 11, body);
    state.PauseTiming();
    const size_t injected = world.input.Count();
    world.input.Clear();
    if (injected != static_cast<size_t>(kCommands)) {
      state.SkipWithError("the commands were not all injected");
      break;
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MouseCommandsInjected)->Unit(benchmark::kMillisecond);

void BM_ParseOnly(benchmark::State& state) {
  const std::vector<std::string> bodies = Bodies(World().Control());
  for (auto _ : state) {
    for (const std::string& body : bodies) {
      room_pdu::CmdCtrlMsg command;
      command.ParsePartialFromString(body);
      benchmark::DoNotOptimize(command);
    }
  }
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rtcimp

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtcimp::testing::MedianKeeper reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ours = reporter.medians.find("BM_MouseCommandsInjected");
  const auto reference = reporter.medians.find("BM_ParseOnly");
  if (ours != reporter.medians.end() && reference != reporter.medians.end() &&
      reference->second > 0) {
    printf("ratio handler into the injector / parse only (aim: at most 2): "
           "%.3f\n",
           ours->second / reference->second);
  }
  return 0;
}
