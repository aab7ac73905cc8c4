#include "shell/log_handle.h"

#include <JlCompress.h>

#include <QDir>
#include <QFileInfo>

#include "shell/app_dir.h"
#include "shell/client_log.h"

namespace {

// Regular files of |folder| matching |filters| last changed on |day|.
void addFilesOfDay(const QString& folder,
                   const QStringList& filters,
                   const QDate& day,
                   QStringList* out) {
  QDir dir(folder);
  if (!dir.exists())
    return;
  // A link could point anywhere: only files that lie here are packed.
  const QFileInfoList files = dir.entryInfoList(
      filters, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
  for (const QFileInfo& file : files) {
    if (file.isSymLink() || !file.isFile())
      continue;
    if (file.lastModified().date() == day)
      out->append(file.absoluteFilePath());
  }
}

}  // namespace

LogHandle::LogHandle(QObject* parent)
    : QObject(parent), clock_([] { return QDateTime::currentDateTime(); }) {
  connect(this, &LogHandle::sig_compress_logs, this,
          &LogHandle::slot_compress_logs);
}

QString LogHandle::archivePath(const QDateTime& time, int id) {
  return getDataPath() + "custom/logs" + time.toString("yy-MM-dd-hh-mm-ss_") +
         QString::number(id) + ".zip";
}

QStringList LogHandle::collectFiles(const QDateTime& time) {
  QStringList files;
  const QDate today = time.date();
  addFilesOfDay(logFolderPath(), {"*.txt", "*.log"}, today, &files);
  // Dumps are written into the data root's crash folder; older installs
  // left them in the working folder.
  addFilesOfDay(getDataPath() + "custom/crash", {"*.dmp"}, today, &files);
  const QString cwd = QDir::currentPath();
  if (QDir(cwd).canonicalPath() !=
      QDir(getDataPath() + "custom/crash").canonicalPath())
    addFilesOfDay(cwd, {"*.dmp"}, today, &files);
  return files;
}

void LogHandle::slot_compress_logs(int id) {
  // The archive holds the client log up to this request.
  flushLogFile();
  const QDateTime now = clock_();
  const QString path = archivePath(now, id);
  files_.clear();
  files_ = collectFiles(now);
  bool ok = false;
  if (!files_.isEmpty())
    ok = JlCompress::compressFiles(path, files_);
  Q_EMIT sig_compress_logs_done(ok, path);
}
