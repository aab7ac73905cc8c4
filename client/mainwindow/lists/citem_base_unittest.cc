/*
 * Checks that selection reaches row widgets through the CitemBase virtual and that selectListRow
 * leaves one selected row. SelectableRow records what it was told, and RowList fills a list with
 * such rows and reads their states back in order.
 */
#include "mainwindow/lists/citem_base.h"

#include <QLabel>
#include <QListWidget>
#include <QVector>

#include "gtest/gtest.h"

namespace {

// A row that shows its selection, as the meeting item does with its
// buttons.
class SelectableRow : public CitemBase {
 public:
  using CitemBase::CitemBase;
  void setItemSelected(bool selected) override {
    this->selected = selected;
    ++calls;
  }
  bool selected = false;
  int calls = 0;
};

TEST(CitemBaseTest, TheVirtualReachesAnOverrideThroughTheBase) {
  QWidget list;
  SelectableRow row(&list);
  CitemBase& base = row;
  base.setItemSelected(true);
  EXPECT_TRUE(row.selected);
  base.setItemSelected(false);
  EXPECT_FALSE(row.selected);
  EXPECT_EQ(2, row.calls);
  // The inherited constructor must pass the parent on; the row is then a plain child widget and
  // not a window of its own.
  EXPECT_EQ(Qt::Widget, row.windowFlags() & Qt::WindowType_Mask);
}

struct RowList {
  explicit RowList(int n) {
    for (int i = 0; i < n; ++i) {
      auto* item = new QListWidgetItem(&list);
      rows << new SelectableRow;
      // The list takes ownership of the row here, so |rows| holds plain pointers that are valid
      // only while |list| lives.
      list.setItemWidget(item, rows.last());
    }
  }
  QVector<bool> states() const {
    QVector<bool> s;
    for (auto* r : rows)
      s << r->selected;
    return s;
  }
  QListWidget list;
  QVector<SelectableRow*> rows;
};

TEST(CitemBaseTest, SelectingARowUnselectsTheOthersAndStaysOnASecondClick) {
  RowList l(3);
  selectListRow(&l.list, l.list.item(1));
  EXPECT_EQ((QVector<bool>{false, true, false}), l.states());
  selectListRow(&l.list, l.list.item(1));
  EXPECT_EQ((QVector<bool>{false, true, false}), l.states());
  selectListRow(&l.list, l.list.item(2));
  EXPECT_EQ((QVector<bool>{false, false, true}), l.states());
}

// Covers the base's empty override, a widget that fails the cast, and a row whose null widget the
// cast passes through as null.
TEST(CitemBaseTest, RowsWithoutAnOverrideOrNotItemsAreLeftAlone) {
  QListWidget list;
  auto* plain = new CitemBase;
  auto* label = new QLabel("x");
  QListWidgetItem* a = new QListWidgetItem(&list);
  QListWidgetItem* b = new QListWidgetItem(&list);
  new QListWidgetItem(&list);  // a row without a widget
  list.setItemWidget(a, plain);
  list.setItemWidget(b, label);
  plain->resize(40, 10);
  const QSize before = plain->size();
  selectListRow(&list, a);
  selectListRow(&list, b);
  EXPECT_EQ(before, plain->size());
  EXPECT_EQ("x", label->text());
}

}  // namespace
