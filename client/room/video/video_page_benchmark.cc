// The video page's visibility check and its quality updates over 100
// views, against a bare loop over the same user ids that asks the same
// module the same qualities: what the page adds is its registry walk, the
// strip's shown views and its locking.

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include "benchmark/benchmark.h"
#include "room/video/c_video_one_center_layout.h"
#include "room/video/c_video_page.h"
#include "room/video/c_video_view.h"
#include "room/video/c_videos_bar.h"
#include "shell/setting_manager.h"
#include "testing/fake_room_window.h"
#include "testing/fake_rtsp_client.h"
#include "testing/fake_video_module.h"
#include "testing/recording_engine_face.h"
#include "testing/recording_render_view.h"

// fontconfig, which the application object starts, keeps blocks of its
// own that it never frees.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

constexpr int kViews = 100;

// Counts instead of journaling, so both sides pay the same small call.
class CountingVideoModule : public FakeVideoModule {
 public:
  int changeSubscribedVideoQuality(const std::string&,
                                   vexo::nyx::VideoQuality q) override {
    benchmark::DoNotOptimize(sum += int(q));
    return 0;
  }
  int unsubscribe(const std::string&) override { return ++sum, 0; }
  int subscribe(const std::string&, vexo::nyx::VideoQuality) override {
    return ++sum, 0;
  }
  long sum = 0;
};

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

struct Room {
  Room() {
    qInstallMessageHandler(quiet);
    settings = std::make_unique<CSettingManager>(dir.filePath("s.ini"), &engine);
    settings->load();
    room.userId = "me";
    module.selfUser = "me";
    for (int i = 0; i < kViews; ++i) {
      const std::string uid = "u" + std::to_string(i);
      const std::string did = "d" + std::to_string(i);
      module.owners[did] = {uid, "User " + std::to_string(i)};
      users.push_back(QString::fromStdString(uid));
      devices.push_back(QString::fromStdString(did));
    }
    VideoPageParts parts;
    parts.settings = settings.get();
    parts.capturers = &capturers;
    parts.createRtspClient = [this] { return new FakeRtspClient(record); };
    page = std::make_unique<CVideoPage>(nullptr, &room, &module, parts);
    page->resize(1000, 700);
    for (int i = 0; i < kViews; ++i) {
      CVideoView* view = page->findOrCreateView(users[i], QString());
      view->setDeviceId(devices[i]);
      page->currentLayout()->addVideo(view);
    }
    for (CVideoView* v : page->centerLayout()->bar()->getShownViews())
      shown.insert(v->getUserId());
  }

  QTemporaryDir dir;
  RecordingEngineFace engine;
  std::unique_ptr<CSettingManager> settings;
  RecordingRenderViews sdk;
  FakeRoomWindow room;
  CountingVideoModule module;
  FakeRtspCapturers capturers;
  std::shared_ptr<FakeRtspClient::Record> record =
      std::make_shared<FakeRtspClient::Record>();
  std::vector<QString> users;
  // As the views and the room window keep them; the module takes
  // std::string.
  std::vector<QString> devices;
  QSet<QString> shown;
  std::unique_ptr<CVideoPage> page;
};

Room& room() {
  static Room* r = new Room;
  return *r;
}

void BM_PageCheckAndQualities(benchmark::State& state) {
  Room& r = room();
  for (auto _ : state) {
    r.page->handleTimeout();
    r.page->UpdateCenterVideoQuality("d0");
    r.page->applyGalleryQuality();
  }
  benchmark::DoNotOptimize(r.module.sum);
}

// The same user ids, the same shown set, the same module calls with the
// same ids.
void BM_BareLoop(benchmark::State& state) {
  Room& r = room();
  for (auto _ : state) {
    int visible = 0;
    for (const QString& uid : r.users)
      visible += r.shown.contains(uid);
    benchmark::DoNotOptimize(visible);
    for (const QString& did : r.devices)
      r.module.changeSubscribedVideoQuality(did.toStdString(),
                                            vexo::nyx::quality_low);
    r.module.changeSubscribedVideoQuality(r.devices[0].toStdString(),
                                          vexo::nyx::quality_high);
    for (const QString& did : r.devices)
      r.module.changeSubscribedVideoQuality(did.toStdString(),
                                            vexo::nyx::quality_normal);
  }
  benchmark::DoNotOptimize(r.module.sum);
}

BENCHMARK(BM_PageCheckAndQualities);
BENCHMARK(BM_BareLoop);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
