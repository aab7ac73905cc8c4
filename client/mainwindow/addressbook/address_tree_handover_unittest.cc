// A new address book's models are built on a worker thread from the same
// shared records the GUI thread is picking through the previous models;
// the new models reach the GUI thread by a queued signal.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

#include "gtest/gtest.h"
#include "mainwindow/addressbook/department_users_item_model.h"
#include "mainwindow/addressbook/testing/address_book_fixture.h"
#include "mainwindow/addressbook/tree_model.h"

namespace {

class ModelBuilder : public QObject {
  Q_OBJECT
 public:
  // Builds both models on the calling thread and gives them to |target|.
  void build(const AddressBookFixture& book, QThread* target) {
    auto* tree = new TreeModel({QString::fromUtf8("通讯录")});
    book.fillTree(tree);
    auto* checks = new DepartmentUsersItemModel;
    checks->AadapterDepartmentPersonItemsModel(book.departments, book.persons);
    tree->moveToThread(target);
    checks->moveToThread(target);
    Q_EMIT built(tree, checks);
  }

 Q_SIGNALS:
  void built(TreeModel* tree, DepartmentUsersItemModel* checks);
};

TEST(AddressTreeHandoverTest, ModelsBuiltOnAWorkerWhileTheGuiPicksPersons) {
  const AddressBookFixture book = AddressBookFixture::make(200, 5000);
  TreeModel previous({QString::fromUtf8("通讯录")});
  book.fillTree(&previous);

  ModelBuilder builder;
  std::unique_ptr<TreeModel> tree;
  std::unique_ptr<DepartmentUsersItemModel> checks;
  QObject gui;
  QObject::connect(
      &builder, &ModelBuilder::built, &gui,
      [&](TreeModel* t, DepartmentUsersItemModel* c) {
        EXPECT_EQ(QThread::currentThread(), gui.thread());
        EXPECT_EQ(gui.thread(), t->thread());
        tree.reset(t);
        checks.reset(c);
      },
      Qt::QueuedConnection);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    builder.build(book, gui.thread());
    done = true;
  });
  // Meanwhile toggle every person of the first top department's own rows,
  // pass after pass, ending picked.
  const QModelIndex top = previous.index(0, 0);
  int picked = 0;
  int passes = 0;
  while (!done || passes % 2 == 0) {
    picked = 0;
    for (int r = 0; r < previous.rowCount(top); ++r) {
      const QModelIndex row = previous.index(r, 0, top);
      auto* item = static_cast<TreeItem*>(row.internalPointer());
      if (item->type() == TreeItem::kPerson) {
        previous.setData(row, QVariant(), AddressTreeModel::kToggleCheckRole);
        ++picked;
      }
    }
    ++passes;
  }
  worker.join();
  ASSERT_GT(picked, 0);
  QElapsedTimer limit;
  limit.start();
  while (!tree && limit.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  ASSERT_TRUE(tree);

  // The new tree shows the picks made through the old one (shared
  // records), and unpicks them itself.
  const QModelIndex newTop = tree->index(0, 0);
  int seen = 0;
  for (int r = 0; r < tree->rowCount(newTop); ++r) {
    const QModelIndex row = tree->index(r, 0, newTop);
    auto* item = static_cast<TreeItem*>(row.internalPointer());
    if (item->type() != TreeItem::kPerson)
      continue;
    EXPECT_EQ(1, item->itemCheckState());
    tree->setData(row, QVariant(), AddressTreeModel::kToggleCheckRole);
    EXPECT_EQ(0, item->itemCheckState());
    ++seen;
  }
  EXPECT_EQ(picked, seen);
  EXPECT_EQ(20, checks->rowCount());
}

}  // namespace

#include "address_tree_handover_unittest.moc"
