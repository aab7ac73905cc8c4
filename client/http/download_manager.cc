#include "http/download_manager.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <QDebug>
#include <QDir>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QSettings>
#include <QSslConfiguration>

#include "shell/app_dir.h"

namespace {

// Set on a reply whose body grew past the limit before it was aborted.
const char kTooLarge[] = "nyxBodyTooLarge";

bool isRedirect(int status) {
  switch (status) {
    case 301:
    case 302:
    case 303:
    case 305:
    case 307:
    case 308:
      return true;
    default:
      return false;
  }
}

QByteArray local(const QString& text) {
  return text.toLocal8Bit();
}

}  // namespace

bool isPlainFileName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") ||
      name.contains(QLatin1String("..")) || name.contains('/') ||
      name.contains('\\'))
    return false;
  for (const QChar c : name) {
    if (c.category() == QChar::Other_Control)
      return false;
  }
  return true;
}

QString downloadFileName(const QUrl& url) {
  // The segment is cut from the encoded path, so that an encoded "/" stays
  // inside the name (and refuses it) instead of splitting it.
  const QString path = url.path(QUrl::FullyEncoded);
  const QString segment = path.mid(path.lastIndexOf('/') + 1);
  if (segment.isEmpty())
    return QStringLiteral("download");
  const QString name = QUrl::fromPercentEncoding(segment.toUtf8());
  return isPlainFileName(name) ? name : QString();
}

QString siteImagesFolder(const QString& site) {
  if (!isPlainFileName(site))
    return QString();
  return getDataPath() + "custom/images/" + site + "/";
}

DownloadManager::DownloadManager(const QString& saveDir) : saveDir_(saveDir) {
  QDir dir(saveDir_);
  if (!dir.exists())
    dir.mkpath(QStringLiteral("."));
  if (!saveDir_.endsWith('/'))
    saveDir_ += '/';
  setCaFile(QSettings(getDataPath() + "custom/setting.ini", QSettings::IniFormat)
                .value("setting/caFile")
                .toString());
  connect(&manager_, &QNetworkAccessManager::finished, this,
          &DownloadManager::downloadFinished);
}

DownloadManager::~DownloadManager() {
  // The manager goes with its running replies; nothing is signalled then.
  disconnect(&manager_, nullptr, this, nullptr);
}

void DownloadManager::setCaFile(const QString& path) {
  // Made once: the system's certificates are read from disk on each call,
  // some tens of milliseconds.
  sslConfig_ = QSslConfiguration::defaultConfiguration();
  sslConfig_.setPeerVerifyMode(QSslSocket::VerifyPeer);
  sslConfig_.setProtocol(QSsl::TlsV1_2OrLater);
  if (path.isEmpty())
    return;
  const QList<QSslCertificate> extra = QSslCertificate::fromPath(path, QSsl::Pem);
  if (extra.isEmpty()) {
    qWarning().noquote() << "no certificate in caFile" << path;
    return;
  }
  sslConfig_.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
}

void DownloadManager::startDownload(const QUrl& url) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  request.setSslConfiguration(sslConfig_);
  QNetworkReply* reply = manager_.get(request);
  connect(reply, &QNetworkReply::sslErrors, this, &DownloadManager::sslErrors);
  watchSize(reply);
  currentDownloads_.append(reply);
}

void DownloadManager::startDownloads(const QList<QUrl>& urls) {
  for (const QUrl& url : urls)
    startDownload(url);
  if (urls.isEmpty()) {
    // A caller that started nothing still hears the end, after it has
    // connected to the signal.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (currentDownloads_.isEmpty())
            Q_EMIT sig_downloadFinished();
        },
        Qt::QueuedConnection);
  }
}

void DownloadManager::watchSize(QNetworkReply* reply) {
  // The announced length refuses a body before it arrives; the bytes held
  // catch one that announced none or lied (the manager's progress signal
  // is throttled, so the held bytes are read instead).
  auto check = [reply] {
    if (reply->property(kTooLarge).toBool() || reply->isFinished())
      return;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (reply->bytesAvailable() > kMaxBodyBytes ||
        (length.isValid() && length.toLongLong() > kMaxBodyBytes)) {
      reply->setProperty(kTooLarge, true);
      reply->abort();
    }
  };
  connect(reply, &QNetworkReply::metaDataChanged, this, check);
  connect(reply, &QNetworkReply::readyRead, this, check);
}

void DownloadManager::downloadFinished(QNetworkReply* reply) {
  const int index = currentDownloads_.indexOf(reply);
  if (index < 0)
    return;
  const QUrl url = reply->url();
  const QString address = QString::fromUtf8(url.toEncoded());
  QString failure;
  if (reply->property(kTooLarge).toBool() || reply->bytesAvailable() > kMaxBodyBytes)
    failure = QStringLiteral("the body is larger than %1 bytes").arg(kMaxBodyBytes);
  else if (reply->error() != QNetworkReply::NoError)
    failure = reply->errorString();
  if (!failure.isEmpty()) {
    const QString line = QStringLiteral("Download of %1 failed: %2").arg(address, failure);
    fprintf(stderr, "%s\n", local(line).constData());
    qWarning().noquote() << line;
  } else if (isRedirect(
                 reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())) {
    fprintf(stderr, "Request was redirected.\n");
  } else {
    save(reply, address);
  }
  currentDownloads_.removeAt(index);
  reply->deleteLater();
  if (currentDownloads_.isEmpty())
    Q_EMIT sig_downloadFinished();
}

void DownloadManager::save(QNetworkReply* reply, const QString& address) {
  const QString name = downloadFileName(reply->url());
  if (name.isEmpty()) {
    const QString line =
        QStringLiteral("Download of %1 failed: its file name would leave %2")
            .arg(address, saveDir_);
    fprintf(stderr, "%s\n", local(line).constData());
    qWarning().noquote() << line;
    return;
  }
  const QString target = saveDir_ + name;
  // The body goes to a temporary file beside the target, which takes the
  // target's place only when it was written whole: a failed write leaves
  // the earlier file as it was. Site files are fetched again at the next
  // sign-in, so the rename is not synced to the disk.
  QTemporaryFile file(saveDir_ + "." + name + ".XXXXXX");
  if (!file.open()) {
    fprintf(stderr, "Could not open %s for writing: %s\n", local(target).constData(),
            local(file.errorString()).constData());
    return;
  }
  const QByteArray body = reply->readAll();
  if (file.write(body) != body.size() || !file.flush() ||
      ::rename(QFile::encodeName(file.fileName()).constData(),
               QFile::encodeName(target).constData()) != 0) {
    fprintf(stderr, "Could not write %s: %s\n", local(target).constData(),
            local(file.error() != QFileDevice::NoError ? file.errorString()
                                                       : QString::fromLocal8Bit(strerror(errno)))
                .constData());
    return;
  }
  file.setAutoRemove(false);
  fprintf(stdout, "Download of %s succeeded (saved to %s)\n", local(address).constData(),
          local(target).constData());
  fflush(stdout);
}

void DownloadManager::sslErrors(const QList<QSslError>& errors) {
  // Not ignored: the download then ends with an error of its own.
  for (const QSslError& error : errors)
    fprintf(stderr, "SSL error: %s\n", local(error.errorString()).constData());
}
