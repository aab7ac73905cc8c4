/*
 * Presents departments and persons as a checkable tree of one column. A rebuild makes one item per
 * record, links departments to their parents and then persons to their departments; index and
 * parent follow those links afterwards. Two lists own the items, while the top list and each
 * item's children only point at them. Ticks are kept by account apart from the items, so they
 * outlive a rebuild, and data, setData and uncheckByAccount all work on that one store.
 */
#include "mainwindow/addressbook/department_users_item_model.h"

#include <limits>

#include <QDebug>

namespace {

DepartmentUsersItem* itemOf(const QModelIndex& index) {
  return static_cast<DepartmentUsersItem*>(index.internalPointer());
}

// An invalid QModelIndex has row and column -1, which stands for the invisible root here.
bool isRoot(const QModelIndex& parent) {
  return parent.row() < 0 && parent.column() < 0;
}

}  // namespace

DepartmentUsersItemModel::DepartmentUsersItemModel(QObject* parent)
    : QAbstractItemModel(parent) {}

DepartmentUsersItemModel::~DepartmentUsersItemModel() {
  clearItems();
}

// Reads a leading number as far as it goes: " 12ab" gives 12, "-5" gives -5, and text without
// digits gives 0, which attach takes as top level. Values out of range end at the nearest int32_t
// limit.
int32_t DepartmentUsersItemModel::departmentIdOf(const QString& text) {
  int i = 0;
  while (i < text.size() && text.at(i).isSpace())
    ++i;
  bool negative = false;
  if (i < text.size() && (text.at(i) == '+' || text.at(i) == '-'))
    negative = text.at(i++) == '-';
  int64_t value = 0;
  for (; i < text.size() && text.at(i) >= '0' && text.at(i) <= '9'; ++i) {
    value = value * 10 + (text.at(i).unicode() - '0');
    // Held at 2147483648, one above the largest int32_t, so that value * 10 cannot overflow
    // however many digits follow, and negating it still gives the smallest int32_t, -2147483648.
    if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
      value = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  }
  if (negative)
    value = -value;
  if (value > std::numeric_limits<int32_t>::max())
    value = std::numeric_limits<int32_t>::max();
  return int32_t(value);
}

void DepartmentUsersItemModel::clearItems() {
  // These two lists own the items; topItems points at some of the same ones and is only emptied,
  // or they would be deleted twice.
  qDeleteAll(departmentItems);
  qDeleteAll(personItems);
  departmentItems.clear();
  personItems.clear();
  topItems.clear();
}

DepartmentUsersItem* DepartmentUsersItemModel::findDepartmentItem(
    int id) const {
  // With duplicate ids the first one listed wins.
  for (DepartmentUsersItem* item : departmentItems)
    if (item->departmentId == id)
      return item;
  return nullptr;
}

DepartmentUsersItem* DepartmentUsersItemModel::findPersonItem(int id) const {
  for (DepartmentUsersItem* item : personItems)
    if (item->personId == id)
      return item;
  return nullptr;
}

void DepartmentUsersItemModel::attach(DepartmentUsersItem* item,
                                      int32_t parentId,
                                      const char* error) {
  if (parentId == 0) {
    // The row is the size before the item is added, so it equals the item's place in its list;
    // index and indexOf rely on that match.
    item->row = int32_t(topItems.size());
    topItems.push_back(item);
    return;
  }
  DepartmentUsersItem* parent = findDepartmentItem(parentId);
  // An item without a known parent is linked nowhere: views cannot reach it, but its owning list
  // still frees it.
  if (!parent) {
    qDebug() << error;
    return;
  }
  item->parentItem = parent;
  item->row = int32_t(parent->children.size());
  parent->children.push_back(item);
}

void DepartmentUsersItemModel::AadapterDepartmentPersonItemsModel(
    const QList<QSharedPointer<AddressBookDepartment>>& departments,
    const QList<QSharedPointer<AddressBookPerson>>& persons) {
  // Views must let go of their indexes before the items behind them are deleted. The reset also
  // makes the indexes kept in checkedAccounts invalid, while the accounts stay.
  beginResetModel();
  clearItems();
  for (const auto& d : departments) {
    if (!d)
      continue;
    auto* item = new DepartmentUsersItem;
    item->itemType = 1;
    item->departmentId = d->getId();
    item->parentDepartmentId = d->getParentId();
    item->department = d;
    departmentItems.append(item);
  }
  // Every department exists before any is attached, so a department
  // listed before its parent still finds it.
  for (DepartmentUsersItem* item : departmentItems)
    attach(item, item->parentDepartmentId,
           "Error DepartmentUsersItemModel::AadapterDepartmentPersonItemsModel "
           "department GetDepartmentItemData == 0");
  // Departments are already linked here, so below any parent they take the lower rows and persons
  // follow.
  for (const auto& p : persons) {
    if (!p)
      continue;
    int32_t departmentId = departmentIdOf(p->getDepartIdText());
    if (departmentId < 0) {
      qDebug() << "Error "
                  "DepartmentUsersItemModel::AadapterDepartmentPersonItemsModel "
                  "current_person_department_id < 0";
      // A person with a negative department id is shown at the top level, not dropped.
      departmentId = 0;
    }
    auto* item = new DepartmentUsersItem;
    item->itemType = 2;
    item->personId = p->getId();
    item->personDepartmentId = departmentId;
    item->person = p;
    attach(item, departmentId < 1 ? 0 : departmentId,
           "Error DepartmentUsersItemModel::AadapterDepartmentPersonItemsModel "
           "person GetDepartmentItemData == 0");
    personItems.append(item);
  }
  endResetModel();
}

QModelIndex DepartmentUsersItemModel::index(int row,
                                            int column,
                                            const QModelIndex& parent) const {
  if (!hasIndex(row, column, parent))
    return QModelIndex();
  const std::vector<DepartmentUsersItem*>* rows = nullptr;
  if (isRoot(parent))
    rows = &topItems;
  else if (DepartmentUsersItem* p = itemOf(parent))
    rows = &p->children;
  if (!rows || row < 0 || size_t(row) >= rows->size())
    return QModelIndex();
  return createIndex(row, column, (*rows)[size_t(row)]);
}

QModelIndex DepartmentUsersItemModel::indexOf(DepartmentUsersItem* item) const {
  if (!item || item->row < 0)
    return QModelIndex();
  return createIndex(item->row, 0, item);
}

QModelIndex DepartmentUsersItemModel::parent(const QModelIndex& index) const {
  DepartmentUsersItem* item = index.isValid() ? itemOf(index) : nullptr;
  return item ? indexOf(item->parentItem) : QModelIndex();
}

int DepartmentUsersItemModel::rowCount(const QModelIndex& parent) const {
  if (isRoot(parent))
    return int(topItems.size());
  if (parent.column() > 0)
    return 0;
  DepartmentUsersItem* item = itemOf(parent);
  return item ? int(item->children.size()) : 0;
}

int DepartmentUsersItemModel::columnCount(const QModelIndex&) const {
  return 1;
}

QVariant DepartmentUsersItemModel::data(const QModelIndex& index,
                                        int role) const {
  if (!index.isValid() || index.column() != 0)
    return QVariant();
  const DepartmentUsersItem* item = itemOf(index);
  switch (role) {
    case Qt::DisplayRole:
      if (item->itemType == 1 && item->department)
        return item->department->getName();
      if (item->itemType == 2 && item->person)
        return item->person->getName();
      return QVariant();
    case Qt::TextAlignmentRole:
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    // Departments give no check state, so views draw no box for them although flags marks them
    // checkable.
    case Qt::CheckStateRole:
      if (item->itemType == 2 && item->person)
        return checkedAccounts.contains(item->person->getAccount())
                   ? Qt::Checked
                   : Qt::Unchecked;
      return QVariant();
  }
  return QVariant();
}

QVariant DepartmentUsersItemModel::headerData(int,
                                              Qt::Orientation,
                                              int role) const {
  if (role == Qt::DisplayRole)
    return QString::fromUtf8("每个列的标题");
  return QVariant();
}

Qt::ItemFlags DepartmentUsersItemModel::flags(const QModelIndex& index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == 0)
    f |= Qt::ItemIsUserCheckable;
  return f;
}

bool DepartmentUsersItemModel::setData(const QModelIndex& index,
                                       const QVariant& value,
                                       int role) {
  DepartmentUsersItem* item = index.isValid() ? itemOf(index) : nullptr;
  if (item && role == Qt::CheckStateRole && index.column() == 0 &&
      item->itemType == 2 && item->person) {
    const QString account = item->person->getAccount();
    const int state = value.toInt();
    if (state == Qt::Unchecked) {
      // The store changes before the signal, so a directly called slot that asks data sees the new
      // state.
      checkedAccounts.remove(account);
      Q_EMIT sig_checkedDataChanged(index, false);
    } else if (state == Qt::Checked) {
      checkedAccounts.insert(account, QPersistentModelIndex(index));
      Q_EMIT sig_checkedDataChanged(index, true);
    }
  }
  // Sent on each call, even with an invalid index or another role; uncheckByAccount counts on this
  // to have the view updated for an account that is not ticked.
  Q_EMIT sig_updateTreeView();
  return true;
}

QModelIndex DepartmentUsersItemModel::currentRowOf(
    const QString& account) const {
  for (DepartmentUsersItem* item : personItems)
    if (item->person && item->person->getAccount() == account)
      return indexOf(item);
  return QModelIndex();
}

void DepartmentUsersItemModel::uncheckByAccount(const QString& account) {
  const auto it = checkedAccounts.constFind(account);
  if (it == checkedAccounts.constEnd()) {
    setData(QModelIndex(), 0, Qt::CheckStateRole);
    return;
  }
  // A copy, because setData removes the entry that the iterator points at. After a rebuild the
  // kept index is invalid, and the row is looked up anew by account.
  QModelIndex row = *it;
  if (!row.isValid())
    row = currentRowOf(account);
  if (row.isValid()) {
    setData(row, 0, Qt::CheckStateRole);
    return;
  }
  // The account's row went away in a rebuild: drop it without a row.
  checkedAccounts.remove(account);
  Q_EMIT sig_checkedDataChanged(QModelIndex(), false);
  Q_EMIT sig_updateTreeView();
}
