/*
 * Builds address books as plain record lists and links them into tree models for tests. make()
 * fills the lists through addDepartment and addPerson; fillTree and fillFlat then create nodes
 * that share those records, so a check state set through one tree is seen in the other.
 */
#include "mainwindow/addressbook/testing/address_book_fixture.h"

#include <QHash>

#include "mainwindow/addressbook/address_tree_model.h"
#include "mainwindow/addressbook/tree_item.h"

AddressBookFixture AddressBookFixture::make(int departmentCount,
                                            int personCount) {
  AddressBookFixture f;
  // At least one top department, so the modulo by top below never divides by zero.
  const int top = qMax(1, departmentCount / 10);
  for (int id = 1; id <= departmentCount; ++id) {
    // Tops first, then each middle one below a top, each leaf below a
    // middle one: three levels.
    int parent = 0;
    // For 200 departments top is 20. Ids 21 to 80 are middle ones, three per top (21 goes below 1,
    // 80 below 20); ids 81 to 200 are leaves, two per middle one (81 goes below 21, 200 below 80).
    // A parent's id is always lower, so parents are listed first.
    if (id > top)
      parent = id <= 4 * top ? 1 + (id - top - 1) % top
                             : top + 1 + (id - 4 * top - 1) % (3 * top);
    f.addDepartment(id, parent, QStringLiteral("D%1").arg(id));
  }
  for (int id = 1; id <= personCount; ++id) {
    // Persons go round all departments: with 200 of them, person 201 is back in department 1.
    const int department =
        departmentCount > 0 ? 1 + (id - 1) % departmentCount : 0;
    f.addPerson(id, QString::number(department), QStringLiteral("u%1").arg(id),
                QStringLiteral("P%1").arg(id));
  }
  return f;
}

QSharedPointer<AddressBookDepartment> AddressBookFixture::addDepartment(
    int id,
    int parentId,
    const QString& name) {
  auto d = QSharedPointer<AddressBookDepartment>::create();
  d->setId(id);
  d->setParentId(parentId);
  d->setName(name);
  departments << d;
  return d;
}

QSharedPointer<AddressBookPerson> AddressBookFixture::addPerson(
    int id,
    const QString& departIdText,
    const QString& account,
    const QString& name) {
  auto p = QSharedPointer<AddressBookPerson>::create();
  p->setId(id);
  p->setDepartIdText(departIdText);
  p->setAccount(account);
  p->setName(name);
  persons << p;
  return p;
}

void AddressBookFixture::fillTree(AddressTreeModel* model) const {
  QHash<int, TreeItem*> byId;
  TreeItem* root = model->rootItem();
  for (const auto& d : departments) {
    // Only departments already linked are found, so one listed before its parent ends up below the
    // root.
    TreeItem* parent = byId.value(d->getParentId(), root);
    auto* item = new TreeItem(d, parent);
    item->setType(TreeItem::kDepartment);
    // The constructor only stores the parent pointer; appendChild gives the node its row and its
    // owner.
    parent->appendChild(item);
    byId.insert(d->getId(), item);
  }
  for (const auto& p : persons) {
    // Text that is not a number reads as 0, which normally means the root.
    TreeItem* parent = byId.value(p->getDepartIdText().toInt(), root);
    auto* item = new TreeItem(p, parent);
    item->setType(TreeItem::kPerson);
    parent->appendChild(item);
  }
}

void AddressBookFixture::fillFlat(AddressTreeModel* model) const {
  TreeItem* root = model->rootItem();
  for (const auto& p : persons) {
    auto* item = new TreeItem(p, root);
    item->setType(TreeItem::kPerson);
    root->appendChild(item);
  }
}
