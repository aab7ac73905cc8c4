#pragma once

// Where the room window finds people of the address book: the signed-in
// person (CHttpHandle's own entry unless a test installs its source) and
// the names the book holds for conference members. GUI thread.

#include <functional>

#include <QList>
#include <QSharedPointer>
#include <QString>

class AddressBookPerson;

class RoomAddressBook {
 public:
  using SelfPersonSource =
      std::function<QList<QSharedPointer<AddressBookPerson>>()>;

  void setSelfPersonSource(SelfPersonSource source);
  // The first entry of the signed-in person; null when there is none.
  QSharedPointer<AddressBookPerson> selfPerson() const;
  // The address book's name of |memberId| (its last entry), empty when
  // none.
  static QString bookName(const QString& memberId);

 private:
  SelfPersonSource _selfPersonSource;
};
