/*
 * Settles the maintenance tool's path once, in the constructor, and launches that file as a
 * detached process on each start. The level is entered in started_ before the tool is looked for,
 * so failed starts are on record too.
 */
#include "updatecontroller.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace QtAutoUpdater {

QString UpdateController::resolveToolPath(const QString& path,
                                          const QString& programFolder) {
  const QString full = QDir::isAbsolutePath(path)
                           ? QDir::cleanPath(path)
                           : QDir::cleanPath(programFolder + '/' + path);
  // The bare name is tried only when the .exe file is absent, so the .exe wins if both exist. With
  // neither, the .exe path is returned and start finds no tool there.
  if (!QFileInfo::exists(full) && full.endsWith(".exe")) {
    const QString bare = full.left(full.size() - 4);
    if (QFileInfo::exists(bare))
      return bare;
  }
  return full;
}

UpdateController::UpdateController(const QString& maintenanceToolPath,
                                   QObject* parent)
    : QObject(parent),
      toolPath_(resolveToolPath(maintenanceToolPath,
                                QCoreApplication::applicationDirPath())) {}

bool UpdateController::start(DisplayLevel displayLevel) {
  started_.append(int(displayLevel));
  qDebug() << "UpdateController start, level" << int(displayLevel) << "tool"
           << toolPath_;
  const QFileInfo tool(toolPath_);
  if (!tool.isFile() || !tool.isExecutable()) {
    qDebug() << "UpdateController: no maintenance tool at" << toolPath_;
    return false;
  }
  return QProcess::startDetached(toolPath_, {"--updater"});
}

}  // namespace QtAutoUpdater
