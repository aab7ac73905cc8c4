#pragma once

// The one implementation of the address-book tree and of its search
// results (TreeModel and TreeModelSearch). The models carry structure and
// the picking of persons and give views no display data: the row
// delegates paint each row from the record behind it. Picking writes the
// check state of the shared person record, so every view agrees. For the
// accessibility bus a row answers its name and its check state.
//
// After every setData or uncheckByAccount the caller emits layoutChanged
// to have the views repainted; the models announce no check change of
// their own apart from signal_ItemChecked.

#include <memory>

#include <QAbstractItemModel>
#include <QMap>
#include <QPersistentModelIndex>
#include <QSharedPointer>
#include <QStringList>

#include "core/records/address_book_base.h"
#include "mainwindow/addressbook/tree_item.h"

class AddressTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  // setData roles: toggle a person's check, clear it.
  static constexpr int kToggleCheckRole = Qt::UserRole + 1;
  static constexpr int kClearCheckRole = Qt::UserRole + 2;

  AddressTreeModel(const QStringList& headers, QObject* parent);
  ~AddressTreeModel() override;

  // The invisible root, below which the tree's top items are linked.
  TreeItem* rootItem() const { return rootItem_.get(); }

  // At most |count| persons picked through this model at once; 0 (the
  // default) means no limit, kNoPlaces that none may be picked (a meeting
  // already full).
  static constexpr int kNoPlaces = -1;
  void setLimit(int count) { limit_ = count; }
  int limit() const { return limit_; }

  // Clears the check of a person picked through this model, through its
  // record, so it works after the row's model is gone. False when the
  // account was never picked here.
  bool uncheckByAccount(const QString& account);
  // Whether the account is kept as picked through this model.
  bool isPicked(const QString& account) const {
    return pickedIndexes.contains(account);
  }
  // The row the account was picked on; invalid once that row's model is
  // gone.
  QModelIndex pickedIndex(const QString& account) const {
    return pickedIndexes.value(account).index;
  }

  QModelIndex index(int row,
                    int column,
                    const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant headerData(int section,
                      Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // An index of another model over the same records is accepted (the join
  // page passes rows of its search view to the tree's model).
  bool setData(const QModelIndex& index,
               const QVariant& value,
               int role = Qt::EditRole) override;

 Q_SIGNALS:
  // A person's row changed its check state (or was clicked in state 2).
  void signal_ItemChecked(QModelIndex index, int checked);
  // A check was refused: |count| persons would have passed the limit.
  void signal_showTips(bool value, int count);

 private:
  struct Pick {
    QSharedPointer<AddressBookBase> record;
    QPersistentModelIndex index;
  };

  int checkedCount() const;

  QStringList headers;
  std::unique_ptr<TreeItem> rootItem_;
  QMap<QString, Pick> pickedIndexes;
  int limit_ = 0;
};
