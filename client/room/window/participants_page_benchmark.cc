// 200 joins and 1,000 audio-level reports of 50 entries each, through the
// user manager's and the audio module's listeners to the participants
// page and its two lists, against bare labels taking the same cached
// level pictures for the same entries; the whole run and each phase.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <random>
#include <vector>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTemporaryDir>

#include "nyx/nyx_audio.h"
#include "panels/panel_icons.h"
#include "room/window/c_users_page.h"
#include "room/window/room_window.h"
#include "shell/setting_manager.h"
#include "testing/fake_room.h"
#include "testing/recording_engine_face.h"

namespace {

constexpr int kJoins = 200;
constexpr int kReports = 1000;
constexpr int kEntries = 50;

std::string id(int i) { return "user" + std::to_string(i) + "@20"; }

// The same reports for both sides.
const std::vector<vexo::nyx::AudioInfo>& reports() {
  static const std::vector<vexo::nyx::AudioInfo> list = [] {
    std::vector<vexo::nyx::AudioInfo> r;
    std::mt19937 random(108);
    for (int i = 0; i < kReports; ++i) {
      vexo::nyx::AudioInfo info;
      for (int k = 0; k < kEntries; ++k)
        info.activeStreams.push_back(
            {id(int(random() % kJoins)), 1 + int(random() % 9)});
      r.push_back(info);
    }
    return r;
  }();
  return list;
}

CSettingManager* gSettings = nullptr;

// The page's side: the joins, then the reports, each timed when asked.
void runPage(benchmark::State& state, bool timeJoins, bool timeLevels) {
  for (auto _ : state) {
    state.PauseTiming();
    auto room = std::make_unique<FakeRoom>("900100");
    room->users.selfId = "user0@20";
    auto window =
        std::make_unique<RoomWindow>("900100", nullptr, room->parts(gSettings));
    window->setInitialHost("user0@20", false);
    QCoreApplication::processEvents();
    if (timeJoins)
      state.ResumeTiming();
    for (int i = 0; i < kJoins; ++i) {
      vexo::nyx::User u;
      u.userId = id(i);
      u.userName = "User " + std::to_string(i);
      room->users.fire([&](vexo::nyx::IMUserManager::IListener* l) {
        l->onUserJoinNotify(u);
      });
      QCoreApplication::processEvents();
    }
    if (timeJoins && !timeLevels)
      state.PauseTiming();
    if (!timeJoins && timeLevels)
      state.ResumeTiming();
    if (timeLevels) {
      for (const vexo::nyx::AudioInfo& info : reports()) {
        {
          std::lock_guard<std::mutex> lock(room->audio.listenerMutex);
          if (room->audio.listener)
            room->audio.listener->onAudioLevelMonitorNotify(info);
        }
        QCoreApplication::processEvents();
      }
      state.PauseTiming();
    }
    benchmark::DoNotOptimize(window->getUsersPage()->participantCount());
    window.reset();
    room.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
void BM_ParticipantsPage(benchmark::State& s) { runPage(s, true, true); }
void BM_PageJoins(benchmark::State& s) { runPage(s, true, false); }
void BM_PageLevels(benchmark::State& s) { runPage(s, false, true); }
BENCHMARK(BM_ParticipantsPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageJoins)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageLevels)->Unit(benchmark::kMillisecond);

// The reference: two columns of bare rows (a name and a level label), and
// the same cached level pictures set on them for the same entries.
void runBare(benchmark::State& state, bool timeRows, bool timeLevels) {
  QPixmap levels[5];
  for (int k = 0; k < 5; ++k)
    levels[k] = panelIcon(QString("custom/images/audio/a%1.png").arg(k));
  for (auto _ : state) {
    if (!timeRows)
      state.PauseTiming();
    auto lists = std::make_unique<QWidget[]>(2);
    std::vector<QLabel*> level[2];
    for (int side = 0; side < 2; ++side) {
      auto* column = new QVBoxLayout(&lists[side]);
      for (int i = 0; i < kJoins; ++i) {
        auto* row = new QWidget(&lists[side]);
        auto* line = new QHBoxLayout(row);
        line->addWidget(new QLabel(QString("User %1").arg(i), row));
        auto* mark = new QLabel(row);
        line->addWidget(mark);
        level[side].push_back(mark);
        column->addWidget(row);
        QCoreApplication::processEvents();
      }
    }
    if (timeRows && !timeLevels)
      state.PauseTiming();
    if (!timeRows && timeLevels)
      state.ResumeTiming();
    if (timeLevels) {
      for (const vexo::nyx::AudioInfo& info : reports()) {
        for (const auto& entry : info.activeStreams) {
          const int who = std::stoi(entry.first.substr(4));
          for (int side = 0; side < 2; ++side)
            level[side][who]->setPixmap(levels[entry.second / 2]);
        }
        QCoreApplication::processEvents();
      }
      state.PauseTiming();
    }
    benchmark::DoNotOptimize(level[0].size());
    lists.reset();
    state.ResumeTiming();
  }
}
void BM_BareLabels(benchmark::State& s) { runBare(s, true, true); }
void BM_BareRows(benchmark::State& s) { runBare(s, true, false); }
void BM_BareLevels(benchmark::State& s) { runBare(s, false, true); }
BENCHMARK(BM_BareLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLevels)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QTemporaryDir dataRoot;
  setenv("CORVALA_HOME", dataRoot.path().toLocal8Bit().constData(), 0);
  QApplication app(argc, argv);
  // The pages' debug lines go to the client log in the program; here they
  // would measure the terminal.
  qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString&) {});
  RecordingEngineFace engine;
  setEngineFace(&engine);
  CSettingManager settings(dataRoot.filePath("setting.ini"), &engine);
  settings.load();
  gSettings = &settings;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  setEngineFace(nullptr);
  return 0;
}
