#pragma once

// Address books of a given shape for the tests and benchmarks of the
// address-book models: departments in three levels (top, middle, leaf)
// and persons spread over the leaves, as the service's reply delivers
// them (departments before their children, in list order).

#include <QList>
#include <QSharedPointer>
#include <QString>

#include "core/records/address_book_department.h"
#include "core/records/address_book_person.h"

class TreeItem;
class AddressTreeModel;

struct AddressBookFixture {
  QList<QSharedPointer<AddressBookDepartment>> departments;
  QList<QSharedPointer<AddressBookPerson>> persons;

  // |departmentCount| departments (ids 1...), a tenth of them at the top,
  // and |personCount| persons (accounts "u1"...) on the others in turn.
  static AddressBookFixture make(int departmentCount, int personCount);

  QSharedPointer<AddressBookDepartment> addDepartment(int id,
                                                      int parentId,
                                                      const QString& name);
  QSharedPointer<AddressBookPerson> addPerson(int id,
                                              const QString& departIdText,
                                              const QString& account,
                                              const QString& name);

  // Links the records below the model's root as the join page does:
  // departments in list order, then persons below their departments
  // (records whose department is unknown at the top).
  void fillTree(AddressTreeModel* model) const;
  // Links every person flat below the root, as a search result.
  void fillFlat(AddressTreeModel* model) const;
};
