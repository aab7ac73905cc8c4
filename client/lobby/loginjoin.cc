#include "lobby/loginjoin.h"

#include <QCloseEvent>
#include <QtDebug>

#include "lobby/c_pass_validate_dlg.h"
#include "room/pages/c_tips_msg.h"
#include "ui_joinpage.h"

loginjoin::loginjoin(QWidget* parent) : QWidget(parent), ui_(new Ui::joinpage) {
  ui_->setupUi(this);
  setObjectName("loginjoin");
  setUpForm();
  setUpState();
  connectAgents();
}

loginjoin::~loginjoin() {
  delete m_passValidateDlg;
  delete ui_;
}

void loginjoin::setUpForm() {
  m_passValidateDlg = new CPassValidateDlg;
}

void loginjoin::setUpState() {
  setPage(kPageJoin);
  m_tips = new CTipsMsg(this, 3000);
}

void loginjoin::setLoginState(bool signedIn) {
  m_isLogin = signedIn;
}

void loginjoin::setPage(int page) {
  ui_->stackedWidget->setCurrentIndex(page);
}

int loginjoin::page() const {
  return ui_->stackedWidget->currentIndex();
}

void loginjoin::showTip(const QString& text, int msecs) {
  qDebug() << "showTip" << text << msecs;
}

void loginjoin::clearPickers() {}
void loginjoin::switchMainHome() {}
void loginjoin::setMediaFlags(int) {}
void loginjoin::setTitleHidden(bool hidden) {
  m_dragEnabled = !hidden;
}
void loginjoin::showEntry(int, const QString&, const QSize&, bool, bool, QWidget*) {}
void loginjoin::resetPersonChecks() {}

void loginjoin::slot_join_room_bymainpage(QString, QString, QString) {}
void loginjoin::slot_create_room_bymainpage(QString, QString, QString) {}
void loginjoin::slot_reserveConfBtn_bymainpage(QString, QString) {}
void loginjoin::slot_WirelessSharingBtn_bymainpage(QString, QString) {}
void loginjoin::slot_Invite_onConference() {}
void loginjoin::slot_confDetailJoinBtn_bymainpage(QString, QString, QString) {}
void loginjoin::slot_confDetailCelBtn_bymainpage(QString) {}
void loginjoin::slot_confDetailBack_bymainpage() {}
void loginjoin::slot_hideMainWidget() {}
void loginjoin::slot_close() {
  close();
}
void loginjoin::slot_combox_roomid_changed(const QString&) {}
void loginjoin::slot_name_changed(const QString&) {}

void loginjoin::closeEvent(QCloseEvent* event) {
  Q_EMIT sig_close_wnd(m_isLogin);
  event->accept();
}

// --- stubs until the conference requests and reactions land ---------------
void loginjoin::connectAgents() {}
void loginjoin::requestConfInfo(QString confId) {
  qDebug() << "requestConfInfo" << confId;
}
void loginjoin::memberQuit(QString confId) {
  qDebug() << "memberQuit" << confId;
}
// --- end of stubs -----------------------------------------------------------
