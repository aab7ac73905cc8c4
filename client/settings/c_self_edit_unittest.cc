/*
 * Checks that the personal meeting window opens unfolded at its expected sizes and that two clicks
 * on the tool button fold it and bring it back exactly. Both tests go through a fixture that finds
 * the form's widgets by object name.
 */
#include "settings/c_self_edit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "gtest/gtest.h"

namespace {

struct Window {
  Window()
      : tool(w.findChild<QToolButton*>("tb_adv_seeting")),
        save(w.findChild<QPushButton*>("pushButton_2")),
        box(w.findChild<QGroupBox*>("groupBox_3")),
        box2(w.findChild<QCheckBox*>("checkBox_2")),
        box3(w.findChild<QCheckBox*>("checkBox_3")) {
    // Needed for the isVisible() checks: a child of a hidden window counts as invisible.
    w.show();
  }
  CSelfEdit w;
  QToolButton* tool;
  QPushButton* save;
  QGroupBox* box;
  QCheckBox* box2;
  QCheckBox* box3;
};

TEST(CSelfEditTest, BuiltExpandedWithoutMinimizeOrMaximize) {
  Window s;
  // findChild() gives null for a missing name; stopping here keeps the lines below from using it.
  ASSERT_TRUE(s.tool && s.save && s.box && s.box2 && s.box3);
  EXPECT_TRUE(s.w.isExpanded());
  EXPECT_EQ(QSize(516, 557), s.w.size());
  EXPECT_EQ(QSize(516, 507), s.w.minimumSize());
  EXPECT_EQ(QSize(516, 557), s.w.maximumSize());
  EXPECT_FALSE(s.w.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(s.w.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(QRect(20, 120, 81, 21), s.tool->geometry());
}

TEST(CSelfEditTest, FoldsWithinTheMinimumHeightAndUnfoldsBack) {
  Window s;
  const QRect save = s.save->geometry();
  const QRect box = s.box->geometry();
  QTest::mouseClick(s.tool, Qt::LeftButton);
  EXPECT_FALSE(s.w.isExpanded());
  EXPECT_EQ(55, s.tool->y());
  EXPECT_EQ(save.translated(0, -65), s.save->geometry());
  EXPECT_EQ(box.height() - 65, s.box->height());
  EXPECT_FALSE(s.box2->isVisible());
  EXPECT_FALSE(s.box3->isVisible());
  // 557 - 65 would be 492: the minimum height holds.
  EXPECT_EQ(507, s.w.height());

  QTest::mouseClick(s.tool, Qt::LeftButton);
  EXPECT_TRUE(s.w.isExpanded());
  EXPECT_EQ(120, s.tool->y());
  EXPECT_EQ(save, s.save->geometry());
  EXPECT_EQ(box, s.box->geometry());
  EXPECT_TRUE(s.box2->isVisible());
  EXPECT_TRUE(s.box3->isVisible());
  // From 507 the slot asks for 507 + 65 = 572, and the maximum height brings it back to 557.
  EXPECT_EQ(557, s.w.height());
}

}  // namespace
