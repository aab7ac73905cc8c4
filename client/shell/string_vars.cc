#include "shell/string_vars.h"

#include <errno.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <json/json.h>

#include <string>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include "shell/app_dir.h"
#include "shell/json_reader.h"

namespace {

struct Cache {
  QString path;
  bool loaded = false;
  QHash<QString, QString> texts;
  // The malformed file last seen at |path|: read again once it changed.
  bool badFile = false;
  qint64 badSize = -1;
  QDateTime badTime;
};

Cache& cache() {
  static Cache c;
  return c;
}

QString& stringVarsFile() {
  static QString file = "custom/stringVars.json";
  return file;
}

// The relative file last looked up, its site copy's path and the path it
// resolved to.
struct Resolved {
  QString file;
  QString site;
  QString path;
};

Resolved& resolved() {
  static Resolved r;
  return r;
}

// Files found missing or unreadable, and a watch on their folders: until
// something is made, moved in, written or changed there, asking the disk
// again would give the same answer. The watch's queue is read at each
// look, so a file that appears is seen at the very next lookup; a folder
// that cannot be watched (out of watches) keeps nothing.
class Absence {
 public:
  // True while |path| (and |other|, when given) is known to be missing
  // and nothing changed in its folder since.
  bool known(const QString& path, const QString& other = QString()) {
    if (!paths_.contains(path) || (!other.isEmpty() && !paths_.contains(other)))
      return false;
    if (!changed())
      return true;
    reset();
    return false;
  }

  // |path| was just found missing or unreadable.
  void remember(const QString& path) {
    if (paths_.contains(path))
      return;
    const QString folder = QFileInfo(path).absolutePath();
    if (!folders_.contains(folder)) {
      if (fd_ < 0)
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      if (fd_ < 0)
        return;
      // A folder not made yet is watched through its nearest existing
      // ancestor: the folder (or the first missing one above it) made or
      // moved in there ends what is known, as a file made in a watched
      // folder does.
      QString watched = folder;
      for (;;) {
        const QByteArray name = QFile::encodeName(watched);
        if (inotify_add_watch(fd_, name.constData(),
                              IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE |
                                  IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                  IN_ONLYDIR) >= 0)
          break;
        const QString up = QFileInfo(watched).absolutePath();
        if (errno != ENOENT || up == watched)
          return;
        watched = up;
      }
      folders_.insert(folder);
    }
    // Made between the failed look and the watch: not missing after all.
    if (::access(QFile::encodeName(path).constData(), R_OK) == 0)
      return;
    paths_.insert(path);
  }

 private:
  bool changed() const {
    alignas(struct inotify_event) char events[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, events, sizeof events);
      if (n > 0)
        return true;
      if (n < 0 && errno == EINTR)
        continue;
      // Nothing queued (or a watch that broke: asked again below).
      return n < 0 && errno != EAGAIN;
    }
  }
  // Forgets everything, watches included (a folder moved or deleted takes
  // its watch with it).
  void reset() {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = -1;
    paths_.clear();
    folders_.clear();
  }

  int fd_ = -1;
  QSet<QString> paths_;
  QSet<QString> folders_;
};

Absence& absence() {
  static Absence a;
  return a;
}

}  // namespace

QString getStringVarsFile() {
  return stringVarsFile();
}

void setStringVarsFile(const QString& relativePath) {
  if (!relativePath.isEmpty())
    stringVarsFile() = relativePath;
}

bool parseStringVars(const QByteArray& bytes, QHash<QString, QString>* texts) {
  Json::Value doc;
  if (!readJson(bytes, &doc) || !doc.isObject())
    return false;
  texts->clear();
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (!it->isString())
      continue;
    const char* begin = nullptr;
    const char* end = nullptr;
    it->getString(&begin, &end);
    const std::string name = it.name();
    texts->insert(QString::fromUtf8(name.data(), int(name.size())),
                  QString::fromUtf8(begin, int(end - begin)));
  }
  return true;
}

QString readJsonFileValue(const QString& path, const QString& key) {
  if (path.isEmpty())
    return QString();
  Cache& c = cache();
  if (path != c.path) {
    c = Cache();
    c.path = path;
  }
  if (!c.loaded) {
    QFile file(path);
    if (c.badFile) {
      const QFileInfo info(path);
      if (info.exists() && info.size() == c.badSize &&
          info.lastModified() == c.badTime)
        return QString();
    }
    if (absence().known(path))
      return QString();
    if (!file.open(QIODevice::ReadOnly)) {
      absence().remember(path);
      return QString();
    }
    const QFileInfo info(file);
    if (!parseStringVars(file.readAll(), &c.texts)) {
      c.badFile = true;
      c.badSize = info.size();
      c.badTime = info.lastModified();
      return QString();
    }
    c.loaded = true;
    c.badFile = false;
  }
  return c.texts.value(key);
}

QString getStringVar(const QString& key) {
  const Cache& c = cache();
  Resolved& r = resolved();
  // A loaded document of the current file answers without touching the
  // disk; otherwise the site's copy may have appeared since.
  if (r.file == stringVarsFile()) {
    if (c.loaded && c.path == r.path)
      return c.texts.value(key);
    // Neither the site's copy nor the program's, and nothing new in their
    // folders: the answer is the empty text without a look at the disk.
    if (r.path != r.site && absence().known(r.site, r.path))
      return QString();
  }
  r.file = stringVarsFile();
  r.site = getDataPath() + r.file;
  r.path = resourcePath(r.file);
  if (r.path != r.site)
    absence().remember(r.site);
  return readJsonFileValue(r.path, key);
}

bool setJsonFileValue(const QString& path, const QString& key, const QString& value) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  const QByteArray bytes = file.readAll();
  file.close();
  Json::Value doc;
  if (!readJson(bytes, &doc) || !doc.isObject())
    return false;
  doc[key.toStdString()] = value.toStdString();
  Json::StreamWriterBuilder writer;
  const std::string text = Json::writeString(writer, doc);
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(text.data(), qint64(text.size())) != qint64(text.size()) || !out.flush()) {
    out.cancelWriting();
    return false;
  }
  if (!out.commit())
    return false;
  if (cache().path == path)
    cache() = Cache();
  return true;
}

QString loadStyleSheet(const QString& relativePath) {
  QFile file(resourcePath(relativePath));
  if (!file.open(QIODevice::ReadOnly))
    return QString();
  QString text = QString::fromUtf8(file.readAll());
  text.replace("ABSOLUTE_PATH", getAppDir());
  return text;
}
