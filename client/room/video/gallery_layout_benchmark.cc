// The gallery's work for a meeting of 25: every view added (three pages of
// 3 x 3), views swapped across pages, pages turned, every view removed with
// the refills that keeps the pages packed. Against the same widgets placed,
// moved and taken out of one bare QGridLayout.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include <QApplication>
#include <QGridLayout>
#include <QLayout>
#include <QWidget>

#include "room/video/c_video_one_by_one_layout.h"
#include "room/video/c_video_view.h"
#include "testing/fake_room_window.h"
#include "testing/recording_render_view.h"

namespace {

constexpr int kViews = 25;

struct Meeting {
  Meeting() {
    for (int i = 0; i < kViews; ++i) {
      views.push_back(std::make_unique<CVideoView>(&videoPage, false));
      views.back()->setUserId(QString("user%1").arg(i));
      views.back()->setDeviceId(QString("cam%1").arg(i));
    }
  }
  RecordingRenderViews sdk;
  QWidget videoPage;
  std::vector<std::unique_ptr<CVideoView>> views;
};

Meeting* g_meeting = nullptr;

void BM_Gallery(benchmark::State& state) {
  Meeting& m = *g_meeting;
  FakeRoomWindow room;
  CVideoOneByOneLayout gallery(&m.videoPage, &room);
  for (auto _ : state) {
    gallery.initLayout();
    for (auto& v : m.views)
      gallery.addVideo(v.get());
    for (int i = 0; i < 8; ++i)
      gallery.swapVideos(m.views[i].get(), m.views[kViews - 1 - i].get());
    gallery.next_page();
    gallery.next_page();
    gallery.per_page();
    for (auto& v : m.views)
      gallery.removeVideo(v->getDeviceId());
    gallery.clearVideos(true);
    delete m.videoPage.layout();
    room.calls.clear();
  }
}
BENCHMARK(BM_Gallery)->Unit(benchmark::kMicrosecond);

void BM_BareGrid(benchmark::State& state) {
  Meeting& m = *g_meeting;
  for (auto _ : state) {
    auto* grid = new QGridLayout(&m.videoPage);
    for (int i = 0; i < kViews; ++i) {
      grid->addWidget(m.views[i].get(), i / 5, i % 5);
      m.views[i]->show();
    }
    for (int i = 0; i < 8; ++i) {
      const int j = kViews - 1 - i;
      grid->removeWidget(m.views[i].get());
      grid->removeWidget(m.views[j].get());
      grid->addWidget(m.views[i].get(), j / 5, j % 5);
      grid->addWidget(m.views[j].get(), i / 5, i % 5);
    }
    for (auto& v : m.views) {
      grid->removeWidget(v.get());
      v->setParent(&m.videoPage);
      v->hide();
    }
    delete grid;
  }
}
BENCHMARK(BM_BareGrid)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  // The debug lines of page teardown go to the client log in the program;
  // here they would measure the terminal.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  Meeting meeting;
  g_meeting = &meeting;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
