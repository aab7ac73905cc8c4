/*
 * Loads pictures on request and keeps them in one process-wide hash under their full path, failed
 * loads included, so a repeated request is a lookup.
 */
#include "panels/panel_icons.h"

#include <QHash>
#include <QtDebug>

#include "shell/app_dir.h"

namespace {

struct IconCache {
  QString root;
  QHash<QString, QPixmap> pictures;  // null: the file did not load
};

IconCache& cache() {
  static IconCache c;
  return c;
}

}  // namespace

QString panelIconRoot() {
  IconCache& c = cache();
  if (c.root.isEmpty())
    c.root = getAppDir();
  return c.root;
}

void setPanelIconRoot(const QString& root) {
  IconCache& c = cache();
  // Paths are joined without a separator, so "/tmp/x" becomes "/tmp/x/". An empty root stays
  // empty, which makes the next panelIconRoot call ask getAppDir again.
  c.root = root.isEmpty() || root.endsWith('/') ? root : root + '/';
  c.pictures.clear();
}

QString panelIconPath(const QString& relativePath) {
  return panelIconRoot() + relativePath;
}

QPixmap panelIcon(const QString& relativePath) {
  IconCache& c = cache();
  const QString path = panelIconPath(relativePath);
  auto it = c.pictures.constFind(path);
  if (it != c.pictures.constEnd())
    return it.value();
  QPixmap picture;
  if (!picture.load(path))
    qWarning().noquote() << "icon not loaded:" << path;
  c.pictures.insert(path, picture);
  return picture;
}
