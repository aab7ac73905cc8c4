// The address-book tree and search models: structure under Qt's own model
// checker, no display data, and the picking of persons through the shared
// records.

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <memory>

#include "gtest/gtest.h"
#include "mainwindow/addressbook/testing/address_book_fixture.h"
#include "mainwindow/addressbook/tree_model.h"
#include "mainwindow/addressbook/tree_model_search.h"

namespace {

// Both are custom data roles: the tests drive picks by calling setData with them and an empty
// value, so the role alone says what to do.
constexpr int kToggle = AddressTreeModel::kToggleCheckRole;
constexpr int kClear = AddressTreeModel::kClearCheckRole;

// A small tree: department 1 with sub-department 2 and person u1, person
// u2 in department 2, and u3 at the top.
class TreeModelTest : public ::testing::Test {
 protected:
  TreeModelTest() {
    // Departments are added before the persons in them, and the person index 0, 1, 2 in
    // book.persons follows the order of these addPerson calls.
    book.addDepartment(1, 0, "D1");
    book.addDepartment(2, 1, "D2");
    book.addPerson(1, "1", "u1", "P1");
    book.addPerson(2, "2", "u2", "P2");
    book.addPerson(3, "0", "u3", "P3");
    book.fillTree(&tree);
  }

  QModelIndex department1() { return tree.index(0, 0); }
  // A department's sub-departments come before its persons, so inside department 1 row 0 is
  // department 2 and row 1 is u1. An account other than u1 and u2 falls through to the row of u3.
  QModelIndex person(const char* account) {
    const QString a = QString::fromUtf8(account);
    if (a == "u1")
      return tree.index(1, 0, department1());
    if (a == "u2")
      return tree.index(0, 0, tree.index(0, 0, department1()));
    return tree.index(1, 0);
  }
  // Reads the record itself, not the model, so a test sees whether a pick reached the shared
  // person.
  int state(int i) { return book.persons[i]->getCheckState(); }

  // Declared before the tree, so it is destroyed after it: the records outlive the model that was
  // filled from them.
  AddressBookFixture book;
  TreeModel tree{{QString::fromUtf8("通讯录")}};
};

TEST(TreeModelTesterTest, ALargeTreeAndAFlatSearchPassTheModelChecker) {
  AddressBookFixture book = AddressBookFixture::make(200, 5000);
  TreeModel tree({QString::fromUtf8("通讯录")});
  book.fillTree(&tree);
  // Attached once the model is full, so the checks made on construction already walk real rows.
  // Fatal mode ends the program at the first broken rule.
  QAbstractItemModelTester treeTester(
      &tree, QAbstractItemModelTester::FailureReportingMode::Fatal);
  TreeModelSearch search({QString::fromUtf8("搜索结果")});
  book.fillFlat(&search);
  QAbstractItemModelTester searchTester(
      &search, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(20, tree.rowCount());
  EXPECT_EQ(5000, search.rowCount());
  // Every person below the department its record names.
  int persons = 0;
  // A std::function lets the lambda call itself by name. ASSERT_EQ inside it leaves just the
  // current level of the walk, so the final count of 5000 is what shows that no branch was cut
  // short.
  std::function<void(const QModelIndex&, int)> walk =
      [&](const QModelIndex& parent, int departmentId) {
        for (int r = 0; r < tree.rowCount(parent); ++r) {
          const QModelIndex i = tree.index(r, 0, parent);
          ASSERT_EQ(parent, tree.parent(i));
          auto* item = static_cast<TreeItem*>(i.internalPointer());
          if (item->type() == TreeItem::kPerson) {
            ++persons;
            // The cast holds because the item's type was tested just above. The record keeps its
            // department as text, hence the conversion before comparing with the id handed down by
            // the walk.
            EXPECT_EQ(departmentId, static_cast<AddressBookPerson*>(
                                        item->itemData().data())
                                        ->getDepartIdText()
                                        .toInt());
          } else {
            walk(i, item->itemData()->getId());
          }
        }
      };
  // Top-level rows count as department 0, the same id that the fixture gives as parent to D1 and
  // as department to u3.
  walk(QModelIndex(), 0);
  EXPECT_EQ(5000, persons);
}

TEST_F(TreeModelTest, IndexParentAndCountsFollowTheTree) {
  EXPECT_EQ(2, tree.rowCount());
  EXPECT_EQ(2, tree.rowCount(department1()));
  EXPECT_EQ(1, tree.columnCount());
  EXPECT_EQ(QModelIndex(), tree.parent(department1()));
  EXPECT_EQ(department1(), tree.parent(person("u1")));
  EXPECT_EQ(tree.index(0, 0, department1()), tree.parent(person("u2")));
  // The top level has rows 0 and 1 and column 0, so row 2 and column 1 each lie one past the end
  // and must give an invalid index.
  EXPECT_FALSE(tree.index(2, 0).isValid());
  EXPECT_FALSE(tree.index(0, 1).isValid());
  // Only column 0 has children.
  TreeModel twoColumns({"a", "b"});
  book.fillTree(&twoColumns);
  EXPECT_EQ(2, twoColumns.columnCount());
  EXPECT_EQ(2, twoColumns.rowCount(twoColumns.index(0, 0)));
  EXPECT_EQ(0, twoColumns.rowCount(twoColumns.index(0, 1)));
  EXPECT_EQ(QString::fromUtf8("通讯录"),
            tree.headerData(0, Qt::Horizontal).toString());
  EXPECT_FALSE(tree.headerData(0, Qt::Vertical).isValid());
  EXPECT_FALSE(tree.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
  EXPECT_EQ(Qt::NoItemFlags, tree.flags(QModelIndex()));
  // The flags do not include ItemIsUserCheckable: picking goes through the toggle role, not
  // through Qt's own check boxes.
  EXPECT_EQ(Qt::ItemIsSelectable | Qt::ItemIsEnabled, tree.flags(person("u1")));
}

TEST_F(TreeModelTest, RowsGiveNoPaintingDataButNameAndStateToAssistiveTools) {
  for (const QModelIndex& i : {department1(), person("u1"), person("u3")}) {
    // The range runs from role 0 to Qt::UserRole + 2, which takes in Qt's standard roles and the
    // first three custom ones. A failure prints the role that gave data.
    for (int role = 0; role < Qt::UserRole + 3; ++role) {
      if (role != Qt::AccessibleTextRole &&
          role != Qt::AccessibleDescriptionRole) {
        EXPECT_FALSE(tree.data(i, role).isValid()) << role;
      }
    }
  }
  EXPECT_EQ("P1", tree.data(person("u1"), Qt::AccessibleTextRole).toString());
  EXPECT_EQ("D1", tree.data(department1(), Qt::AccessibleTextRole).toString());
  EXPECT_EQ("not picked",
            tree.data(person("u1"), Qt::AccessibleDescriptionRole).toString());
  // Changed behind the model's back, on the record: the next data call must still report it, so
  // the model may not keep a copy of the state.
  book.persons[0]->setCheckState(1);
  EXPECT_EQ("picked",
            tree.data(person("u1"), Qt::AccessibleDescriptionRole).toString());
}

TEST_F(TreeModelTest, TogglingPicksAndUnpicksWithOneSignalEach) {
  QSignalSpy checked(&tree, &AddressTreeModel::signal_ItemChecked);
  // With no value passed, the new state follows from the present one: 0 becomes 1 here, and the
  // second call turns 1 back into 0.
  EXPECT_TRUE(tree.setData(person("u1"), QVariant(), kToggle));
  EXPECT_EQ(1, state(0));
  EXPECT_TRUE(tree.isPicked("u1"));
  EXPECT_TRUE(tree.setData(person("u1"), QVariant(), kToggle));
  EXPECT_EQ(0, state(0));
  EXPECT_FALSE(tree.isPicked("u1"));
  ASSERT_EQ(2, checked.size());
  EXPECT_EQ(person("u1"), checked[0][0].toModelIndex());
  EXPECT_EQ(1, checked[0][1].toInt());
  EXPECT_EQ(0, checked[1][1].toInt());
}

TEST_F(TreeModelTest, AFixedPersonStaysFixedAndStillSignals) {
  // State 2 marks a fixed person. A toggle leaves it at 2 and adds no pick, yet returns true and
  // sends the signal with 2, so a listener must look at the state and not take the signal for a
  // change.
  book.persons[1]->setCheckState(2);
  QSignalSpy checked(&tree, &AddressTreeModel::signal_ItemChecked);
  EXPECT_TRUE(tree.setData(person("u2"), QVariant(), kToggle));
  EXPECT_EQ(2, state(1));
  ASSERT_EQ(1, checked.size());
  EXPECT_EQ(2, checked[0][1].toInt());
  EXPECT_FALSE(tree.isPicked("u2"));
}

TEST_F(TreeModelTest, DepartmentsOtherRolesAndInvalidIndexesChangeNothing) {
  QSignalSpy checked(&tree, &AddressTreeModel::signal_ItemChecked);
  // True means that the index was valid, not that something was picked; the invalid index below is
  // the one case here that returns false.
  EXPECT_TRUE(tree.setData(department1(), QVariant(), kToggle));
  EXPECT_TRUE(tree.setData(person("u1"), QVariant(), Qt::EditRole));
  EXPECT_TRUE(tree.setData(person("u1"), QVariant(), Qt::CheckStateRole));
  EXPECT_FALSE(tree.setData(QModelIndex(), QVariant(), kToggle));
  EXPECT_EQ(0, checked.size());
  EXPECT_EQ(0, state(0));
}

TEST_F(TreeModelTest, ClearingKeepsTheEntryAndALaterTogglePicksAgain) {
  QSignalSpy checked(&tree, &AddressTreeModel::signal_ItemChecked);
  tree.setData(person("u1"), QVariant(), kToggle);
  // Clearing differs from toggling off in two ways: the account remains listed, so isPicked still
  // says true, and no signal is sent. The signal count therefore stays at 1 until the next toggle,
  // which starts from state 0 and picks again.
  EXPECT_TRUE(tree.setData(person("u1"), QVariant(), kClear));
  EXPECT_EQ(0, state(0));
  EXPECT_TRUE(tree.isPicked("u1"));
  EXPECT_EQ(1, checked.size());
  tree.setData(person("u1"), QVariant(), kToggle);
  EXPECT_EQ(1, state(0));
  EXPECT_EQ(2, checked.size());
  EXPECT_EQ(1, checked[1][1].toInt());
}

TEST_F(TreeModelTest, UncheckByAccountClearsThroughTheRecord) {
  QSignalSpy checked(&tree, &AddressTreeModel::signal_ItemChecked);
  EXPECT_FALSE(tree.uncheckByAccount("u1"));  // never picked here
  tree.setData(person("u1"), QVariant(), kToggle);
  // Succeeds because the toggle above listed the account. The effect is that of the clear role:
  // state 0, entry kept, no further signal.
  EXPECT_TRUE(tree.uncheckByAccount("u1"));
  EXPECT_EQ(0, state(0));
  EXPECT_TRUE(tree.isPicked("u1"));
  EXPECT_EQ(1, checked.size());
  tree.setData(person("u1"), QVariant(), kToggle);
  EXPECT_EQ(1, state(0));
}

// The join page picks rows of a search view through the tree's model and
// frees replaced search models while their picks are still listed.
TEST_F(TreeModelTest, UncheckWorksAfterTheSearchModelWasFreed) {
  // Held by pointer so that the test can free the model halfway through, while the tree still
  // lists a pick made from it.
  auto search = std::make_unique<TreeModelSearch>(
      QStringList{QString::fromUtf8("搜索结果")});
  book.fillFlat(search.get());
  const QModelIndex row = search->index(1, 0);  // u2
  // The index belongs to the search model but is given to the tree, which must work from the item
  // behind it and enter the pick in its own list.
  EXPECT_TRUE(tree.setData(row, QVariant(), kToggle));
  EXPECT_EQ(1, state(1));
  EXPECT_EQ(row, tree.pickedIndex("u2"));
  search.reset();
  // The index kept with the pick dies with its model, while the person record lives on in the
  // book; unchecking must go through the record and not through the index.
  EXPECT_FALSE(tree.pickedIndex("u2").isValid());
  EXPECT_TRUE(tree.uncheckByAccount("u2"));
  EXPECT_EQ(0, state(1));
}

TEST_F(TreeModelTest, APickOverTheLimitIsRefusedWithTheAttemptedCount) {
  AddressBookFixture many = AddressBookFixture::make(1, 5);
  TreeModelSearch search({QString::fromUtf8("搜索结果")});
  many.fillFlat(&search);
  // With a limit of 3, rows 0 to 2 are accepted. Row 3 would be the fourth pick: it is refused,
  // its record stays at 0, and the tip carries the attempted count 4.
  search.setLimit(3);
  QSignalSpy tips(&search, &AddressTreeModel::signal_showTips);
  QSignalSpy checked(&search, &AddressTreeModel::signal_ItemChecked);
  for (int r = 0; r < 3; ++r)
    EXPECT_TRUE(search.setData(search.index(r, 0), QVariant(), kToggle));
  EXPECT_EQ(0, tips.size());
  EXPECT_FALSE(search.setData(search.index(3, 0), QVariant(), kToggle));
  EXPECT_EQ(0, many.persons[3]->getCheckState());
  EXPECT_FALSE(search.isPicked("u4"));
  ASSERT_EQ(1, tips.size());
  EXPECT_TRUE(tips[0][0].toBool());
  EXPECT_EQ(4, tips[0][1].toInt());
  EXPECT_EQ(3, checked.size());
  // Unpicking one makes room again; a cleared pick no longer counts.
  search.setData(search.index(0, 0), QVariant(), kToggle);
  // Three picks less the one toggled off and the one cleared leave 1, so rows 3 and 4 bring the
  // count to 2 and 3. Neither passes the limit, and no second tip appears.
  search.setData(search.index(1, 0), QVariant(), kClear);
  EXPECT_TRUE(search.setData(search.index(3, 0), QVariant(), kToggle));
  EXPECT_TRUE(search.setData(search.index(4, 0), QVariant(), kToggle));
  EXPECT_EQ(1, tips.size());
}

}  // namespace
