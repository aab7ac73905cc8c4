// The join page's wireless sharing: a hardware's connect code (or a
// meeting number) on the code page takes the user into the meeting the
// hardware is in, or into a small meeting made for it. The join itself
// goes on along the join road with the pending operation of a wireless
// share; the room window learns of it from enterRoom.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtDebug>

#include "core/session.h"
#include "http/http_handle.h"
#include "http/http_records.h"
#include "http/http_sender.h"
#include "lobby/loginjoin.h"
#include "mainwindow/hubclient.h"
#include "shell/setting_manager.h"
#include "ui_joinpage.h"

namespace {

QString u8(const char* text) {
  return QString::fromUtf8(text);
}

constexpr int kTipMs = 2000;
constexpr const char* kServiceOk = "000000";

}  // namespace

void loginjoin::setUpWirelessSharing() {
  connect(ui_->btn_WirelessSharing, &QPushButton::clicked, this,
          &loginjoin::slot_join_WirelessSharing);
  registerHttpMetaTypes();
  connect(CHttpHandle::instance(), &CHttpHandle::sig_get_HardwareCode_respond, this,
          &loginjoin::slot_get_HardwareCode_respond, Qt::UniqueConnection);
}

void loginjoin::slot_WirelessSharingBtn_bymainpage(QString username, QString userid) {
  setPage(kPageWirelessSharing);
  ui_->connectCodeLet->clear();
  ui_->pushButton_join->setEnabled(true);
  m_userName = username;
  m_userId = userid;
  m_pendingOp = kOpWirelessSharing;
  Session* session = Session::current();
  showEntry(kPageWirelessSharing, u8("无线投屏"), QSize(440, 300), true, true,
            session ? session->mainWindow() : nullptr);
}

void loginjoin::slot_join_WirelessSharing(bool) {
  const QString code = ui_->connectCodeLet->text();
  if (code.isEmpty()) {
    ui_->tipLbl->setText(u8("硬件码不能为空!"));
    return;
  }
  const QString confApp = CSettingManager::instance()->getConfApp();
  if (m_isLogin) {
    ui_->tipLbl->clear();
    if (code.size() == kConnectCodeLength) {
      Q_EMIT HttpSender::instance()->sig_http_getHardwareCode_request(m_userId, m_userName, code,
                                                                      confApp);
    } else {
      // A meeting number: the conference information joins it as a share.
      requestConfInfo(code);
    }
    ui_->connectCodeLet->clear();
    return;
  }
  // A guest signs in first; the connection's report reads the code again.
  // A guest id left by an earlier join by number would hide this road.
  m_guestId.clear();
  m_wirelessGuestId = "vistor" + QString::number(nowSeconds());
  Q_EMIT HttpSender::instance()->sig_http_environmentInfo_request(m_wirelessGuestId, confApp,
                                                                  false);
}

void loginjoin::slot_get_HardwareCode_respond(QMap<QString, QString> reply) {
  m_hardwareReply = reply;
  if (reply.value("StatusCode") != kServiceOk) {
    qCritical().noquote() << "Get hardware code error:" << reply.value("StatusMsg");
    showTip(reply.value("StatusMsg"), kTipMs);
    return;
  }
  m_pendingOp = kOpWirelessSharing;
  const QString confId = reply.value("confId");
  if (!confId.isEmpty()) {
    requestConfInfo(confId);
    return;
  }
  // The hardware is in no meeting: a small one for it, others muted and
  // without video.
  createQuickMeeting(u8("无线投屏"), QString(), 0x80, kWirelessMembers, durationMinutes(0));
}

void loginjoin::slot_WirelessSharingBtn_close(bool) {
  m_pendingOp = kOpNone;
  m_guestId.clear();
  m_wirelessGuestId.clear();
  setPage(kPageWirelessSharing);
}
