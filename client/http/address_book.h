#pragma once

// The organisation address book as the account platform's contact service
// gives it: departments as a tree (top departments by id, each holding its
// children and members) and persons by id and by account. A reply is read
// into a fresh AddressBookReading that no other thread sees; the handle
// then swaps it into the state it holds under its lock, so that readers on
// the GUI thread only ever see whole, finished records.

#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPair>
#include <QVector>
#include <QSharedPointer>
#include <QString>

#include "core/records/address_book_department.h"
#include "core/records/address_book_person.h"

using DepartmentPtr = QSharedPointer<AddressBookDepartment>;
using PersonPtr = QSharedPointer<AddressBookPerson>;
using DepartmentMap = QMap<int, DepartmentPtr>;
using DepartmentList = QList<DepartmentPtr>;
using PersonList = QList<PersonPtr>;

Q_DECLARE_METATYPE(DepartmentList)
Q_DECLARE_METATYPE(PersonList)

struct AddressBookState {
  DepartmentMap topDepartments;  // parent 0, and the placeholder
  DepartmentList departments;    // every department, in reply order
  QMap<int, PersonPtr> personsById;
  QMap<QString, PersonPtr> personsByAccount;
  PersonList persons;  // every person, in reply order
  // The departments' source, so that a reply of persons alone is filed
  // into fresh copies of the held departments.
  QJsonArray departsSource;
};

struct AddressBookReading {
  enum Outcome {
    kUnreadable,  // not a JSON object
    kRefused,     // neither status value right
    kPartly,      // one status value right: nothing read
    kRead,
  };
  Outcome outcome = kUnreadable;
  bool departmentsRead = false;
  bool personsRead = false;
  AddressBookState state;
  // The photos to fetch: address and the given MD5, once per address.
  QVector<QPair<QString, QString>> photos;
};

// Reads a reply or the cache text. |held| gives the departments a reply
// of persons alone is filed into; |headDir| (with a trailing slash) the
// persons' head paths.
AddressBookReading readAddressBook(const QString& text,
                                   const QJsonArray& heldDepartsSource,
                                   const QString& headDir);

// Files each pending department under its parent in |map|'s tree,
// depth first, removing it from |pending|; what never reaches the tree
// stays in |pending|.
void linkDepartments(const DepartmentMap& map, DepartmentList& pending);

// The department |id| in |map| or anywhere below it; null when none.
DepartmentPtr findDepartment(const DepartmentMap& map, int id);

// Registers the lists the address-book signal carries.
void registerAddressBookMetaTypes();
