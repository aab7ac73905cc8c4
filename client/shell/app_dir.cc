/*
 * Finds the program folder and the data root, and builds paths from them by plain concatenation,
 * which is why both strings end in a slash. The first getDataPath() call resolves the root from
 * the environment and seeds it from the program folder. Later calls return the stored string, so
 * changing the variables afterwards has no effect.
 */
#include "shell/app_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString withSlash(QString path) {
  if (!path.endsWith('/'))
    path += '/';
  return path;
}

QString env(const char* name) {
  return QString::fromLocal8Bit(qgetenv(name));
}

bool makePrivateFolder(const QString& path) {
  if (!QDir().mkpath(path))
    return false;
  // mkpath also succeeds on a folder that already exists, so the mode is set on its own. Only the
  // last folder gets it, not parents made on the way.
  return ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

}  // namespace

QString getAppDir() {
  static const QString dir = [] {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    // readlink writes no terminating zero, so the string below is built from exactly n bytes.
    if (n <= 0)
      return QDir::currentPath() + '/';
    return withSlash(
        QFileInfo(QString::fromLocal8Bit(buf, int(n))).absolutePath());
  }();
  return dir;
}

QString resolveDataRoot(const QString& corvalaHome,
                        const QString& xdgDataHome,
                        const QString& home) {
  if (!corvalaHome.isEmpty())
    return withSlash(corvalaHome);
  if (!xdgDataHome.isEmpty())
    return withSlash(xdgDataHome) + "Corvala/";
  return withSlash(home.isEmpty() ? QDir::homePath() : home) +
         ".local/share/Corvala/";
}

bool seedDataRoot(const QString& appDir, const QString& dataRoot) {
  // Asked before the folders are made: afterwards custom/ would exist on every run.
  const bool fresh = !QFileInfo::exists(dataRoot + "custom");
  if (!makePrivateFolder(dataRoot) || !QDir().mkpath(dataRoot + "custom"))
    return false;
  // Crash dumps are written only where this folder is: a new data root
  // has it, as an installed program has; whoever removes it turns dumps off.
  if (fresh)
    QDir().mkpath(dataRoot + "custom/crash");
  for (const char* name :
       {"custom/setting.ini", "custom/sdk_server_config.xml"}) {
    const QString target = dataRoot + name;
    if (QFileInfo::exists(target) || !QFileInfo::exists(appDir + name))
      continue;
    if (QFile::copy(appDir + name, target))
      QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
  }
  return true;
}

QString getDataPath() {
  static const QString root = [] {
    const QString r =
        resolveDataRoot(env("CORVALA_HOME"), env("XDG_DATA_HOME"), env("HOME"));
    seedDataRoot(getAppDir(), r);
    return r;
  }();
  return root;
}

QString resourcePath(const QString& relativePath) {
  const QString site = getDataPath() + relativePath;
  if (QFileInfo::exists(site))
    return site;
  return getAppDir() + relativePath;
}
