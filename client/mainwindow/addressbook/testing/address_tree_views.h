#pragma once

// The invitee pickers' two views as the join page wires them: a tree and a
// search view over the same records, each delegate's toggle request
// answered with the model's setData and a layoutChanged. Shared by the
// offscreen goldens and the program the Xvfb check drives.

#include <QTreeView>

#include <functional>
#include <memory>

#include "mainwindow/addressbook/testing/address_book_fixture.h"
#include "mainwindow/addressbook/tree_delegate.h"
#include "mainwindow/addressbook/tree_delegate_search.h"
#include "mainwindow/addressbook/tree_model.h"
#include "mainwindow/addressbook/tree_model_search.h"

struct AddressTreeViews {
  AddressBookFixture book;
  TreeModel tree{{QString::fromUtf8("通讯录")}};
  TreeModelSearch search{{QString::fromUtf8("搜索结果")}};
  QTreeView treeView;
  QTreeView searchView;
  TreeDelegate treeDelegate{&treeView};
  TreeDelegateSearch searchDelegate{&searchView};

  // Departments "Sales" and "Sales East" below it, persons Ann (with a
  // position), Bob and Cyd; the search view lists all three persons.
  AddressTreeViews() {
    book.addDepartment(1, 0, "Sales");
    book.addDepartment(2, 1, "Sales East");
    book.addPerson(1, "1", "ann", "Ann")->setPosition("Manager");
    book.addPerson(2, "2", "bob", "Bob");
    book.addPerson(3, "2", "cyd", "Cyd")->setCheckState(2);
    book.fillTree(&tree);
    book.fillFlat(&search);
    setUp(treeView, tree, treeDelegate, "address tree");
    setUp(searchView, search, searchDelegate, "address search");
    treeView.expandAll();
  }

  template <typename Model, typename Delegate>
  static void setUp(QTreeView& view,
                    Model& model,
                    Delegate& delegate,
                    const char* title) {
    view.setWindowTitle(title);
    view.setAccessibleName(title);
    view.setHeaderHidden(true);
    view.setFrameShape(QFrame::NoFrame);
    view.setMouseTracking(true);
    view.setFocusPolicy(Qt::NoFocus);
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.setFixedSize(300, 230);
    QObject::connect(&delegate, &AddressTreeDelegate::signal_ItemCheck, &view,
                     [&model](const QModelIndex& index) {
                       model.setData(index, QVariant(),
                                     AddressTreeModel::kToggleCheckRole);
                       Q_EMIT model.layoutChanged();
                     });
  }
};
