// Received board objects against the protobuf work they cannot avoid: 1,000
// UPDATE_ANNOTATION_MSG bodies of 50-point polylines from another
// participant through the whiteboard module's handler into the board's
// history, and the turn of the window thread's loop that shows them,
// against parsing the same bodies alone.

#include <stdio.h>

#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "nyx_os/window_messages.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxengine/testing/median_reporter.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/whiteboard/testing/board_world.h"

namespace rtcimp {
namespace {

constexpr int kObjects = 1000;
constexpr int kPoints = 50;

std::vector<std::string> Bodies() {
  std::vector<std::string> bodies;
  for (int i = 0; i < kObjects; ++i) {
    room_pdu::UpdateAnnotationMsg m;
    m.set_opertype(1);
    m.set_objectid("b1");
    m.set_annotationtype(5);
    m.set_annotationid("line-" + std::to_string(i));
    m.set_opernodeid(22);
    m.set_operuserid("u2");
    room_pdu::AnnotationMultiPoint* line = m.mutable_annmutlipt();
    room_pdu::AnnotationObject* base = line->mutable_objectbase();
    base->set_objectid("b1");
    base->set_annotationid(m.annotationid());
    base->set_ownernodeid(22);
    base->set_owneruserid("u2");
    base->set_type(room_pdu::annotation_tool_polyline);
    base->set_arrow(room_pdu::none);
    base->set_linewidth(4);
    for (int p = 0; p < kPoints; ++p) {
      room_pdu::Point* point = line->add_points();
      point->set_x(10 + (i * 7 + p * 13) % 780);
      point->set_y(10 + (i * 11 + p * 5) % 580);
    }
    bodies.push_back(room_pdu::SerializeBody(m));
  }
  return bodies;
}

// Runs what was posted to this thread's windows (the world's windows).
void PumpWindows() {
  nyx_os::PostQuitWindowMessage(0);
  nyx_os::WindowMessage m;
  while (nyx_os::GetWindowMessage(&m))
    nyx_os::DispatchWindowMessage(m);
}

testing::BoardWorld& World() {
  static testing::BoardWorld* world = new testing::BoardWorld();
  return *world;
}

// |shown|: the board is started, so each object is also painted into its
// window; otherwise it only enters the history.
void Received(benchmark::State& state, bool shown) {
  const std::vector<std::string> bodies = Bodies();
  testing::BoardWorld& world = World();
  if (!shown)
    world.board->Stop();
  // The board's own start-up (its placement and first repaint) is not
  // part of what is timed.
  PumpWindows();
  for (auto _ : state) {
    for (const std::string& body : bodies)
      world.wb->HandleMessage(room_pdu::UPDATE_ANNOTATION_MSG, 22, body);
    // The window thread's loop turns: what the objects changed is shown.
    PumpWindows();
    state.PauseTiming();
    std::vector<AnnotationObject*> kept;
    world.board->capture()->getOtherAnnoObj(kept);
    if (kept.size() != static_cast<size_t>(kObjects))
      state.SkipWithError("the board did not keep the 1,000 lines");
    world.OpenBoard();
    if (!shown)
      world.board->Stop();
    PumpWindows();
    state.ResumeTiming();
  }
  world.OpenBoard();
}

void BM_ReceivedPolylinesIntoTheHistory(benchmark::State& state) {
  Received(state, true);
}
BENCHMARK(BM_ReceivedPolylinesIntoTheHistory)->Unit(benchmark::kMillisecond);

void BM_ReceivedPolylinesNotPainted(benchmark::State& state) {
  Received(state, false);
}
BENCHMARK(BM_ReceivedPolylinesNotPainted)->Unit(benchmark::kMillisecond);

void BM_ParseOnly(benchmark::State& state) {
  const std::vector<std::string> bodies = Bodies();
  for (auto _ : state) {
    for (const std::string& body : bodies) {
      room_pdu::UpdateAnnotationMsg m;
      m.ParsePartialFromString(body);
      benchmark::DoNotOptimize(m);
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
  const auto ours = reporter.medians.find("BM_ReceivedPolylinesIntoTheHistory");
  const auto reference = reporter.medians.find("BM_ParseOnly");
  if (ours != reporter.medians.end() && reference != reporter.medians.end() &&
      reference->second > 0) {
    printf("ratio handler into history / parse only (aim: at most 3): %.3f\n",
           ours->second / reference->second);
  }
  const auto unpainted = reporter.medians.find("BM_ReceivedPolylinesNotPainted");
  if (unpainted != reporter.medians.end() && reference != reporter.medians.end() &&
      reference->second > 0) {
    printf("ratio without painting / parse only: %.3f\n",
           unpainted->second / reference->second);
  }
  return 0;
}
