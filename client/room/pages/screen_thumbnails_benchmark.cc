// The share selector's listing on Xvfb (started by the program): two
// monitors (xrandr --setmonitor) and 20 mapped windows with a 32 x 32
// icon each, through CScreenPage::GetAllItems over the real X11 window
// system and desktop graphics, against the same pictures made bare: one
// XGetImage per screen and window, QImage::scaled to 190 x 140 and a PNG
// write per thumbnail, icon and combined picture. Run with
// --benchmark_repetitions=N for medians.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "nyx_os/testing/xvfb_server.h"
#include "room/pages/c_screen_page.h"
#include "room/pages/screen_thumbnails.h"
#include "shell/meta_types.h"
#include "testing/fake_room_window.h"
#include "testing/fake_screen_module.h"

// Xlib last: its macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr int kWindows = 20;

// The fixture both benchmarks share. The windows belong to the display connection, and the X
// server destroys them when it closes, so the connection stays open until the runs are over.
struct Scene {
  Display* display = nullptr;
  std::vector<Window> windows;
  std::vector<XRectangle> screens;
  QImage icon;
};

// Benchmark functions receive nothing but their State, so they reach the fixture through this
// single instance, built on first call. It stays empty until setUp has filled it.
Scene& scene() {
  static Scene s;
  return s;
}

// Must run before the benchmarks and before QApplication is built. On false, main leaves with 1
// and no benchmark runs.
bool setUp(nyx_os::XvfbServer& server) {
  std::string error;
  // The root is 2560 pixels wide to hold two monitors of 1280 side by side.
  if (!server.Start(&error, -1, "2560x800x24")) {
    fprintf(stderr, "Xvfb: %s\n", error.c_str());
    return false;
  }
  // The xrandr children started below find the server through this variable.
  setenv("DISPLAY", server.name().c_str(), 1);
  // Each geometry is pixels/millimetres for width and height, then the offset: B1 begins at x =
  // 1280, where B0 ends. The && lets a failure of either command reach the exit status.
  const std::string monitors =
      "xrandr --setmonitor B0 1280/340x800/210+0+0 screen && "
      "xrandr --setmonitor B1 1280/340x800/210+1280+0 none";
  if (system(monitors.c_str()) != 0) {
    fprintf(stderr, "xrandr --setmonitor failed\n");
    return false;
  }
  Scene& s = scene();
  s.display = XOpenDisplay(server.name().c_str());
  if (!s.display)
    return false;
  // The same rectangles as in the xrandr commands, for the bare grabs; change both together.
  s.screens = {{0, 0, 1280, 800}, {1280, 0, 1280, 800}};
  const Atom icon = XInternAtom(s.display, "_NET_WM_ICON", False);
  // The property holds width, height, then one ARGB value per pixel: 2 + 32 * 32 = 1026 items.
  // Xlib takes format 32 data as an array of long, even where long has 64 bits.
  std::vector<unsigned long> items = {32, 32};
  items.resize(2 + 32 * 32, 0xff0000ffu);
  s.icon = QImage(32, 32, QImage::Format_ARGB32);
  s.icon.fill(0xff0000ffu);
  for (int i = 0; i < kWindows; ++i) {
    const Window w = XCreateSimpleWindow(
        s.display, DefaultRootWindow(s.display), 40 * i, 20 * i, 640, 480, 0,
        0, 0x102030u * unsigned(i + 1));
    XChangeProperty(s.display, w, icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(items.data()),
                    int(items.size()));
    XStoreName(s.display, w, ("w" + std::to_string(i)).c_str());
    XMapWindow(s.display, w);
    s.windows.push_back(w);
  }
  // Xlib buffers requests. Waiting here until the server has handled them makes the windows exist
  // before another connection looks for them.
  XSync(s.display, False);
  return true;
}

void BM_GetAllItems(benchmark::State& state) {
  FakeRoomWindow room;
  FakeScreenModule module;
  // Maps s0 and s1 to monitor positions "0" and "1"; windows below map to their X id in decimal.
  for (int i = 0; i < 2; ++i) {
    const std::string id = "s" + std::to_string(i);
    module.items.push_back(FakeScreenModule::item(id.c_str(), "Desktop", 1));
    module.realIds[id] = std::to_string(i);
  }
  for (Window w : scene().windows) {
    const std::string id = "w" + std::to_string(w);
    module.items.push_back(FakeScreenModule::item(id.c_str(), "w", 2));
    module.realIds[id] = std::to_string(w);
  }
  CScreenPage page(nullptr, &room, &module);
  int offered = 0;
  for (auto _ : state) {
    // A fresh map each round, so the counter shows one listing's size: 22 when both screens and
    // all 20 windows are offered.
    QMap<QString, vexo::nyx::ScreenWindow> items;
    page.GetAllItems(items);
    offered = items.size();
  }
  state.counters["offered"] = offered;
}

QImage grab(Display* d, Drawable from, int x, int y, int w, int h) {
  XImage* image = XGetImage(d, from, x, y, unsigned(w), unsigned(h), AllPlanes,
                            ZPixmap);
  if (!image)
    return QImage();
  QImage out(w, h, QImage::Format_ARGB32);
  // Copied row by row because the server's lines may be padded beyond w * 4 bytes. The copy takes
  // four bytes per pixel.
  for (int row = 0; row < h; ++row)
    memcpy(out.scanLine(row), image->data + row * image->bytes_per_line,
           size_t(w) * 4);
  XDestroyImage(image);
  return out;
}

void BM_BareGrabScaleWrite(benchmark::State& state) {
  Scene& s = scene();
  // A subfolder of its own keeps these files from overwriting the listing's.
  const QString folder = thumbs::thumbnailFolder() + "bare/";
  QDir().mkpath(folder);
  for (auto _ : state) {
    // Restarts each round, so the same files are rewritten: screens get 0 and 1, windows 2 to 21.
    int n = 0;
    for (const XRectangle& r : s.screens) {
      const QImage shot = grab(s.display, DefaultRootWindow(s.display), r.x,
                               r.y, r.width, r.height);
      shot.convertToFormat(QImage::Format_RGB888)
          .scaled(190, 140, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
          .save(folder + QString::number(n++) + ".png", "PNG");
    }
    for (Window w : s.windows) {
      const QString base = folder + QString::number(n++);
      const QImage thumb =
          grab(s.display, w, 0, 0, 640, 480)
              .convertToFormat(QImage::Format_RGB888)
              .scaled(190, 140, Qt::IgnoreAspectRatio,
                      Qt::SmoothTransformation);
      thumb.save(base + ".png", "PNG");
      s.icon.save(base + "_icon.png", "PNG");
      QImage combined = thumb.convertToFormat(QImage::Format_ARGB32);
      // Drawn at (158, 108), the icon ends exactly at the bottom right pixel (189, 139). The
      // temporary painter is finished by the end of the statement, before the picture is converted
      // and saved.
      QPainter(&combined).drawImage(190 - 32, 140 - 32, s.icon);
      combined.convertToFormat(QImage::Format_RGB888)
          .save(base + "_kkg.png", "PNG");
    }
  }
}

}  // namespace

BENCHMARK(BM_GetAllItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareGrabScaleWrite)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QTemporaryDir home;
  setenv("CORVALA_HOME", home.path().toLocal8Bit().constData(), 1);
  nyx_os::XvfbServer server;
  if (!setUp(server))
    return 1;
  // Qt picks its platform when QApplication is built, so this comes first; the final 0 keeps a
  // value the caller has already set.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  registerClientMetaTypes();
  // Debug lines would measure the terminal.
  qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString&) {});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  XCloseDisplay(scene().display);
  return 0;
}
