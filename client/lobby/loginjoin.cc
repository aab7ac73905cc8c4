#include "lobby/loginjoin.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtDebug>

#include "agents/conference_agent.h"
#include "http/http_handle.h"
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
  registerHttpMetaTypes();
  registerParamInfoMetaType();
  CHttpHandle* http = CHttpHandle::instance();
  connect(http, &CHttpHandle::sig_room_token_respond, this, &loginjoin::slot_room_token);
  connect(http, &CHttpHandle::sig_get_param_respond, this, &loginjoin::slot_get_param_info);
  connect(http, &CHttpHandle::sig_room_pass_invalidate, this,
          &loginjoin::slot_pass_validate_result);
  connect(ui_->pushButton_join, &QPushButton::clicked, this, &loginjoin::slot_join_room_meeting);
  m_passValidateDlg = new CPassValidateDlg;
  connect(m_passValidateDlg, &CPassValidateDlg::sig_confirm_click, this,
          &loginjoin::slot_pass_validate);
  connect(http, &CHttpHandle::sig_get_environmentInfo_unLogin_respond, this,
          &loginjoin::slot_get_environmentInfo_unLogin_respond);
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
  Agent_RequestGetConfInfo request;
  request.confId = confId;
  Q_EMIT Conference_Agent::instance()->sig_getConferenceInfo(request);
}
void loginjoin::memberQuit(QString confId) {
  Agent_RequestMemberQuitConf request;
  request.confId = confId;
  Q_EMIT Conference_Agent::instance()->sig_memberQuitConference(request);
}
// --- end of stubs -----------------------------------------------------------

void loginjoin::fillRoomHistory(const QStringList& rooms) {
  QComboBox* box = ui_->comboBox_roomId;
  box->clear();
  bool sip = false;
  for (int i = rooms.size() - 1; i >= 0; --i) {
    box->addItem(rooms[i]);
    sip = sip || rooms[i].contains("sip");
  }
  box->lineEdit()->setMaxLength(sip ? kSipNumberLength : kNumberLength);
}
