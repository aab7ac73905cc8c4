// The live page on an X server, speaking to the meeting service through
// the program's own REST client on its HTTP thread, with the program's log
// in the data root and a handler of its own for the links the page opens.
//
//   live_xtest SERVICE_HOST CA_FILE ROOM_ID SESSION_ID
//
// SERVICE_HOST is the meeting service's host and port, reached over HTTPS
// (the settings add the scheme), or "-" for the site of the data root's
// settings file as it stands; CA_FILE the certificate of its CA.
//
// Reports on standard output: "ready" once the page shows; "answered KIND
// RET" once the page has handled a result of the service (KIND one of
// def_pub_url, create, destroy, live_by_room); "opened LINK" for a link
// the page hands the desktop; "state LIVE HEIGHT LIVE_ID RTMP_URL" on
// "state". Commands on standard input: "show" (the room window's live
// action), "control" (the start/stop button), "confirm", "copy", "watch",
// "state". The end of the input ends the program. Driven by
// live_xtest_check.py.

#include <iostream>

#include <QApplication>
#include <QDesktopServices>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "http/http_handle.h"
#include "http/http_records.h"
#include "http/http_sender.h"
#include "panels/clive_page.h"
#include "shell/client_log.h"
#include "shell/font_alias.h"
#include "shell/setting_manager.h"
#include "testing/fake_room_window.h"
#include "testing/stdin_commands.h"

namespace {

void report(const QString& line) {
  std::cout << line.toStdString() << std::endl;
}

// Stands in for the desktop's browser.
class LinkReporter : public QObject {
  Q_OBJECT
 public Q_SLOTS:
  void open(const QUrl& url) {
    report("opened " + url.toString(QUrl::FullyEncoded));
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: live_xtest SERVICE_HOST CA_FILE ROOM_ID SESSION_ID\n";
    return 2;
  }
  installFontAlias();
  QApplication app(argc, argv);

  initLogFile();
  qInstallMessageHandler(&logMessageHandler);
  registerHttpMetaTypes();
  CHttpHandle* http = CHttpHandle::instance();
  http->setCaFile(QString::fromUtf8(argv[2]));
  QThread httpThread;
  HttpSender::instance()->initConnect();
  http->moveToThread(&httpThread);
  httpThread.start();

  CSettingManager* settings = CSettingManager::instance();
  if (QByteArray(argv[1]) != "-")
    settings->setInitSite(QString::fromUtf8(argv[1]));
  settings->SetRoomID(QString::fromUtf8(argv[3]));
  settings->setSessionId(QString::fromUtf8(argv[4]));
  settings->setRoomToken("AT-live-xtest");
  ParamInfo p;
  p.is_host_have_liver = true;
  settings->updateRoomParams(p);

  LinkReporter browser;
  QDesktopServices::setUrlHandler("http", &browser, "open");
  QDesktopServices::setUrlHandler("https", &browser, "open");
  QDesktopServices::setUrlHandler("ftp", &browser, "open");
  QDesktopServices::setUrlHandler("file", &browser, "open");

  FakeRoomWindow room;
  room.host = true;
  room.userId = "alice";
  room.focusVideoId = "alice@20_cam0";
  auto* page = new CLivePage(&room);
  // Connected after the page's own: each runs once the page has handled
  // the result.
  QObject::connect(http, &CHttpHandle::sig_get_def_pub_url, page,
                   [](bool, GetDefPubUrlRespond r) {
                     report(QString("answered def_pub_url %1").arg(r.ret));
                   });
  QObject::connect(http, &CHttpHandle::sig_create_user_liver, page,
                   [](bool, CreateLiveRespond r) {
                     report(QString("answered create %1").arg(r.ret));
                   });
  QObject::connect(http, &CHttpHandle::sig_destroy_user_liver, page,
                   [](bool, DestroyLiveRespond r) {
                     report(QString("answered destroy %1").arg(r.ret));
                   });
  QObject::connect(http, &CHttpHandle::sig_getlive_by_roomid, page,
                   [](bool, GetRoomLiveRespond r) {
                     report(QString("answered live_by_room %1").arg(r.ret));
                   });

  StdinCommands commands([&](const QByteArray& line) {
    if (line == "show") {
      page->move(40, 40);
      page->showPage();
    } else if (line == "control") {
      page->findChild<QToolButton*>("btn_liveContrl")->click();
    } else if (line == "confirm") {
      page->findChild<QPushButton*>("btn_confirm")->click();
    } else if (line == "copy") {
      page->findChild<QPushButton*>("btn_copyLiveAddr")->click();
    } else if (line == "watch") {
      page->findChild<QPushButton*>("btn_watchLive")->click();
    } else if (line == "state") {
      report(QString("state %1 %2 %3 %4")
                 .arg(page->isLive())
                 .arg(page->height())
                 .arg(page->liveRecord().id.isEmpty() ? "-"
                                                      : page->liveRecord().id)
                 .arg(page->liveRecord().rtmp_url.isEmpty()
                          ? "-"
                          : page->liveRecord().rtmp_url));
    }
  });

  QTimer::singleShot(300, [] { report("ready"); });
  const int rc = app.exec();
  delete page;
  QDesktopServices::unsetUrlHandler("http");
  QDesktopServices::unsetUrlHandler("https");
  QDesktopServices::unsetUrlHandler("ftp");
  QDesktopServices::unsetUrlHandler("file");
  httpThread.quit();
  httpThread.wait();
  qInstallMessageHandler(nullptr);
  closeLogFile();
  return rc;
}

#include "live_xtest.moc"
