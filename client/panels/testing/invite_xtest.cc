// The invite page of a meeting with a password as a user meets it on an X
// server, speaking to the meeting service through the program's own REST
// client on its HTTP thread, with the program's log in the data root.
//
//   invite_xtest INVITE_SITE ROOM_ID PASSWORD [SERVICE_HOST CA_FILE CLOCK_SECONDS]
//
// SERVICE_HOST is the meeting service's host and port, reached over HTTPS
// (the settings add the scheme), CA_FILE the certificate of its CA, and
// CLOCK_SECONDS the time calls are stamped with in the history.
//
// Reports on standard output: "ready" once the page shows, "types N" when the service's types have filled the
// list, "called KEY TARGET" for a call placed, "item KEY STATE ERROR TEXT"
// for every result item on "items". Commands on standard input:
// "call TYPE ADDRESS" types ADDRESS, selects the type of code TYPE and
// presses the call button; "joined USER_ID" is the participants page's
// report of a participant joining; "items" lists the results. The end of
// the input ends the program. Driven by invite_xtest_check.py.

#include <iostream>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include "http/http_handle.h"
#include "http/http_records.h"
#include "http/http_sender.h"
#include "panels/cinvite_page.h"
#include "panels/cinvite_rep_item.h"
#include "shell/client_log.h"
#include "shell/font_alias.h"
#include "shell/setting_manager.h"
#include "testing/fake_room_window.h"
#include "testing/stdin_commands.h"

namespace {

void report(const QString& line) {
  std::cout << line.toStdString() << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 7) {
    std::cerr << "usage: invite_xtest INVITE_SITE ROOM_ID PASSWORD "
                 "[SERVICE_HOST CA_FILE CLOCK_SECONDS]\n";
    return 2;
  }
  installFontAlias();
  QApplication app(argc, argv);
  const QString inviteSite = QString::fromUtf8(argv[1]);
  const QString roomId = QString::fromUtf8(argv[2]);
  const QString password = QString::fromUtf8(argv[3]);
  const bool service = argc == 7;

  initLogFile();
  qInstallMessageHandler(&logMessageHandler);
  registerHttpMetaTypes();
  CHttpHandle* http = CHttpHandle::instance();
  if (service)
    http->setCaFile(QString::fromUtf8(argv[5]));
  QThread httpThread;
  HttpSender::instance()->initConnect();
  http->moveToThread(&httpThread);
  httpThread.start();

  CSettingManager* settings = CSettingManager::instance();
  if (service)
    settings->setInitSite(QString::fromUtf8(argv[4]));
  settings->SetRoomID(roomId);
  settings->setRoomToken("AT-invite-xtest");
  ParamInfo p;
  p.is_meeting_code_on = true;
  p.is_host_invite_device_on = true;
  p.is_have_password = true;
  p.room_password = password;
  settings->updateRoomParams(p);

  FakeRoomWindow room;
  room.host = true;
  auto* page = new CinvitePage(inviteSite, roomId, &room);
  page->findChild<QLabel*>("label_qrcode")->setAccessibleName("label_qrcode");
  if (service) {
    const qint64 now = QByteArray(argv[6]).toLongLong();
    page->setClock([now] { return now; });
  }
  auto* types = page->findChild<QComboBox*>("comboBox_inviteType");
  auto* results = page->findChild<QListWidget*>("list_invite_result");
  QObject::connect(http, &CHttpHandle::sig_get_invite_types, page,
                   [types](bool, InviteTypes) { report(QString("types %1").arg(types->count())); });
  QObject::connect(HttpSender::instance(), &HttpSender::sig_inviteDevice,
                   [](QString, QString, QString, QString key, QString, QString target) {
                     report(QString("called %1 %2").arg(key, target));
                   });

  StdinCommands commands([&](const QByteArray& line) {
    const QList<QByteArray> words = line.split(' ');
    if (words.size() == 3 && words[0] == "call") {
      // The call tab, as its button opens it: the types are asked for once.
      page->slot_switch_devsPage();
      types->setCurrentIndex(types->findData(words[1].toInt()));
      page->findChild<QLineEdit*>("lineEdit_inviteAddr")->setText(QString::fromUtf8(words[2]));
      page->findChild<QPushButton*>("btn_call")->click();
    } else if (words.size() == 2 && words[0] == "joined") {
      page->updateInviteInfo(QString::fromUtf8(words[1]));
    } else if (words.size() == 1 && words[0] == "types") {
      page->slot_switch_devsPage();
    } else if (words.size() == 1 && words[0] == "items") {
      for (int i = 0; i < results->count(); ++i) {
        auto* item = static_cast<CInviteRepItem*>(results->item(i));
        report(QString("item %1 %2 %3 %4")
                   .arg(item->callKey())
                   .arg(item->state())
                   .arg(item->error())
                   .arg(item->labelText()));
      }
      report("items end");
    }
  });

  page->move(40, 40);
  page->show();
  QTimer::singleShot(300, [] { report("ready"); });
  const int rc = app.exec();
  delete page;
  httpThread.quit();
  httpThread.wait();
  qInstallMessageHandler(nullptr);
  closeLogFile();
  return rc;
}
