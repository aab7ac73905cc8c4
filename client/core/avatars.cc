#include "core/avatars.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPixmapCache>

#include "core/records/address_book_person.h"
#include "http/http_handle.h"
#include "shell/display_helpers.h"

QSharedPointer<AddressBookPerson> findPerson(const QString& account) {
  const QList<QSharedPointer<AddressBookPerson>> found =
      CHttpHandle::instance()->getPersonById(account);
  return found.isEmpty() ? QSharedPointer<AddressBookPerson>() : found.last();
}

namespace {

// Key parts are length-prefixed so that no two (key, text) pairs meet.
QString part(const QString& text) {
  return QString::number(text.size()) + QLatin1Char(':') + text;
}

}  // namespace

QPixmap cachedAvatar(const QString& colourKey,
                     const QString& text,
                     int width,
                     int height,
                     bool rounded) {
  const QString key = QStringLiteral("nyx-avatar|") + part(colourKey) + part(text) +
                      QString::number(width) + 'x' + QString::number(height) +
                      (rounded ? "r" : "s");
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap))
    return pixmap;
  pixmap = makeAvatarPixmap(colourKey, text, width, height, rounded);
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

QPixmap cachedRoundPicture(const QString& file, int width, int height) {
  // A photo downloaded again under the same name is a new picture.
  const qint64 stamp = QFileInfo(file).lastModified().toMSecsSinceEpoch();
  const QString key = QStringLiteral("nyx-round|") + part(file) + QString::number(stamp) +
                      '|' + QString::number(width) + 'x' + QString::number(height);
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap))
    return pixmap;
  pixmap = makeRoundPixmap(QPixmap(file), width, height);
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

QPixmap memberAvatar(const QString& account,
                     const QString& fallbackKey,
                     const QString& fallbackText,
                     int size) {
  const QSharedPointer<AddressBookPerson> person = findPerson(account);
  if (!person)
    return cachedAvatar(fallbackKey, fallbackText, size, size, true);
  if (person->getHeadFilePath().isEmpty())
    return cachedAvatar(person->getAccount(), person->getName(), size, size, true);
  return cachedRoundPicture(person->getHeadFilePath(), size, size);
}
