// The address book comes from the account platform: whatever JSON object
// arrives, each reader fills its record and returns true, never a crash.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "mainwindow/addressbook/address_book_department.h"
#include "mainwindow/addressbook/address_book_person.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
  const QJsonObject json = QJsonDocument::fromJson(bytes).object();
  AddressBookDepartment department, compactDepartment;
  AddressBookPerson person, compactPerson, seatPerson;
  if (!department.readFromJson(json) ||
      !compactDepartment.readFromCompactJson(json) ||
      !person.readFromJson(json) || !compactPerson.readFromCompactJson(json) ||
      !seatPerson.readFromSeatJson(json))
    abort();
  // A department read from the reply always has an id once it read a key.
  if (!json.isEmpty() && department.getId() == 0)
    abort();
  (void)person.getCallStatusText();
  return 0;
}
