// 10,000 conference notices of types 2, 4, 17 and 22 (none of them
// showing a tip: the room has a microphone and the translations file is
// there, as in the program) through the room window's notice slot, with
// debug lines off, then on (made and dropped, and into the client log), against
// a bare switch over the same records that reads the same fields; medians
// of repeated runs, in the same program.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <random>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "agents/conference_results.h"
#include "widgets/c_tips_msg.h"
#include "room/window/room_window.h"
#include "shell/client_log.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"
#include "testing/fake_room.h"
#include "testing/recording_engine_face.h"

namespace {

constexpr int kNotices = 10000;
const char kConf[] = "900100";

// The same records for both sides: host refreshes, other members leaving,
// topics updates and the host's camera and microphone orders.
const std::vector<Agent_ConfNtyMsg>& notices() {
  static const std::vector<Agent_ConfNtyMsg> list = [] {
    std::vector<Agent_ConfNtyMsg> out;
    std::mt19937 random(112);
    static const int kActions22[] = {2, 3, 12};
    for (int i = 0; i < kNotices; ++i) {
      Agent_ConfNtyMsg n;
      n.confId = kConf;
      switch (i % 4) {
        case 0:
          n.type = 2;
          for (int k = 0; k < 3; ++k) {
            Agent_ConfNtyMemberDetail d;
            d.memberId = QString("m%1").arg(random() % 50);
            n.memberDetails << d;
          }
          break;
        case 1:
          n.type = 4;
          n.field17 = 20;
          n.members << Agent_ConfNtyMember{QString("m%1").arg(random() % 50), 2,
                                           20};
          break;
        case 2:
          n.type = 17;
          n.action = 53;
          n.state = int(random() % 8);
          n.appData = R"({"topics":[{"haveDone":"0","topic":"plan"}]})";
          break;
        default:
          n.type = 22;
          n.action = kActions22[random() % 3];
          break;
      }
      out.push_back(n);
    }
    return out;
  }();
  return list;
}

CSettingManager* gSettings = nullptr;

// Argument 0: all the records; else only those of that type (where the
// time goes).
void BM_NoticeSlot(benchmark::State& state) {
  const int only = int(state.range(0));
  FakeRoom room(kConf);
  room.users.selfId = "me@20";
  // The host's orders to open the microphone find one to open.
  room.audio.device.addMicrophone("mic1", "Microphone");
  RoomWindow window(kConf, nullptr, room.parts(gSettings));
  window.joinRoom("Me", "me", "", false);
  window.setHostId("m7");
  Agent_ConfInfo info;
  info.confId = kConf;
  window.setConfInfo(info);
  // The text the agent hands over with each notice, made once as the
  // agent's signal carries it.
  const QString json = QStringLiteral("{}");
  for (auto _ : state) {
    for (const Agent_ConfNtyMsg& n : notices()) {
      if (!only || n.type == only)
        window.slot_onReceivedConferenceNotification(n, json);
    }
    benchmark::DoNotOptimize(window.lockFlags());
  }
  // The figures are those of notices that show no tip.
  if (window.getTipsMsg() && !window.getTipsMsg()->text().isEmpty())
    state.SkipWithError(
        ("a notice showed a tip: " + window.getTipsMsg()->text())
            .toUtf8()
            .constData());
}
BENCHMARK(BM_NoticeSlot)
    ->Arg(0)
    ->Arg(2)
    ->Arg(4)
    ->Arg(17)
    ->Arg(22)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Debug lines on for one run: they are made (and written) as in the
// program.
class DebugLinesOn {
 public:
  DebugLinesOn() { QLoggingCategory::setFilterRules("default.debug=true"); }
  ~DebugLinesOn() { QLoggingCategory::setFilterRules(kDebugLinesOff); }
  static constexpr const char* kDebugLinesOff = "default.debug=false";
};

// All the records again with the debug lines on, made and dropped: what
// making the notice's log line costs.
void BM_NoticeSlotLineMade(benchmark::State& state) {
  DebugLinesOn on;
  BM_NoticeSlot(state);
}
BENCHMARK(BM_NoticeSlotLineMade)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// All the records again with the window's debug lines written to the
// client log as the program writes them (each line reaches the system
// before the call returns): what a notice costs in the program.
void BM_NoticeSlotIntoTheClientLog(benchmark::State& state) {
  DebugLinesOn on;
  const QtMessageHandler previous = qInstallMessageHandler(logMessageHandler);
  BM_NoticeSlot(state);
  qInstallMessageHandler(previous);
  closeLogFile();
}
BENCHMARK(BM_NoticeSlotIntoTheClientLog)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The reference: the conference check and a switch on the type reading
// the fields each case reads, with nothing done to the room.
void BM_BareSwitch(benchmark::State& state) {
  const QString conf = kConf;
  QString topics;
  for (auto _ : state) {
    int sum = 0;
    for (const Agent_ConfNtyMsg& n : notices()) {
      if (n.confId != conf)
        continue;
      switch (n.type) {
        case 2:
          for (const auto& d : n.memberDetails)
            sum += d.memberId.size();
          break;
        case 4:
          for (const auto& m : n.members)
            sum += m.memberId.size() + m.deviceType + n.field17;
          break;
        case 17:
          topics = n.appData;
          sum += n.state;
          break;
        case 22:
          sum += n.action;
          break;
        default:
          break;
      }
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(topics);
  }
}
BENCHMARK(BM_BareSwitch)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QTemporaryDir dataRoot;
  setenv("CORVALA_HOME", dataRoot.path().toLocal8Bit().constData(), 0);
  QApplication app(argc, argv);
  // The site's translations, with the texts these notices may look up.
  QDir().mkpath(dataRoot.filePath("custom"));
  QFile strings(dataRoot.filePath(getStringVarsFile()));
  if (!strings.open(QIODevice::WriteOnly) ||
      strings.write(u8R"({"nyx3.note":"提示","nyx3.meeting.host":"主持人",)"
                    u8R"("nyx3.meeting.tip.lack_audio_device":"没有麦克风"})") <
          0)
    return 1;
  strings.close();
  // The window's debug lines go to the client log in the program; here
  // they would measure the terminal. The headline figures are those of a
  // log that writes no debug lines (what is not written is not made); the
  // two runs with the lines on give their cost.
  qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString&) {});
  QLoggingCategory::setFilterRules(DebugLinesOn::kDebugLinesOff);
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
