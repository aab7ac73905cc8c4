// The video views over the SDK's own render views on a real X server, for
// testing/video_views_xcheck.py. Two windows: "gallery", the paged gallery
// with ten participants (nine on the first page) and the page buttons
// "上一页" and "下一页" above it, and "centre", the centre layout with
// three. A feeding thread renders into every view, ten times a second, a
// frame that carries as a QR code "vN fF": N the number of the
// participant the view shows (user "pN", caption "成员N"), F counting up.
//
// Lines on standard output:
//   ready                       the windows are shown and the feed runs
//   arrows P N                  the page buttons as applied (1 shown)
//   view PLACE N X Y W H        in a journal, one per view shown on the
//                               screen: where its picture is (the render
//                               surface, root coordinates); PLACE is
//                               "gallery", "centre" or "column"
//   journal end
// Commands on standard input: "journal", "quit".

#include <qrencode.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include "nyx/nyx_video_render.h"
#include "room/video/c_video_one_by_one_layout.h"
#include "room/video/c_video_one_center_layout.h"
#include "room/video/c_video_view.h"
#include "widgets/c_video_view_qt.h"
#include "room/video/c_videos_bar.h"
#include "room/video/video_host_wgt.h"
#include "shell/font_alias.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "testing/null_room_window_face.h"
#include "testing/stdin_commands.h"

namespace {

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 360;

void say(const QString& line) {
  printf("%s\n", line.toUtf8().constData());
  fflush(stdout);
}

// A grey frame with |text| as a QR code in its middle, black on white
// with a quiet zone of four modules, as large as the height allows. Short
// texts keep to the smallest code (21 modules), which reads back even in
// the column's thumbnails.
std::unique_ptr<rtcimp::VideoFrameImp> qrFrame(const QByteArray& text) {
  auto frame = std::make_unique<rtcimp::VideoFrameImp>(kFrameWidth, kFrameHeight, 0, 0);
  uint8_t* y = frame->GetYPlane();
  const int pitch = frame->GetYPitch();
  for (int row = 0; row < kFrameHeight; ++row)
    memset(y + row * pitch, 128, kFrameWidth);
  for (uint8_t* plane : {frame->GetUPlane(), frame->GetVPlane()}) {
    const int p = plane == frame->GetUPlane() ? frame->GetUPitch() : frame->GetVPitch();
    for (int row = 0; row < kFrameHeight / 2; ++row)
      memset(plane + row * p, 128, kFrameWidth / 2);
  }
  QRcode* code = QRcode_encodeString(text.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  if (!code)
    return frame;
  const int modules = code->width + 8;
  const int scale = kFrameHeight / modules;
  const int side = modules * scale;
  const int left = (kFrameWidth - side) / 2;
  const int top = (kFrameHeight - side) / 2;
  for (int row = 0; row < side; ++row) {
    const int my = row / scale - 4;
    for (int col = 0; col < side; ++col) {
      const int mx = col / scale - 4;
      const bool dark = mx >= 0 && my >= 0 && mx < code->width && my < code->width &&
                        (code->data[my * code->width + mx] & 1);
      y[(top + row) * pitch + left + col] = dark ? 16 : 235;
    }
  }
  QRcode_free(code);
  return frame;
}

// The page buttons of the room window, above the gallery.
class PageButtons : public NullRoomWindowFace {
 public:
  explicit PageButtons(QWidget* parent)
      : previous(new QPushButton(QString::fromUtf8("上一页"), parent)),
        next(new QPushButton(QString::fromUtf8("下一页"), parent)) {
    previous->setObjectName("previousPage");
    next->setObjectName("nextPage");
    previous->hide();
    next->hide();
  }
  void setPageButtonsVisible(bool hasPrevious, bool hasNext) override {
    m_previous = hasPrevious;
    m_next = hasNext;
  }
  void applyPageButtons() override {
    previous->setVisible(m_previous);
    next->setVisible(m_next);
    say(QString("arrows %1 %2").arg(m_previous).arg(m_next));
  }

  QPushButton* previous;
  QPushButton* next;

 private:
  bool m_previous = false;
  bool m_next = false;
};

// Renders into the views from a thread of its own, as decoders do.
class Feeder {
 public:
  ~Feeder() { stop(); }
  // The renders to feed and the participant each shows.
  void set(std::vector<std::pair<vexo::nyx::IVideoRender*, int>> targets) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_targets = std::move(targets);
  }
  void start() {
    m_thread = std::thread([this] { run(); });
  }
  void stop() {
    m_stop = true;
    if (m_thread.joinable())
      m_thread.join();
  }

 private:
  void run() {
    for (int frame = 0; !m_stop; ++frame) {
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& target : m_targets) {
          auto picture = qrFrame(QString("v%1 f%2").arg(target.second).arg(frame).toUtf8());
          target.first->RenderFrame(picture.get());
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  std::mutex m_mutex;
  std::vector<std::pair<vexo::nyx::IVideoRender*, int>> m_targets;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

CVideoView* participant(QWidget* videoPage, int n, std::vector<std::unique_ptr<CVideoView>>* owned) {
  owned->push_back(std::make_unique<CVideoView>(videoPage, false));
  CVideoView* v = owned->back().get();
  v->setUserId(QString("p%1").arg(n));
  v->setDeviceId(QString("p%1-cam").arg(n));
  v->SetVideoText(QString::fromUtf8("成员%1").arg(n));
  v->setHasVideo(true);
  return v;
}

int numberOf(const CVideoView* v) {
  const QString user = v->getUserId();
  return user.startsWith('p') ? user.mid(1).toInt() : 0;
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir dataRoot;
  if (!getenv("CORVALA_HOME"))
    setenv("CORVALA_HOME", dataRoot.path().toLocal8Bit().constData(), 1);
  installFontAlias();
  QApplication app(argc, argv);
  app.setApplicationName("video_views_xtest");

  std::vector<std::unique_ptr<CVideoView>> owned;

  QWidget galleryWindow;
  galleryWindow.setWindowTitle("gallery");
  galleryWindow.resize(900, 600);
  galleryWindow.move(0, 0);
  auto* column = new QVBoxLayout(&galleryWindow);
  column->setContentsMargins(0, 0, 0, 0);
  auto* buttonRow = new QHBoxLayout;
  column->addLayout(buttonRow);
  auto* galleryPage = new QWidget(&galleryWindow);
  column->addWidget(galleryPage, 1);
  PageButtons buttons(&galleryWindow);
  buttonRow->addWidget(buttons.previous);
  buttonRow->addStretch(1);
  buttonRow->addWidget(buttons.next);
  CVideoOneByOneLayout gallery(galleryPage, &buttons);
  gallery.initLayout();
  QList<CVideoView*> ten;
  for (int n = 1; n <= 10; ++n)
    ten << participant(galleryPage, n, &owned);
  gallery.addVideos(ten);
  QObject::connect(buttons.next, &QPushButton::clicked, [&] { gallery.next_page(); });
  QObject::connect(buttons.previous, &QPushButton::clicked, [&] { gallery.per_page(); });

  QWidget centreWindow;
  centreWindow.setWindowTitle("centre");
  centreWindow.resize(900, 330);
  centreWindow.move(0, 650);
  CVideoOneCenterLayout centre(&centreWindow);
  centre.initLayout();
  centre.bar()->setSelfUserId("p11");
  QList<CVideoView*> three;
  for (int n = 11; n <= 13; ++n)
    three << participant(&centreWindow, n, &owned);
  three[0]->setLocal(true);
  CVideoView* centreView = centre.getCenterVideo();
  // The video page's part: the centre view shows whom the column selects.
  QObject::connect(centre.bar(), &CVideosBar::videoSelected,
                   [&](CVideoView*, CVideoView* selected, int) {
                     if (!selected)
                       return;
                     centreView->setUserId(selected->getUserId());
                     centreView->setDeviceId(selected->getDeviceId());
                     centreView->SetVideoText(selected->getUserName());
                     centreView->setHasVideo(true);
                   });
  // A column slot showing someone's stream shows it as video.
  QObject::connect(centre.bar(), &CVideosBar::videoRendered,
                   [](CVideoView* host, CVideoView* source) {
                     host->setHasVideo(source->hasVideo());
                   });
  centre.addVideos(three);
  centre.bar()->selectVideo("p12", VIDEO_STATUS_LECTURER);

  galleryWindow.show();
  centreWindow.show();

  // Every view that may come on screen, its renderer made now (the
  // surfaces' native windows exist once the windows are shown).
  QList<QPair<QString, CVideoView*>> shown;
  for (CVideoView* v : ten)
    shown << qMakePair(QString("gallery"), v);
  shown << qMakePair(QString("centre"), centreView);
  for (int slot = 0; slot < 3; ++slot)
    shown << qMakePair(QString("column"), centre.bar()->host(slot)->view());
  Feeder feeder;
  auto refeed = [&] {
    std::vector<std::pair<vexo::nyx::IVideoRender*, int>> targets;
    for (const auto& entry : shown) {
      CVideoView* v = entry.second;
      if (numberOf(v) == 0)
        continue;
      if (vexo::nyx::IVideoRender* render = v->getRenderer())
        targets.emplace_back(render, numberOf(v));
    }
    feeder.set(std::move(targets));
  };
  auto journal = [&] {
    refeed();
    for (const auto& entry : shown) {
      CVideoView* v = entry.second;
      CVideoView_qt* surface = v->renderSurface();
      if (!v->isVisible() || !surface->isVisible() || numberOf(v) == 0)
        continue;
      const QPoint at = surface->mapToGlobal(QPoint(0, 0));
      say(QString("view %1 %2 %3 %4 %5 %6")
              .arg(entry.first)
              .arg(numberOf(v))
              .arg(at.x())
              .arg(at.y())
              .arg(surface->width())
              .arg(surface->height()));
    }
    say("journal end");
  };

  StdinCommands input([&](const QByteArray& command) {
    if (command == "journal")
      journal();
    else if (command == "quit")
      app.quit();
  });

  refeed();
  feeder.start();
  say("ready");
  const int result = app.exec();
  // The feed ends before any view goes, and the layouts give the views
  // back before they are deleted.
  feeder.stop();
  gallery.clearVideos(true);
  centre.clearVideos(true);
  owned.clear();
  return result;
}
