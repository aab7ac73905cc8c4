// The share selector's listing on a real X server: shows a window with an
// icon, lists every monitor and shown top-level window of the display as
// the screen module would offer them (screens by monitor position, windows
// by their X id), runs the listing and prints one line per offered item,
// "item <file name> <id>", then "done". Ids: "s<n>" for monitor n,
// "w:<title>" for a window. Driven by screen_thumbnails_xcheck.py.

#include <stdio.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include "nyx_os/window_system.h"
#include "room/pages/c_screen_page.h"
#include "room/pages/screen_thumbnails.h"
#include "shell/meta_types.h"
#include "testing/fake_room_window.h"
#include "testing/fake_screen_module.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  registerClientMetaTypes();
  QWidget win;
  win.setWindowTitle("IconWin");
  QPixmap blue(48, 48);
  blue.fill(QColor(0, 0, 255));
  win.setWindowIcon(QIcon(blue));
  win.setStyleSheet("background: rgb(255, 255, 255);");
  win.setGeometry(100, 100, 400, 300);
  win.show();
  // Bounded: until the window is shown on the server.
  QElapsedTimer t;
  t.start();
  nyx_os::WindowSystem* ws = nyx_os::CurrentWindowSystem();
  while (t.elapsed() < 5000) {
    app.processEvents(QEventLoop::AllEvents, 50);
    if (ws->IsWindowVisible(win.winId()) && t.elapsed() > 800)
      break;
  }

  FakeRoomWindow room;
  FakeScreenModule module;
  std::vector<nyx_os::MonitorId> monitors;
  ws->EnumerateMonitors(&monitors);
  for (size_t i = 0; i < monitors.size(); ++i) {
    const std::string id = "s" + std::to_string(i);
    module.items.push_back(FakeScreenModule::item(id.c_str(), "Desktop", 1));
    module.realIds[id] = std::to_string(i);
  }
  std::vector<nyx_os::WindowId> windows;
  ws->EnumerateWindows(&windows);
  for (nyx_os::WindowId w : windows) {
    nyx_os::WindowIcon icon;
    const bool hasIcon = ws->GetWindowIcon(w, &icon);
    printf("window %llu \"%s\" visible %d tool %d icon %dx%d\n",
           static_cast<unsigned long long>(w),
           QString::fromStdU16String(ws->GetWindowTitle(w)).toUtf8().constData(),
           ws->IsWindowVisible(w), ws->IsToolWindow(w),
           hasIcon ? icon.width : 0, hasIcon ? icon.height : 0);
    if (!ws->IsWindowVisible(w) || ws->IsToolWindow(w))
      continue;
    const std::string id =
        "w:" + QString::fromStdU16String(ws->GetWindowTitle(w)).toStdString();
    module.items.push_back(FakeScreenModule::item(id.c_str(), "win", 2));
    module.realIds[id] = std::to_string(w);
  }
  printf("listed %zu monitors %zu windows\n", monitors.size(), windows.size());
  CScreenPage page(nullptr, &room, &module);
  QMap<QString, vexo::nyx::ScreenWindow> items;
  const int r = page.GetAllItems(items);
  printf("result %d\n", r);
  for (auto it = items.begin(); it != items.end(); ++it)
    printf("item %s %s\n", QFileInfo(it.key()).fileName().toUtf8().constData(),
           it.value().id.c_str());
  for (size_t i = 0; i < module.items.size(); ++i) {
    const QString base = thumbs::thumbnailFolder() + QString::number(i);
    printf("files %zu png %d icon %d kkg %d\n", i,
           QFileInfo::exists(base + ".png"), QFileInfo::exists(base + "_icon.png"),
           QFileInfo::exists(base + "_kkg.png"));
  }
  printf("folder %s\n",
         QFileInfo(items.isEmpty() ? QString() : items.firstKey())
             .absolutePath()
             .toUtf8()
             .constData());
  printf("done\n");
  fflush(stdout);
  return 0;
}
