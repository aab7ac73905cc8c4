/*
 * Looks people up for the room window, the signed-in person through a replaceable source and
 * members through CHttpHandle, and turns an empty result into a null pointer or empty name.
 */
#include "room/window/room_address_book.h"

#include <utility>

#include "core/records/address_book_person.h"
#include "http/http_handle.h"

void RoomAddressBook::setSelfPersonSource(SelfPersonSource source) {
  _selfPersonSource = std::move(source);
}

QSharedPointer<AddressBookPerson> RoomAddressBook::selfPerson() const {
  const QList<QSharedPointer<AddressBookPerson>> people =
      _selfPersonSource ? _selfPersonSource()
                        : CHttpHandle::instance()->getSelfPerson();
  return people.isEmpty() ? QSharedPointer<AddressBookPerson>()
                          : people.first();
}

QString RoomAddressBook::bookName(const QString& memberId) {
  const QList<QSharedPointer<AddressBookPerson>> people =
      CHttpHandle::instance()->getPersonById(memberId);
  // A null last entry counts as no name, so onCameraRefused falls back to the id.
  return people.isEmpty() || !people.last() ? QString()
                                            : people.last()->getName();
}
