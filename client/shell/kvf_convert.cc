/*
 * Finds the recordings in a folder that still need converting and starts an external converter on
 * them. The folder's .kvf names, less those listed in trans.txt, become paths; paths the converter
 * could not take are dropped, and the rest travel in one argument. If nothing remains, no process
 * starts.
 */
#include "shell/kvf_convert.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTextStream>

#include "shell/app_dir.h"
#include "shell/setting_manager.h"

QStringList listKvfFiles(const QString& folder) {
  const QDir dir(folder);
  if (!QFileInfo(folder).isDir())
    return QStringList();
  QSet<QString> names;
  for (const QString& name : dir.entryList(QDir::NoDotAndDotDot | QDir::AllEntries)) {
    // The text after the last dot, case and all: "A.KVF" is not one.
    const int dot = name.lastIndexOf('.');
    if (dot >= 0 && name.mid(dot + 1) == QLatin1String("kvf"))
      names.insert(name);
  }
  if (names.isEmpty())
    return QStringList();
  QFile list(folder + "/trans.txt");
  if (list.open(QIODevice::ReadOnly | QIODevice::Text)) {
    QTextStream in(&list);
    in.setCodec("UTF-8");
    // Each line must equal a whole file name to remove it. Without a readable trans.txt, all names
    // stay.
    while (!names.isEmpty() && !in.atEnd())
      names.remove(in.readLine());
  }
  QStringList paths;
  // A QSet has no fixed order, so neither do the paths.
  for (const QString& name : names)
    paths << folder + "/" + name;
  return paths;
}

bool startKvfConverter(const QString& folder, const QString& program, bool addTimeStamp) {
  if (folder.isEmpty())
    return false;
  QStringList files;
  for (const QString& path : listKvfFiles(folder)) {
    // The converter splits its list at "&": such a path would reach it as
    // two wrong ones.
    if (path.contains('&')) {
      qWarning().noquote() << "convertKvfToMp4: not passed, its name holds &:" << path;
      continue;
    }
    files << path;
  }
  if (files.isEmpty())
    return false;
  const QStringList args = {
      "--cmd=t2m",
      "--progress-only=true",
      QStringLiteral("--addTimeStamp=%1").arg(addTimeStamp ? "true" : "false"),
      QStringLiteral("--multiKvf=%1").arg(files.join('&')),
      QStringLiteral("--mp4=%1/").arg(folder),
  };
  // The arguments go as a list without a shell, so spaces in paths need no quoting. True means the
  // process started, not that the conversion succeeded.
  return QProcess::startDetached(program, args);
}

void convertKvfToMp4(const QString& folder) {
  startKvfConverter(folder, getAppDir() + "KvfRecorder",
                    CSettingManager::instance()->isAttachTimestampToRecord());
}
