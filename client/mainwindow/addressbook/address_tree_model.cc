/*
 * Serves a tree of departments and persons to Qt views and keeps which persons are picked. index,
 * parent and rowCount walk the TreeItem links below a root that views never see, each index
 * carrying its TreeItem pointer. A toggle through setData checks the limit, records the pick under
 * the person's account and writes the new state to the shared record. Counting and clearing by
 * account go through that record, so they do not need the row.
 */
#include "mainwindow/addressbook/address_tree_model.h"

#include <QDebug>

#include "core/records/address_book_department.h"

namespace {

TreeItem* itemOf(const QModelIndex& index) {
  return static_cast<TreeItem*>(index.internalPointer());
}

QString checkStateText(int state) {
  switch (state) {
    case 0:
      return QStringLiteral("not picked");
    case 1:
      return QStringLiteral("picked");
    case 2:
      return QStringLiteral("picked and fixed");
  }
  return QString();
}

}  // namespace

AddressTreeModel::AddressTreeModel(const QStringList& headers, QObject* parent)
    : QAbstractItemModel(parent),
      headers(headers),
      rootItem_(std::make_unique<TreeItem>(
          QSharedPointer<AddressBookDepartment>::create(),
          nullptr)) {}

AddressTreeModel::~AddressTreeModel() = default;

QModelIndex AddressTreeModel::index(int row,
                                    int column,
                                    const QModelIndex& parent) const {
  // hasIndex checks against rowCount and columnCount, so a model with an empty header list has no
  // valid index at all.
  if (!hasIndex(row, column, parent))
    return QModelIndex();
  TreeItem* parentItem = parent.isValid() ? itemOf(parent) : rootItem_.get();
  TreeItem* child = parentItem ? parentItem->child(row) : nullptr;
  return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex AddressTreeModel::parent(const QModelIndex& index) const {
  if (!index.isValid())
    return QModelIndex();
  TreeItem* parentItem = itemOf(index)->parentItem();
  // Items directly below the hidden root are top-level, and Qt expects an invalid parent for
  // those.
  if (!parentItem || parentItem == rootItem_.get())
    return QModelIndex();
  return createIndex(parentItem->row(), 0, parentItem);
}

int AddressTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0)
    return 0;
  TreeItem* item = parent.isValid() ? itemOf(parent) : rootItem_.get();
  return item ? item->childCount() : 0;
}

int AddressTreeModel::columnCount(const QModelIndex&) const {
  return int(headers.size());
}

QVariant AddressTreeModel::headerData(int section,
                                      Qt::Orientation orientation,
                                      int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole &&
      section >= 0 && section < headers.size())
    return headers.at(section);
  return QVariant();
}

QVariant AddressTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid())
    return QVariant();
  const TreeItem* item = itemOf(index);
  const QSharedPointer<AddressBookBase> record = item->itemData();
  if (!record)
    return QVariant();
  if (role == Qt::AccessibleTextRole)
    return record->getName();
  if (role == Qt::AccessibleDescriptionRole && item->type() == TreeItem::kPerson)
    return checkStateText(record->getCheckState());
  return QVariant();
}

Qt::ItemFlags AddressTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  return QAbstractItemModel::flags(index);
}

// Counts by the record's state and not by the size of the map, since uncheckByAccount and
// kClearCheckRole set a record to 0 and leave its entry in place.
int AddressTreeModel::checkedCount() const {
  int count = 0;
  for (const Pick& pick : pickedIndexes)
    if (pick.record && pick.record->getCheckState() != 0)
      ++count;
  return count;
}

bool AddressTreeModel::setData(const QModelIndex& index,
                               const QVariant&,
                               int role) {
  if (!index.isValid() || !index.internalPointer())
    return false;
  TreeItem* item = itemOf(index);
  const QSharedPointer<AddressBookBase> record = item->itemData();
  // Departments cannot be picked; the call changes nothing and still reports success.
  if (item->type() != TreeItem::kPerson || !record)
    return true;
  if (role == kToggleCheckRole) {
    qDebug() << "role2: " << role;
    const int state = record->getCheckState();
    int next = state;
    const QString account = record->getAccount();
    if (state == 0) {
      // Includes the person about to be added: with a limit of 3 and 3 picked, 4 > 3 refuses, and
      // 4 goes out with the signal. kNoPlaces, -1, refuses even the first pick, as 1 > -1.
      const int attempted = checkedCount() + 1;
      if (limit_ != 0 && attempted > limit_) {
        Q_EMIT signal_showTips(true, attempted);
        return false;
      }
      pickedIndexes.insert(account, Pick{record, QPersistentModelIndex(index)});
      next = 1;
    } else if (state == 1) {
      pickedIndexes.remove(account);
      next = 0;
    }
    // State 2 matched neither branch above: next is still 2, so a toggle cannot undo such a pick,
    // yet the signal goes out.
    item->setChecked(next);
    record->setCheckState(next);
    Q_EMIT signal_ItemChecked(index, next);
  } else if (role == kClearCheckRole) {
    qDebug() << "role2: " << role;
    item->setChecked(0);
    record->setCheckState(0);
  }
  return true;
}

bool AddressTreeModel::uncheckByAccount(const QString& account) {
  const auto it = pickedIndexes.constFind(account);
  if (it == pickedIndexes.constEnd() || !it->record)
    return false;
  // The record, not the row: the row may belong to a model already freed.
  qDebug() << "role2: " << kClearCheckRole;
  it->record->setCheckState(0);
  return true;
}
