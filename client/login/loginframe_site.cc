// The login window's site customisation: a site's own pictures, style and
// translations, downloaded into the data root and applied before the main
// window opens.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QRegularExpression>
#include <QUrl>
#include <QtDebug>

#include "lobby/loginjoin.h"
#include "login/loginframe.h"
#include "mainwindow/hubclient.h"
#include "shell/app_dir.h"
#include "shell/message_boxes.h"
#include "shell/setting_manager.h"
#include "shell/string_vars.h"

namespace {

QList<QUrl> urlsOf(const QStringList& texts) {
  QList<QUrl> urls;
  for (const QString& text : texts)
    urls << QUrl(text);
  return urls;
}

}  // namespace

// Letters, digits, underscore and hyphen only, 1 to 32 of them, so an id holds no slash or dot
// that could lead out of its folder. \z, unlike $, also refuses a trailing line feed.
bool loginframe::isSiteIdText(const QString& site) {
  static const QRegularExpression id("\\A[A-Za-z0-9_-]{1,32}\\z");
  return id.match(site).hasMatch();
}

QString loginframe::siteImagesPath(const QString& site) {
  return isSiteIdText(site) ? getDataPath() + "custom/images/" + site + "/" : QString();
}

QString loginframe::siteFilesPath(const QString& site) {
  return isSiteIdText(site) ? getDataPath() + "custom/" + site + "/" : QString();
}

// Three outcomes: an answer of -1 shows its message and leaves the login window up; with nothing
// to fetch, what is already on disk is applied at once; otherwise two downloads start and
// siteDownloadEnded() applies them.
void loginframe::slot_download_user_define(bool ret, UserDefInfo respond) {
  if (respond.ret == -1) {
    qWarning().noquote() << "download user respond err=" << respond.msg;
    showErrorBox(respond.msg, this);
    return;
  }
  const QString site = CSettingManager::instance()->getSiteId();
  if (respond.is_defined && ret && !isSiteIdText(site))
    qWarning("the site id cannot name a folder; the site's files are not fetched");
  if (!respond.is_defined || !ret || !isSiteIdText(site)) {
    slot_apply_user_define();
    return;
  }
  // A later definition replaces the downloads of an earlier one.
  delete siteImages_;
  delete siteFiles_;
  siteImages_ = new DownloadManager(siteImagesPath(site));
  siteFiles_ = new DownloadManager(siteFilesPath(site));
  siteImages_->setParent(this);
  siteFiles_->setParent(this);
  // The count and the connections are in place before either download starts, so an end signalled
  // from inside startDownloads() is counted too.
  siteDownloadsRunning_ = 2;
  for (DownloadManager* downloader : {siteImages_.data(), siteFiles_.data()})
    connect(downloader, &DownloadManager::sig_downloadFinished, this,
            &loginframe::siteDownloadEnded);
  siteImages_->startDownloads(urlsOf(respond.image_list));
  siteFiles_->startDownloads(urlsOf(respond.setting_list));
}

// Counts 2, 1, 0 and applies at 0; the test for more than 0 keeps a surplus signal from applying
// again.
void loginframe::siteDownloadEnded() {
  if (siteDownloadsRunning_ > 0 && --siteDownloadsRunning_ == 0)
    slot_apply_user_define();
}

void loginframe::slot_apply_user_define() {
  // The sheet is loaded afresh on each run, so a second run does not insert the site's folder
  // twice.
  QString style = loadStyleSheet("custom/qss/loginframe.qss");
  const QString site = CSettingManager::instance()->getSiteId();
  const QString images = siteImagesPath(site);
  if (!images.isEmpty() && QFileInfo(images).isDir()) {
    const QDir folder(images);
    const QStringList files = folder.entryList(QDir::Files);
    for (const QString& name : files)
      style.replace(name, site + "/" + name);
    // The site's pictures live in the data root: the references made above,
    // relative or under the program folder, become its absolute paths.
    const QString relative = "custom/images/" + site + "/";
    // With site 12 the loop has turned custom/images/btn.png into custom/images/12/btn.png. The
    // program folder's prefix goes first; the second replacement skips a match that follows a
    // slash, and so leaves the paths just made absolute alone.
    style.replace(getAppDir() + relative, images);
    style.replace(QRegularExpression("(?<![\\w./-])" + QRegularExpression::escape(relative)),
                  images);
    if (files.contains("tray_icon.png") && tray_)
      tray_->setIcon(QIcon(images + "tray_icon.png"));
  }
  qApp->setStyleSheet(style);
  const QString strings = "custom/" + site + "/stringVars.json";
  if (isSiteIdText(site) && QFileInfo(getDataPath() + strings).isFile()) {
    // The switch comes first, so that the getStringVar() calls below read the site's texts.
    setStringVarsFile(strings);
    const QString name = getStringVar("nyx3.name");
    if (tray_)
      tray_->setToolTip(name);
    setWindowTitle(name);
    if (mainWindow_)
      mainWindow_->setWindowTitle(name);
    if (joinPage_)
      joinPage_->setWindowTitle(name);
    if (actionJoin_)
      actionJoin_->setText(getStringVar("nyx3.join"));
    if (actionOpen_)
      actionOpen_->setText(getStringVar("nyx3.open"));
  }
  hide();
  if (mainWindow_)
    mainWindow_->show();
}
