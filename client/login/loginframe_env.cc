// The login window's environment page: another deployment's address,
// checked against its environment information before it is stored.

#include <QDateTime>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QtDebug>

#include "http/http_handle.h"
#include "http/http_sender.h"
#include "login/loginframe.h"
#include "login/server_config_xml.h"
#include "shell/setting_manager.h"
#include "ui_loginframe.h"

namespace {

// 0 to 65535 without leading zeros.
const char kPortPattern[] =
    "^([0-9]|[1-9]\\d|[1-9]\\d{2}|[1-9]\\d{3}|[1-5]\\d{4}|6[0-4]\\d{3}|65[0-4]\\d{2}|"
    "655[0-2]\\d|6553[0-5])$";

const char kConfigured[] = "配置成功";
const char kConfigFailed[] = "配置失败，信息错误";

}  // namespace

bool loginframe::isHostText(const QString& text) {
  // Labels of letters, digits and inner hyphens; an IPv4 address is such
  // a name as well.
  static const QRegularExpression host(
      "\\A(?=.{1,253}\\z)[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
      "(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\\z");
  return host.match(text).hasMatch();
}

void loginframe::setUpEnvironmentAndSite() {
  ui_->lineEdit_port->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QString::fromLatin1(kPortPattern)), ui_->lineEdit_port));
  connect(CHttpHandle::instance(), &CHttpHandle::sig_http_check_evninfo_respond, this,
          &loginframe::slot_check_evninfo_respond);
  connect(CHttpHandle::instance(), &CHttpHandle::sig_user_define_respond, this,
          &loginframe::slot_download_user_define);
  fillNetSettingPage();
}

void loginframe::fillNetSettingPage() {
  const QStringList parts = CSettingManager::instance()->getConfApp().split(':');
  if (parts.size() < 3) {
    qWarning("confUrl setting is error");
    return;
  }
  ui_->lineEdit_ip->setText(QString(parts[1]).remove("//"));
  ui_->lineEdit_port->setText(parts[2]);
}

void loginframe::slot_env_config() {
  fillNetSettingPage();
  setStackedPages(4);
}

void loginframe::showEnvironmentTip(const QString& text) {
  ++envTips_;
  showTipMsg(text, 2000);
}

void loginframe::slot_netSetting() {
  const QString ip = ui_->lineEdit_ip->text();
  const QString port = ui_->lineEdit_port->text();
  if (!isHostText(ip) || !ui_->lineEdit_port->hasAcceptableInput()) {
    qInfo("the environment address is not a host and port");
    showEnvironmentTip(QString::fromUtf8(kConfigFailed));
    return;
  }
  // The address that is stored is the one that was checked, whatever the
  // fields hold when the answer comes.
  checkIp_ = ip;
  checkPort_ = port;
  checkPending_ = true;
  const QString visitor = "vistor" + QString::number(QDateTime::currentSecsSinceEpoch());
  Q_EMIT HttpSender::instance()->sig_http_check_evninfo_request(
      visitor, "https://" + ip + ":" + port, true);
}

void loginframe::slot_check_evninfo_respond(bool res) {
  if (!checkPending_) {
    qInfo("environment check answer without a check");
    return;
  }
  checkPending_ = false;
  if (!res) {
    showEnvironmentTip(QString::fromUtf8(kConfigFailed));
    return;
  }
  applyServerAddress(checkIp_, checkPort_);
  setStackedPages(0);
  showEnvironmentTip(QString::fromUtf8(kConfigured));
  serviceAddress_ = CSettingManager::instance()->getInitSite();
}

void loginframe::applyServerAddress(const QString& ip, const QString& port) {
  CSettingManager* settings = CSettingManager::instance();
  updateSdkServerConfig(settings->getSdkServerConfigPath(), ip + ":" + settings->getConnectorPort(),
                        ip + ":" + settings->getLvsPort(), ip + ":" + settings->getFilePort());
  settings->setInitSite(ip);
  settings->setConfApp(ip + ":" + port);
  warnOfPlainSites();
}

bool loginframe::updateSdkServerConfig(const QString& file, const QString& connector,
                                       const QString& lvs, const QString& fileServer) {
  return rewriteServerConfigFile(file, {connector, lvs, fileServer});
}
