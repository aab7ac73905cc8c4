// 1,000 level reports of 50 participants through the audio page's level
// slot with a room window that records the large-video choice, against the
// same level maps built in a bare loop.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include <QApplication>

#include "room/pages/c_audio_page.h"
#include "shell/meta_types.h"
#include "testing/fake_audio_module.h"
#include "testing/fake_room_window.h"

namespace {

constexpr int kReports = 1000;
constexpr int kParticipants = 50;

const std::vector<vexo::nyx::AudioInfo>& reports() {
  static const std::vector<vexo::nyx::AudioInfo> list = [] {
    std::vector<vexo::nyx::AudioInfo> out;
    std::mt19937 random(113);
    for (int r = 0; r < kReports; ++r) {
      vexo::nyx::AudioInfo info;
      info.inputLevel = int(random() % 100);
      for (int p = 0; p < kParticipants; ++p)
        info.activeStreams.emplace_back("user" + std::to_string(p) + "@20",
                                        int(random() % 100));
      out.push_back(std::move(info));
    }
    return out;
  }();
  return list;
}

// Keeps the choice as the room window would: the loudest user.
class ChoosingRoom : public FakeRoomWindow {
 public:
  void chooseLecturer(const AudioLevelMap& levels) override {
    if (!levels.empty())
      loudest = levels.begin()->second;
    ++choices;
  }
  void updateAudioLevels(const vexo::nyx::AudioInfo& info) override {
    listed += info.inputLevel;
  }
  std::string loudest;
  long choices = 0;
  long listed = 0;
};

void BM_AudioPageLevels(benchmark::State& state) {
  registerClientMetaTypes();
  ChoosingRoom room;
  room.host = true;
  room.userId = "me@20";
  FakeAudioModule module;
  qint64 now = 0;
  AudioPageParts parts;
  parts.clock = [&now] { return now; };
  CAudioPage page(nullptr, &room, &module, parts);
  for (auto _ : state) {
    for (const auto& info : reports()) {
      // Every report is due for the large video.
      now += CAudioPage::kLargerIntervalMs;
      page.slot_onAudioLevelMonitorNotify(info);
    }
    benchmark::DoNotOptimize(room.loudest);
  }
  state.counters["choices"] = double(room.choices);
}

void BM_BareLevelMaps(benchmark::State& state) {
  std::string loudest;
  long listed = 0;
  for (auto _ : state) {
    for (const auto& info : reports()) {
      listed += info.inputLevel;
      std::map<int, std::string, std::greater<int>> levels;
      levels.emplace(info.inputLevel, "me@20");
      for (const auto& entry : info.activeStreams)
        levels.emplace(entry.second, entry.first);
      loudest = levels.begin()->second;
    }
    benchmark::DoNotOptimize(loudest);
    benchmark::DoNotOptimize(listed);
  }
}

}  // namespace

BENCHMARK(BM_AudioPageLevels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareLevelMaps)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // Debug lines would measure the terminal.
  qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString&) {});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
