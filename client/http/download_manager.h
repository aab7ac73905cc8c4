#pragma once

// Downloads a set of files in parallel into one folder and signals once the
// last of them has ended, whatever each one's outcome. The login window
// fetches a site's own pictures and style files with it into
// custom/images/<site>/ of the data root.
//
// Every download is a GET on the manager's own network manager, on the
// thread that made the manager. Redirects are not followed. A body is saved
// under the last segment of the address's path, decoded, in the folder; a
// name that could leave the folder is refused, and a body is written to a
// temporary file that replaces the target only once it was written whole.
// Failures are reported on the standard streams (transport errors also in
// the log) and count as ended downloads.

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>
#include <QUrl>

class QNetworkReply;

class DownloadManager : public QObject {
  Q_OBJECT

 public:
  // Bodies larger than this are dropped (the download fails).
  static constexpr qint64 kMaxBodyBytes = 32 * 1024 * 1024;

  // Makes |saveDir| when it does not exist. The operator's root certificate
  // (setting/caFile of the data root's settings) is trusted beside the
  // system's, as by the REST client.
  explicit DownloadManager(const QString& saveDir);
  ~DownloadManager() override;

  // Replaces the operator's root certificate (empty: the system's only).
  void setCaFile(const QString& path);

  // The folder, with a trailing "/".
  const QString& saveDir() const { return saveDir_; }
  // Downloads still running.
  int runningCount() const { return currentDownloads_.size(); }

  void startDownload(const QUrl& url);
  // Starts each address. An empty list signals the end once, from the
  // event loop, when nothing else is running by then.
  void startDownloads(const QList<QUrl>& urls);

 Q_SIGNALS:
  void sig_downloadFinished();

 public Q_SLOTS:
  void downloadFinished(QNetworkReply* reply);
  void sslErrors(const QList<QSslError>& errors);

 private:
  void save(QNetworkReply* reply, const QString& address);
  void watchSize(QNetworkReply* reply);

  QNetworkAccessManager manager_;
  QList<QNetworkReply*> currentDownloads_;
  QString saveDir_;
  QSslConfiguration sslConfig_;
};

// The name a body of |url| is saved under: the last segment of its path,
// decoded; "download" when that segment is empty. Empty (refused) when the
// name is not a plain file name (see isPlainFileName).
QString downloadFileName(const QUrl& url);

// Whether |name| names an entry inside a folder and nothing else: not empty,
// no "/" or "\", no "..", no control character, not ".".
bool isPlainFileName(const QString& name);

// custom/images/<site>/ of the data root; empty when |site| (a site id from
// the meeting service) is not a plain file name.
QString siteImagesFolder(const QString& site);
