// The check model of departments and persons: how the lists become rows,
// the check box of person rows, and checks kept by account across a
// rebuild.

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "gtest/gtest.h"
#include "mainwindow/addressbook/department_users_item_model.h"
#include "mainwindow/addressbook/testing/address_book_fixture.h"
#include "testing/qt_log_capture.h"

namespace {

// Matched against the text the model logs for a person whose department id has no department, so
// the two have to change together.
const char kPersonError[] =
    "Error DepartmentUsersItemModel::AadapterDepartmentPersonItemsModel person "
    "GetDepartmentItemData == 0";

// Each TEST_F starts from one built tree: top row 0 is D1, which holds D2 and then u1, D2 holds
// u2, and top row 1 is u3. Tests address rows through the helpers below and rebuild by calling the
// model with the lists in book.
class DepartmentUsersItemModelTest : public ::testing::Test {
 protected:
  // Department 2 is listed before its parent 1; u1 in 1, u2 in 2, u3 in no
  // department, u4 in the unknown department 100000.
  DepartmentUsersItemModelTest() {
    // The child comes first, so D2 lands below D1 only if linking does not depend on list order.
    book.addDepartment(2, 1, "D2");
    book.addDepartment(1, 0, "D1");
    book.addPerson(1, "1", "u1", "P1");
    book.addPerson(2, "2", "u2", "P2");
    book.addPerson(3, "", "u3", "P3");
    book.addPerson(4, "100000", "u4", "P4");
    model.AadapterDepartmentPersonItemsModel(book.departments, book.persons);
  }
  // The helpers ask the model anew on each call, because a rebuild is a reset and an index taken
  // before it must not be used afterwards. Departments come before persons under a parent, hence
  // D2 at row 0 and u1 at row 1.
  QModelIndex d1() { return model.index(0, 0); }
  QModelIndex d2() { return model.index(0, 0, d1()); }
  QModelIndex u1() { return model.index(1, 0, d1()); }
  QModelIndex u2() { return model.index(0, 0, d2()); }
  QModelIndex u3() { return model.index(1, 0); }

  AddressBookFixture book;
  DepartmentUsersItemModel model;
  // Declared after the model, so it is attached before the constructor body builds the rows and is
  // destroyed before the model. In Fatal mode an inconsistent index, parent or row count aborts
  // the run.
  QAbstractItemModelTester tester{
      &model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(DepartmentUsersItemModelTest, RowsFollowTheDepartmentsOfTheLists) {
  EXPECT_EQ(2, model.rowCount());  // D1 and u3
  EXPECT_EQ("D1", model.data(d1(), Qt::DisplayRole).toString());
  EXPECT_EQ("D2", model.data(d2(), Qt::DisplayRole).toString());
  EXPECT_EQ("P1", model.data(u1(), Qt::DisplayRole).toString());
  EXPECT_EQ("P2", model.data(u2(), Qt::DisplayRole).toString());
  EXPECT_EQ("P3", model.data(u3(), Qt::DisplayRole).toString());
  EXPECT_EQ(d1(), model.parent(d2()));
  EXPECT_EQ(d2(), model.parent(u2()));
  EXPECT_EQ(QModelIndex(), model.parent(u3()));
  EXPECT_EQ(1, model.columnCount());
  // u4 can be found by id and keeps its department id 100000, yet it has no parent and is not
  // among the two top rows. u3, with an empty department text, does get a top row.
  ASSERT_NE(nullptr, model.findPersonItem(4));
  EXPECT_EQ(nullptr, model.findPersonItem(4)->parentItem);
  EXPECT_EQ(100000, model.findPersonItem(4)->personDepartmentId);
  EXPECT_EQ(nullptr, model.findDepartmentItem(100000));
  EXPECT_EQ(2, model.findDepartmentItem(2)->departmentId);
}

TEST_F(DepartmentUsersItemModelTest, APersonOfAnUnknownDepartmentIsLogged) {
  // Capture starts after the fixture's own build, so only this second build is counted. u4 gives
  // the single message; u3 without a department gives none.
  QtLogCapture log;
  model.AadapterDepartmentPersonItemsModel(book.departments, book.persons);
  EXPECT_EQ(1, log.count(kPersonError));
}

TEST(DepartmentIdTextTest, IsReadLikeAtoi) {
  // Digits stop at the first other character, and values beyond 32 bits are clamped to the nearest
  // limit. The lowest int is written as a subtraction because 2147483648 alone does not fit an
  // int.
  struct Case {
    const char* text;
    int32_t id;
  } cases[] = {
      {"12", 12},       {"12abc", 12}, {"-5", -5},   {"+7", 7},
      {"  3", 3},       {"", 0},       {"abc", 0},   {"-", 0},
      {"99999999999", 2147483647},     {"-99999999999", -2147483647 - 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.id, DepartmentUsersItemModel::departmentIdOf(c.text)) << c.text;
}

TEST(DepartmentUsersItemModelIdTest, ANegativeDepartmentBecomesATopRow) {
  AddressBookFixture book;
  book.addDepartment(12, 0, "D12");
  // The text -5 is logged and stored as department 0, which puts P1 at top row 1, after D12. The
  // text 12abc reads as 12, so P2 becomes the first child of D12.
  book.addPerson(1, "-5", "u1", "P1");
  book.addPerson(2, "12abc", "u2", "P2");
  DepartmentUsersItemModel model;
  QtLogCapture log;
  model.AadapterDepartmentPersonItemsModel(book.departments, book.persons);
  EXPECT_EQ(1, log.count("current_person_department_id < 0"));
  EXPECT_EQ(0, model.findPersonItem(1)->personDepartmentId);
  EXPECT_EQ(2, model.rowCount());
  EXPECT_EQ("P1", model.data(model.index(1, 0), Qt::DisplayRole).toString());
  EXPECT_EQ("P2", model.data(model.index(0, 0, model.index(0, 0)),
                             Qt::DisplayRole)
                      .toString());
}

TEST_F(DepartmentUsersItemModelTest, PersonsCheckWithTwoAndUncheckWithZero) {
  QSignalSpy changed(&model, &DepartmentUsersItemModel::sig_checkedDataChanged);
  QSignalSpy update(&model, &DepartmentUsersItemModel::sig_updateTreeView);
  // The cases run in order and build on each other: changes is the running total of change
  // signals, and checked is always the state of u1, even in the case that addresses D1.
  struct Case {
    QModelIndex index;
    int value;
    bool checked;
    int changes;
  } cases[] = {
      {u1(), 2, true, 1},  {u1(), 1, true, 1},   // 1 changes nothing
      {u1(), 0, false, 2}, {d1(), 2, false, 2},  // departments have no check
  };
  int calls = 0;
  for (const Case& c : cases) {
    // setData returns true and asks for a repaint on every call, also when the check stays as it
    // was; only a real change adds to the other signal.
    EXPECT_TRUE(model.setData(c.index, c.value, Qt::CheckStateRole));
    EXPECT_EQ(++calls, update.size());
    EXPECT_EQ(c.checked, model.isChecked("u1"));
    EXPECT_EQ(c.changes, changed.size());
  }
  EXPECT_EQ(u1(), changed[0][0].toModelIndex());
  EXPECT_TRUE(changed[0][1].toBool());
  EXPECT_FALSE(changed[1][1].toBool());
  // With a role other than the check state the value 2 is ignored, but the repaint request still
  // comes.
  EXPECT_TRUE(model.setData(u1(), 2, Qt::EditRole));
  EXPECT_FALSE(model.isChecked("u1"));
  EXPECT_EQ(++calls, update.size());
}

TEST_F(DepartmentUsersItemModelTest, TheCheckBoxIsOnPersonRowsOnly) {
  model.setData(u2(), Qt::Checked, Qt::CheckStateRole);
  EXPECT_EQ(Qt::Checked, model.data(u2(), Qt::CheckStateRole).toInt());
  EXPECT_EQ(Qt::Unchecked, model.data(u1(), Qt::CheckStateRole).toInt());
  // An invalid variant, unlike Unchecked, makes a view draw no check box at all.
  EXPECT_FALSE(model.data(d1(), Qt::CheckStateRole).isValid());
  EXPECT_FALSE(model.data(d2(), Qt::DecorationRole).isValid());
  EXPECT_EQ(int(Qt::AlignLeft | Qt::AlignVCenter),
            model.data(u1(), Qt::TextAlignmentRole).toInt());
  // The title does not depend on section or orientation: section 3 of a vertical header gets it
  // too, although the model has one column.
  EXPECT_EQ(QString::fromUtf8("每个列的标题"),
            model.headerData(3, Qt::Vertical).toString());
  EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
  EXPECT_EQ(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable,
            model.flags(u1()));
  EXPECT_EQ(Qt::NoItemFlags, model.flags(QModelIndex()));
  model.setSeparator("/");
  EXPECT_EQ("/", model.property("separator").toString());
}

// A view asking about a column the model does not have (a proxy widening
// the model, say) gets no check box there.
class ColumnProbe : public DepartmentUsersItemModel {
 public:
  // createIndex is protected, so a subclass is needed to build this index. Row and item pointer
  // stay those of the real person, which leaves the column as the only difference.
  QModelIndex column1(const QModelIndex& i) const {
    return createIndex(i.row(), 1, i.internalPointer());
  }
};

TEST(DepartmentUsersItemModelColumnTest, OnlyColumnZeroIsCheckable) {
  AddressBookFixture book;
  book.addPerson(1, "0", "u1", "P1");
  ColumnProbe model;
  model.AadapterDepartmentPersonItemsModel(book.departments, book.persons);
  const QModelIndex row = model.index(0, 0);
  const QModelIndex other = model.column1(row);
  EXPECT_EQ(Qt::ItemIsEnabled | Qt::ItemIsSelectable, model.flags(other));
  EXPECT_TRUE(model.flags(row) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(model.data(other, Qt::CheckStateRole).isValid());
  EXPECT_FALSE(model.data(other, Qt::DisplayRole).isValid());
  QSignalSpy changed(&model, &DepartmentUsersItemModel::sig_checkedDataChanged);
  // Accepted with true like any other call, but neither the checked set nor the change signal is
  // touched.
  EXPECT_TRUE(model.setData(other, Qt::Checked, Qt::CheckStateRole));
  EXPECT_FALSE(model.isChecked("u1"));
  EXPECT_EQ(0, changed.size());
}

TEST_F(DepartmentUsersItemModelTest, ARebuildIsAResetThatKeepsTheChecks) {
  model.setData(u2(), Qt::Checked, Qt::CheckStateRole);
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  // The check is held by account, so u2 is still checked although its old row was freed.
  model.AadapterDepartmentPersonItemsModel(book.departments, book.persons);
  EXPECT_EQ(1, reset.size());
  EXPECT_EQ(Qt::Checked, model.data(u2(), Qt::CheckStateRole).toInt());

  QSignalSpy changed(&model, &DepartmentUsersItemModel::sig_checkedDataChanged);
  // A reset invalidates persistent indexes, so the index reported here has to be looked up in the
  // new rows.
  model.uncheckByAccount("u2");
  EXPECT_FALSE(model.isChecked("u2"));
  ASSERT_EQ(1, changed.size());
  EXPECT_EQ(u2(), changed[0][0].toModelIndex());
}

TEST_F(DepartmentUsersItemModelTest, UncheckOfAnAccountWhoseRowWentAway) {
  model.setData(u1(), Qt::Checked, Qt::CheckStateRole);
  // The first person is u1; without it the rebuilt tree has no row for an account that is still in
  // the checked set.
  book.persons.removeFirst();
  model.AadapterDepartmentPersonItemsModel(book.departments, book.persons);
  QSignalSpy changed(&model, &DepartmentUsersItemModel::sig_checkedDataChanged);
  QSignalSpy update(&model, &DepartmentUsersItemModel::sig_updateTreeView);
  model.uncheckByAccount("u1");
  EXPECT_FALSE(model.isChecked("u1"));
  ASSERT_EQ(1, changed.size());
  // The change is reported even without a row, so a listener has to cope with an invalid index.
  EXPECT_FALSE(changed[0][0].toModelIndex().isValid());
  EXPECT_EQ(1, update.size());
  // Never checked: only the repaint request.
  model.uncheckByAccount("u9");
  EXPECT_EQ(1, changed.size());
  EXPECT_EQ(2, update.size());
}

}  // namespace

namespace {

TEST(DepartmentUsersItemModelLargeTest, ALargeBookPassesTheModelChecker) {
  // With 200 departments a tenth, 20, are top ones. Each person's department exists, so no person
  // adds a top row and the row count stays 20.
  AddressBookFixture book = AddressBookFixture::make(200, 5000);
  DepartmentUsersItemModel model;
  QAbstractItemModelTester tester(
      &model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.AadapterDepartmentPersonItemsModel(book.departments, book.persons);
  EXPECT_EQ(20, model.rowCount());
  int persons = 0;
  for (int id = 1; id <= 5000; ++id) {
    const DepartmentUsersItem* p = model.findPersonItem(id);
    ASSERT_NE(nullptr, p->parentItem);
    EXPECT_EQ(p->personDepartmentId, p->parentItem->departmentId);
    ++persons;
  }
  EXPECT_EQ(5000, persons);
}

}  // namespace
