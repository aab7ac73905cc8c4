/*
 * Keeps a node's children in append order, deletes them along with the node, and reads and writes
 * the check state in the shared record rather than in the node.
 */
#include "mainwindow/addressbook/tree_item.h"

#include <QDebug>

TreeItem::TreeItem(const QSharedPointer<AddressBookBase>& data,
                   TreeItem* parent)
    : parentItem_(parent), itemData_(data) {}

TreeItem::~TreeItem() {
  qDeleteAll(childItems);
}

void TreeItem::appendChild(TreeItem* child) {
  if (!child)
    return;
  // The size before appending is the new child's index: 0 for the first, 1 for the second.
  child->itemRow = int32_t(childItems.size());
  childItems.append(child);
}

TreeItem* TreeItem::child(int row) const {
  if (row < 0 || row >= childItems.size())
    return nullptr;
  return childItems.at(row);
}

void TreeItem::setChecked(int state) {
  if (!itemData_)
    return;
  qDebug() << "================__FUNCTION__" << "TreeItem::setChecked";
  itemData_->setCheckState(state);
}

int TreeItem::itemCheckState() const {
  return itemData_ ? itemData_->getCheckState() : 0;
}
