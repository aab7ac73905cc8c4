// The gallery's work for a meeting of 25: every view added (three pages of
// 3 x 3), views swapped across pages, pages turned, every view removed with
// the refills that keeps the pages packed. Against the same widgets placed,
// moved and taken out of one bare QGridLayout.
//
// As in a meeting, the video page is shown and each step is its own turn
// of the event loop, ending with the events it posted: layout passes and
// deferred deletes (painting left out, updates are off: the two sides
// show different numbers of views). The
// *HiddenPage pair runs the same steps on a video page never shown, with
// no event processed.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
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
      views.back()->hide();
    }
  }
  RecordingRenderViews sdk;
  QWidget videoPage;
  std::vector<std::unique_ptr<CVideoView>> views;
};

Meeting* g_meeting = nullptr;

// Shows or hides the video page for a run.
void showVideoPage(bool shown) {
  QWidget& page = g_meeting->videoPage;
  if (shown) {
    page.setUpdatesEnabled(false);
    page.resize(960, 720);
    page.show();
  } else {
    page.hide();
    page.setUpdatesEnabled(true);
  }
  QCoreApplication::processEvents();
}

// The end of an event loop turn: what the step posted is handled.
void settle(bool shown) {
  if (!shown)
    return;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void runGallery(benchmark::State& state, bool shown) {
  Meeting& m = *g_meeting;
  showVideoPage(shown);
  FakeRoomWindow room;
  CVideoOneByOneLayout gallery(&m.videoPage, &room);
  for (auto _ : state) {
    gallery.initLayout();
    settle(shown);
    for (auto& v : m.views) {
      gallery.addVideo(v.get());
      settle(shown);
    }
    for (int i = 0; i < 8; ++i) {
      gallery.swapVideos(m.views[i].get(), m.views[kViews - 1 - i].get());
      settle(shown);
    }
    gallery.next_page();
    settle(shown);
    gallery.next_page();
    settle(shown);
    gallery.per_page();
    settle(shown);
    for (auto& v : m.views) {
      gallery.removeVideo(v->getDeviceId());
      settle(shown);
    }
    gallery.clearVideos(true);
    delete m.videoPage.layout();
    settle(shown);
    room.calls.clear();
  }
  showVideoPage(false);
}
void BM_Gallery(benchmark::State& s) { runGallery(s, true); }
void BM_GalleryHiddenPage(benchmark::State& s) { runGallery(s, false); }
BENCHMARK(BM_Gallery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GalleryHiddenPage)->Unit(benchmark::kMicrosecond);

void runBareGrid(benchmark::State& state, bool shown) {
  Meeting& m = *g_meeting;
  showVideoPage(shown);
  for (auto _ : state) {
    auto* grid = new QGridLayout(&m.videoPage);
    settle(shown);
    for (int i = 0; i < kViews; ++i) {
      grid->addWidget(m.views[i].get(), i / 5, i % 5);
      m.views[i]->show();
      settle(shown);
    }
    for (int i = 0; i < 8; ++i) {
      const int j = kViews - 1 - i;
      grid->removeWidget(m.views[i].get());
      grid->removeWidget(m.views[j].get());
      grid->addWidget(m.views[i].get(), j / 5, j % 5);
      grid->addWidget(m.views[j].get(), i / 5, i % 5);
      settle(shown);
    }
    for (auto& v : m.views) {
      grid->removeWidget(v.get());
      v->setParent(&m.videoPage);
      v->hide();
      settle(shown);
    }
    delete grid;
    settle(shown);
  }
  showVideoPage(false);
}
void BM_BareGrid(benchmark::State& s) { runBareGrid(s, true); }
void BM_BareGridHiddenPage(benchmark::State& s) { runBareGrid(s, false); }
BENCHMARK(BM_BareGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareGridHiddenPage)->Unit(benchmark::kMicrosecond);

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
