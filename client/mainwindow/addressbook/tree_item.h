#pragma once

// One node of the address-book trees: a department or a person record
// below its parent. A node owns its children; the records are shared with
// every other view of the address book and outlive the trees.

#include <cstdint>

#include <QList>
#include <QSharedPointer>

#include "core/records/address_book_base.h"

class TreeItem {
 public:
  // The node kinds a tree holds.
  enum Type : int32_t { kRoot = 0, kDepartment = 1, kPerson = 2 };

  TreeItem(const QSharedPointer<AddressBookBase>& data, TreeItem* parent);
  ~TreeItem();
  TreeItem(const TreeItem&) = delete;
  TreeItem& operator=(const TreeItem&) = delete;

  // Takes ownership of |child|, which gets the next row.
  void appendChild(TreeItem* child);
  // Null when |row| is outside the children.
  TreeItem* child(int row) const;
  int childCount() const { return int(childItems.size()); }
  int row() const { return itemRow; }
  TreeItem* parentItem() const { return parentItem_; }
  void setParentItem(TreeItem* parent) { parentItem_ = parent; }
  int type() const { return itemType; }
  void setType(int type) { itemType = type; }

  QSharedPointer<AddressBookBase> itemData() const { return itemData_; }
  void setItemData(const QSharedPointer<AddressBookBase>& data) {
    itemData_ = data;
  }

  // Writes the state into the record (none without a record).
  void setChecked(int state);
  // The record's check state, 0 without a record.
  int itemCheckState() const;

 private:
  QList<TreeItem*> childItems;
  TreeItem* parentItem_;
  int32_t itemType = kRoot;
  QSharedPointer<AddressBookBase> itemData_;
  int32_t itemRow = 0;
};
