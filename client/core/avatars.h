#pragma once

// Avatars of the lists' members and creators: the address book's picture
// when the person has one, else a generated one. Generated and rounded
// pictures are cached, since every repaint of a card or grid asks again.

#include <QPixmap>
#include <QSharedPointer>
#include <QString>

class AddressBookPerson;

// The address book's entry for |account| (its last match), or null.
QSharedPointer<AddressBookPerson> findPerson(const QString& account);

// makeAvatarPixmap, cached by key, text, size and rounding.
QPixmap cachedAvatar(const QString& colourKey,
                     const QString& text,
                     int width,
                     int height,
                     bool rounded);
// makeRoundPixmap of the picture in |file|, cached by file and size.
QPixmap cachedRoundPicture(const QString& file, int width, int height);

// The avatar of a member: the person's picture or generated avatar when
// the address book knows |account|, else one generated from
// |fallbackKey| and |fallbackText|.
QPixmap memberAvatar(const QString& account,
                     const QString& fallbackKey,
                     const QString& fallbackText,
                     int size);
