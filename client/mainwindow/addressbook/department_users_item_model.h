#pragma once

// Departments and persons of the address book in one tree of one column,
// with a standard check box on every person row. The model keeps its own
// set of checked accounts (not the records' check state) and reports every
// change by its own signals. A rebuild is a model reset: the old rows are
// freed, the checked accounts are kept.

#include <cstdint>
#include <vector>

#include <QAbstractItemModel>
#include <QList>
#include <QMap>
#include <QPersistentModelIndex>
#include <QSharedPointer>
#include <QString>

#include "core/records/address_book_department.h"
#include "core/records/address_book_person.h"

struct DepartmentUsersItem {
  int32_t itemType = 0;  // 1 department, 2 person, 0 new
  int32_t departmentId = 0;
  int32_t parentDepartmentId = 0;
  QSharedPointer<AddressBookDepartment> department;
  int32_t personId = 0;
  int32_t personDepartmentId = 0;
  QSharedPointer<AddressBookPerson> person;
  DepartmentUsersItem* parentItem = nullptr;
  std::vector<DepartmentUsersItem*> children;  // not owned
  int32_t row = -1;  // within the parent's children or the top rows
};

class DepartmentUsersItemModel : public QAbstractItemModel {
  Q_OBJECT
  Q_PROPERTY(QString separator READ separator WRITE setSeparator)
 public:
  explicit DepartmentUsersItemModel(QObject* parent = nullptr);
  ~DepartmentUsersItemModel() override;

  // Replaces every row by the given lists (a reset of attached views).
  void AadapterDepartmentPersonItemsModel(
      const QList<QSharedPointer<AddressBookDepartment>>& departments,
      const QList<QSharedPointer<AddressBookPerson>>& persons);
  void clearItems();
  DepartmentUsersItem* findDepartmentItem(int id) const;
  DepartmentUsersItem* findPersonItem(int id) const;
  // Unchecks the account; an account whose row went away in a rebuild is
  // dropped and reported with its current row (or an invalid index).
  void uncheckByAccount(const QString& account);

  QString separator() const { return separator_; }
  bool isChecked(const QString& account) const {
    return checkedAccounts.contains(account);
  }

  // A department id text read like atoi: optional sign, leading digits,
  // 0 without digits, bounded to 32 bits.
  static int32_t departmentIdOf(const QString& text);

  QModelIndex index(int row,
                    int column,
                    const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section,
                      Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index,
               const QVariant& value,
               int role = Qt::EditRole) override;

 public Q_SLOTS:
  void setSeparator(QString separator) { separator_ = separator; }

 Q_SIGNALS:
  void sig_checkedDataChanged(QModelIndex index, bool value);
  void sig_updateTreeView();

 private:
  void attach(DepartmentUsersItem* item, int32_t parentId, const char* error);
  QModelIndex indexOf(DepartmentUsersItem* item) const;
  QModelIndex currentRowOf(const QString& account) const;

  QString separator_;
  std::vector<DepartmentUsersItem*> topItems;
  QList<DepartmentUsersItem*> departmentItems;  // owned
  QList<DepartmentUsersItem*> personItems;      // owned
  QMap<QString, QPersistentModelIndex> checkedAccounts;
};
